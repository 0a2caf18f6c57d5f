// Reports made while another workstation writes: the other's commit, coming in the middle of a
// report's reading, lands at once, each waiting no more than two seconds for the folder; the
// document is the one the folder as the report began makes, and a commit that changes records the
// report reads has it read the folder again, as it is after.
#include "documents/reports/ReportWorkbooks.h"
#include "documents/reports/debts/xls/DebtWorkbooks.h"

#include "../debts/debts_fixture.h"
#include "Workstation.h"
#include "frame/core/Templates.h"
#include "platform/sql/IndexStore.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

using debtstest::ProgramFolder;

namespace {

const QDate kToday(2026, 6, 15);

QByteArray bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ReportsWhileWriting : public ::testing::Test
{
public:
    ReportsWhileWriting() : f("reports-while-writing")
    {
        // Enough rows that the reading goes on past the commit; the commits note what they
        // did, as in a folder that keeps index files.
        QDir().mkpath(f.folders().DataFolder + QStringLiteral("/quenta.index"));
        frame::ExtractTemplates(f.folders().DataFolder);
        for (std::int64_t idom = 1; idom <= 40; ++idom) {
            f.consumer(
                {.IDOM = idom, .NUMEP = "Consumator " + std::to_string(idom), .REST = double(idom % 3)});
            for (int month = 1; month <= 12; ++month)
                f.invoice(idom, ((month < 10 ? "2025-0" : "2025-") + std::to_string(month) + "-10").c_str(),
                          10 + double(idom % 7), month);
            f.receipt(idom, "2025-03-01", 25);
        }
    }

    // The report, made while another workstation runs `sql` (waiting two seconds at most for the
    // folder) at the report's first step of its progress window, once the report has begun
    // reading; the document's bytes.
    QByteArray whileWriting(const std::function<QString(const documents::PrintProgress &)> &report,
                            const std::string &sql)
    {
        const QString data = f.folders().DataFolder;
        const test_support::Gate gate;
        test_support::Workstation writer(
            [&] {
                platform::IndexStore::setFileThreshold(1);
                try {
                    platform::Database db(data.toStdString(), std::chrono::seconds(2));
                    db.execute(sql);
                } catch (const platform::SqlError &e) {
                    return e.isBusy() ? 3 : 1;
                }
                return 0;
            },
            &gate);
        bool started = false;
        documents::PrintProgress progress;
        progress.step = [&] {
            if (std::exchange(started, true))
                return;
            gate.open();
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!test_support::ACommitWaitsForTheReaders(data.toStdString()) &&
                   std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // The reading goes on, pausing for the writer as it does between its rows.
            while (test_support::ACommitWaitsForTheReaders(data.toStdString()) &&
                   std::chrono::steady_clock::now() < giveUp)
                f.db().pausePoint(1 << 20);
        };
        const QString path = report(progress);
        EXPECT_TRUE(started);
        if (!started)
            gate.open();
        EXPECT_EQ(writer.finish(), 0);
        return bytes(path);
    }

    QString journal(const documents::PrintProgress &progress)
    {
        documents::ReportContext context(f.db(), f.folders(), settings);
        context.show = false;
        context.progressStep = progress.step;
        const documents::DocumentResult r =
            documents::SalesJournalWorkbook(context, QDate(2025, 1, 1), QDate(2025, 12, 31));
        EXPECT_TRUE(r.ok()) << r.message.toStdString();
        return r.path;
    }

    QString unpaid(const documents::PrintProgress &progress)
    {
        documents::DocumentContext context{
            f.db(), settings, f.store(), f.folders(), frame::Clock::Fixed(kToday), {}, false};
        context.progress = progress;
        const documents::DocumentResult r = documents::ListUnpaidPenalties(context, kToday);
        EXPECT_TRUE(r.ok()) << r.message.toStdString();
        return r.path;
    }

    ProgramFolder f;
    frame::AdminSettings settings = debtstest::PenaltySettings();
};

} // namespace

TEST_F(ReportsWhileWriting, ADocumentIsOfOneStateOfTheFolder)
{
    using Report = QString (ReportsWhileWriting::*)(const documents::PrintProgress &);
    struct Case
    {
        const char *what;
        Report report;
        const char *sql;
        bool readAgain; // the commit changes what the report reads: the document of the folder after
    };
    const Case cases[] = {
        {"the journal, an invoice of the period appended", &ReportsWhileWriting::journal,
         "INSERT INTO Facturi (IDOM, IDFACT, SERIEF, NRF, DATAF, TOTAL) VALUES (3, 9001, 'F', 99, "
         "'2025-06-20', 70)",
         false},
        {"the journal, an invoice's total changed", &ReportsWhileWriting::journal,
         "UPDATE Facturi SET TOTAL = TOTAL + 100 WHERE IDOM = 5 AND NRF = 4", true},
        {"the unpaid invoices, a receipt appended", &ReportsWhileWriting::unpaid,
         "INSERT INTO Chitante (IDOM, IDCHIT, TIP, SERIEC, NRC, DATAC, SUMA) VALUES (7, 9002, 'C', 'C', 50, "
         "'2026-06-01', 60)",
         false},
        {"the unpaid invoices, an opening balance changed", &ReportsWhileWriting::unpaid,
         "UPDATE Oameni SET REST = REST + 15 WHERE IDOM = 11", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const documents::PrintProgress none;
        const QByteArray before = bytes((this->*c.report)(none));
        const QByteArray during =
            whileWriting([&](const auto &progress) { return (this->*c.report)(progress); }, c.sql);
        const QByteArray after = bytes((this->*c.report)(none));
        ASSERT_FALSE(before.isEmpty());
        // Each commit shows in the document made after it.
        EXPECT_NE(after, before);
        EXPECT_EQ(during, c.readAgain ? after : before);
    }
}
