// Reports and documents made while another workstation writes: the other's commit, coming in the
// middle of a report's reading, lands at once, each waiting no more than two seconds for the
// folder; the document is the one the folder as the report began makes, and a commit that changes
// records the report reads has it read the folder again, as it is after. So for the workbook
// reports, the RTF invoices of a period, one invoice, the statement, the payment letter, the
// e-invoice, the declaration 394 and the cash register's figures.
#include "documents/reports/ReportWorkbooks.h"
#include "documents/reports/debts/xls/DebtWorkbooks.h"

#include "../debts/debts_fixture.h"
#include "Workstation.h"
#include "billing/CashRegister.h"
#include "documents/d394/Journal.h"
#include "documents/d394/Run.h"
#include "documents/einvoice/EInvoice.h"
#include "documents/einvoice/EInvoiceData.h"
#include "documents/printing/InvoicePrint.h"
#include "frame/core/Templates.h"
#include "platform/sql/IndexStore.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using debtstest::ProgramFolder;

namespace {

const QDate kToday(2026, 6, 15);

QByteArray bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether an engine statement only opens or closes a transaction: the read has not begun yet, or
// is over.
bool opensOrCloses(const char *sql)
{
    for (const char *word : {"BEGIN", "SAVEPOINT", "RELEASE", "COMMIT", "ROLLBACK", "END"})
        if (sqlite3_strnicmp(sql, word, static_cast<int>(std::strlen(word))) == 0)
            return true;
    return false;
}

// Another workstation's commit of one statement (waiting two seconds at most for the folder),
// started at the first statement of a read of the connection (one inside a transaction), and let
// in by the read's pauses: the read pauses there, as it does between its rows, for as long as
// the commit waits for the folder.
class CommitAtTheRead
{
public:
    CommitAtTheRead(platform::Database &db, const std::string &sql)
        : m_db(db), m_args{QUENTA_PEER, "commit", db.folder(), "2000", sql}
    {
        for (std::string &arg : m_args)
            m_argv.push_back(arg.data());
        m_argv.push_back(nullptr);
        sqlite3_trace_v2(m_db.handle(), SQLITE_TRACE_STMT, &CommitAtTheRead::trace, this);
    }
    ~CommitAtTheRead() { sqlite3_trace_v2(m_db.handle(), 0, nullptr, nullptr); }
    CommitAtTheRead(const CommitAtTheRead &) = delete;
    CommitAtTheRead &operator=(const CommitAtTheRead &) = delete;

    bool started() const { return m_writer && m_writer->started(); }
    // The writer's exit status: 0 once committed, 3 when the folder stayed busy past its wait.
    int status() { return m_writer ? m_writer->finish() : -1; }

private:
    static int trace(unsigned type, void *self, void *, void *text)
    {
        auto &hook = *static_cast<CommitAtTheRead *>(self);
        if (type == SQLITE_TRACE_STMT && !hook.m_writer && !sqlite3_get_autocommit(hook.m_db.handle()) &&
            !opensOrCloses(static_cast<const char *>(text)))
            hook.commitNow();
        return 0;
    }

    void commitNow()
    {
        // The fork only replaces itself with the peer: threads of the read may be running.
        char *const *argv = m_argv.data();
        m_writer = std::make_unique<test_support::Workstation>([argv] {
            ::execv(argv[0], argv);
            return 127;
        });
        const std::string folder = m_db.folder();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!test_support::ACommitWaitsForTheReaders(folder) && m_writer->running() &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        while (test_support::ACommitWaitsForTheReaders(folder) && std::chrono::steady_clock::now() < giveUp) {
            try {
                m_db.pausePoint(1 << 20);
            } catch (const std::exception &) {
                // Nothing is read yet: a table the commit changed is marked so, and the read's
                // first look at it starts the read again.
            }
        }
    }

    platform::Database &m_db;
    std::vector<std::string> m_args;
    std::vector<char *> m_argv;
    std::unique_ptr<test_support::Workstation> m_writer;
};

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
            f.consumer({.IDOM = idom,
                        .NUMEP = "Consumator " + std::to_string(idom),
                        .REST = double(idom % 3),
                        .ADRESA = "Strada " + std::to_string(idom),
                        .CNP = "1800101221144"});
            for (int month = 1; month <= 12; ++month)
                f.invoice(idom, ((month < 10 ? "2025-0" : "2025-") + std::to_string(month) + "-10").c_str(),
                          10 + double(idom % 7), month);
            f.receipt(idom, "2025-03-01", 25);
        }
        f.db().execute("INSERT INTO Plati (IDRC, DATAR, DOCJUS, SERIE, NR, REPREZ, INCASAT, PLATIT) VALUES "
                       "(1, '2025-04-01', 'FACTURA', 'F', 9, 'energie', 0, 40)");
        platform::Statement st = f.db().prepare("SELECT IDFACT FROM Facturi WHERE IDOM = 5 AND NRF = 6");
        if (st.step())
            juneOfFive = st.toInt(0);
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

    documents::DocumentContext context()
    {
        return {f.db(), settings, f.store(), f.folders(), frame::Clock::Fixed(kToday), {}, false};
    }

    static QByteArray document(const documents::DocumentResult &r)
    {
        EXPECT_TRUE(r.ok()) << r.message.toStdString();
        return bytes(r.path);
    }

    QByteArray periodInvoices()
    {
        return document(documents::PrintPeriodInvoices(context(), QDate(2025, 6, 1), QDate(2025, 6, 30), {}));
    }
    QByteArray oneInvoice() { return document(documents::PrintOneInvoice(context(), juneOfFive)); }
    QByteArray statement() { return document(documents::FinancialStatement(context(), 5)); }
    QByteArray letter()
    {
        return document(documents::PaymentLetterDocument(context(), documents::LetterKind::Somatie, 5, {}));
    }
    QByteArray einvoice()
    {
        const auto rows = documents::LoadEInvoiceRows(f.db(), settings, juneOfFive);
        EXPECT_TRUE(rows.has_value());
        return rows ? documents::EInvoiceXml(rows->input, documents::EInvoiceLines(rows->input))
                    : QByteArray();
    }
    QByteArray declaration()
    {
        const QString out = f.folders().ProgramFolder + QStringLiteral("/D394");
        d394::Declarant d;
        d.Luna = "06";
        d.An = "2025";
        d.Tip_D394 = "L";
        d.CUI = "18547290";
        d.Den = "APA SERV SRL";
        QString error;
        EXPECT_TRUE(d394::WriteD394Folder(f.db(), d394::D394Period(0, 5, 2025),
                                          d394::JournalSales(f.db(), settings), d, out, &error))
            << error.toStdString();
        return bytes(out + QStringLiteral("/D394.xml"));
    }
    QByteArray cash()
    {
        billing::BuildCashTable(f.db());
        const billing::CashFigures c = billing::CashPeriod(f.db(), QDate(2025, 1, 1), QDate(2025, 12, 31));
        return (c.previous.toText() + u' ' + c.received.toText() + u' ' + c.paid.toText() + u' ' +
                c.final.toText())
            .toUtf8();
    }

    ProgramFolder f;
    frame::AdminSettings settings = debtstest::PenaltySettings();
    std::int64_t juneOfFive = 0;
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

TEST_F(ReportsWhileWriting, PrintsAndFiguresAreOfOneStateOfTheFolder)
{
    using Document = QByteArray (ReportsWhileWriting::*)();
    const std::string receiptOfFive =
        "INSERT INTO Chitante (IDOM, IDCHIT, TIP, SERIEC, NRC, DATAC, SUMA, RESTANTA) VALUES "
        "(5, 9002, 'C', 'C', 50, '2025-05-01', 7, 0)";
    const std::string juneOfFiveRaised = "UPDATE Facturi SET TOTAL = TOTAL + 100 WHERE IDOM = 5 AND NRF = 6";
    struct Case
    {
        const char *what;
        Document document;
        std::string sql;
        bool readAgain; // the commit changes what the document reads: the document of the folder after
    };
    const Case cases[] = {
        {"the period's invoices, a receipt appended", &ReportsWhileWriting::periodInvoices, receiptOfFive,
         false},
        {"the period's invoices, an invoice's total changed", &ReportsWhileWriting::periodInvoices,
         juneOfFiveRaised, true},
        {"one invoice, a receipt appended", &ReportsWhileWriting::oneInvoice, receiptOfFive, false},
        {"one invoice, the opening balance changed", &ReportsWhileWriting::oneInvoice,
         "UPDATE Oameni SET REST = REST + 15 WHERE IDOM = 5", true},
        {"the statement, a receipt appended", &ReportsWhileWriting::statement, receiptOfFive, false},
        {"the statement, an invoice's total changed", &ReportsWhileWriting::statement, juneOfFiveRaised,
         true},
        {"the letter, a receipt appended", &ReportsWhileWriting::letter, receiptOfFive, false},
        {"the letter, an invoice's total changed", &ReportsWhileWriting::letter, juneOfFiveRaised, true},
        {"the e-invoice, the consumer's address changed", &ReportsWhileWriting::einvoice,
         "UPDATE Oameni SET ADRESA = 'Strada Noua' WHERE IDOM = 5", true},
        {"the declaration, an invoice of the period appended", &ReportsWhileWriting::declaration,
         "INSERT INTO Facturi (IDOM, IDFACT, SERIEF, NRF, DATAF, TOTAL) VALUES (3, 9001, 'F', 99, "
         "'2025-06-20', 70)",
         false},
        {"the declaration, an invoice's total changed", &ReportsWhileWriting::declaration, juneOfFiveRaised,
         true},
        {"the cash register, a receipt appended", &ReportsWhileWriting::cash, receiptOfFive, false},
        {"the cash register, a receipt changed", &ReportsWhileWriting::cash,
         "UPDATE Chitante SET SUMA = SUMA + 5 WHERE IDOM = 7", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = (this->*c.document)();
        QByteArray during;
        {
            CommitAtTheRead writer(f.db(), c.sql);
            during = (this->*c.document)();
            EXPECT_TRUE(writer.started());
            EXPECT_EQ(writer.status(), 0);
        }
        const QByteArray after = (this->*c.document)();
        ASSERT_FALSE(before.isEmpty());
        // Each commit shows in the document made after it.
        EXPECT_TRUE(after != before);
        const auto which = [&](const QByteArray &d) {
            return std::string(d == before ? "before" : d == after ? "after" : "neither");
        };
        EXPECT_EQ(which(during), c.readAgain ? "after" : "before");
    }
}

// The period's invoices written again from their start, as a commit that came in after the bar's
// first step changed what was read: the bar still ends at its maximum, never past it.
TEST_F(ReportsWhileWriting, APeriodWrittenAgainMovesItsBarToItsEndOnly)
{
    int maximum = -1, steps = 0;
    const QByteArray during = whileWriting(
        [&](const documents::PrintProgress &progress) {
            documents::DocumentContext printing = context();
            printing.progress.start = [&](int most) { maximum = most; };
            printing.progress.step = [&] {
                ++steps;
                progress.step();
            };
            const documents::DocumentResult r =
                documents::PrintPeriodInvoices(printing, QDate(2025, 6, 1), QDate(2025, 6, 30), {});
            EXPECT_TRUE(r.ok()) << r.message.toStdString();
            return r.path;
        },
        "UPDATE Facturi SET TOTAL = TOTAL + 100 WHERE IDOM = 5 AND NRF = 6");
    // The document is the one after the commit, and forty invoices step the bar once.
    EXPECT_EQ(during, periodInvoices());
    EXPECT_EQ(maximum, 1);
    EXPECT_EQ(steps, maximum);
}
