// The start after a killed restore or write: the data folder is whole again,
// the change is said in the audit log's words, and only abandoned temporaries go.
#include "FrameTest.h"

#include "frame/core/DataRecovery.h"
#include "platform/file/ReplacingFile.h"
#include "platform/file/Temporaries.h"

#include <QDir>
#include <QFile>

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
// workstation) claims stay.
TEST_F(DataRecoveryTest, TheStartSweepsOnlyAbandonedTemporaries)
{
    const frame::Folders folders = makeFolders();
    const QString data = folders.DataFolder;
    writeFile(QDir(data).filePath(QStringLiteral("Ixo.i")), "settings");
    writeFile(QDir(data).filePath(QStringLiteral("Ixo.i.~dead01.tmp")), "half");
    writeFile(QDir(data).filePath(QStringLiteral("Ixo.i.~live01.tmp")), "half");
    writeFile(QDir(data).filePath(QStringLiteral("KWX-dead01/Oameni.dbf")), "unpacked");
    writeFile(QDir(data).filePath(QStringLiteral("KWX-live01/Oameni.dbf")), "unpacked");
    writeFile(QDir(folders.TempFolder).filePath(QStringLiteral("KWZ-dead01/Facturi.dbf")), "copy");
    writeFile(QDir(folders.TempFolder).filePath(QStringLiteral("KWZ-live01/Facturi.dbf")), "copy");
    writeFile(QDir(data).filePath(QStringLiteral("KWZ-user01.txt")), "a clerk's own file");
    const platform::TemporaryClaim live1(QFile::encodeName(QDir(data).filePath(QStringLiteral("Ixo.i.~live01.tmp"))).toStdString());
    const platform::TemporaryClaim live2(QFile::encodeName(QDir(data).filePath(QStringLiteral("KWX-live01"))).toStdString());
    const platform::TemporaryClaim live3(
        QFile::encodeName(QDir(folders.TempFolder).filePath(QStringLiteral("KWZ-live01"))).toStdString());

    EXPECT_TRUE(frame::RecoverDataFolder(folders).isEmpty()) << "no data changed";
    EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"Ixo.i", "Ixo.i.~live01.tmp", "KWX-live01", "KWZ-user01.txt"}));
    EXPECT_EQ(QDir(folders.TempFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"KWZ-live01"}));
}
