// The settings files, counters and registry values as the files hold them.
#include "FrameTest.h"
#include "frame/core/SettingsStore.h"

#include "frame/core/Schema.h"
#include "platform/ini/IniFile.h"
#include "platform/sql/Database.h"

#include <QDir>
#include <QFileInfo>

using namespace frame;

namespace {

using SettingsStoreTest = FrameTest;

TEST_F(SettingsStoreTest, CountersStartAtOneAndTakeTheNext)
{
    const Folders f = makeFolders();
    SettingsStore store(f.DataFolder, f.LocalDataFolder);
    EXPECT_EQ(store.ReadIndex("IDOM"), 1);
    // NextID returns the present value and stores the one after it: an absent counter gives 1, and
    // the file then holds 2.
    EXPECT_EQ(store.NextID("IDOM"), 1);
    EXPECT_EQ(store.ReadSharedIni("INDEX", "IDOM"), "2");
    // Text that is not a number counts as an absent counter: it reads as 1, and the next NextID
    // replaces it with 2.
    store.WriteIndex("IDFACT", "abc");
    EXPECT_EQ(store.ReadIndex("IDFACT"), 1);
    EXPECT_EQ(store.NextID("IDFACT"), 1);
    EXPECT_EQ(store.ReadSharedIni("INDEX", "IDFACT"), "2");
    store.WriteIndex("LASTPACKA", std::int64_t{46000});
    // Key names are matched without regard to case.
    EXPECT_EQ(store.ReadIndex("lastpacka"), 46000);
}

TEST_F(SettingsStoreTest, LocalAndSharedFilesAreOneFileInLocalWork)
{
    const Folders f = makeFolders();
    SettingsStore store(f.DataFolder, f.LocalDataFolder);
    store.WriteLocalIni("SERVER", "Cale", "");
    store.WriteSharedIni("CONST", "UPGRADEV", "263");
    // makeFolders gives one folder for shared and local data, so a value written through one side
    // is read through the other.
    EXPECT_EQ(store.sharedPath(), store.localPath());
    EXPECT_EQ(store.ReadLocalIni("CONST", "UPGRADEV"), "263");

    // With a separate data folder the two files part: the shared 200 must not reach the local
    // file, which keeps 263.
    const QString network = dir.path() + "/Server";
    QDir().mkpath(network);
    SettingsStore remote(network, f.LocalDataFolder);
    remote.WriteSharedIni("CONST", "UPGRADEV", "200");
    EXPECT_EQ(remote.ReadSharedIni("CONST", "UPGRADEV"), "200");
    EXPECT_EQ(remote.ReadLocalIni("CONST", "UPGRADEV"), "263");
    EXPECT_EQ(remote.sharedPath(), network + "/Ixo.i");
}

TEST_F(SettingsStoreTest, ASettingsFileCopiedAsIxoIUpperCaseIsUsedUnderItsOwnName)
{
    const Folders f = makeFolders();
    // The name differs from Ixo.i in case alone. The test needs a case-sensitive file system,
    // since Ixo.i must be absent afterwards.
    writeFile(f.DataFolder + "/IXO.I", "[INDEX]\r\nIDOM=40\r\n[SERVER]\r\nCale=\r\n");
    SettingsStore store(f.DataFolder, f.LocalDataFolder);
    EXPECT_EQ(store.NextID("IDOM"), 40);
    store.WriteLocalIni("SERVER", "Cale", "");
    EXPECT_FALSE(QFileInfo::exists(f.DataFolder + "/Ixo.i"));
    EXPECT_EQ(readFile(f.DataFolder + "/IXO.I"), "[INDEX]\r\nIDOM=41\r\n[SERVER]\r\nCale=\r\n");
    // The lock is named after the real file, so programs that share these settings also meet at
    // the same lock.
    EXPECT_EQ(platform::IniFile(store.sharedPath()).lockPath(), f.DataFolder + "/IXO.I.lck");
}

TEST_F(SettingsStoreTest, AReadOnlyFolderGivesTheIniErrorAndLeavesTheFileWhole)
{
    const Folders f = makeFolders();
    SettingsStore store(f.DataFolder, f.LocalDataFolder);
    store.WriteSharedIni("CONST", "PRETUA", "2.5");
    const QByteArray before = readFile(store.sharedPath());
    // Without write permission on the folder no new entry can be made in it, while the settings
    // file keeps its own permissions.
    QFile::setPermissions(f.DataFolder, QFile::ReadOwner | QFile::ExeOwner);
    if (QFileInfo(f.DataFolder).isWritable()) // root writes anyway
        GTEST_SKIP() << "the folder stays writable for this user";
    EXPECT_THROW(store.WriteSharedIni("CONST", "PRETUA", "3"), platform::IniError);
    // An id must not be given out when the raised counter cannot be stored, or the next caller
    // would get it again.
    EXPECT_THROW(store.NextID("IDOM"), platform::IniError);
    // Write permission comes back before the test ends so that the folder can be cleaned up.
    QFile::setPermissions(f.DataFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readFile(store.sharedPath()), before);
}

// Tied to the folder's connection, the shared file changes with the transaction that changes the
// tables: another reader sees the old file until the commit, a rollback (of the transaction or
// of a savepoint within it) takes the change back, and the store itself reads its own changes.
TEST_F(SettingsStoreTest, AttachedChangesLandWithTheFoldersCommit)
{
    const Folders f = makeFolders();
    platform::Database db(f.DataFolder.toStdString());
    CreateDatabase(db);
    SettingsStore store(f.DataFolder, f.LocalDataFolder);
    store.attach(&db);
    // This store is not attached, so it sees what the file holds, as another reader would.
    SettingsStore other(f.DataFolder, f.LocalDataFolder);
    // Outside a transaction the write lands at once, so the bytes kept below are the starting
    // state for both passes.
    store.WriteIndex("IDLOG", std::int64_t{5});
    EXPECT_EQ(other.ReadIndex("IDLOG"), 5);
    const QByteArray before = readFile(store.sharedPath());
    const auto logRows = [&db] {
        platform::Statement st = db.prepare("SELECT COUNT(*) FROM Log");
        return st.step() ? st.toInt(0) : -1;
    };

    // The rollback goes first: it must leave the counter at 5 and Log empty, which is where the
    // commit pass starts.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        {
            platform::Transaction tx = db.transaction();
            EXPECT_EQ(store.NextID("IDLOG"), 5);
            // The second argument is how many ids to take: 6 is returned, 6 and 7 are reserved,
            // and the counter goes to 8.
            EXPECT_EQ(store.NextID("IDLOG", 2), 6);
            db.execute("INSERT INTO Log (IDLOG) VALUES (5)");
            {
                // A transaction opened inside another is a savepoint. Its rollback takes back
                // SERIEC but must keep the outer counter at 8.
                platform::Transaction inner = db.transaction();
                store.WriteSharedIni("CONST", "SERIEC", "XY");
                EXPECT_EQ(store.ReadSharedIni("CONST", "SERIEC"), "XY");
                inner.rollback();
            }
            EXPECT_EQ(store.ReadSharedIni("CONST", "SERIEC"), "");
            EXPECT_EQ(store.ReadIndex("IDLOG"), 8);
            EXPECT_EQ(other.ReadIndex("IDLOG"), 5);
            EXPECT_EQ(readFile(store.sharedPath()), before);
            // Without commit() the destructor of tx rolls back at the end of this block.
            if (commit)
                tx.commit();
        }
        // Counter and Log row have to move together: 8 with one row after the commit, 5 with none
        // after the rollback. A counter behind its table would give out used ids.
        EXPECT_EQ(other.ReadIndex("IDLOG"), commit ? 8 : 5);
        EXPECT_EQ(store.ReadIndex("IDLOG"), commit ? 8 : 5);
        EXPECT_EQ(logRows(), commit ? 1 : 0);
    }
    EXPECT_EQ(other.ReadSharedIni("CONST", "SERIEC"), "");
    EXPECT_EQ(QDir(f.DataFolder).entryList({"*.tmp", "quenta.journal"}, QDir::Files), QStringList());
    store.attach(nullptr);
}

TEST_F(SettingsStoreTest, RegistryValuesUnderTheProductKey)
{
    const Folders f = makeFolders();
    SettingsStore store(f.DataFolder, f.LocalDataFolder);
    EXPECT_EQ(store.ReadRegistry(37, "CALE"), "");
    store.WriteRegistry(37, "CALE", program);
    // The same name under another number is a separate value, so 37 must still return its own path
    // afterwards.
    store.WriteRegistry(91, "CALE", "/alt");
    EXPECT_EQ(store.ReadRegistry(37, "cale"), program);
    EXPECT_EQ(store.ReadRegistry(91, "CALE"), "/alt");
    EXPECT_TRUE(QFileInfo::exists(f.WindowsFolder + "/37.conf"));
}

} // namespace
