// The start after a killed restore or write: the data folder is whole again,
// the change is said in the audit log's words, and only abandoned temporaries go.
#include "FrameTest.h"

#include "frame/core/DataRecovery.h"
#include "platform/file/ReplacingFile.h"
#include "platform/file/Temporaries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

class DataRecoveryTest : public FrameTest
{
};

TEST_F(DataRecoveryTest, AKilledRestoreIsSettledAndSaidInTheLog)
{
    struct Case
    {
        const char *what;
        bool dataThere;  // the new data stood when the restore died
        QByteArray data; // Oameni.dbf after the start
        QByteArray bak;  // Oameni.dbf in DataBAK after the start
        const char *log;
    };
    const Case cases[] = {
        {"died between its renames", false, "old", "earlier", "continutul de dinainte pus la loc"},
        {"died before moving the old data", true, "new", "old", "continutul de dinainte mutat in DataBAK"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(program).removeRecursively();
        QDir().mkpath(program);
        const frame::Folders folders = makeFolders();
        const QString bak = QDir(folders.ProgramFolder).filePath(QStringLiteral("DataBAK"));
        QDir(folders.DataFolder).removeRecursively();
        writeFile(QDir(bak).filePath(QStringLiteral("Oameni.dbf")), "earlier");
        writeFile(QDir(folders.ProgramFolder).filePath(QStringLiteral("Data-KWA-x1y2z3/Oameni.dbf")), "old");
        if (c.dataThere)
            writeFile(QDir(folders.DataFolder).filePath(QStringLiteral("Oameni.dbf")), "new");

        const QStringList log = frame::RecoverDataFolder(folders);
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].contains(QString::fromLatin1(c.log))) << log[0].toStdString();
        EXPECT_LE(log[0].size(), 120) << "the log's column";
        EXPECT_EQ(readFile(QDir(folders.DataFolder).filePath(QStringLiteral("Oameni.dbf"))), c.data);
        EXPECT_EQ(readFile(QDir(bak).filePath(QStringLiteral("Oameni.dbf"))), c.bak);
        EXPECT_EQ(QDir(folders.ProgramFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                  QStringList({"Data", "DataBAK", "Temp"}));
        EXPECT_TRUE(frame::RecoverDataFolder(folders).isEmpty()) << "a second start finds nothing to do";
    }
}

// Temporaries of killed processes go at the start; those a live process (another
// workstation, or a tool on the same program folder) claims stay, and so do files of the
// same folders that are no temporaries.
TEST_F(DataRecoveryTest, TheStartSweepsOnlyAbandonedTemporaries)
{
    const frame::Folders folders = makeFolders();
    const QString data = folders.DataFolder;
    const QString temp = folders.TempFolder;
    const QString prog = folders.ProgramFolder;
    struct Entry
    {
        QString path;
        bool live; // claimed by a live process
        bool stays;
    };
    const Entry entries[] = {
        // The checked writer's temporaries, wherever the program writes.
        {data + "/Ixo.i.~dead01.tmp", false, false},
        {data + "/Ixo.i.~live01.tmp", true, true},
        {data + "/BordAnalitic.xls.~dead02.tmp", false, false},
        {prog + "/Rap0.xls.~dead03.tmp", false, false},
        {temp + "/Primit1.cmd.~dead04.tmp", false, false},
        // Scratch folders of archives and restores in Temp.
        {temp + "/KWZ-dead01/Facturi.dbf", false, false},
        {temp + "/KWZ-live01/Facturi.dbf", true, true},
        // Names claimed for a report and for Temp files, and what was written under them.
        {prog + "/Rap1.xls.part", false, false},
        {prog + "/Rap1.xls", false, true},
        {prog + "/Rap2.xls.part", true, true},
        {temp + "/Sav1ixo.part", false, false},
        {temp + "/Sav1ixo", false, false},
        {temp + "/Tmp2.dbf.part", true, true},
        {temp + "/Tmp2.dbf", false, true},
        // The remote copy's files: request, reply, list and a fetched archive.
        {temp + "/Comanda1cmd", false, false},
        {temp + "/Comanda2cmd", true, true},
        {temp + "/Primit1.cmd", false, false},
        {temp + "/Stoc.dbf", false, false},
        {temp + "/7", false, false},
        // No temporaries: a clerk's files, a document in Temp, and what an older version staged
        // inside the data folder (it may hold the only copy of a restore's tables).
        {data + "/KWZ-user01.txt", false, true},
        {data + "/KWX-dead01/Oameni.dbf", false, true},
        {temp + "/Factura1.rtf", false, true},
        {prog + "/Rap.xls.part", false, true},
    };
    std::vector<platform::TemporaryClaim> claims;
    for (const Entry &e : entries) {
        writeFile(e.path, "x");
        // A folder's own claim is on the folder.
        const QString claimed =
            e.path.contains(QStringLiteral("/KWZ-")) ? QFileInfo(e.path).absolutePath() : e.path;
        if (e.live)
            claims.emplace_back(QFile::encodeName(claimed).toStdString());
    }

    EXPECT_TRUE(frame::RecoverDataFolder(folders).isEmpty()) << "no data changed";
    for (const Entry &e : entries)
        EXPECT_EQ(QFileInfo::exists(e.path), e.stays) << e.path.toStdString();
}
