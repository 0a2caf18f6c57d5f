// quenta-bench-debts FOLDER: on a folder written by quenta-datagen, times the debt reports
// for all localities: the unpaid list at the last invoice date, the summary, the collection
// list, the detailed situation (written to a scratch program folder) and the statement of the
// consumer with the most invoices. A plain read of the invoices and receipts is timed first
// as the reference.
#include "documents/reports/debts/CollectionList.h"
#include "documents/reports/debts/DetailedSituation.h"
#include "documents/reports/debts/Statement.h"
#include "documents/reports/debts/UnpaidReports.h"
#include "documents/reports/debts/xls/DebtWorkbooks.h"
#include "frame/core/Services.h"
#include "platform/sql/Database.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <vector>

using SteadyClock = std::chrono::steady_clock;

namespace {

// Times the debt reports on one data folder and prints each result as milliseconds and as a
// multiple of a plain read of the tables. Services are set up over a temporary program folder,
// then the last invoice date and one consumer are taken from the data as inputs. The plain read
// has to come before the reports, since every ratio divides by it. First the functions that return
// rows are timed, then those that produce whole documents from a shared context. An exception ends
// the run, while a document that merely reports failure is printed and counted as 0 rows.
double msSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: quenta-bench-debts FOLDER\n");
        return 1;
    }
    try {
        // Deletes its folder when destroyed. Being declared first in the block it is destroyed
        // last, after the services that were given its path.
        QTemporaryDir program;
        frame::Folders folders = frame::Folders::ForProgram(program.path());
        folders.setDataFolder(QString::fromLocal8Bit(argv[1]));
        frame::Services services(folders, QStringLiteral("bench - bench"));
        services.reloadAdminSettings(QString());
        // Switched on so that the reports have penalties to work out. The reference taken next is
        // to the same object and sees the change.
        services.admin().Penal = true;
        const frame::AdminSettings &settings = services.admin();
        platform::Database &db = services.db();

        QDate last;
        std::int64_t busiest = 0;
        {
            // The inner block ends both statements before any timing starts.
            platform::Statement st = db.prepare("SELECT MAX(DATAF) FROM Facturi");
            if (st.step())
                last = QDate::fromString(QString::fromStdString(st.toText(0)), Qt::ISODate);
            // Generated data gives every consumer 120 invoices, so the counts tie and the query
            // does not settle which consumer comes first. Without invoices busiest stays 0.
            platform::Statement most =
                db.prepare("SELECT IDOM, COUNT(*) AS N FROM Facturi GROUP BY IDOM ORDER BY N DESC LIMIT 1");
            if (most.step())
                busiest = most.toInt(0);
        }
        // Derived from the data and not from the calendar, so the reports cover the same period
        // whenever the benchmark runs: a last invoice on 31 December 2025 gives 10 January 2026.
        const QDate today = last.addDays(10);

        // The reference: stepping through the columns the reports read, nothing kept.
        auto start = SteadyClock::now();
        // Adding up the text lengths makes the loop fetch each column of each row, and printing
        // the sum keeps that work in use.
        std::size_t cells = 0;
        for (const char *sql : {"SELECT IDOM, SERIEF, NRF, DATAF, TOTAL, IDX0, IDX1 FROM Facturi",
                                "SELECT IDOM, DATAC, SUMA, RESTANTA FROM Chitante"}) {
            platform::Statement st = db.prepare(sql);
            while (st.step())
                for (int c = 0; c < st.columnCount(); ++c)
                    cells += st.toText(c).size();
        }
        const double reference = msSince(start);
        std::printf("reference, the invoices and receipts stepped through: %.0f ms (%zu bytes)\n", reference,
                    cells);
        start = SteadyClock::now();
        const documents::DebtData data = documents::LoadDebtData(
            db, std::nullopt, today, documents::InvoiceNumbers | documents::InvoiceIndexes);
        std::printf("the tables read for a report: %.0f ms (%zu consumers, %zu invoices)\n", msSince(start),
                    data.consumers.size(), data.invoices.size());

        // Takes any callable that returns a row count. Whatever the callable prints appears above
        // its result line, and the time that printing takes is included.
        const auto report = [&](const char *name, auto &&run) {
            const auto t = SteadyClock::now();
            const std::size_t rows = run();
            const double ms = msSince(t);
            std::printf("%s: %.0f ms, %.2f x the reference (%zu rows)\n", name, ms, ms / reference, rows);
        };
        // The rows are a temporary that dies inside the lambda, so the time to free them is
        // measured as well.
        report("unpaid list at the last date",
               [&] { return documents::ListUnpaidPenaltiesRows(db, settings, last, today).size(); });
        report("summary situation", [&] {
            return documents::SummarySituationRows(db, settings, std::nullopt, documents::SummaryOrder::Roll,
                                                   today)
                .size();
        });
        report("collection list",
               [&] { return documents::ListToCollectRows(db, settings, std::nullopt, today).size(); });
        report("detailed situation", [&] {
            const documents::DetailedResult r =
                documents::DetailedSituation(db, settings, folders, std::nullopt, today);
            // An error is folded into one line and printed, and the benchmark carries on.
            if (!r.error.isEmpty())
                std::printf("  %s\n", qPrintable(r.error.simplified()));
            // There are no rows to count here, so 1 says that a path came back and 0 that none
            // did.
            return std::size_t(r.path.isEmpty() ? 0 : 1);
        });
        // The whole documents, workbooks written (not shown).
        const frame::Clock clock = frame::Clock::Fixed(today);
        // The clock is fixed to the day that the row functions received as today, so both kinds of
        // measurement work from the same date.
        const documents::DocumentContext context{db, settings, services.settings(), folders, clock,
                                                 {}, false};
        // Reduces a document's result to 1 or 0 for the row count and prints the message of a
        // failed one.
        const auto document = [](const documents::DocumentResult &r) {
            if (!r.ok())
                std::printf("  %s\n", qPrintable(r.message.simplified()));
            return std::size_t(r.ok());
        };
        report("unpaid list workbook",
               [&] { return document(documents::ListUnpaidPenalties(context, last)); });
        {
            // "Lista Facturi neincasate - Penalitati" beside the plain list of the same unpaid
            // invoices (penalties off), alternated, five rounds each: medians and ranges.
            frame::AdminSettings plainSettings = settings;
            // Changed on a copy, because settings refers to the shared object that the first
            // context was built from and must keep penalties on.
            plainSettings.Penal = false;
            const documents::DocumentContext plain{db, plainSettings, services.settings(), folders, clock,
                                                   {}, false};
            std::vector<double> withPenalties, without;
            // Taking turns lets a slow spell of the machine fall on both variants instead of on
            // just one.
            for (int round = 0; round < 5; ++round) {
                auto t = SteadyClock::now();
                document(documents::ListUnpaidPenalties(plain, last));
                without.push_back(msSince(t));
                t = SteadyClock::now();
                document(documents::ListUnpaidPenalties(context, last));
                withPenalties.push_back(msSince(t));
            }
            // Once sorted, element 2 of the five is the median, and the first and last are the
            // range. Another number of rounds needs another index.
            std::sort(without.begin(), without.end());
            std::sort(withPenalties.begin(), withPenalties.end());
            std::printf("unpaid list with penalties: %.0f ms (%.0f-%.0f); plain list of the unpaid invoices: "
                        "%.0f ms (%.0f-%.0f); %.2f x the plain list\n",
                        withPenalties[2], withPenalties.front(), withPenalties.back(), without[2],
                        without.front(), without.back(), withPenalties[2] / without[2]);
        }
        report("summary workbook", [&] {
            return document(
                documents::SummarySituation(context, std::nullopt, documents::SummaryOrder::Roll));
        });
        report("collection list workbook",
               [&] { return document(documents::ListToCollect(context, std::nullopt)); });
        report("detailed situation workbook",
               [&] { return document(documents::DetailedSituationDocument(context, std::nullopt)); });
        report("statement workbook of the busiest consumer",
               [&] { return document(documents::FinancialStatement(context, busiest)); });
        // Loads only the rows for the same consumer as the workbook above, so the two times can be
        // compared.
        report("statement of the busiest consumer",
               [&] { return documents::LoadStatement(db, busiest).rows.size(); });
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quenta-bench-debts: %s\n", e.what());
        return 1;
    }
    return 0;
}
