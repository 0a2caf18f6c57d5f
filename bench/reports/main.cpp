// quenta-bench-reports FOLDER: on a folder written by quenta-datagen, times the rows and the
// workbooks of the balances, the collections, the sales journal, the billed-water register and
// the two balances over the periods a clerk asks for at the end of a month, each against a
// plain SELECT of the rows it is made from, alternated in one run.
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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <functional>
#include <string>
#include <vector>

using namespace documents;
using Clock = std::chrono::steady_clock;

namespace {

// The processor time of the work, which the other processes on a loaded machine do not
// lengthen, and the time on the wall.
struct Times
{
    double cpu = 0, wall = 0;
};

Times timesOf(const std::function<void()> &work)
{
    const std::clock_t cpu = std::clock();
    const auto start = Clock::now();
    work();
    return {1000.0 * double(std::clock() - cpu) / CLOCKS_PER_SEC,
            std::chrono::duration<double, std::milli>(Clock::now() - start).count()};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A plain SELECT of the rows a report is made from, every cell read: the reference the
// report is measured against in the same run.
std::size_t plainSelect(platform::Database &db, const std::string &sql, const std::vector<QDate> &dates)
{
    platform::Statement st = db.prepare(sql);
    for (std::size_t i = 0; i < dates.size(); ++i)
        st.bind(int(i) + 1, dates[i].toString(Qt::ISODate).toStdString());
    std::size_t cells = 0;
    while (st.step())
        for (int c = 0; c < st.columnCount(); ++c)
            cells += st.toText(c).size();
    return cells;
}

constexpr int Rounds = 5;

// The reference, the rows alone and the whole workbook, alternated five times; medians, with
// the range of the workbook's times and its ratio to the reference.
void report(platform::Database &db, const char *what, const std::string &referenceSql,
            const std::vector<QDate> &dates, const std::function<std::size_t()> &rows,
            const std::function<DocumentResult()> &workbook)
{
    std::vector<double> reference, rowTimes, totals, referenceWall, totalsWall;
    std::size_t count = 0;
    QString problem;
    for (int round = 0; round < Rounds; ++round) {
        const Times ref = timesOf([&] { plainSelect(db, referenceSql, dates); });
        const Times rowsTime = timesOf([&] { count = rows(); });
        const Times total = timesOf([&] { problem = workbook().message; });
        if (!problem.isEmpty())
            throw std::runtime_error(problem.simplified().toStdString());
        reference.push_back(ref.cpu);
        referenceWall.push_back(ref.wall);
        rowTimes.push_back(rowsTime.cpu);
        totals.push_back(total.cpu);
        totalsWall.push_back(total.wall);
    }
    const double ref = median(reference), rowsMs = median(rowTimes), totalMs = median(totals);
    const auto [low, high] = std::minmax_element(totals.begin(), totals.end());
    std::printf("%-40s %6zu rows  processor: select %6.1f ms  rows %7.1f ms  total %7.1f ms (%.1f-%.1f) "
                "%5.2f x select;  wall: total %7.1f ms, %5.2f x select\n",
                what, count, ref, rowsMs, totalMs, *low, *high, totalMs / ref, median(totalsWall),
                median(totalsWall) / median(referenceWall));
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
        // A VAT payer's journal, stepped water (the printed invoice's longest path).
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
        // Every invoice and receipt up to a day: what the balances are worked out from.
        const std::string upTo = "SELECT IDOM, DATAF, TOTAL FROM Facturi WHERE DATAF<=? "
                                 "UNION ALL SELECT IDOM, DATAC, SUMA+RESTANTA FROM Chitante WHERE DATAC<=?";
        const std::string journalRows =
            "SELECT F.SERIEF, F.NRF, F.DATAF, O.NUMEP, O.CNP, F.TOTAL, F.CONSUMA, F.PIERDERE, F.PRETUA, "
            "F.PRETUC, F.ABONAMENT, F.NRLUNI, O.NRPERS FROM Facturi F JOIN Oameni O ON F.IDOM=O.IDOM "
            "WHERE F.DATAF>=? AND F.DATAF<=? ORDER BY F.SERIEF, F.NRF";
        report(
            db, "balances, every consumer, at the last day", upTo, {last, last},
            [&] { return ListBalances(db, settings, last, BalanceMode::All).size(); },
            [&] { return ListBalancesWorkbook(context, BalanceMode::All, last); });
        report(
            db, "collections, all kinds, last year",
            "SELECT C.SUMA, C.PENAL, C.RESTANTA, C.SERIEC, C.NRC, C.DATAC, O.NUMEP, O.ADRESA FROM Chitante C "
            "JOIN Oameni O ON C.IDOM=O.IDOM WHERE C.DATAC>=? AND C.DATAC<=? ORDER BY C.DATAC, C.SERIEC, "
            "C.NRC",
            {yearAgo, last}, [&] { return ListReceipts(db, yearAgo, last, ReceiptMode::All).size(); },
            [&] { return ListReceiptsWorkbook(context, ReceiptMode::All, yearAgo, last); });
        report(
            db, "sales journal, last half year", journalRows, {halfYearAgo, last},
            [&] { return SalesJournal(db, settings, halfYearAgo, last).size(); },
            [&] { return SalesJournalWorkbook(context, halfYearAgo, last); });
        report(
            db, "sales journal, last year", journalRows, {yearAgo, last},
            [&] { return SalesJournal(db, settings, yearAgo, last).size(); },
            [&] { return SalesJournalWorkbook(context, yearAgo, last); });
        report(
            db, "billed-water register, last month",
            "SELECT A.CONSUMA, A.PIERDERE, A.PRETUA, A.NRLUNI, A.SERIEF, A.NRF, A.DATAF, B.NUMEP, B.CNP, "
            "B.CANAL FROM Facturi A JOIN Oameni B ON A.IDOM=B.IDOM WHERE A.DATAF>=? AND A.DATAF<=? "
            "ORDER BY A.DATAF, A.NRF",
            {monthAgo, last}, [&] { return WaterBordereau(db, monthAgo, last, {}).size(); },
            [&] { return WaterBordereauWorkbook(context, monthAgo, last, {}); });
        report(
            db, "analytic balance, last year", upTo, {last, last},
            [&] { return AnalyticBalance(db, yearAgo, last).size(); },
            [&] { return AnalyticBalanceWorkbook(context, yearAgo, last); });
        report(
            db, "synthetic balance, ten years", upTo, {last, last},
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
