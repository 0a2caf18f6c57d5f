// The two restores: bad archives change nothing, a good one replaces the data
// folder, and an interruption at any file operation either completes or
// leaves the data folder byte-identical.
#include "archive_fixture.h"

#include "backup/archive/ArchiveWriter.h"
#include "backup/service/CloseBackup.h"
#include "backup/service/SaveRestore.h"
#include "platform/dbase/DbfJournal.h"
#include "platform/sql/Database.h"
#include "platform/system/FolderSwap.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace backup;
using namespace backuptest;

namespace {

// The two entry points under test. Chosen leaves only the archive's files in the data folder and
// ends the program itself; Fetched also keeps the old empty files and subfolders and leaves the
// ending to its caller.
enum class Road { Chosen, Fetched };

// Used as a prefix: where a reason is known, it follows after a \r.
const QString kFailed = QStringLiteral("Restaurare date / Restaurare esuata!");
const QString kDone = QStringLiteral("Informatie / ") + texts::kRestaurareReusita;

// The data folder before the restore: tables, a 0-byte file, a subfolder.
void fillOldData(const ScriptedHost &host)
{
    // Each file stands for one case: these two are replaced by the archive, and Vechi.dbf is in
    // the old data only, so it must vanish from the data folder and survive in DataBAK.
    writeFile(QDir(host.data).filePath(QStringLiteral("Oameni.dbf")), "old consumers");
    writeFile(QDir(host.data).filePath(QStringLiteral("Facturi.dbf")), "old invoices");
    writeFile(QDir(host.data).filePath(QStringLiteral("Vechi.dbf")), "only in the old data");
    // Both files are empty, but only Gol.dbf is also in the archive. On the fetched road the lock
    // file is therefore kept, while Gol.dbf must come out with the new bytes.
    writeFile(QDir(host.data).filePath(QStringLiteral("Ixo.i.lck")), {});
    writeFile(QDir(host.data).filePath(QStringLiteral("Gol.dbf")), {});
    QDir(host.data).mkpath(QStringLiteral("Sub"));
    writeFile(QDir(host.data).filePath(QStringLiteral("Sub/a.txt")), "kept");
    // DataBAK starts with content of its own, so a test can tell whether it was replaced, as after
    // a success, or left alone, as after a failure.
    const QString bak = QDir(host.program).filePath(QStringLiteral("DataBAK"));
    QDir(bak).mkpath(QStringLiteral("Pastrat"));
    writeFile(QDir(bak).filePath(QStringLiteral("Pastrat/p.txt")), "a subfolder of DataBAK");
    writeFile(QDir(bak).filePath(QStringLiteral("Anterior.dbf")), "an earlier DataBAK");
}

const QList<std::pair<QByteArray, QByteArray>> kNewMembers = {
    {"Facturi.dbf", "new invoices"}, {"Gol.dbf", "was empty"}, {"Oameni.dbf", "new consumers"}};

QString writeGoodArchive(const ScriptedHost &host)
{
    QList<QByteArray> members;
    for (const auto &[name, data] : kNewMembers)
        members.append(member(name, data));
    // The archive lies outside the data folder, so writing it does not disturb a snapshot of the
    // data.
    const QString path = QDir(host.root()).filePath(QStringLiteral("bun.ixo"));
    writeFile(path, archive(members));
    return path;
}

bool restore(Road road, ScriptedHost &host, const QString &path)
{
    return road == Road::Chosen ? restoreChosenArchive(host, path) : RestoreArchive(host, path);
}

QString bakOf(const ScriptedHost &host)
{
    return QDir(host.program).filePath(QStringLiteral("DataBAK"));
}

// What a completed restore leaves, by road.
void expectRestored(Road road, const ScriptedHost &host, const QMap<QString, QByteArray> &oldData)
{
    // take() removes each member as it is compared, so what remains in the map is exactly what the
    // restore left besides the archive's files. A missing member gives empty bytes, which match
    // none of the new contents.
    QMap<QString, QByteArray> data = snapshot(host.data);
    for (const auto &[name, bytes] : kNewMembers)
        EXPECT_EQ(data.take(QString::fromLatin1(name)), bytes) << name.toStdString();
    if (road == Road::Chosen)
        EXPECT_TRUE(data.isEmpty()) << "nothing but the archive's files";
    else
        EXPECT_EQ(data,
                  (QMap<QString, QByteArray>{{"Ixo.i.lck", {}}, {"Sub", "<dir>"}, {"Sub/a.txt", "kept"}}))
            << "the old folder's empty files and subfolders stay in the data folder too";
    // Both roads keep the old data folder itself, in place of what DataBAK held before.
    EXPECT_EQ(snapshot(bakOf(host)), oldData) << "DataBAK is the old data folder itself";
    EXPECT_EQ(host.processEnds, road == Road::Chosen ? 1 : 0) << "the chosen road ends the program at once";
    EXPECT_EQ(host.quitRequests, 0) << "not through the main menu's close; the fetched road's caller ends it";
    EXPECT_EQ(host.messages.last(), kDone);
    EXPECT_EQ(host.databaseCloses, 1);
}

} // namespace

// Each TEST_P below runs once for each road, so a rule stated there holds for both unless the test
// branches on GetParam().
class RestoreRoads : public testing::TestWithParam<Road>
{
};

TEST_P(RestoreRoads, ReplacesTheDataFolder)
{
    ScriptedHost host;
    fillOldData(host);
    // Taken before the restore, since afterwards these files are expected in DataBAK and no longer
    // in the data folder.
    const QMap<QString, QByteArray> oldData = snapshot(host.data);
    EXPECT_TRUE(restore(GetParam(), host, writeGoodArchive(host)));
    expectRestored(GetParam(), host, oldData);
    EXPECT_TRUE(scratchFolders(host.temp).isEmpty());
    EXPECT_FALSE(host.progressShown);
    EXPECT_EQ(host.progressCaptions, QStringList({texts::kDesfac}));
    EXPECT_EQ(readFile(host.sentinel()), "sentinel");
    // A handle still open after the restore could keep reading or writing the folder that has been
    // moved away.
    EXPECT_TRUE(openFilesUnder(host.root()).isEmpty()) << openFilesUnder(host.root()).join(' ').toStdString();
}

TEST_P(RestoreRoads, ABadArchiveChangesNothing)
{
    QList<DamagedArchive> cases = damagedArchives();
    // Two archives that are not damaged but must still be refused: one has no content to restore,
    // the other unpacks to too much.
    cases.append({"all members empty", archive({member("A.dbf", {}), member("B.dbf", {})})});
    cases.append({"over the unpack cap", archive({member("Bomba.dbf", QByteArray(10 << 20, '\0'))})});
    for (const DamagedArchive &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedHost host;
        // The cap is 1 MiB, 1048576 bytes. Bomba.dbf unpacks to 10 MiB of zeros, though the
        // archive itself is small because zeros compress well.
        host.cap = 1 << 20;
        fillOldData(host);
        const QString path = QDir(host.root()).filePath(QStringLiteral("rau.ixo"));
        writeFile(path, c.bytes);
        // Taken after the archive is written, so the comparison covers the whole root, archive
        // included, and shows up any scratch file left in Temp.
        const QMap<QString, QByteArray> before = snapshot(host.root());
        EXPECT_FALSE(restore(GetParam(), host, path));
        EXPECT_EQ(snapshot(host.root()), before) << "data, DataBAK, Temp and the sentinel unchanged";
        // The first line as the program has always said it, then why.
        ASSERT_EQ(host.messages.size(), 1);
        EXPECT_TRUE(host.messages[0].startsWith(kFailed + u'\r')) << host.messages[0].toStdString();
        EXPECT_EQ(host.quitRequests, 0);
        EXPECT_FALSE(host.progressShown);
        EXPECT_TRUE(openFilesUnder(host.root()).isEmpty());
    }
}

// A crafted archive carrying a journal of the data layer, whose entries name a file by an
// absolute path and by a "../" path: restored, the next read of the folder would have played
// it back over those files. Neither road restores anything of it, and says why.
TEST_P(RestoreRoads, AnArchiveCarryingAJournalRestoresNothing)
{
    ScriptedHost host;
    fillOldData(host);
    QTemporaryDir outside;
    const QString victim = QDir(outside.path()).filePath(QStringLiteral("victima.dbf"));
    writeFile(victim, "a file of someone else");
    const QString relative = QDir(host.data).relativeFilePath(victim);
    // Makes sure the second entry really leaves the data folder; otherwise the case would test
    // nothing about "../" paths.
    ASSERT_TRUE(relative.startsWith(QStringLiteral("../")));
    const std::string journal = platform::DbfJournal::serialize(
        {{victim.toStdString(), 4, {{0, "RAU1"}}}, {relative.toStdString(), 4, {{0, "RAU2"}}}});
    // The second spelling checks that the reserved name is recognised whatever its letter case.
    for (const QByteArray &name : {QByteArray("quenta.journal"), QByteArray("Quenta.Journal")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = QDir(host.root()).filePath(QStringLiteral("atac.ixo"));
        writeFile(path, archive({member("Facturi.dbf", "new invoices"),
                                 member(name, QByteArray::fromStdString(journal))}));
        const QMap<QString, QByteArray> before = snapshot(host.root());
        host.messages.clear();
        // Facturi.dbf in the same archive is a good member, yet it is not restored either: one
        // reserved name refuses the whole archive.
        EXPECT_FALSE(restore(GetParam(), host, path));
        EXPECT_EQ(snapshot(host.root()), before);
        ASSERT_EQ(host.messages.size(), 1);
        EXPECT_TRUE(host.messages[0].startsWith(kFailed + u'\r')) << host.messages[0].toStdString();
        EXPECT_TRUE(host.messages[0].contains(QStringLiteral("nume rezervat")))
            << host.messages[0].toStdString();
        // The next ordinary read of the data folder finds no journal to play back.
        platform::Database db(QFile::encodeName(host.data).toStdString());
        // Reading through the data layer is what would play a journal back, so the victim file is
        // compared only after this statement has run.
        EXPECT_NO_THROW(db.execute("SELECT 1"));
        EXPECT_EQ(readFile(victim), "a file of someone else");
    }
}

TEST_P(RestoreRoads, AnInterruptionAtAnyStepCompletesOrChangesNothing)
{
    ScriptedHost probe;
    fillOldData(probe);
    ASSERT_TRUE(restore(GetParam(), probe, writeGoodArchive(probe)));
    // A clean run tells how many file operations a restore makes, and so at which calls the loop
    // below has to break it.
    const int calls = probe.ops.calls();

    for (const bool crossVolume : {false, true}) {
        // Runs three past the count because a restore across volumes may take more steps than the
        // clean run. Where no call reaches k nothing fails, and the restore has to complete.
        for (int k = 1; k <= calls + 3; ++k) {
            SCOPED_TRACE(testing::Message() << "call " << k << (crossVolume ? " across volumes" : ""));
            ScriptedHost host;
            fillOldData(host);
            const QString path = writeGoodArchive(host);
            const QMap<QString, QByteArray> oldData = snapshot(host.data);
            const QMap<QString, QByteArray> oldBak = snapshot(bakOf(host));
            host.ops.crossVolume = crossVolume;
            // Exactly one call fails; those after it work again, so the restore's own undoing and
            // cleaning up can run.
            host.ops.fault = [k](FileOp, int call) { return call == k; };
            const bool restored = restore(GetParam(), host, path);
            // The next start settles what the restore could not finish.
            host.ops.fault = {};
            // A swap cut short may leave the folders between the two states, so they are compared
            // only after the recovery that a program start would do.
            platform::recoverFolderSwap(host.data, bakOf(host));
            // The returned value decides which state is demanded. A fault in a late step may still
            // end in true, but then the restore must be complete in every respect.
            if (restored) {
                expectRestored(GetParam(), host, oldData);
            } else {
                EXPECT_EQ(snapshot(host.data), oldData);
                EXPECT_TRUE(host.messages.last().startsWith(kFailed)) << host.messages.last().toStdString();
                EXPECT_FALSE(host.messages.contains(kDone));
                EXPECT_EQ(host.quitRequests, 0);
                EXPECT_EQ(host.processEnds, 0);
                // An earlier DataBAK must survive a failed restore as well, not just the data.
                EXPECT_EQ(snapshot(bakOf(host)), oldBak);
            }
            EXPECT_FALSE(host.progressShown);
            EXPECT_TRUE(scratchFolders(host.temp).isEmpty());
            EXPECT_EQ(readFile(host.sentinel()), "sentinel");
            EXPECT_EQ(QDir(host.program).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                      QStringList({"Data", "DataBAK", "Temp"}))
                << "no staging folder left beside the data";
            EXPECT_TRUE(openFilesUnder(host.root()).isEmpty());
        }
    }
}

TEST_P(RestoreRoads, NoScratchFolder)
{
    ScriptedHost host;
    fillOldData(host);
    const QString path = writeGoodArchive(host);
    // A folder cannot be made beneath a regular file, so creating the scratch folder fails whoever
    // runs the test.
    host.temp = QDir(host.data).filePath(QStringLiteral("Oameni.dbf")) + QStringLiteral("/Temp");
    const QMap<QString, QByteArray> before = snapshot(host.root());
    EXPECT_FALSE(restore(GetParam(), host, path));
    EXPECT_EQ(snapshot(host.root()), before);
    EXPECT_EQ(host.messages,
              QStringList({GetParam() == Road::Chosen
                               ? QStringLiteral("Salvare date / Nu pot scrie pe harddisk!")
                               : QStringLiteral("Incarcare date / \rNu pot scrie pe harddisk!")}));
}

INSTANTIATE_TEST_SUITE_P(Backup, RestoreRoads, testing::Values(Road::Chosen, Road::Fetched),
                         [](const testing::TestParamInfo<Road> &info) {
                             // Puts the road's name in the test's name, in place of the
                             // parameter's index.
                             return info.param == Road::Chosen ? "Chosen" : "Fetched";
                         });

TEST(RestoreChosen, AMissingArchiveOrACancelledDialog)
{
    ScriptedHost host;
    fillOldData(host);
    const QMap<QString, QByteArray> before = snapshot(host.root());
    // An empty path stands for a cancelled dialog and gives no message: the list checked below
    // holds only the one for the missing file.
    EXPECT_FALSE(restoreChosenArchive(host, {}));
    const QString missing = QDir(host.root()).filePath(QStringLiteral("nu.ixo"));
    EXPECT_FALSE(restoreChosenArchive(host, missing));
    EXPECT_EQ(host.messages, QStringList({"Eroare / Salvarea " + missing + " nu exista !"}));
    EXPECT_EQ(snapshot(host.root()), before);
}

// After a restore the program ends: the close of the main menu, should it still run, offers
// no backup of the data just restored.
TEST(RestoreChosen, EndsWithoutTheCloseTimeBackup)
{
    ScriptedHost host;
    fillOldData(host);
    // The backup folder must exist, or the close would quit without a question for that reason
    // alone and the test would prove nothing.
    QDir().mkpath(host.cale);
    ASSERT_TRUE(restoreChosenArchive(host, writeGoodArchive(host)));
    EXPECT_EQ(host.processEnds, 1);
    const QStringList shown = host.messages;
    // The same host is used again because it carries the knowledge that a restore has ended the
    // program.
    EXPECT_EQ(closeTimeBackup(host), CloseAnswer::Quit);
    EXPECT_EQ(host.messages, shown) << "no question about a copy of today's data";
    EXPECT_TRUE(QDir(host.cale).entryList(QDir::Files).isEmpty());
}
