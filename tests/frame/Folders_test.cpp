// Folder layout and the free-name searches at the ends of their ranges.
#include "FrameTest.h"
#include "Workstation.h"
#include "frame/core/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

using namespace frame;

namespace {

using FoldersTest = FrameTest;

TEST_F(FoldersTest, LayoutUnderTheProgramFolder)
{
    const Folders f = Folders::ForProgram(program + "/");
    EXPECT_EQ(f.ProgramFolder, program);
    EXPECT_EQ(f.LocalDataFolder, program + "/Data");
    EXPECT_EQ(f.DataFolder, program + "/Data");
    EXPECT_EQ(f.TempFolder, program + "/Temp");
    EXPECT_EQ(f.OameniPath, program + "/Data/Oameni.dbf");
    EXPECT_EQ(f.PlatiPath, program + "/Data/Plati.dbf");
    EXPECT_EQ(f.WindowsFolder, QFileInfo(registryDir + "/Tarvex/37.conf").absolutePath());
}

TEST_F(FoldersTest, FreeTempNameAppendsTheExtensionAsGivenAndSkipsLockedFiles)
{
    const Folders f = makeFolders();
    EXPECT_EQ(f.FreeTempName("Sav", "ixo"), f.TempFolder + "/Sav1ixo");

    // An existing file that can be deleted is free (and deleted); one held by
    // an office program is not.
    writeFile(f.TempFolder + "/Sav1ixo", "old");
    EXPECT_EQ(f.FreeTempName("Sav", "ixo"), f.TempFolder + "/Sav1ixo");
    EXPECT_FALSE(QFileInfo::exists(f.TempFolder + "/Sav1ixo"));
    writeFile(f.TempFolder + "/Sav1ixo", "held");
    writeFile(f.TempFolder + "/.~lock.Sav1ixo#", "");
    EXPECT_EQ(f.FreeTempName("Sav", "ixo"), f.TempFolder + "/Sav2ixo");
    EXPECT_EQ(readFile(f.TempFolder + "/Sav1ixo"), "held");

    // n runs 1 to 100: with 1 to 99 held, 100 is given; with 100 held too, nothing.
    for (int n = 1; n <= 99; ++n) {
        writeFile(f.TempFolder + QString("/T%1.dbf").arg(n), "x");
        writeFile(f.TempFolder + QString("/.~lock.T%1.dbf#").arg(n), "");
    }
    EXPECT_EQ(f.FreeTempName("T", ".dbf"), f.TempFolder + "/T100.dbf");
    writeFile(f.TempFolder + "/T100.dbf", "x");
    writeFile(f.TempFolder + "/.~lock.T100.dbf#", "");
    EXPECT_EQ(f.FreeTempName("T", ".dbf"), QString());
}

TEST_F(FoldersTest, FreeTempNameMakesTheTempFolder)
{
    const Folders f = Folders::ForProgram(program);
    EXPECT_EQ(f.FreeTempName("X", ".rtf"), f.TempFolder + "/X1.rtf");
    EXPECT_TRUE(QFileInfo(f.TempFolder).isDir());
}

TEST_F(FoldersTest, FreeReportNameStopsAt99)
{
    const Folders f = makeFolders();
    EXPECT_EQ(f.FreeReportName(), program + "/Rap1.xls");
    for (int n = 1; n <= 98; ++n) {
        writeFile(program + QString("/Rap%1.xls").arg(n), "x");
        writeFile(program + QString("/.~lock.Rap%1.xls#").arg(n), "");
    }
    EXPECT_EQ(f.FreeReportName(), program + "/Rap99.xls");
    writeFile(program + "/Rap99.xls", "x");
    writeFile(program + "/.~lock.Rap99.xls#", "");
    EXPECT_EQ(f.FreeReportName(), QString());
}

// Workstations share the Temp folder: a scratch folder made stays its process's while it works in
// it, so another workstation asking meanwhile gets the next one and leaves it whole; the process
// itself, asking again, gets its own folder back, and one that ended leaves its folder free.
TEST_F(FoldersTest, AScratchFolderIsPassedOverByOtherWorkstationsWhileItsProcessLives)
{
    const Folders f = makeFolders();
    const test_support::Gate ready;
    const test_support::Gate leave;
    test_support::Workstation other([&] {
        const bool first = f.MakeTempFolder("KWX") == f.TempFolder + "/KWX0";
        writeFile(f.TempFolder + "/KWX0/lucru.dbf", "x");
        ready.open();
        leave.wait();
        return first && f.MakeTempFolder("KWX") == f.TempFolder + "/KWX0" ? 0 : 1;
    });
    ASSERT_TRUE(ready.wait());
    EXPECT_EQ(f.MakeTempFolder("KWX"), f.TempFolder + "/KWX1");
    EXPECT_EQ(readFile(f.TempFolder + "/KWX0/lucru.dbf"), "x");
    leave.open();
    EXPECT_EQ(other.finish(), 0);
    EXPECT_EQ(f.MakeTempFolder("KWX"), f.TempFolder + "/KWX0");
}

// Workstations writing into the shared Temp and program folders: a name claimed stays its writer's
// while it writes, and its written file while the writer shows it (until its next name of the same
// stem), so that two asking at once each get a whole file of their own; nothing of a claim is left
// beside the files, and a name whose writer died while writing goes to the next one asking.
TEST_F(FoldersTest, ClaimedNamesStayTheirWritersUntilTheirNextOne)
{
    const Folders f = makeFolders();
    struct Case
    {
        const char *what;
        std::function<ClaimedName()> claim;
        QString folder;
        std::function<QString(int)> nameAt;
    };
    const Case cases[] = {
        {"temporary", [&] { return f.ClaimTempName("Sav", ".xls"); }, f.TempFolder,
         [&](int n) { return f.TempFolder + QString("/Sav%1.xls").arg(n); }},
        {"report", [&] { return f.ClaimReportName(); }, program,
         [&](int n) { return program + QString("/Rap%1.xls").arg(n); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A writer killed in the middle of its file leaves its claim and half a file.
        test_support::Workstation died([&] {
            static ClaimedName lost; // the fork ends without its destructors, as a killed process
            lost = c.claim();
            writeFile(lost.name, "jum");
            return lost.name == c.nameAt(1) ? 0 : 1;
        });
        ASSERT_EQ(died.finish(), 0);
        EXPECT_TRUE(QFileInfo::exists(c.nameAt(1) + ".part"));

        const test_support::Gate claimed;
        const test_support::Gate write;
        const test_support::Gate written;
        const test_support::Gate leave;
        test_support::Workstation other([&] {
            ClaimedName mine = c.claim();
            claimed.open();
            write.wait();
            writeFile(mine.name, "celalalt");
            const QString name = mine.name;
            KeepName(std::move(mine));
            written.open();
            leave.wait();
            return name == c.nameAt(1) ? 0 : 1;
        });
        ASSERT_TRUE(claimed.wait());
        ClaimedName mine = c.claim();
        EXPECT_EQ(mine.name, c.nameAt(2));
        writeFile(mine.name, "al meu");
        KeepName(std::move(mine));
        write.open();
        ASSERT_TRUE(written.wait());
        EXPECT_EQ(readFile(c.nameAt(1)), "celalalt");
        EXPECT_EQ(readFile(c.nameAt(2)), "al meu");
        EXPECT_EQ(QDir(c.folder).entryList({"*.part"}, QDir::Files), QStringList());

        // Both are shown: a third workstation takes the next name and leaves them whole.
        test_support::Workstation third([&] { return c.claim().name == c.nameAt(3) ? 0 : 1; });
        EXPECT_EQ(third.finish(), 0);
        EXPECT_EQ(readFile(c.nameAt(1)), "celalalt");

        // Once the other ended, its name is free again; this process's own is its to take again.
        leave.open();
        EXPECT_EQ(other.finish(), 0);
        EXPECT_EQ(c.claim().name, c.nameAt(1));
        EXPECT_EQ(QDir(c.folder).entryList({"*.part"}, QDir::Files), QStringList());
    }
}

TEST_F(FoldersTest, MakeTempFolderEmptiesAnExistingFolderAndRunsFrom0To49)
{
    const Folders f = makeFolders();
    writeFile(f.TempFolder + "/KWX0/sub/file.dbf", "x");
    EXPECT_EQ(f.MakeTempFolder("KWX"), f.TempFolder + "/KWX0");
    EXPECT_TRUE(QDir(f.TempFolder + "/KWX0").isEmpty());

    // A plain file where a folder would go cannot be emptied: the next number is taken.
    for (int n = 0; n <= 48; ++n)
        writeFile(f.TempFolder + QString("/F%1").arg(n), "x");
    EXPECT_EQ(f.MakeTempFolder("F"), f.TempFolder + "/F49");
    QDir(f.TempFolder + "/F49").removeRecursively();
    writeFile(f.TempFolder + "/F49", "x");
    EXPECT_EQ(f.MakeTempFolder("F"), QString());
}

} // namespace
