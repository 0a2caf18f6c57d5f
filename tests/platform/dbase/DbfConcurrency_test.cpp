// Several processes on one table: appends that all arrive, exclusive use against open handles.
#include "dbf_fixture.h"

#include "platform/dbase/DbfTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Checks that tables stay whole when several processes or threads use them at once. Worker starts
// a helper process that appends, holds a table open or takes it for exclusive use, and talks to it
// over two pipes: "ready" comes back once its table is open, and closing its input tells it to
// end. A test therefore waits for ready(), does its own work on the same file and then calls
// finish() for the exit status. The last test uses threads of this process instead.
extern char **environ;

using namespace platform;
using namespace dbftest;

namespace {

// A dbf_test_worker process with a pipe to its standard input and one from its output.
class Worker
{
public:
    explicit Worker(const std::vector<std::string> &args)
    {
        int in[2];
        int out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The helper reads its standard input from the first pipe and writes its standard output
        // to the second.
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The helper must not keep its own copy of the writing end, or it would not see its input
        // end when this side closes it.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> all = {DBF_TEST_WORKER};
        all.insert(all.end(), args.begin(), args.end());
        // These pointers lead into the strings of all, which must stay unchanged until the process
        // is started. The list has to end with a null pointer.
        std::vector<char *> argv;
        for (std::string &arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // posix_spawn returns the error number itself, so the result is kept here and checked
        // after the clean-up.
        const int error = ::posix_spawn(&m_pid, DBF_TEST_WORKER, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
        if (error != 0)
            throw std::runtime_error("cannot start the worker");
    }
    ~Worker()
    {
        // finish() resets m_pid to -1, so a worker already waited for is not waited for again.
        if (m_pid > 0)
            finish();
    }

    // True once the worker printed "ready" (its table is open).
    bool ready(int timeoutMs = 20000)
    {
        std::string seen;
        // One deadline covers the whole wait, so output arriving in small pieces does not extend
        // it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (seen.find("ready\n") == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{m_out, POLLIN, 0};
            // False when the time is up, and also when poll itself fails.
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buffer[64];
            const ssize_t got = ::read(m_out, buffer, sizeof buffer);
            // End of output means that the worker ended without getting ready, so there is no need
            // to wait for the deadline.
            if (got <= 0)
                return false;
            // The word may arrive split over several reads, so the pieces are collected before the
            // search.
            seen.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }

    // Closes its input and waits for it; its exit status.
    int finish()
    {
        // End of input is the worker's signal to stop, so this has to come before the wait.
        if (m_in >= 0)
            ::close(m_in);
        m_in = -1;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        ::close(m_out);
        // A worker killed by a signal has no exit status; 128 keeps that from passing for success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
};

const std::vector<DbfField> kFields = {
    {"ID", 'N', 10, 0}, {"TAG", 'C', 8, 0}, {"NR", 'N', 6, 0}, {"SUMA", 'N', 10, 2}};

} // namespace

TEST(DbfConcurrency, AppendsOfSeveralProcessesAllArrive)
{
    constexpr int kWorkers = 4;
    constexpr int kEach = 500;
    ScratchFolder folder;
    const std::string path = folder.file("Chitante.dbf");
    DbfTable::create(path, kFields);
    std::vector<std::unique_ptr<Worker>> workers;
    // All workers are started before the first is waited for, so that their appends overlap.
    for (int w = 1; w <= kWorkers; ++w)
        workers.push_back(std::make_unique<Worker>(
            std::vector<std::string>{"append", path, std::to_string(kEach), std::to_string(w)}));
    for (auto &worker : workers)
        EXPECT_EQ(worker->finish(), 0);

    const auto table = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    ASSERT_EQ(table->recordCount(), static_cast<std::uint32_t>(kWorkers * kEach));
    std::set<std::int64_t> ids;
    for (std::uint32_t r = 0; r < table->recordCount(); ++r) {
        const auto id = std::get<std::int64_t>(table->value(r, 0));
        const auto nr = std::get<std::int64_t>(table->value(r, 2));
        // The number carries its origin: 300042 is record 42 of worker 3, so TAG must be "W3", NR
        // 42 and SUMA 21. Fields mixed from two appends would not agree.
        EXPECT_EQ(id % 100000, nr);
        EXPECT_EQ(std::get<std::string>(table->value(r, 1)), "W" + std::to_string(id / 100000));
        EXPECT_EQ(std::get<double>(table->value(r, 3)), 0.5 * static_cast<double>(nr));
        ids.insert(id);
    }
    // 2000 different numbers, so no append was overwritten or written twice.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kWorkers * kEach));
    const std::string bytes = readFile(path);
    // The file is the header, 2000 records and the single end mark; a leftover mark or a gap
    // between appends would change the size.
    EXPECT_EQ(bytes.size(),
              table->headerLength() + std::uint64_t(kWorkers * kEach) * table->recordLength() + 1);
    EXPECT_EQ(bytes.back(), '\x1A');
    if (dbfreadAvailable())
        EXPECT_EQ(readWithDbfread(path)["records"].toArray().size(), kWorkers * kEach);
}

TEST(DbfConcurrency, ExclusiveUseFailsWhileAnotherProcessHasTheTableOpen)
{
    ScratchFolder folder;
    const std::string path = folder.file("Facturi.dbf");
    DbfTable::create(path, kFields);
    // The handle is a temporary that closes at the end of this statement, so later the worker
    // alone has the table open.
    DbfTable::open(path)->append({std::int64_t{1}, std::string("x"), std::int64_t{1}, 1.0});
    {
        Worker holder({"hold", path});
        // Without this wait the pack could run before the worker has opened the table, and
        // succeed.
        ASSERT_TRUE(holder.ready());
        try {
            dbfPack(path);
            ADD_FAILURE() << "packed a table another process holds open";
        } catch (const DbfError &error) {
            EXPECT_EQ(std::string(error.what()), "Tabela Facturi.dbf este deschisa de alt program");
        }
        EXPECT_THROW(dbfAddColumns(path, {{"X", 'C', 1, 0}}), DbfError);
        EXPECT_THROW(dbfDropColumns(path, {"TAG"}), DbfError);
        EXPECT_EQ(holder.finish(), 0);
    }
    // The same call goes through once the worker has ended, and the record is still there.
    EXPECT_NO_THROW(dbfPack(path));
    EXPECT_EQ(DbfTable::open(path)->recordCount(), 1u);
}

// Closing one handle of a file must not drop the "open" mark that another handle of the same
// process still holds (the OS drops a process's locks when any descriptor of the file closes).
TEST(DbfConcurrency, ClosingOneHandleKeepsTheOtherOpen)
{
    ScratchFolder folder;
    const std::string path = folder.file("Oameni.dbf");
    DbfTable::create(path, kFields);
    auto first = DbfTable::open(path);
    auto second = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    // The second handle is still open, so another process must not get exclusive use yet.
    first.reset();
    Worker packer({"exclusive", path});
    EXPECT_FALSE(packer.ready(3000));
    // Status 1 shows that the worker was refused and ended, and was not merely slow to get ready.
    EXPECT_EQ(packer.finish(), 1);
    second.reset();
    Worker again({"exclusive", path});
    EXPECT_TRUE(again.ready());
    EXPECT_EQ(again.finish(), 0);
}

// An open waits for another process's exclusive use (a pack) to end, then sees its result.
TEST(DbfConcurrency, OpenWaitsForExclusiveUseToEnd)
{
    ScratchFolder folder;
    const std::string path = folder.file("Plati.dbf");
    DbfTable::create(path, kFields);
    Worker packer({"exclusive", path});
    ASSERT_TRUE(packer.ready());
    // The release has to come from another thread, because this one is blocked inside open() until
    // the worker lets go.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        packer.finish();
    });
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<DbfTable> table;
    EXPECT_NO_THROW(table = DbfTable::open(path));
    // Joined before the ASSERT below, which may leave the function: destroying a thread not yet
    // joined ends the program.
    release.join();
    // The clock starts a little after the thread's 500 ms sleep may have begun, so 400 ms leaves
    // room for that.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));
    ASSERT_TRUE(table);
    // append returned 0, the position of the first record, so the table opened after the wait can
    // be written.
    EXPECT_EQ(table->append({std::int64_t{1}, std::string("x"), std::int64_t{1}, 1.0}), 0u);
}

// Threads of one process share the file's descriptor, so the OS lock does not separate them;
// the table's own mutex must.
TEST(DbfConcurrency, AppendsOfSeveralThreadsAllArrive)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    ScratchFolder folder;
    const std::string path = folder.file("Log.dbf");
    DbfTable::create(path, kFields);
    std::vector<std::thread> threads;
    for (int t = 1; t <= kThreads; ++t) {
        threads.emplace_back([&path, t] {
            // Every thread opens a handle of its own, so the exclusion must work between handles
            // of the same file.
            auto table = DbfTable::open(path);
            for (int i = 0; i < kEach; ++i)
                table->append({t * 100000LL + i, "T" + std::to_string(t), std::int64_t{i}, 0.0});
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    const auto table = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    ASSERT_EQ(table->recordCount(), static_cast<std::uint32_t>(kThreads * kEach));
    std::set<std::int64_t> ids;
    for (std::uint32_t r = 0; r < table->recordCount(); ++r)
        ids.insert(std::get<std::int64_t>(table->value(r, 0)));
    // Numbers such as 200005, for thread 2 and its record 5, do not repeat, so 800 different ones
    // mean that no append was lost.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kThreads * kEach));
}
