// quenta-bench-records FOLDER [--show]: on a folder written by quenta-datagen, times opening the
// records screen, moving through 100 consumers (each move recomputes the balance panel) and the
// name search, each against a reference read in the same run: one plain read of every consumer's
// name. The search is also set beside the same statement comparing bytes, which finds only names
// typed in the stored case. With --show the screen stays open afterwards.
#include "billing/RecordsScreen.h"
#include "billing/forms/TEvidente.h"
#include "controls/grid/TListGrid.h"
#include "frame/core/Services.h"
#include "platform/sql/Database.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// This thread's processor time: on a shared machine, the elapsed time also holds the waits for a
// processor that other work causes.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double timed(const std::function<void()> &work)
{
    const auto start = Clock::now();
    work();
    return msSince(start);
}

struct Figures
{
    std::vector<double> runs;
    void add(double ms) { runs.push_back(ms); }
    double median() const
    {
        std::vector<double> sorted = runs;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    double low() const { return runs.empty() ? 0 : *std::min_element(runs.begin(), runs.end()); }
    double high() const { return runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end()); }
};

// Rows a statement yields, read to the end.
int count(platform::Database &db, const std::string &sql)
{
    platform::Statement st = db.prepare(sql);
    int rows = 0;
    while (st.step())
        ++rows;
    return rows;
}

void report(const char *what, const Figures &f, const Figures &reference)
{
    std::printf("%-34s median %8.2f ms (%.2f .. %.2f), %6.2f x the reference\n", what, f.median(), f.low(),
                f.high(), reference.median() > 0 ? f.median() / reference.median() : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: quenta-bench-records FOLDER [--show]\n");
        return 1;
    }
    try {
        frame::Folders folders = frame::Folders::ForProgram(QString::fromLocal8Bit(argv[1]));
        folders.setDataFolder(QString::fromLocal8Bit(argv[1]));
        frame::Services services(folders, QStringLiteral("bench - bench"));
        services.reloadAdminSettings(QString());
        services.admin().Penal = true;
        platform::Database &db = services.db();

        // The reference: every consumer's name read once.
        Figures reference;
        const auto readNames = [&] { count(db, "SELECT IDOM, NUMEP FROM Oameni"); };
        reference.add(timed(readNames));

        Figures open, openCpu, referenceCpu;
        std::unique_ptr<billing::TEvidente> screen;
        for (int run = 0; run < 5; ++run) {
            double cpu = cpuMs();
            reference.add(timed(readNames));
            referenceCpu.add(cpuMs() - cpu);
            screen = std::make_unique<billing::TEvidente>(services, billing::FormUi{});
            cpu = cpuMs();
            open.add(timed([&] { screen->OpenLists(); }));
            openCpu.add(cpuMs() - cpu);
        }
        std::printf("%s consumers\n", qPrintable(screen->NrConsumatori()));

        controls::TListGrid *grid = screen->consumers();
        QAbstractItemModel *model = grid->model();
        Figures move;
        for (int pass = 0; pass < 5; ++pass) {
            reference.add(timed(readNames));
            grid->setCurrentIndex(model->index(0, 1));
            move.add(timed([&] {
                         for (int row = 1; row <= 100; ++row)
                             grid->setCurrentIndex(model->index(row, 1));
                     }) /
                     100);
        }

        // The search as typed on the screen (the list reopened and counted), and its statement
        // alone beside the same statement comparing bytes.
        auto *search = screen->findChild<QLineEdit *>(QStringLiteral("NameSearch"));
        Figures typed, statement, bytes;
        int found = 0, foundBytes = 0;
        std::string collated = billing::RecordsConsumerSql();
        std::string byteWise = collated;
        if (const std::size_t at = byteWise.find(" COLLATE ROMANIAN"); at != std::string::npos)
            byteWise.erase(at, 17);
        for (int run = 0; run < 7; ++run) {
            reference.add(timed(readNames));
            typed.add(timed([&] { search->setText(QStringLiteral("popescu")); }));
            search->clear();
            billing::SetRecordsName(db, "popescu");
            statement.add(timed([&] { found = count(db, collated); }));
            bytes.add(timed([&] { foundBytes = count(db, byteWise); }));
            billing::SetRecordsName(db, std::string());
        }
        search->setText(QStringLiteral("popescu"));
        std::printf(
            "\"popescu\" finds %s consumers on the screen, %d by its statement (%d comparing bytes)\n",
            qPrintable(screen->NrConsumatori()), found, foundBytes);
        search->clear();

        report("reference: every name read", reference, reference);
        report("records screen opened", open, reference);
        report("  its processor time", openCpu, referenceCpu);
        report("a move to the next consumer", move, reference);
        report("name search typed", typed, reference);
        report("name search statement", statement, reference);
        report("  the same comparing bytes", bytes, reference);
        std::printf("name search statement / bytes: %.2f\n",
                    bytes.median() > 0 ? statement.median() / bytes.median() : 0.0);

        if (argc > 2 && QLatin1String(argv[2]) == QLatin1String("--show")) {
            grid->setCurrentIndex(model->index(3, 1));
            screen->show();
            return app.exec();
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
