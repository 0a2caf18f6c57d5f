// Benchmark of the list grid on the 600,000 invoices of a ten-year data folder, read through
// SqlQueryModel and shown in TListGrid offscreen:
//   - opening the list (statement, count, first chunk, first render) against the bare statement's
//     first chunk, and against the count followed by the first chunk as opening did before; its
//     processor time split into the model's query, the grid taking the model and the first render,
//     beside the COUNT statement alone;
//   - Ctrl+End on a freshly opened result, and the rows read in order to the end as the reference
//     of what it cost before (every row read);
//   - page steps down from the top and up from the end, each painted, against a repaint of the list;
//   - a grouped statement opened in the list against the same statement stepped bare.
// Each round alternates measure and reference; figures are medians with their range.
//
//   quenta-bench-grid FOLDER [--rounds N] [--without-whole-read] [--after-commits]
// --without-whole-read leaves out the read of every row (minutes on 6,000,000 invoices).
// FOLDER is only read, unless --after-commits: then, instead of those rounds, Ctrl+End and a page
// step up and down are each timed right after another process (dbfsql) wrote a remark on an
// invoice, appended a run of invoices (a copy of the last month's) or deleted that run again,
// every kind of commit before every step over three rounds; the run's deleted invoices are
// packed away each round. Use a copy of the folder then.
#include "controls/grid/TListGrid.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlQueryModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProcess>
#include <QScrollBar>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace controls;

namespace {

const char *const kInvoices = "SELECT IDFACT, IDOM, SERIEF, NRF, DATAF, CONSUMA, PIERDERE, PRETUA, PRETUC, "
                              "ABONAMENT, TOTAL, NRLUNI, IDX0, IDX1, OBS1 FROM Facturi ORDER BY IDFACT";
const char *const kGrouped = "SELECT IDOM, COUNT(*) AS NR, SUM(TOTAL) AS TOTAL FROM Facturi GROUP BY IDOM";

double ms(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The processor time of this thread and the pages read from disk, beside the elapsed time: on a
// machine shared with other work, the time waited for a processor or for the disk is not the
// list's own.
struct Spent
{
    double cpu = 0;
    long diskPages = 0;
    static Spent now()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return {static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6,
                usage.ru_majflt};
    }
};

struct Series
{
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median() const
    {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double low() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double high() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

void print(const char *what, const Series &s)
{
    std::printf("%-38s median %8.2f ms  (%.2f .. %.2f, %zu runs)\n", what, s.median(), s.low(), s.high(),
                s.values.size());
}

void configureLikeForm(TListGrid &grid)
{
    grid.SetOptions({GridOption::dgTitles, GridOption::dgIndicator, GridOption::dgColumnResize,
                     GridOption::dgColLines, GridOption::dgRowLines, GridOption::dgTabs,
                     GridOption::dgRowSelect, GridOption::dgConfirmDelete, GridOption::dgCancelOnExit});
    grid.SetReadOnly(true);
    grid.TitleHeight().SetKind(TListGridTitleHeightKind::hkPixelCount);
    grid.TitleHeight().SetPixelCount(24);
    grid.GridStyle().SetStyle(TListGridStyleKind::gsAquaBlue);
    grid.GridStyle().Gradient(TListGridStyle::Title).SetDirection(TListGridGradientDirection::fdTopToBottom);
    grid.SetExOptions({ExOption::eoENTERlikeTAB, ExOption::eoKeepSelection, ExOption::eoDrawBands,
                       ExOption::eoBLOBEditor, ExOption::eoTitleWordWrap, ExOption::eoStandardPopup});
    grid.SetBands({QStringLiteral("Factura"), QStringLiteral("Consum"), QStringLiteral("Valoare")});
}

void key(TListGrid &grid, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QApplication::sendEvent(&grid, &press);
}

// The statement stepped bare, its columns read as the model reads them.
double bare(platform::Database &db, const std::string &sql, int rows)
{
    QElapsedTimer t;
    t.start();
    platform::Statement s = db.prepare(sql);
    for (int r = 0; r < rows && s.step(); ++r)
        for (int c = 0; c < s.columnCount(); ++c)
            (void)s.value(c);
    return ms(t);
}

// Another workstation's commit, made by dbfsql beside this program.
void commitElsewhere(const QString &folder, const std::string &sql)
{
    const QString dbfsql = QCoreApplication::applicationDirPath() + QStringLiteral("/dbfsql");
    QProcess process;
    process.start(dbfsql, {folder, QString::fromStdString(sql)});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error("dbfsql: " + process.readAllStandardError().toStdString());
}

std::int64_t scalar(platform::Database &db, const std::string &sql)
{
    platform::Statement st = db.prepare(sql);
    return st.step() ? st.toInt(0) : 0;
}

// Ctrl+End and page steps each right after another process's commit: a remark written, a run of
// invoices appended, the run deleted again (and packed away). Each step is the first of a list
// opened before the commit, and needs rows the list has not read.
void afterCommits(QApplication &app, const QString &folder, int rounds)
{
    TListGrid grid;
    configureLikeForm(grid);
    grid.resize(1000, 700);
    grid.show();
    auto render = [&] { app.processEvents(); };
    const char *const kinds[] = {"a remark", "a run", "the run deleted"};
    const char *const steps[] = {"Ctrl+End", "page step up from the end", "page step down from the top"};
    Series timed[3][3];
    std::int64_t remarks = 0, last = 0;
    for (int turn = 0; turn < 9 * rounds; ++turn) {
        const int kind = turn % 3, step = (turn / 3) % 3;
        auto db = std::make_unique<platform::Database>(folder.toStdString());
        auto model = std::make_unique<platform::SqlQueryModel>(*db);
        model->setQuery(kInvoices);
        model->setIdColumn(QStringLiteral("IDFACT"));
        grid.setModel(model.get());
        render();
        if (kind != 2)
            last = scalar(*db, "SELECT MAX(IDFACT) FROM Facturi");
        // Where the step starts from, read before the commit: the top; the first rows of the
        // window Ctrl+End read; the last rows read in order (a row to spare for the one the view
        // shows in part).
        QScrollBar *bar = grid.verticalScrollBar();
        const int rows = model->rowCount(), window = platform::SqlQueryModel::kWindowRows;
        if (step == 1) {
            key(grid, Qt::Key_End, Qt::ControlModifier);
            render();
            bar->setValue(rows - window);
        } else if (step == 2) {
            bar->setValue(model->fetchedRows() - bar->pageStep() - 2);
        }
        render();
        switch (kind) {
        case 0:
            commitElsewhere(folder, "UPDATE Facturi SET OBS2 = 'Nota " + std::to_string(++remarks) +
                                        "' WHERE IDFACT = " + std::to_string(last / 2));
            break;
        case 1:
            commitElsewhere(folder,
                            "INSERT INTO Facturi (IDOM, IDFACT, IDDIS, CONSUMA, TOTAL, NRLUNI, SERIEF, NRF, "
                            "DATAF) SELECT IDOM, IDFACT + " +
                                std::to_string(last) +
                                ", IDDIS, CONSUMA, TOTAL, NRLUNI, SERIEF, NRF, DATAF FROM Facturi WHERE "
                                "IDDIS = (SELECT MAX(IDDIS) FROM Facturi)");
            break;
        default: commitElsewhere(folder, "DELETE FROM Facturi WHERE IDFACT > " + std::to_string(last)); break;
        }
        QElapsedTimer t;
        t.start();
        if (step == 0)
            key(grid, Qt::Key_End, Qt::ControlModifier);
        else
            bar->triggerAction(step == 1 ? QAbstractSlider::SliderPageStepSub
                                         : QAbstractSlider::SliderPageStepAdd);
        render();
        timed[kind][step].add(ms(t));
        grid.setModel(nullptr);
        model.reset();
        db.reset();
        if (kind == 2) {
            // Packed as the tables' upkeep does it, long before the next list: the list opened
            // next keeps the new file's indexes.
            platform::Database(folder.toStdString()).pack("Facturi");
            QThread::msleep(1100);
        }
    }
    for (int kind = 0; kind < 3; ++kind) {
        for (int step = 0; step < 3; ++step)
            print((std::string(steps[step]) + " after " + kinds[kind]).c_str(), timed[kind][step]);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString folder;
    int rounds = 5;
    bool readWhole = true, commits = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--without-whole-read")
            readWhole = false;
        else if (arg == "--after-commits")
            commits = true;
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            folder = QString::fromLocal8Bit(argv[i]);
    }
    if (folder.isEmpty()) {
        std::fprintf(
            stderr,
            "usage: quenta-bench-grid FOLDER [--rounds N] [--without-whole-read] [--after-commits]\n");
        return 2;
    }

    try {
        if (commits) {
            afterCommits(app, folder, rounds);
            return 0;
        }
        platform::Database db(folder.toStdString());
        TListGrid grid;
        configureLikeForm(grid);
        grid.resize(1000, 700);
        grid.show();
        // The grid is shown on the offscreen screen: what a step changes is painted there once, by
        // the event loop, as on a desktop.
        auto render = [&] { app.processEvents(); };
        // Warm the folder's caches once, so that the rounds compare like with like.
        bare(db, kInvoices, platform::SqlQueryModel::kFetchChunk);

        Series open, openRef, openBefore, ctrlEnd, pageDown, pageUp, renderOnly, grouped, groupedRef;
        Series openCpu, ctrlEndCpu, pageUpCpu;
        Series queryCpu, takeCpu, firstRenderCpu, countCpu;
        long openDisk = 0, ctrlEndDisk = 0;
        int rows = 0;
        bool atEnd = true;
        int endRow = -1;
        qlonglong endId = 0;
        for (int round = 0; round < rounds; ++round) {
            openRef.add(bare(db, kInvoices, platform::SqlQueryModel::kFetchChunk));
            {
                // What opening did before: the whole result counted, then the first chunk read.
                QElapsedTimer before;
                before.start();
                const Spent counting = Spent::now();
                platform::Statement count = db.prepare(
                    std::string("SELECT COUNT(*) FROM (") +
                    std::string(kInvoices).substr(0, std::string(kInvoices).find(" ORDER BY")) + ")");
                count.step();
                const double counted = ms(before);
                countCpu.add(Spent::now().cpu - counting.cpu);
                openBefore.add(counted + bare(db, kInvoices, platform::SqlQueryModel::kFetchChunk));
            }

            QElapsedTimer t;
            Spent before = Spent::now();
            t.start();
            platform::SqlQueryModel model(db);
            model.setQuery(kInvoices);
            model.setIdColumn(QStringLiteral("IDFACT"));
            const Spent queried = Spent::now();
            grid.setModel(&model);
            for (int c = 0; c < grid.Columns().Count(); ++c)
                grid.Columns()[c]->SetBandIndex(c < 5 ? 0 : c < 7 ? 1 : 2);
            const Spent taken = Spent::now();
            render();
            open.add(ms(t));
            openCpu.add(Spent::now().cpu - before.cpu);
            queryCpu.add(queried.cpu - before.cpu);
            takeCpu.add(taken.cpu - queried.cpu);
            firstRenderCpu.add(Spent::now().cpu - taken.cpu);
            openDisk += Spent::now().diskPages - before.diskPages;
            rows = model.rowCount();

            // Ctrl+End on the result just opened.
            before = Spent::now();
            t.restart();
            key(grid, Qt::Key_End, Qt::ControlModifier);
            render();
            ctrlEnd.add(ms(t));
            ctrlEndCpu.add(Spent::now().cpu - before.cpu);
            ctrlEndDisk += Spent::now().diskPages - before.diskPages;
            endRow = grid.CurrentRow();
            endId = grid.CurrentId().toLongLong();
            atEnd = atEnd && endRow == rows - 1;

            // Pages up from the end (windows as they are needed), then down from the top.
            QScrollBar *bar = grid.verticalScrollBar();
            for (int step = 0; step < 100; ++step) {
                before = Spent::now();
                t.restart();
                bar->triggerAction(QAbstractSlider::SliderPageStepSub);
                render();
                pageUp.add(ms(t));
                pageUpCpu.add(Spent::now().cpu - before.cpu);
            }
            key(grid, Qt::Key_Home, Qt::ControlModifier);
            render();
            for (int step = 0; step < 100; ++step) {
                t.restart();
                bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                render();
                pageDown.add(ms(t));
                // The reference: the whole list painted again, with nothing to read.
                t.restart();
                grid.viewport()->update();
                grid.verticalHeader()->viewport()->update();
                render();
                renderOnly.add(ms(t));
            }
            grid.setModel(nullptr);

            t.restart();
            platform::SqlQueryModel groups(db);
            groups.setQuery(kGrouped);
            grid.setModel(&groups);
            render();
            grouped.add(ms(t));
            grid.setModel(nullptr);
            groupedRef.add(bare(db, kGrouped, 1 << 30));
        }

        // What Ctrl+End cost when every row before the last was read: the rest of the result in
        // order, once.
        QElapsedTimer t;
        t.start();
        platform::SqlQueryModel whole(db);
        whole.setQuery(kInvoices);
        if (readWhole)
            whole.fetchAll();
        const double readAll = ms(t);

        std::printf("rows                                   %d; Ctrl+End on row %d, id %lld (%s)\n", rows,
                    endRow + 1, endId, atEnd ? "the last record" : "NOT the last record");
        print("open + first render", open);
        print("  reference: bare first chunk", openRef);
        print("  reference: count, then first chunk", openBefore);
        print("  its processor time", openCpu);
        print("    of it: statement, chunk and count", queryCpu);
        print("    of it: the grid takes the model", takeCpu);
        print("    of it: first render", firstRenderCpu);
        print("    reference: COUNT statement alone", countCpu);
        print("Ctrl+End on the fresh result", ctrlEnd);
        print("  its processor time", ctrlEndCpu);
        print("page step down (with render)", pageDown);
        print("page step up from the end", pageUp);
        print("  its processor time", pageUpCpu);
        print("  reference: the list painted again", renderOnly);
        print("grouped statement opened", grouped);
        print("  reference: grouped statement bare", groupedRef);
        std::printf("%-38s %8.2f ms (once)\n", "every row read in order (before)", readAll);
        std::printf(
            "ratios: open / bare chunk %.2f, open / count and chunk %.2f; Ctrl+End / open %.2f; Ctrl+End / "
            "every row read %.3f; page step down / repaint %.2f, up / repaint %.2f; grouped / bare %.2f\n",
            open.median() / openRef.median(), open.median() / openBefore.median(),
            ctrlEnd.median() / open.median(), ctrlEnd.median() / readAll,
            pageDown.median() / renderOnly.median(), pageUp.median() / renderOnly.median(),
            grouped.median() / groupedRef.median());
        std::printf("pages read from disk: opening %ld, Ctrl+End %ld (all rounds)\n", openDisk, ctrlEndDisk);
        std::printf(
            "page step p99 down %.2f ms, up %.2f ms\n",
            [&] {
                std::vector<double> v = pageDown.values;
                std::sort(v.begin(), v.end());
                return v[v.size() * 99 / 100];
            }(),
            [&] {
                std::vector<double> v = pageUp.values;
                std::sort(v.begin(), v.end());
                return v[v.size() * 99 / 100];
            }());
        return atEnd && endId == rows ? 0 : 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "quenta-bench-grid: %s\n", error.what());
        return 1;
    }
}
