// quenta-bench-reports FOLDER: on a folder written by quenta-datagen, times the rows of the
// balances, the collections, the sales journal, the billed-water register and the two
// balances over the periods a clerk asks for at the end of a month.
#include "documents/reports/BalanceRows.h"
#include "documents/reports/PeriodRows.h"
#include "documents/reports/ReportWorkbooks.h"
#include "documents/reports/SalesJournal.h"
#include "frame/core/AdminSettings.h"
#include "frame/core/SettingsStore.h"
#include "frame/core/Templates.h"
#include "platform/sql/Database.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include <exception>
#include <functional>
#include <string>

using namespace documents;
using Clock = std::chrono::steady_clock;

namespace {

// Runs `work` three times and keeps the fastest, so a cold cache counts once.
double bestOfThree(const std::function<std::size_t()> &work, std::size_t *rows)
{
    double best = 0;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        *rows = work();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (i == 0 || ms < best)
            best = ms;
    }
    return best;
}

// The rows alone, then the whole workbook; the difference is the template's fill and save.
void report(const char *what, const std::function<std::size_t()> &rows,
            const std::function<DocumentResult()> &workbook)
{
    std::size_t count = 0;
    const double rowsMs = bestOfThree(rows, &count);
    std::size_t ignored = 0;
    QString problem;
    const double totalMs = bestOfThree(
        [&] {
            problem = workbook().message;
            return std::size_t{0};
        },
        &ignored);
    if (!problem.isEmpty())
        throw std::runtime_error(problem.simplified().toStdString());
    const double fillMs = totalMs - rowsMs;
    std::printf("%-40s %7zu rows  rows %7.1f ms  workbook %7.1f ms  total %7.1f ms", what, count, rowsMs,
                fillMs, totalMs);
    // The fill's cost a row, to see it stay flat as the band grows.
    if (count > 1)
        std::printf("  (%.1f us a row)", fillMs * 1000 / double(count));
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || std::string(argv[1]).rfind("--", 0) == 0) {
        std::fprintf(stderr, "usage: quenta-bench-reports FOLDER\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    try {
        const std::string folder = argv[1];
        const QString dataFolder = QString::fromStdString(folder);
        platform::Database db(folder);
        frame::SettingsStore store(dataFolder, dataFolder);
        frame::AdminSettings settings;
        frame::LoadSettings(settings, store, QString());
        // Stepped water and VAT: the journal's longest path.
        settings.CuTVA = true;
        settings.ModTarifApa = frame::TariffMode::Variabil;
        settings.Prag = {frame::Money::fromLei(5), frame::Money::fromLei(10), frame::Money::fromLei(20)};
        settings.Pret = {frame::Money::fromLei(2), frame::Money::fromLei(3), frame::Money::fromLei(4),
                         frame::Money::fromLei(5)};

        QDate first, last;
        {
            auto st = db.prepare("SELECT MIN(DATAF), MAX(DATAF) FROM Facturi");
            st.step();
            first = QDate::fromString(QString::fromStdString(st.toText(0)), Qt::ISODate);
            last = QDate::fromString(QString::fromStdString(st.toText(1)), Qt::ISODate);
        }
        frame::ExtractTemplates(dataFolder);
        QTemporaryDir program;
        frame::Folders folders = frame::Folders::ForProgram(program.path());
        folders.setDataFolder(dataFolder);
        ReportContext context(db, folders, settings);
        context.show = false;

        const QDate yearAgo = last.addYears(-1).addDays(1);
        const QDate monthAgo = last.addMonths(-1).addDays(1);
        std::printf("invoices from %s to %s\n", qPrintable(first.toString(Qt::ISODate)),
                    qPrintable(last.toString(Qt::ISODate)));

        const QDate halfYearAgo = last.addMonths(-6).addDays(1);
        report(
            "balances, every consumer, at the last day",
            [&] { return ListBalances(db, settings, last, BalanceMode::All).size(); },
            [&] { return ListBalancesWorkbook(context, BalanceMode::All, last); });
        report(
            "collections, all kinds, last year",
            [&] { return ListReceipts(db, yearAgo, last, ReceiptMode::All).size(); },
            [&] { return ListReceiptsWorkbook(context, ReceiptMode::All, yearAgo, last); });
        report(
            "sales journal, last half year",
            [&] { return SalesJournal(db, settings, halfYearAgo, last).size(); },
            [&] { return SalesJournalWorkbook(context, halfYearAgo, last); });
        report(
            "sales journal, last year", [&] { return SalesJournal(db, settings, yearAgo, last).size(); },
            [&] { return SalesJournalWorkbook(context, yearAgo, last); });
        report(
            "billed-water register, last month",
            [&] { return WaterBordereau(db, monthAgo, last, {}).size(); },
            [&] { return WaterBordereauWorkbook(context, monthAgo, last, {}); });
        report(
            "analytic balance, last year", [&] { return AnalyticBalance(db, yearAgo, last).size(); },
            [&] { return AnalyticBalanceWorkbook(context, yearAgo, last); });
        report(
            "synthetic balance, ten years",
            [&] {
                SyntheticBalance(db, first, last);
                return std::size_t{1};
            },
            [&] { return SyntheticBalanceWorkbook(context, first, last); });
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quenta-bench-reports: %s\n", e.what());
        return 1;
    }
    return 0;
}
