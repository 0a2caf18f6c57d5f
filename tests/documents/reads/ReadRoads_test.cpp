// The roads that only read (a balance, an invoice or a receipt to print, the e-invoice, the
// declaration 394, the reports, the cash register, a filtered list) beside another workstation
// that holds a write transaction open, and on a folder the clerk may only read: each gives what
// it gives on the folder alone, without waiting for the writer and without the writer's lock.
#include "billing/Accounts.h"
#include "billing/CashRegister.h"
#include "billing/ConsumerList.h"
#include "billing_fixture.h"
#include "documents/d394/Journal.h"
#include "documents/einvoice/EInvoiceData.h"
#include "documents/printing/InvoicePrint.h"
#include "documents/reports/SalesJournal.h"
#include "documents/reports/debts/DebtData.h"
#include "documents/reports/debts/Statement.h"
#include "platform/sql/Database.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using billingtest::DataFolder;
namespace fs = std::filesystem;

namespace {

// A fixed date keeps the answers independent of the clock; balanceTool passes the same day as
// text.
const QDate Today(2026, 4, 30);

// Each road reduces its result to a string, so that results of unrelated types can be compared in
// one loop. The name serves only to identify a failure.
struct Road
{
    const char *name;
    std::function<std::string(platform::Database &, const frame::AdminSettings &)> run;
};

std::string money(const frame::Money &m)
{
    return m.toText().toStdString();
}

// Built once and walked in the same order each time, because answers are matched to roads by
// index. A new road must give the same text on each run and must succeed on the data that fill()
// writes, or SetUp stops.
const std::vector<Road> &roads()
{
    static const std::vector<Road> all = {
        {"balance",
         [](platform::Database &db, const frame::AdminSettings &s) {
             const auto b = billing::ConsumerBalance(db, s, 1, Today, Today);
             return b ? money(b->opening) + " " + money(b->invoiced) + " " + money(b->collected) : "none";
         }},
        {"arrears of the invoice print",
         [](platform::Database &db, const frame::AdminSettings &) {
             // Both overloads go into one string, pair by pair, so a change in the order of the
             // results shows up as well as a change in the amounts.
             std::string out;
             for (const auto &[idom, owed] : documents::ConsumerArrears(db, Today, 1))
                 out += std::to_string(idom) + ":" + std::to_string(owed) + " ";
             for (const auto &[idom, owed] : documents::ConsumerArrears(db))
                 out += std::to_string(idom) + ":" + std::to_string(owed) + " ";
             return out;
         }},
        {"penalties of the period's invoices",
         [](platform::Database &db, const frame::AdminSettings &s) {
             documents::PeriodDebts debts(db, s, Today);
             const auto row = documents::OneInvoice(db, 2);
             return row ? std::to_string(debts.of(*row).arrears) : "none";
         }},
        {"e-invoice",
         [](platform::Database &db, const frame::AdminSettings &s) {
             // Only whether the rows load is recorded, not what they contain.
             return documents::LoadEInvoiceRows(db, s, 1) ? "rows" : "none";
         }},
        {"sales journal and declaration 394",
         [](platform::Database &db, const frame::AdminSettings &s) {
             // The quarter takes in all three invoice dates of fill(), 10 January, 10 February and
             // 10 March. The answer is the two row counts.
             const QDate from(2026, 1, 1), to(2026, 3, 31);
             return std::to_string(documents::SalesJournal(db, s, from, to).size()) + " " +
                    std::to_string(d394::JournalSales(db, s)(from, to).size());
         }},
        {"debts and the consumer's statement",
         [](platform::Database &db, const frame::AdminSettings &) {
             const auto data = documents::LoadDebtData(db, std::nullopt, Today, documents::InvoiceNumbers);
             const auto statement = documents::LoadStatement(db, 1);
             return std::to_string(data.consumers.size()) + " " + std::to_string(data.invoices.size()) + " " +
                    statement.NUMEP.toStdString() + " " + std::to_string(statement.rows.size());
         }},
        {"cash register",
         [](platform::Database &db, const frame::AdminSettings &) {
             // These calls sound like writes, yet they must also succeed on the read-only copy, so
             // what they build can't depend on changing the data folder. The totals are read
             // before SetCashPeriod, which therefore affects the answer only if it throws.
             billing::BuildCashTable(db);
             const auto f = billing::CashPeriod(db, QDate(2026, 1, 1), Today);
             billing::SetCashPeriod(db, QDate(2026, 1, 1), Today);
             return money(f.received) + " " + money(f.paid) + " " + money(f.final);
         }},
        {"filtered list of consumers",
         [](platform::Database &db, const frame::AdminSettings &) {
             billing::ConsumerFilter filter;
             // Both consumers of fill() live in this locality, so the filter runs without emptying
             // the list.
             filter.LOC = "Sat";
             return std::to_string(billing::ListConsumers(db, filter).size());
         }},
    };
    return all;
}

// A folder of two consumers with invoices, receipts, a cash document and a supplier invoice.
void fill(DataFolder &folder)
{
    // Saved into the folder because the balance tool is handed only a path. The fixture sets the
    // same flag on its own settings for the roads run in this process, and the two must agree.
    frame::AdminSettings s;
    s.Penal = true;
    folder.saveSettings(s);
    folder.addConsumer(1, "Sat", "Ionescu", 1, 140, 0, 1, "NU");
    folder.addConsumer(2, "Sat", "Popescu", 1, 20, 0, 1, "DA");
    platform::Database &db = folder.db();
    // The writer later adds 1 to this same column without committing, so a road that saw the open
    // transaction would work from 51 instead of 50.
    db.execute("UPDATE Oameni SET REST=50 WHERE IDOM=1");
    db.execute("INSERT INTO Facturi (IDOM, IDFACT, SERIEF, NRF, CONSUMA, PRETUA, TOTAL, DATAF) VALUES "
               "(1, 1, 'APA', 1, 10, 3, 100, '2026-01-10'), (1, 2, 'APA', 2, 8, 3, 80, '2026-02-10'), "
               "(2, 3, 'APA', 3, 6, 3, 60, '2026-03-10')");
    db.execute("INSERT INTO Chitante (IDOM, IDCHIT, TIP, NRC, SERIEC, DATAC, SUMA, RESTANTA) VALUES "
               "(1, 1, 'C', 7, 'CH', '2026-02-01', 100, 50)");
    // Money paid out and none received, so the cash register has an expense to show.
    db.execute("INSERT INTO Plati (IDRC, DATAR, DOCJUS, SERIE, NR, REPREZ, INCASAT, PLATIT) VALUES "
               "(1, '2026-03-01', 'FACTURA', 'F', 9, 'energie', 0, 40)");
}

// Another workstation holding a write transaction open (as a distribution run does) until killed.
class Writer
{
public:
    // Starts the peer program with its output tied to a pipe and returns only once the peer has
    // reported or ended, so the test needs no sleep to know the write is open.
    explicit Writer(const std::string &folder)
    {
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        m_pid = ::fork();
        // The child never returns into the test: it either becomes the peer or leaves by _exit,
        // which skips the parent's exit handlers and buffered output.
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execl(QUENTA_PEER, QUENTA_PEER, "write-hold", folder.c_str(), "UPDATE Oameni SET REST = REST + 1",
                    static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent has closed its own writing end by now. If the peer dies without a word, the
        // read sees end of file and returns 0 instead of blocking for ever.
        char said = 0;
        m_holding = ::read(out[0], &said, 1) == 1 && said == 'w';
        ::close(out[0]);
    }
    // SIGKILL leaves the peer no chance to commit, and waitpid makes sure it is gone before the
    // folder is removed. The guard matters after a failed fork: kill with -1 would signal every
    // process the user may signal.
    ~Writer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // A copy would kill and wait for the same process a second time.
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    bool holding() const { return m_holding; }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};

// Every road's answer on the folder as it is, through a connection of its own.
std::vector<std::string> answers(const std::string &folder, const frame::AdminSettings &settings)
{
    std::vector<std::string> out;
    // Half a second: a road that waited for the writer would fail as busy.
    platform::Database db(folder, std::chrono::milliseconds(500));
    for (const Road &road : roads()) {
        // An exception becomes an answer, so one failing road doesn't hide the others. SetUp
        // relies on the "failed" prefix. Opening the connection stays outside the try, so an error
        // there ends the test.
        try {
            out.push_back(road.run(db, settings));
        } catch (const std::exception &e) {
            out.push_back(std::string("failed: ") + e.what());
        }
    }
    return out;
}

// Asks for the balance from a separate process, with its own connection and settings. The exit
// status leads the text, so "0 " at the front means success.
std::string balanceTool(const std::string &folder)
{
    std::string out;
    const int status = billingtest::runProgram(QUENTA_BILLING_TOOL, {folder, "balance", "1", "2026-04-30"}, &out);
    return std::to_string(status) + " " + out;
}

// Takes the answers on the quiet folder first and keeps them as the reference. Each test then
// changes only the conditions, not the data, and asks again.
class ReadRoads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fill(folder);
        settings.Penal = true;
        expected = answers(folder.path(), settings);
        // Without this check a road that always fails would give the same error twice and pass as
        // equal.
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(expected[i].rfind("failed", 0), std::string::npos) << roads()[i].name << ": " << expected[i];
        expectedTool = balanceTool(folder.path());
        ASSERT_EQ(expectedTool.rfind("0 ", 0), 0u) << expectedTool;
    }
    void expectTheSameAnswers(const std::string &path)
    {
        const std::vector<std::string> got = answers(path, settings);
        // Fatal, because the loop below indexes both lists with one counter.
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], expected[i]) << roads()[i].name;
        EXPECT_EQ(balanceTool(path), expectedTool);
    }

    DataFolder folder{"read-roads"};
    frame::AdminSettings settings;
    std::vector<std::string> expected;
    std::string expectedTool;
};

TEST_F(ReadRoads, NoneWaitsForAnotherWorkstationsWrite)
{
    // Lives to the end of the test, so the transaction stays open during all the comparisons.
    Writer writer(folder.path());
    // If the peer never got its transaction, the comparisons would run on an idle folder and prove
    // nothing.
    ASSERT_TRUE(writer.holding());
    expectTheSameAnswers(folder.path());
}

TEST_F(ReadRoads, AllWorkOnAFolderThatCannotBeWritten)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // A copy as a read-only share shows it: the lock file left by the last writer, or none.
    for (const bool lockFile : {true, false}) {
        SCOPED_TRACE(lockFile ? "with the lock file" : "without the lock file");
        const fs::path copy = fs::path(scratch.path().toStdString()) / (lockFile ? "with" : "without");
        fs::create_directories(copy);
        for (const auto &entry : fs::directory_iterator(folder.path())) {
            // Skips subfolders, and in the second round the lock file too, so readers meet a
            // folder where it is absent and can't be created.
            if (!entry.is_regular_file() || (!lockFile && entry.path().filename() == "quenta.lock"))
                continue;
            fs::copy_file(entry.path(), copy / entry.path().filename());
            ASSERT_EQ(::chmod((copy / entry.path().filename()).c_str(), 0444), 0);
        }
        // Closed only after the copying, since no file can be added afterwards. It is opened again
        // after the checks because deleting the entries needs write permission on the folder.
        ASSERT_EQ(::chmod(copy.c_str(), 0555), 0);
        expectTheSameAnswers(copy.string());
        ::chmod(copy.c_str(), 0755);
    }
}

} // namespace
