// quenta-bench-reports FOLDER: on a folder written by quenta-datagen, times the rows of the
// balances, the collections, the sales journal, the billed-water register and the two
// balances over the periods a clerk asks for at the end of a month.
#include "documents/reports/BalanceRows.h"
#include "documents/reports/PeriodRows.h"
#include "documents/reports/SalesJournal.h"
#include "frame/core/AdminSettings.h"
#include "frame/core/SettingsStore.h"
#include "platform/sql/Database.h"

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

void report(const char *what, const std::function<std::size_t()> &work)
{
    std::size_t rows = 0;
    const double ms = bestOfThree(work, &rows);
    std::printf("%-44s %8zu rows %9.1f ms\n", what, rows, ms);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || std::string(argv[1]).rfind("--", 0) == 0) {
        std::fprintf(stderr, "usage: quenta-bench-reports FOLDER\n");
        return 1;
    }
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
        const QDate yearAgo = last.addYears(-1).addDays(1);
        const QDate monthAgo = last.addMonths(-1).addDays(1);
        std::printf("invoices from %s to %s\n", qPrintable(first.toString(Qt::ISODate)),
                    qPrintable(last.toString(Qt::ISODate)));

        report("balances, every consumer, at the last day",
               [&] { return ListBalances(db, settings, last, BalanceMode::All).size(); });
        report("collections, all kinds, last year",
               [&] { return ListReceipts(db, yearAgo, last, ReceiptMode::All).size(); });
        report("sales journal, last year", [&] { return SalesJournal(db, settings, yearAgo, last).size(); });
        report("billed-water register, last month",
               [&] { return WaterBordereau(db, monthAgo, last, {}).size(); });
        report("analytic balance, last year", [&] { return AnalyticBalance(db, yearAgo, last).size(); });
        report("synthetic balance, ten years", [&] {
            SyntheticBalance(db, first, last);
            return std::size_t{1};
        });
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quenta-bench-reports: %s\n", e.what());
        return 1;
    }
    return 0;
}
