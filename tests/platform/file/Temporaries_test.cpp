// The sweep of temporaries: only names of ours, only those no live process
// claims, and where claims cannot be told, only old ones.
#include "platform/file/ReplacingFile.h"
#include "platform/file/Temporaries.h"

#include "Workstation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

std::string at(const QTemporaryDir &dir, const char *name)
{
    return QFile::encodeName(dir.filePath(QString::fromLatin1(name))).toStdString();
}

void make(const std::string &path, const char *bytes)
{
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void age(const std::string &path, std::int64_t seconds)
{
    const std::int64_t when = secondsNow() - seconds;
    const struct timeval times[2] = {{when, 0}, {when, 0}};
    ::lutimes(path.c_str(), times);
}

} // namespace

TEST(Temporaries, OnlyOurAbandonedTemporariesAreSwept)
{
    struct Case
    {
        const char *name;
        const char *bytes;
        bool claimed;
        std::int64_t ageSeconds;
        bool swept;
    };
    const Case cases[] = {
        {"Ixo.i.~ab12cd.tmp", "half", false, 0, true},         // its writer was killed
        {"Ixo.i.~ab12cd.tmp", "half", true, 10000, false},     // a live writer, however old
        {"Ixo.i.~ab12cd.tmp", "", false, 0, true},             // empty: a live maker makes another
        {"Ixo.i", "settings", false, 10000, false},            // not a temporary
        {"Ixo.i.~AB12CD.tmp", "half", false, 10000, false},    // not the writer's pattern
        {"Facturi.dbf.~zz99aa.tmp", "x", false, 0, true},      // any target of the checked writer
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " claimed " << c.claimed << " age " << c.ageSeconds);
        QTemporaryDir dir;
        const std::string path = at(dir, c.name);
        make(path, c.bytes);
        age(path, c.ageSeconds);
        const TemporaryClaim claim = c.claimed ? TemporaryClaim(path) : TemporaryClaim();
        const std::vector<std::string> removed =
            removeStaleTemporaries(QFile::encodeName(dir.path()).toStdString(), replacingTemporaryOf());
        EXPECT_EQ(!QFile::exists(QFile::decodeName(QByteArray::fromStdString(path))), c.swept);
        EXPECT_EQ(removed.size(), c.swept ? 1u : 0u);
    }
}

// The writer's own temporary is claimed while it writes, and free once its process died.
TEST(Temporaries, TheCheckedWritersFileIsClaimedUntilItsProcessEnds)
{
    QTemporaryDir dir;
    const std::string target = at(dir, "Ixo.i");
    {
        ReplacingFile file(target);
        ASSERT_TRUE(file.write("half written"));
        EXPECT_EQ(claimState(file.temporaryPath()), ClaimState::Held);
        EXPECT_TRUE(removeStaleTemporaries(QFile::encodeName(dir.path()).toStdString(), replacingTemporaryOf("Ixo.i"))
                        .empty());
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ReplacingFile *file = new ReplacingFile(target);
        file->write(std::string(100000, 'x')); // past the buffer: on disk
        ::_exit(0);                            // killed: nothing cleans up
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const QStringList left = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(removeStaleTemporaries(QFile::encodeName(dir.path()).toStdString(), replacingTemporaryOf("Ixo.i"))
                  .size(),
              1u);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// A name is claimed by making its file: passed over while a live process holds it, taken over once
// that process died; the file goes with the claim. A folder or a link at the name is nobody's claim
// to take over, and stays.
TEST(Temporaries, ANameIsClaimedByOneLiveProcessAtATime)
{
    QTemporaryDir dir;
    const std::string name = at(dir, "Rap0.xls.part");
    const QString shown = QFile::decodeName(QByteArray::fromStdString(name));
    NameClaim first = NameClaim::take(name);
    ASSERT_TRUE(first.held());
    EXPECT_EQ(claimState(name), ClaimState::Held);
    EXPECT_FALSE(NameClaim::take(name).held());
    test_support::Workstation other([&] { return NameClaim::take(name).held() ? 1 : 0; });
    EXPECT_EQ(other.finish(), 0);
    EXPECT_TRUE(QFile::exists(shown));
    first.release();
    EXPECT_FALSE(QFile::exists(shown));

    test_support::Workstation dying([&] {
        static NameClaim kept; // the fork ends without its destructors: killed while holding it
        kept = NameClaim::take(name);
        return kept.held() ? 0 : 1;
    });
    EXPECT_EQ(dying.finish(), 0);
    EXPECT_TRUE(QFile::exists(shown));
    NameClaim after = NameClaim::take(name);
    EXPECT_TRUE(after.held());
    after.release();

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Rap0.xls.part")));
    ASSERT_EQ(::symlink("Rap0.xls.part", at(dir, "Rap1.xls.part").c_str()), 0);
    for (const char *taken : {"Rap0.xls.part", "Rap1.xls.part"}) {
        SCOPED_TRACE(taken);
        EXPECT_FALSE(NameClaim::take(at(dir, taken)).held());
        EXPECT_TRUE(QFileInfo(dir.filePath(QString::fromLatin1(taken))).exists());
    }
}

TEST(Temporaries, ScratchFolderNames)
{
    const TemporaryName kwz = scratchFolderOf("KWZ");
    EXPECT_TRUE(kwz("KWZ-a1B2c3"));
    for (const char *other : {"KWZ-a1B2c", "KWZ-a1B2c3d", "KWZ_a1B2c3", "KWX-a1B2c3", "KWZ-a1B2.3", "Data"})
        EXPECT_FALSE(kwz(other)) << other;
}
