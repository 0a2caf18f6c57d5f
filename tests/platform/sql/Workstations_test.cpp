// Several workstations on one data folder, each a process of its own: no lost update, a peer's
// crash rolled back before anyone writes, replaced files followed, waits that end.
#include "Workstation.h"
#include "platform/sql/Database.h"
#include "platform/sql/TableSession.h"
#include "sql_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

using platform::Database;
using platform::SqlError;
using sqltest::ScratchFolder;

namespace {

// A child process with its standard input and output on pipes.
class Peer
{
public:
    explicit Peer(const std::vector<std::string> &args)
    {
        std::vector<char *> argv;
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        int in[2], out[2];
        EXPECT_EQ(::pipe(in), 0);
        EXPECT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        EXPECT_EQ(posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~Peer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGCONT);
            ::kill(m_pid, SIGKILL);
            wait();
        }
        ::close(m_in);
        ::close(m_out);
    }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    // The next byte the child writes; 0 when it closed its output.
    char read()
    {
        char c = 0;
        return ::read(m_out, &c, 1) == 1 ? c : 0;
    }
    std::string readAll()
    {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(m_out, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }
    void write(const std::string &text)
    {
        EXPECT_EQ(::write(m_in, text.data(), text.size()), ssize_t(text.size()));
    }
    void signal(int number) { ::kill(m_pid, number); }
    // The raw wait status.
    int wait()
    {
        if (m_pid > 0)
            ::waitpid(m_pid, &m_status, 0);
        m_pid = -1;
        return m_status;
    }
    // Whether the child still runs; once it has ended, wait() gives its status at once.
    bool running()
    {
        if (m_pid <= 0 || ::waitpid(m_pid, &m_status, WNOHANG) == 0)
            return m_pid > 0;
        m_pid = -1;
        return false;
    }

private:
    pid_t m_pid = -1;
    int m_status = 0;
    int m_in = -1;
    int m_out = -1;
};

const std::string peerTool = QUENTA_PEER;

// Table C of the peers: two counters N and M of the records IDOM 1 and 2.
void makeCounters(const ScratchFolder &folder)
{
    Database db(folder.path());
    db.createTable(
        "C", {sqltest::field("IDOM", 'N', 10), sqltest::field("N", 'N', 10), sqltest::field("M", 'N', 10)});
    db.execute("INSERT INTO C VALUES (1, 0, 0)");
    db.execute("INSERT INTO C VALUES (2, 0, 0)");
}

// The attempt, made with a busy timeout of half a second while another workstation holds the
// folder, fails as busy, saying so, once the timeout has passed: not sooner, and not after the
// ten seconds a connection waits unless told otherwise (eighteen times the half second, a margin
// no load on the machine closes).
void expectBusyAfterHalfASecond(const std::function<void()> &attempt)
{
    const auto start = std::chrono::steady_clock::now();
    try {
        attempt();
        ADD_FAILURE() << "went ahead while another workstation held the folder";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.isBusy()) << e.what();
        EXPECT_NE(std::string(e.what()).find("alta statie de lucru"), std::string::npos) << e.what();
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(450));
    EXPECT_LT(waited, std::chrono::milliseconds(9000));
}

bool exitedWell(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Read-modify-write increments of one record by peers running at once: through SQL (a lone
// UPDATE, or a value read in a transaction and written back) and through a table's own writes
// (the data generator's, a tool's), which take turns with SQL transactions as one more commit.
// Every increment arrives, in both columns.
TEST(WorkstationsTest, ReadModifyWriteIncrementsOfSeveralProcessesAreNeverLost)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<std::string, std::string>> jobs; // job, column
        const char *expected;
    };
    const std::vector<Case> cases = {
        {"sql",
         {{"increment", "N"}, {"increment", "N"}, {"increment", "N"}, {"increment", "M"}},
         "1,120,40|2,0,0"},
        {"sql and direct",
         {{"increment", "N"},
          {"increment", "N"},
          {"direct-increment", "N"},
          {"direct-increment", "N"},
          {"direct-increment", "M"}},
         "1,160,40|2,0,0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder("ws-increments");
        makeCounters(folder);
        std::vector<std::unique_ptr<Peer>> peers;
        for (const auto &[job, column] : c.jobs)
            peers.push_back(
                std::make_unique<Peer>(std::vector<std::string>{peerTool, job, folder.path(), column, "40"}));
        for (auto &peer : peers) {
            const int status = peer->wait();
            EXPECT_TRUE(exitedWell(status)) << "status " << status;
        }
        Database db(folder.path());
        EXPECT_EQ(sqltest::rows(db, "SELECT IDOM, N, M FROM C ORDER BY IDOM"), c.expected);
    }
}

// Another process's append through the table itself reaches an open connection as a commit
// does: it waits for the connection's statement to end, and the connection sees a commit.
TEST(WorkstationsTest, ADirectWriteIsSeenLikeACommit)
{
    ScratchFolder folder("ws-direct-seen");
    makeCounters(folder);
    Database db(folder.path());
    EXPECT_EQ(sqltest::rows(db, "SELECT COUNT(*) FROM C WHERE IDOM = 7"), "0");
    platform::Statement scan = db.prepare("SELECT IDOM FROM C");
    ASSERT_TRUE(scan.step());
    const auto size = std::filesystem::file_size(db.tablePath("C"));
    Peer writer({peerTool, "direct-append", folder.path(), "7"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The statement is in the middle of its rows: the writer waits.
    EXPECT_EQ(std::filesystem::file_size(db.tablePath("C")), size);
    scan.suspend();
    const int status = writer.wait();
    EXPECT_TRUE(exitedWell(status)) << "status " << status;
    // As after a commit of SQL: a list fetching in chunks starts again, lookups see the row.
    EXPECT_FALSE(scan.resume());
    EXPECT_EQ(sqltest::rows(db, "SELECT COUNT(*) FROM C WHERE IDOM = 7"), "1");
}

// A workstation stopped while it holds the folder, writing through a table or in the middle of
// a read, makes a write fail as busy within the timeout, alone or committing a transaction.
TEST(WorkstationsTest, AStalledPeerMakesAWriteBusyWithinTheTimeout)
{
    struct Case
    {
        const char *job;
        char says;
        bool inTransaction;
    };
    for (const Case &c : {Case{"direct-hold", 'w', false}, Case{"direct-hold", 'w', true},
                          Case{"read-hold", 'r', false}, Case{"read-hold", 'r', true}}) {
        SCOPED_TRACE(std::string(c.job) + (c.inTransaction ? " in a transaction" : " alone"));
        ScratchFolder folder("ws-stalled-writer");
        makeCounters(folder);
        Database db(folder.path(), std::chrono::milliseconds(500));
        {
            Peer holder({peerTool, c.job, folder.path()});
            ASSERT_EQ(holder.read(), c.says);
            holder.signal(SIGSTOP);
            expectBusyAfterHalfASecond([&] {
                if (c.inTransaction) {
                    auto transaction = db.transaction();
                    db.execute("INSERT INTO C VALUES (3, 0, 0)");
                    transaction.commit();
                } else {
                    db.execute("INSERT INTO C VALUES (3, 0, 0)");
                }
            });
        }
        // The holder gone, nothing of the refused write is there and writes go on.
        EXPECT_EQ(sqltest::rows(db, "SELECT COUNT(*) FROM C"), "2");
        db.execute("INSERT INTO C VALUES (3, 0, 0)");
        EXPECT_EQ(sqltest::rows(db, "SELECT COUNT(*) FROM C"), "3");
    }
}

TEST(WorkstationsTest, AnIdleConnectionWritesIntoThePackedAndWidenedFile)
{
    ScratchFolder folder("ws-replaced");
    {
        Database db(folder.path());
        db.createTable("T", {sqltest::field("ID", 'N', 10)});
        for (int id = 1; id <= 10; ++id)
            db.execute("INSERT INTO T (ID) VALUES (?)", {std::int64_t{id}});
        db.execute("DELETE FROM T WHERE ID > 5");
    }
    Peer idle({peerTool, "idle", folder.path()});
    ASSERT_EQ(idle.read(), 'o');
    {
        // The idle workstation keeps neither table from being rewritten.
        Database db(folder.path(), std::chrono::milliseconds(2000));
        db.pack("T");
        db.addColumns("T", {sqltest::field("X", 'C', 5)});
    }
    idle.write("\n");
    EXPECT_EQ(idle.readAll(), "6");
    const int status = idle.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    Database db(folder.path());
    EXPECT_EQ(sqltest::rows(db, "SELECT ID, X FROM T ORDER BY ID"), "1,|2,|3,|4,|5,|99,");
}

TEST(WorkstationsTest, AStalledHolderMakesOthersBusyWithinTheTimeout)
{
    ScratchFolder folder("ws-stalled");
    {
        Database db(folder.path());
        db.createTable("T", {sqltest::field("ID", 'N', 10)});
    }
    Peer holder({peerTool, "exclusive", folder.path()});
    ASSERT_EQ(holder.read(), 'x');
    holder.signal(SIGSTOP);

    expectBusyAfterHalfASecond([&] { Database db(folder.path(), std::chrono::milliseconds(500)); });

    std::string out;
    const std::string command = sqltest::shellQuote(QUENTA_BINARY_DIR "/bin/dbfsql") + " --timeout 0.5 " +
                                sqltest::shellQuote(folder.path()) + " 'SELECT COUNT(*) FROM T' 2>&1";
    EXPECT_NE(sqltest::runCommand(command, &out), 0);
    EXPECT_NE(out.find("Dosarul de date este folosit de alta statie de lucru"), std::string::npos) << out;
}

// A report's working table, filled from the folder, is read while its document is written: that
// read holds nothing of the folder, and goes on while another workstation holds it whole.
TEST(WorkstationsTest, AReadOfTheConnectionsOwnTablesWaitsForNobody)
{
    ScratchFolder folder("ws-own-tables");
    makeCounters(folder);
    Database db(folder.path(), std::chrono::milliseconds(500));
    db.execute("CREATE TEMP TABLE W (IDOM INTEGER, N INTEGER)");
    db.execute("INSERT INTO temp.W SELECT IDOM, N + 5 FROM C");
    Peer holder({peerTool, "exclusive", folder.path()});
    ASSERT_EQ(holder.read(), 'x');
    holder.signal(SIGSTOP);
    EXPECT_EQ(sqltest::rows(db, "SELECT IDOM, N FROM temp.W ORDER BY IDOM"), "1,5|2,5");
    db.execute("INSERT INTO temp.W VALUES (3, 7)");
    EXPECT_EQ(sqltest::rows(db, "SELECT SUM(N) FROM temp.W"), "17");
    expectBusyAfterHalfASecond(
        [&] { sqltest::rows(db, "SELECT W.N FROM temp.W W JOIN C ON C.IDOM = W.IDOM"); });
}

TEST(WorkstationsTest, AScanSurvivesAFileCutShortByAnotherProgram)
{
    ScratchFolder folder("ws-truncated");
    std::string path;
    {
        Database db(folder.path());
        db.createTable("Big", {sqltest::field("ID", 'N', 10), sqltest::field("GEN", 'N', 10),
                               sqltest::field("NUME", 'C', 60)});
        auto t = db.transaction();
        for (int id = 1; id <= 40000; ++id)
            db.execute("INSERT INTO Big VALUES (?, 0, 'consumator')", {std::int64_t{id}});
        t.commit();
        path = db.tablePath("Big");
    }
    std::string original;
    {
        std::ifstream in(path, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string scansPath = folder.file("scans.txt");
    FILE *scanner =
        ::popen(("exec " + sqltest::shellQuote(QUENTA_PEER) + " scan " + sqltest::shellQuote(folder.path()) +
                 " Big 600 > " + sqltest::shellQuote(scansPath))
                    .c_str(),
                "w");
    ASSERT_NE(scanner, nullptr);
    // The scanner has the folder open and has read the table whole once.
    const auto started = std::chrono::steady_clock::now();
    std::error_code missing;
    while ((std::filesystem::file_size(scansPath, missing) == 0 || missing) &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Cut the file to a fraction and put it back, again and again, as a program that knows
    // nothing of our lock would.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (int round = 1; std::chrono::steady_clock::now() < end; ++round) {
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(original.size() / (2 + round % 5))), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << original;
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + round % 20));
    }
    // The file whole again, scans see it whole.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const int status = ::pclose(scanner);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the scanner ended with status " << status;
    std::ifstream scans(scansPath);
    std::string line;
    int whole = 0, errors = 0, partial = 0;
    while (std::getline(scans, line)) {
        if (line.compare(0, 7, "error: ") == 0) {
            EXPECT_NE(line.find("Tabela Big.dbf"), std::string::npos) << line;
            if (errors++ == 0)
                std::printf("first failed scan: %s\n", line.c_str());
            continue;
        }
        long long count = 0, low = 0, high = 0, sum = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lld %lld %lld %lld", &count, &low, &high, &sum), 4) << line;
        // Whatever the scan saw is the records from the first on, each read as written.
        EXPECT_EQ(sum, count * (count + 1) / 2) << line;
        whole += count == 40000;
        partial += count != 40000;
    }
    EXPECT_GT(whole, 0);
    std::printf("scans: %d whole, %d of a shorter file, %d failed\n", whole, partial, errors);
}

} // namespace

namespace {

// Whether a writer of another connection waits at the folder's pending byte, which it takes
// when its commit waits for the readers to finish.
bool aCommitWaitsForTheReaders(const ScratchFolder &folder)
{
    return test_support::ACommitWaitsForTheReaders(folder.path());
}

// What a read-only road does: several reads that must agree, and a working table of its own,
// filled from the folder's tables inside the read and alone. Returns N of IDOM 1 and the sum
// of N read through the working table.
std::string readLikeAReport(Database &db)
{
    auto read = db.readTransaction();
    const std::string first = sqltest::rows(db, "SELECT N FROM C WHERE IDOM = 1");
    db.execute("DROP TABLE IF EXISTS temp.W");
    db.execute("CREATE TEMP TABLE W (IDOM INTEGER, N INTEGER)");
    db.execute("INSERT INTO temp.W SELECT IDOM, N FROM C");
    const std::string summed = sqltest::rows(db, "SELECT SUM(N) FROM temp.W");
    read.commit();
    // A list's filter written alone, outside any transaction.
    db.execute("CREATE TEMP TABLE IF NOT EXISTS Filter (K TEXT PRIMARY KEY, V)");
    db.execute("INSERT OR REPLACE INTO temp.Filter (K, V) VALUES ('N', ?)", {first});
    return first + ";" + summed + ";" + sqltest::rows(db, "SELECT V FROM temp.Filter");
}

} // namespace

namespace {

// Table C of consumers 1 to 2000, N equal to IDOM, M zero.
void makeTwoThousand(Database &db)
{
    db.createTable(
        "C", {sqltest::field("IDOM", 'N', 10), sqltest::field("N", 'N', 10), sqltest::field("M", 'N', 10)});
    db.execute("INSERT INTO C (IDOM, N, M) WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
               "s WHERE i < 2000) SELECT i, i, 0 FROM s");
}

} // namespace

// A read-only road never waits for another workstation's transaction, alone or beside another
// reader; the writer's commit waits for it instead, so that its reads see one state.
TEST(WorkstationsTest, AReadTakesNoWritersLockAndSeesOneState)
{
    ScratchFolder folder("ws-read-beside-writer");
    makeCounters(folder);
    // Half a second: a read that waited for the writers below would fail as busy.
    Database db(folder.path(), std::chrono::milliseconds(500));
    for (const char *job : {"write-hold", "read-hold"}) {
        SCOPED_TRACE(job);
        Peer holder({peerTool, job, folder.path()});
        ASSERT_EQ(holder.read(), job[0]);
        holder.signal(SIGSTOP);
        try {
            EXPECT_EQ(readLikeAReport(db), "0;0;0");
        } catch (const SqlError &e) {
            ADD_FAILURE() << e.what();
        }
    }
    // The holders are gone; nothing of the uncommitted change stays.
    EXPECT_EQ(sqltest::rows(db, "SELECT N FROM C WHERE IDOM = 1"), "0");

    // A commit that comes in the middle of a read lands after it.
    db.setBusyTimeout(std::chrono::seconds(120));
    {
        auto read = db.readTransaction();
        EXPECT_EQ(sqltest::rows(db, "SELECT N FROM C WHERE IDOM = 1"), "0");
        Peer writer({peerTool, "increment", folder.path(), "N", "1"});
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!aCommitWaitsForTheReaders(folder) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(aCommitWaitsForTheReaders(folder));
        EXPECT_EQ(sqltest::rows(db, "SELECT N FROM C WHERE IDOM = 1"), "0");
        EXPECT_EQ(sqltest::rows(db, "SELECT SUM(N) FROM C"), "0");
        read.commit();
        EXPECT_TRUE(exitedWell(writer.wait()));
    }
    EXPECT_EQ(sqltest::rows(db, "SELECT N FROM C WHERE IDOM = 1"), "1");
}

// A read that lets writers in: another workstation's commit, waiting at most a second for the
// folder, comes in while the read goes on. One that only appends, to a table the read has read or
// to one it reads after the commit, leaves the read on the state it began with; one that changes
// records of either, or that no note of ours vouches for (a program's own write), starts the read
// again, on the folder as it is then. Each read's looks at the tables agree.
TEST(WorkstationsTest, AReadThatLetsWritersInKeepsToOneState)
{
    struct Case
    {
        const char *what;
        std::vector<std::string> job; // the writer's job and its arguments after the folder
        int reads;                    // times the read ran
        const char *seen;             // what the read saw of C, twice, and of D after the commit
        const char *after;            // C and D once the read is over
    };
    const Case cases[] = {
        {"rows appended to the table read",
         {"commit", "1000", "INSERT INTO C VALUES (2001, 5, 0)"},
         1,
         "2000,2001000|2000,2001000|1",
         "2001,2001005|1"},
        {"rows appended to a table read later",
         {"commit", "1000", "INSERT INTO D VALUES (11)"},
         1,
         "2000,2001000|2000,2001000|1",
         "2000,2001000|12"},
        {"a record of the table read changed",
         {"commit", "1000", "UPDATE C SET N = N + 1 WHERE IDOM = 7"},
         2,
         "2000,2001001|2000,2001001|1",
         "2000,2001001|1"},
        {"a record of a table read later changed",
         {"commit", "1000", "UPDATE D SET ID = 5"},
         2,
         "2000,2001000|2000,2001000|5",
         "2000,2001000|5"},
        {"a row appended by a program's own write",
         {"direct-append", "2001"},
         2,
         "2001,2001000|2001,2001000|1",
         "2001,2001000|1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder("ws-read-lets-writers-in");
        {
            Database db(folder.path());
            makeTwoThousand(db);
            db.createTable("D", {sqltest::field("ID", 'N', 10)});
            db.execute("INSERT INTO D VALUES (1)");
        }
        // Where the program keeps its index files and the notes of its commits.
        std::filesystem::create_directory(folder.file("quenta.index"));
        Database db(folder.path(), std::chrono::seconds(120));
        const std::string table = "SELECT COUNT(*), SUM(N) FROM C";
        const std::string later = "SELECT SUM(ID) FROM D";
        std::unique_ptr<Peer> writer;
        int reads = 0;
        const std::string seen = db.readConsistently([&] {
            ++reads;
            const std::string first = sqltest::rows(db, table);
            if (!writer) {
                std::vector<std::string> args{peerTool, c.job[0], folder.path()};
                args.insert(args.end(), c.job.begin() + 1, c.job.end());
                writer = std::make_unique<Peer>(args);
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (!aCommitWaitsForTheReaders(folder) && writer->running() &&
                       std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                // The read goes on while the writer waits; its commit comes in at a pause.
                while (writer->running() && std::chrono::steady_clock::now() < giveUp)
                    EXPECT_EQ(sqltest::rows(db, table), first);
            }
            return first + "|" + sqltest::rows(db, table) + "|" + sqltest::rows(db, later);
        });
        EXPECT_TRUE(exitedWell(writer->wait()));
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(sqltest::rows(db, table) + "|" + sqltest::rows(db, later), c.after);
    }
}

// A read that lets a writer in at a pause taken in the middle of reading a table (decoding its
// columns, or building a column's index), and then waits for the folder past its timeout (the
// writer stalls), fails as busy and leaves nothing half read for the next statement.
TEST(WorkstationsTest, APauseThatWaitsInVainLeavesNothingHalfRead)
{
    const struct
    {
        const char *what;
        const char *sql;
        const char *after; // the same statement once the writer is gone
    } cases[] = {
        {"columns decoded", "SELECT SUM(N) FROM C", "2001000"},
        {"an index built", "SELECT N FROM C WHERE IDOM = 1500", "1500"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder("ws-pause-in-vain");
        {
            Database db(folder.path());
            makeTwoThousand(db);
        }
        Database db(folder.path(), std::chrono::milliseconds(500));
        const std::uint64_t builds = platform::TableSession::cacheBuilds();
        {
            auto read = db.readTransaction(Database::ReadKind::LettingWritersIn);
            Peer holder({peerTool, "exclusive", folder.path()});
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!aCommitWaitsForTheReaders(folder) && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // The table is read at the statement's first step; the writer comes in before the
            // first block, and stays.
            expectBusyAfterHalfASecond([&] { sqltest::rows(db, c.sql); });
            EXPECT_EQ(holder.read(), 'x');
        }
        // Nothing was kept of what the pause broke off.
        EXPECT_EQ(platform::TableSession::cacheBuilds(), builds);
        EXPECT_EQ(sqltest::rows(db, c.sql), c.after);
        EXPECT_EQ(sqltest::rows(db, "SELECT SUM(N), MAX(N) FROM C"), "2001000,2000");
    }
}

// A folder the clerk may only read (or a read-only share): the reads work without the lock
// file, with a lock file left read-only by another, and a write says why it cannot be made.
TEST(WorkstationsTest, AReadOnlyFolderIsReadAndRefusesWrites)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    for (const bool lockFileThere : {false, true}) {
        SCOPED_TRACE(lockFileThere ? "read-only lock file" : "no lock file");
        ScratchFolder folder("ws-read-only");
        makeCounters(folder);
        if (!lockFileThere)
            std::filesystem::remove(folder.file("quenta.lock"));
        for (const auto &entry : std::filesystem::directory_iterator(folder.path()))
            ASSERT_EQ(::chmod(entry.path().c_str(), 0444), 0);
        ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
        try {
            Database db(folder.path(), std::chrono::milliseconds(500));
            EXPECT_EQ(readLikeAReport(db), "0;0;0");
            try {
                db.execute("UPDATE C SET N = 5 WHERE IDOM = 1");
                ADD_FAILURE() << "a read-only folder was written";
            } catch (const SqlError &e) {
                EXPECT_NE(std::string(e.what()).find("nu poate fi scris"), std::string::npos) << e.what();
            }
            EXPECT_EQ(sqltest::rows(db, "SELECT N FROM C WHERE IDOM = 1"), "0");
        } catch (const SqlError &e) {
            ADD_FAILURE() << e.what();
        }
        ::chmod(folder.path().c_str(), 0755);
    }
}
