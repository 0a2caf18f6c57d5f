// Day numbers, the pack interval and the checks of chosen folders.
#include "FrameTest.h"

#include "frame/core/StartupRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace frame;

namespace {

using StartupRulesTest = FrameTest;

TEST_F(StartupRulesTest, DayNumbersAndThePackInterval)
{
    // Day 0 is 30 December 1899, so 31 December is 1 and 1 January 1900 is 2.
    EXPECT_EQ(DayNumber(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(DayNumber(QDate(1900, 1, 1)), 2);
    EXPECT_EQ(DayNumber(QDate(2023, 3, 15)), 45000);
    // A pack is due after more than seven days: 45007 - 45000 = 7 is not enough, 8 is.
    EXPECT_FALSE(PackDue(45007, 45000));
    EXPECT_TRUE(PackDue(45008, 45000));
    EXPECT_TRUE(PackDue(45000, 1)); // never packed: the counter reads 1
    // A last pack dated after today, as when the clock was set back, gives -10 and is not due.
    EXPECT_FALSE(PackDue(45000, 45010));
}

TEST_F(StartupRulesTest, WorkModeAndNetworkFolderChecks)
{
    const Folders f = makeFolders();
    const QString server = dir.path() + "/Server";
    QDir().mkpath(server);
    EXPECT_EQ(WorkModeText(f.DataFolder, f.LocalDataFolder), " * Lucru local *");
    EXPECT_EQ(WorkModeText(server, f.LocalDataFolder), " * Lucru in retea : " + server);

    // The folder exists but is empty, and that is not enough: the Distrib table has to be in it.
    const FolderMessage missing = UnreachableNetworkFolder(server);
    EXPECT_EQ(missing.title, "Conectare server");
    EXPECT_EQ(missing.text, "Baza de date " + server +
                                "\rNU este accesibila sau este incompleta!\rVerificati conexiunea si baza si "
                                "reporniti programul!");
    const FolderMessage wrong = CheckNetworkFolder(server, f.DataFolder, f.LocalDataFolder);
    EXPECT_EQ(wrong.title, "Conectare server");
    EXPECT_EQ(wrong.text, "Baza de date " + server + "\rNU este corecta!\rVerificati ce-ati ales!");

    // An empty file with an upper-case name suffices, so the check ignores case and does not
    // depend on the table's contents.
    writeFile(server + "/DISTRIB.DBF", "");
    EXPECT_TRUE(UnreachableNetworkFolder(server).ok());
    EXPECT_TRUE(CheckNetworkFolder(server, f.DataFolder, f.LocalDataFolder).ok());

    // The local folder gets the table too, so the refusal below cannot be for a missing one.
    writeFile(f.LocalDataFolder + "/Distrib.dbf", "");
    const FolderMessage local = CheckNetworkFolder(f.LocalDataFolder.toUpper(), server, f.LocalDataFolder);
    EXPECT_EQ(local.title, "Selectare Cale salvari");
    EXPECT_EQ(local.text, "Baza de date este cea locala!");
    // This folder is the one in use and does hold the table; a trailing slash must not hide that.
    EXPECT_FALSE(CheckNetworkFolder(server + "/", server, f.LocalDataFolder).ok());
}

TEST_F(StartupRulesTest, BackupFolderChecksLeaveTheUsersFilesAlone)
{
    const Folders f = makeFolders();
    const QString backups = dir.path() + "/Salvari";
    QDir().mkpath(backups);
    // The check has to find out whether it can write here without touching this file or leaving
    // one of its own.
    writeFile(backups + "/test.txt", "fisierul utilizatorului");
    EXPECT_TRUE(CheckBackupFolder(backups, f.DataFolder).ok());
    EXPECT_EQ(QDir(backups).entryList(QDir::Files), QStringList({"test.txt"}));
    EXPECT_EQ(readFile(backups + "/test.txt"), "fisierul utilizatorului");

    const FolderMessage data = CheckBackupFolder(f.DataFolder, f.DataFolder);
    EXPECT_EQ(data.text, "Nu puteti salva in baza de date a programului !\rAlegeti alta cale!");
    // A folder that does not exist is reported as one that cannot be written to.
    const FolderMessage absent = CheckBackupFolder(backups + "/nu-exista", f.DataFolder);
    EXPECT_EQ(absent.title, "Stabilire cale salvari");
    EXPECT_EQ(absent.text,
              "Nu pot scrie in " + backups + "/nu-exista !\rAlegeti alta cale, unde sa pot scrie!");

    EXPECT_EQ(WithoutTrailingSeparator("/srv/date/"), "/srv/date");
    // The root keeps its slash, since removing it would leave an empty path.
    EXPECT_EQ(WithoutTrailingSeparator("/"), "/");
}

} // namespace
