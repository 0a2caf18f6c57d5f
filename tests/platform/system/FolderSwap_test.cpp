// A folder replaced whole: whatever step of the swap fails or is the last its
// process lives through, the folder after the next recovery is wholly the old
// content or wholly the new, nothing is left beside it, and the old content
// kept in DataBAK is the one the folder had.
#include "platform/file/ReplacingFile.h"
#include "platform/system/FolderSwap.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

// A snapshot of a folder as relative path to bytes, so two states compare with ==. Folders get the
// value "<dir>", which makes an empty one count too. A missing folder gives an empty map, the same
// as an empty folder, and a file that cannot be opened is left out.
QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> out;
    if (!QFileInfo(folder).isDir())
        return out;
    // Hidden entries are included so that a stray dot file shows up as a difference.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        QFile file(it.filePath());
        const QString name = QDir(folder).relativeFilePath(it.filePath());
        if (it.fileInfo().isDir())
            out.insert(name, "<dir>");
        else if (file.open(QIODevice::ReadOnly))
            out.insert(name, file.readAll());
    }
    return out;
}

// Makes the parent folders as needed. A failed ASSERT in here only leaves this helper: the test is
// marked failed but its caller runs on.
void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(replaceFile(QFile::encodeName(path).toStdString(), bytes.toStdString()));
}

// The starting state for one run: a data folder with a subfolder, and a DataBAK elsewhere with
// content of its own. The contents all differ, so a snapshot tells which folder they came from.
struct Layout
{
    QTemporaryDir root;
    QString data() const { return root.filePath(QStringLiteral("Data")); }
    QString bak() const { return root.filePath(QStringLiteral("Prog/DataBAK")); }
    Layout()
    {
        put(QDir(data()).filePath(QStringLiteral("Oameni.dbf")), "old consumers");
        put(QDir(data()).filePath(QStringLiteral("Ixo.i")), "old settings");
        put(QDir(data()).filePath(QStringLiteral("Sub/a.txt")), "old sub");
        put(QDir(bak()).filePath(QStringLiteral("Anterior.dbf")), "an earlier DataBAK");
    }
    // The names directly under the root, where a leftover staging or set-aside folder would appear
    // next to Data.
    QStringList beside() const
    {
        return QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

// Changes one old file, adds one and lacks Ixo.i and Sub, so new files merged into the old folder
// would match neither snapshot.
const QMap<QString, QByteArray> kNew = {{"Oameni.dbf", "new consumers"}, {"Facturi.dbf", "new invoices"}};

// The whole operation as a restore does it; `steps` may fail or end the process.
bool restoreLike(const Layout &layout, const SwapSteps &steps)
{
    SwapStaging staging(layout.data());
    if (!staging.isValid())
        return false;
    for (auto it = kNew.begin(); it != kNew.end(); ++it)
        put(QDir(staging.path()).filePath(it.key()), it.value());
    if (!replaceFolder(staging.path(), layout.data(), layout.bak(), nullptr, steps))
        return false;
    // Reached only when the replacement succeeded; on the earlier returns the staging object is
    // destroyed without keep().
    staging.keep();
    return true;
}

// FailCall makes the chosen step report failure without doing it; KillAfterCall carries it out and
// then ends the process.
enum class Fault { FailCall, KillAfterCall };

// Step k (renames and folder syncs counted together from 1) fails, or is the last the
// process lives through.
// *syncFailed tells that the step that failed was a sync.
SwapSteps faultAt(int k, Fault fault, int *counted, bool *syncFailed = nullptr)
{
    // Both lambdas copy the pointers, not the counter, so they share one numbering; `counted` and
    // `syncFailed` must outlive the returned steps. With k = 2 and FailCall, the first step works
    // and brings the count to 1, the second brings it to 2 and fails, and later ones work again,
    // which leaves any undoing free to succeed.
    SwapSteps steps;
    steps.rename = [=](const QString &from, const QString &to) {
        if (++*counted == k && fault == Fault::FailCall)
            return EIO;
        const int result =
            std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData());
        // _exit runs no destructors, so the staging folder stays on disk as after a real kill.
        // Status 0 tells the parent that step k was reached.
        if (*counted == k)
            ::_exit(0);
        return result == 0 ? 0 : errno;
    };
    // Flushes nothing to the disk: only the place of the sync in the order and its answer matter
    // here.
    steps.sync = [=](const QString &folder) {
        if (++*counted == k && fault == Fault::FailCall) {
            if (syncFailed)
                *syncFailed = true;
            return false;
        }
        QDir().exists(folder);
        if (*counted == k)
            ::_exit(0);
        return true;
    };
    return steps;
}

} // namespace

// A clean run first counts the steps, then each step is tried with each fault on a fresh layout,
// followed by a recovery. The snapshots taken before the run decide which outcome it was.
TEST(FolderSwap, EveryStepFailedOrLastLeavesTheFolderWhollyBeforeOrAfter)
{
    int total = 0;
    {
        Layout probe;
        // The counter never equals -1, so no fault strikes and `total` ends as the number of steps
        // in a full replacement.
        ASSERT_TRUE(restoreLike(probe, faultAt(-1, Fault::FailCall, &total)));
        EXPECT_EQ(tree(probe.data()), kNew);
    }
    // Guards the loops below: with a total of 0 they would check nothing and still pass.
    ASSERT_GT(total, 3);
    // Indexed by int(fault), so 0 is FailCall and 1 is KillAfterCall; reordering the enum would
    // swap the checks at the end.
    struct Outcome
    {
        int before = 0, after = 0;
    } outcomes[2];
    for (const Fault fault : {Fault::FailCall, Fault::KillAfterCall}) {
        for (int k = 1; k <= total; ++k) {
            SCOPED_TRACE(testing::Message() << (fault == Fault::FailCall ? "failing" : "killed after")
                                            << " step " << k << " of " << total);
            Layout layout;
            const QMap<QString, QByteArray> oldData = tree(layout.data());
            const QMap<QString, QByteArray> oldBak = tree(layout.bak());
            // What a run that was not killed said.
            bool said = fault == Fault::KillAfterCall;
            bool syncFailed = false;
            if (fault == Fault::FailCall) {
                int counted = 0;
                said = restoreLike(layout, faultAt(k, fault, &counted, &syncFailed));
            } else {
                // The fault ends a whole process, so it must strike in a child. The layout is made
                // before the fork and the child leaves through _exit, so only the parent's copy
                // removes the temporary folder.
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    int counted = 0;
                    restoreLike(layout, faultAt(k, fault, &counted));
                    ::_exit(3); // the step was never reached
                }
                int status = 0;
                ::waitpid(child, &status, 0);
                // Status 3 would mean that step k never came and the run proved nothing about a
                // kill.
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            }
            // The next start.
            recoverFolderSwap(layout.data(), layout.bak());
            const QMap<QString, QByteArray> data = tree(layout.data());
            // A step the disk cannot confirm fails the whole replacement, old data in place.
            if (syncFailed)
                EXPECT_EQ(data, oldData);
            if (data == oldData) {
                // With the old data in place DataBAK must be untouched too; otherwise an undone
                // swap would have cost the earlier backup.
                EXPECT_EQ(tree(layout.bak()), oldBak);
                // A killed run had no chance to answer, so only a failing run is held to what it
                // returned. `said` is preset to true for kills, which also satisfies the check in
                // the other branch.
                EXPECT_TRUE(!said || fault == Fault::KillAfterCall)
                    << "a replacement that left the old content said it succeeded";
                ++outcomes[int(fault)].before;
            } else {
                EXPECT_TRUE(said) << "a replacement that stands said it failed";
                EXPECT_EQ(data, kNew) << "neither the old nor the new content";
                EXPECT_EQ(tree(layout.bak()), oldData) << "DataBAK holds the content the folder had";
                ++outcomes[int(fault)].after;
            }
            // Holds for both outcomes: recovery has to clear the staging and set-aside folders
            // whichever content won.
            EXPECT_EQ(layout.beside(), QStringList({"Data", "Prog"}));
            EXPECT_EQ(QDir(layout.root.filePath(QStringLiteral("Prog"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                      QStringList({"DataBAK"}));
        }
    }
    // A kill after the swap's last rename is a finished restore.
    EXPECT_GT(outcomes[1].after, 0);
    EXPECT_GT(outcomes[0].before, 0);
}

// Each case lays out by hand what an interrupted swap can leave, without running one, then checks
// the content recovered and the number of log lines.
TEST(FolderSwap, AMissingFolderComesBackFromWhatWasSetAsideOrFromDataBAK)
{
    struct Case
    {
        const char *what;
        bool aside;
        bool bak;
        bool emptyInItsPlace; // a start made the folder anew before settling it
        QMap<QString, QByteArray> expected;
        int logLines;
    };
    const QMap<QString, QByteArray> old = {{"Oameni.dbf", "old consumers"}};
    const QMap<QString, QByteArray> kept = {{"Anterior.dbf", "an earlier DataBAK"}};
    // In the first two cases both sources exist and `old` is expected, so the set-aside folder
    // goes before DataBAK. DataBAK serves only when nothing was set aside, and with neither source
    // recovery logs nothing.
    const Case cases[] = {
        {"set aside by a killed swap", true, true, false, old, 1},
        {"set aside, an empty folder made in its place", true, true, true, old, 1},
        {"only DataBAK", false, true, false, kept, 1},
        {"nothing to put back", false, false, false, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        const QString data = root.filePath(QStringLiteral("Data"));
        const QString bak = root.filePath(QStringLiteral("Prog/DataBAK"));
        if (c.aside)
            put(root.filePath(QStringLiteral("Data-KWA-abc123/Oameni.dbf")), "old consumers");
        if (c.bak)
            put(QDir(bak).filePath(QStringLiteral("Anterior.dbf")), "an earlier DataBAK");
        if (c.emptyInItsPlace)
            QDir().mkpath(data);
        const QStringList log = recoverFolderSwap(data, bak);
        EXPECT_EQ(log.size(), c.logLines) << log.join(u'\n').toStdString();
        EXPECT_EQ(tree(data), c.expected);
        if (c.bak)
            EXPECT_EQ(tree(bak), kept) << "DataBAK is only copied";
        // Holds for the cases that never made the folder as well; for the others it shows the
        // content was moved back, not copied.
        EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("Data-KWA-abc123"))));
    }
}

// A swap in progress in another process holds its folders claimed: a start meanwhile
// neither takes the previous content away nor deletes the staging folder.
TEST(FolderSwap, AClaimedFolderOfALiveSwapIsLeftAlone)
{
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("Data"));
    put(QDir(data).filePath(QStringLiteral("Oameni.dbf")), "new");
    const QString aside = root.filePath(QStringLiteral("Data-KWA-abc123"));
    put(QDir(aside).filePath(QStringLiteral("Oameni.dbf")), "old");
    const QString staging = root.filePath(QStringLiteral("Data-KWY-abc123"));
    put(QDir(staging).filePath(QStringLiteral("Oameni.dbf")), "being built");
    {
        // The claims live only to the end of this block. The same recovery call is then repeated,
        // so the claims alone account for the different result.
        const TemporaryClaim asideClaim(QFile::encodeName(aside).toStdString());
        const TemporaryClaim stagingClaim(QFile::encodeName(staging).toStdString());
        EXPECT_TRUE(recoverFolderSwap(data, root.filePath(QStringLiteral("DataBAK"))).isEmpty());
        EXPECT_TRUE(QFileInfo::exists(aside));
        EXPECT_TRUE(QFileInfo::exists(staging));
    }
    // Data exists this time, so the set-aside content is not put back but becomes DataBAK, as if
    // the swap had finished. The unfinished staging folder is deleted, yet only one log line comes
    // out for the two folders.
    EXPECT_EQ(recoverFolderSwap(data, root.filePath(QStringLiteral("DataBAK"))).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(aside));
    EXPECT_FALSE(QFileInfo::exists(staging));
    EXPECT_EQ(tree(root.filePath(QStringLiteral("DataBAK"))), (QMap<QString, QByteArray>{{"Oameni.dbf", "old"}}));
}
