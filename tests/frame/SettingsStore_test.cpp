// The settings files, counters and registry values as the files hold them.
#include "FrameTest.h"
#include "frame/core/SettingsStore.h"

#include "platform/ini/IniFile.h"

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
    EXPECT_EQ(store.NextID("IDOM"), 1);
    EXPECT_EQ(store.ReadSharedIni("INDEX", "IDOM"), "2");
    store.WriteIndex("IDFACT", "abc");
    EXPECT_EQ(store.ReadIndex("IDFACT"), 1);
    EXPECT_EQ(store.NextID("IDFACT"), 1);
    EXPECT_EQ(store.ReadSharedIni("INDEX", "IDFACT"), "2");
    store.WriteIndex("LASTPACKA", std::int64_t{46000});
    EXPECT_EQ(store.ReadIndex("lastpacka"), 46000);
}

TEST_F(SettingsStoreTest, LocalAndSharedFilesAreOneFileInLocalWork)
{
    const Folders f = makeFolders();
    SettingsStore store(f.DataFolder, f.LocalDataFolder);
    store.WriteLocalIni("SERVER", "Cale", "");
    store.WriteSharedIni("CONST", "UPGRADEV", "263");
    EXPECT_EQ(store.sharedPath(), store.localPath());
    EXPECT_EQ(store.ReadLocalIni("CONST", "UPGRADEV"), "263");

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
    writeFile(f.DataFolder + "/IXO.I", "[INDEX]\r\nIDOM=40\r\n[SERVER]\r\nCale=\r\n");
    SettingsStore store(f.DataFolder, f.LocalDataFolder);
    EXPECT_EQ(store.NextID("IDOM"), 40);
    store.WriteLocalIni("SERVER", "Cale", "");
    EXPECT_FALSE(QFileInfo::exists(f.DataFolder + "/Ixo.i"));
    EXPECT_EQ(readFile(f.DataFolder + "/IXO.I"), "[INDEX]\r\nIDOM=41\r\n[SERVER]\r\nCale=\r\n");
    EXPECT_EQ(platform::IniFile(store.sharedPath()).lockPath(), f.DataFolder + "/IXO.I.lck");
}

TEST_F(SettingsStoreTest, AReadOnlyFolderGivesTheIniErrorAndLeavesTheFileWhole)
{
    const Folders f = makeFolders();
    SettingsStore store(f.DataFolder, f.LocalDataFolder);
    store.WriteSharedIni("CONST", "PRETUA", "2.5");
    const QByteArray before = readFile(store.sharedPath());
    QFile::setPermissions(f.DataFolder, QFile::ReadOwner | QFile::ExeOwner);
    if (QFileInfo(f.DataFolder).isWritable()) // root writes anyway
        GTEST_SKIP() << "the folder stays writable for this user";
    EXPECT_THROW(store.WriteSharedIni("CONST", "PRETUA", "3"), platform::IniError);
    EXPECT_THROW(store.NextID("IDOM"), platform::IniError);
    QFile::setPermissions(f.DataFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readFile(store.sharedPath()), before);
}

TEST_F(SettingsStoreTest, RegistryValuesUnderTheProductKey)
{
    const Folders f = makeFolders();
    SettingsStore store(f.DataFolder, f.LocalDataFolder);
    EXPECT_EQ(store.ReadRegistry(37, "CALE"), "");
    store.WriteRegistry(37, "CALE", program);
    store.WriteRegistry(91, "CALE", "/alt");
    EXPECT_EQ(store.ReadRegistry(37, "cale"), program);
    EXPECT_EQ(store.ReadRegistry(91, "CALE"), "/alt");
    EXPECT_TRUE(QFileInfo::exists(f.WindowsFolder + "/37.conf"));
}

} // namespace
