// Several connections meeting a journal that a dead workstation left.
#include "dbf_fixture.h"

#include "platform/dbase/DbfTypes.h"
#include "platform/dbase/FolderLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

using namespace platform;
using namespace dbftest;

namespace {

// The pending byte of the lock file, as every connection takes it.
constexpr off_t kPendingByte = 0x40000000;

bool lockPending(int fd, short type)
{
    struct flock request = {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = kPendingByte;
    request.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &request) == 0;
}

// Two readers that find the journal at once both go for the pending byte; the one that gets it
// must not then wait for the other's SHARED until both give up.
TEST(FolderLockTest, TwoReadersFindingOneJournalRollItBackOnceWithoutWaitingEachOtherOut)
{
    ScratchFolder folder;
    const std::string journal = folder.file("quenta.journal");
    writeFile(journal, "left by a workstation that died in its commit");
    std::atomic<int> rollbacks{0};
    std::optional<FolderLock> first, second;
    first.emplace(folder.path(), -1);
    second.emplace(folder.path(), -1);
    for (FolderLock *lock : {&*first, &*second}) {
        lock->setTimeout(std::chrono::seconds(5));
        lock->setHotJournalHandler([&] {
            ++rollbacks;
            std::filesystem::remove(journal);
        });
    }
    // A read hold on the pending byte lets both take SHARED and find the journal, and keeps
    // both from the pending byte until it lets go.
    const int gate = ::open(folder.file(FolderLock::fileName).c_str(), O_RDWR);
    ASSERT_GE(gate, 0);
    ASSERT_TRUE(lockPending(gate, F_RDLCK));
    std::string failures;
    auto read = [&](FolderLock &lock) {
        try {
            lock.beginRead();
            lock.endRead();
        } catch (const DbfError &e) {
            failures += std::string(e.what()) + "\n";
        }
    };
    std::thread one([&] { read(*first); });
    std::thread two([&] { read(*second); });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(lockPending(gate, F_UNLCK));
    one.join();
    two.join();
    ::close(gate);
    EXPECT_EQ(failures, "");
    EXPECT_EQ(rollbacks.load(), 1);
    EXPECT_FALSE(std::filesystem::exists(journal));
}

// A connection that has read and now writes, while another workstation writes: it waits for that
// writer's commit, unless a writer waits for the readers already (it would wait for this one in
// turn), when it gives up at once. A reader on its way in holds the pending byte for reading a
// moment; that is no writer waiting.
TEST(FolderLockTest, AReaderThatWritesGivesUpAtOnceOnlyForAWaitingWriter)
{
    const struct
    {
        const char *what;
        short pending; // how another connection holds the pending byte
        bool waits;    // the write waits for the other writer (and then goes on)
    } cases[] = {
        {"a reader on its way in", F_RDLCK, true},
        {"a writer waiting for the readers", F_WRLCK, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        FolderLock lock(folder.path(), -1);
        lock.setTimeout(std::chrono::seconds(5));
        lock.beginRead();
        // Another workstation in its transaction holds RESERVED; a third holds the pending byte.
        const int writer = ::open(folder.file(FolderLock::fileName).c_str(), O_RDWR);
        const int other = ::open(folder.file(FolderLock::fileName).c_str(), O_RDWR);
        ASSERT_GE(writer, 0);
        ASSERT_GE(other, 0);
        struct flock reserved = {};
        reserved.l_type = F_WRLCK;
        reserved.l_whence = SEEK_SET;
        reserved.l_start = kPendingByte + 1;
        reserved.l_len = 1;
        ASSERT_EQ(fcntl(writer, F_OFD_SETLK, &reserved), 0);
        if (c.pending == F_WRLCK) {
            // The waiting writer is the one in its transaction.
            ::close(other);
            ASSERT_TRUE(lockPending(writer, F_WRLCK));
        } else {
            ASSERT_TRUE(lockPending(other, F_RDLCK));
        }
        std::thread done([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::close(writer);
            if (c.pending != F_WRLCK)
                ::close(other);
        });
        bool wrote = true;
        try {
            lock.beginWrite();
            lock.endWrite();
        } catch (const DbfError &) {
            wrote = false;
        }
        done.join();
        lock.endRead();
        // Waiting, it would have written once the other writer was gone, well within its timeout.
        EXPECT_EQ(wrote, c.waits);
    }
}

} // namespace
