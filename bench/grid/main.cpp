// Benchmark of the list grid on a large result: 600,000 invoice-like rows in a TEMP table, read
// through SqlQueryModel, shown in TListGrid offscreen and scrolled to the end one page at a time
// with a full render of the grid after every page; then what the whole-result count costs and how
// long Ctrl+End on a freshly opened result takes to show the last record.
//
//   quenta-bench-grid [rows] [--scratch <folder>] [--no-scroll]
#include "controls/grid/TListGrid.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlQueryModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace controls;

namespace {

double ms(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rows = 600000;
    QString scratch;
    bool scrollAll = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-scroll")
            scrollAll = false;
        else if (arg == "--scratch" && i + 1 < argc)
            scratch = QString::fromLocal8Bit(argv[++i]);
        else
            rows = std::max(1, std::atoi(argv[i]));
    }
    QTemporaryDir temp;
    if (scratch.isEmpty())
        scratch = temp.path();
    QDir().mkpath(scratch);

    try {
        platform::Database db(scratch.toStdString());
        QElapsedTimer t;
        t.start();
        db.execute(
            "CREATE TEMP TABLE Facturi (IDFACT INTEGER, IDOM INTEGER, SERIEF TEXT, NRF INTEGER, "
            "DATAF TEXT, NUMEP TEXT, CONSUMA REAL, PRETUA REAL, PRETUC REAL, ABONAMENT REAL, TOTAL REAL, "
            "IDX0 REAL, IDX1 REAL, OBS1 TEXT)");
        db.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                   "INSERT INTO Facturi SELECT i, i % 3000, 'AP', 100000 + i, "
                   "printf('%02d.%02d.%04d', 1 + i % 28, 1 + i % 12, 2020 + i % 6), "
                   "'Consumator ' || (i % 3000) || ' din localitatea ' || (i % 17), "
                   "(i % 90) + 0.5, 6.32, 5.11, 4.0, round(((i % 90) + 0.5) * 11.43 + 4, 2), "
                   "i % 5000, i % 5000 + (i % 90), CASE WHEN i % 10 = 0 THEN 'restanta' ELSE '' END FROM n",
                   {platform::Value(std::int64_t(rows))});
        const double generate = ms(t);

        t.restart();
        platform::SqlQueryModel model(db);
        QElapsedTimer query;
        query.start();
        model.setQuery(
            "SELECT IDFACT, SERIEF, NRF, DATAF, NUMEP, CONSUMA, PRETUA, PRETUC, ABONAMENT, TOTAL, IDX0, "
            "IDX1, OBS1 FROM Facturi ORDER BY IDFACT");
        model.setIdColumn(QStringLiteral("IDFACT"));
        const double firstChunk = ms(query);
        TListGrid grid;
        configureLikeForm(grid);
        grid.setModel(&model);
        for (int c = 0; c < grid.Columns().Count(); ++c)
            grid.Columns()[c]->SetBandIndex(c < 4 ? 0 : c < 8 ? 1 : 2);
        grid.resize(1000, 700);
        grid.show();
        QImage frame(grid.size(), QImage::Format_RGB32);
        grid.render(&frame);
        app.processEvents();
        const double open = ms(t);

        // Page down to the end, rendering the whole grid after each page.
        QScrollBar *bar = grid.verticalScrollBar();
        std::vector<double> steps;
        double rendering = 0;
        t.restart();
        QElapsedTimer step;
        QElapsedTimer render;
        while (scrollAll) {
            step.start();
            const int before = bar->value();
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            app.processEvents();
            render.start();
            grid.render(&frame);
            rendering += ms(render);
            steps.push_back(ms(step));
            if (bar->value() == before && !model.canFetchMore(QModelIndex()))
                break;
        }
        const double scroll = ms(t);
        if (steps.empty())
            steps.push_back(0); // --no-scroll
        std::sort(steps.begin(), steps.end());
        const double median = steps[steps.size() / 2];
        const double p99 = steps[std::min(steps.size() - 1, steps.size() * 99 / 100)];

        const int lastVisible = grid.rowAt(grid.viewport()->height() - 1) + 1;
        t.restart();
        const bool found = grid.LocateId(rows / 2);
        const double locate = ms(t);

        // The count alone as setQuery runs it (the statement's ORDER BY left out), and with the ORDER
        // BY kept, against the reference of the statement's own sort and first chunk read bare, in
        // this process and under the same load.
        const std::string sql = model.query();
        t.restart();
        platform::Statement count =
            db.prepare("SELECT COUNT(*) FROM (" + sql.substr(0, sql.find(" ORDER BY")) + ")");
        count.step();
        const double counting = ms(t);
        t.restart();
        platform::Statement orderedCount = db.prepare("SELECT COUNT(*) FROM (" + sql + ")");
        orderedCount.step();
        const double orderedCounting = ms(t);
        t.restart();
        {
            platform::Statement bare = db.prepare(sql);
            for (int r = 0; r < platform::SqlQueryModel::kFetchChunk && bare.step(); ++r) {
            }
        }
        const double reference = ms(t);

        // Ctrl+End on a result just opened: the rows up to the last are read at once.
        t.restart();
        platform::SqlQueryModel fresh(db);
        fresh.setQuery(sql);
        fresh.setIdColumn(QStringLiteral("IDFACT"));
        grid.setModel(&fresh);
        app.processEvents();
        const double reopen = ms(t);
        t.restart();
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(&grid, &end);
        app.processEvents();
        grid.render(&frame);
        const double ctrlEnd = ms(t);
        const bool atEnd = grid.CurrentRow() == rows - 1 && grid.CurrentId().toLongLong() == rows;

        std::printf("rows                 %d (%d fetched)\n", rows, model.fetchedRows());
        std::printf("generate TEMP table  %.1f ms\n", generate);
        std::printf("open + first render  %.1f ms (the count, the sort and the first %d rows: %.1f ms)\n",
                    open, platform::SqlQueryModel::kFetchChunk, firstChunk);
        std::printf(
            "scroll to the end    %.1f ms in %zu page steps (median %.2f ms, p99 %.2f ms, max %.2f ms)\n",
            scroll, steps.size(), median, p99, steps.back());
        std::printf("  of which rendering %.1f ms (%.2f ms a frame of %dx%d)\n", rendering,
                    rendering / static_cast<double>(steps.size()), grid.width(), grid.height());
        std::printf("locate id %d        %.2f ms (%s)\n", rows / 2, locate, found ? "found" : "missing");
        std::printf("packed row storage   %.1f MB (%.1f bytes a row)\n", model.packedBytes() / 1048576.0,
                    static_cast<double>(model.packedBytes()) / std::max(1, model.rowCount()));
        std::printf("last visible row     %d\n", lastVisible);
        std::printf("whole-result count   %.1f ms (%.1f ms with the ORDER BY kept); the bare sort and first "
                    "chunk %.1f ms: ratio %.2f\n",
                    counting, orderedCounting, reference, reference > 0 ? counting / reference : 0.0);
        std::printf("reopen + count       %.1f ms\n", reopen);
        std::printf("Ctrl+End when opened %.1f ms (%s, every row read and rendered)\n", ctrlEnd,
                    atEnd ? "on the last record" : "NOT on the last record");
        return found && atEnd && model.rowCount() == rows && (!scrollAll || lastVisible == rows) ? 0 : 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "quenta-bench-grid: %s\n", error.what());
        return 1;
    }
}
