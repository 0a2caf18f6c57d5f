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

} // namespace
