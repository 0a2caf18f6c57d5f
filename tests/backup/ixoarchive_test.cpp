// The ixoarchive tool: what it lists, creates and extracts, and how it refuses
// a bad archive.
#include "FaultRun.h"
#include "archive_fixture.h"

#include "backup/archive/ArchiveReader.h"
#include "backup/archive/ByteSource.h"
#include "platform/dbase/DbfJournal.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace backup;
using namespace backuptest;

namespace {

// Runs the built command-line tool as a separate process and judges it by its exit status, its two
// output streams and what it leaves on disk. Archives come from the golden files, from bytes
// assembled in a test or from the tool itself, and the tests write into temporary folders that go
// away with them. Snapshots of a folder before and after a run show that a refusal, or a mere
// read, changed nothing. A created archive is also read back by the reader library and by Python,
// so the tool is not its own witness.
struct ToolRun
{
    int status = -1;
    QString out;
    QString err;
};

// Waits up to 60 seconds. The expectations here do not stop the test: after a timeout or a crash
// the caller still gets whatever status and text there is, and its own checks go on.
ToolRun ixoarchive(const QStringList &args)
{
    QProcess tool;
    tool.start(QStringLiteral(QUENTA_BINARY_DIR "/bin/ixoarchive"), args);
    EXPECT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit) << "never a crash";
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
            QString::fromUtf8(tool.readAllStandardError())};
}

} // namespace

TEST(Ixoarchive, ListsEveryMemberAfterCheckingIt)
{
    // Expected output is a line per member: name, tab, size in bytes, in archive order. The code
    // page 1250 name must come out as UTF-8; its literal is split after \x9E because the c of
    // "coal" is a hex digit and would be taken into the escape.
    const struct
    {
        const char *file;
        const char *out;
        bool trailing;
    } cases[] = {
        {"two.ixo", "A.dbf\t5000\nB.dbf\t7000\n", false},
        {"trailing.ixo", "A.dbf\t5000\nB.dbf\t7000\n", true},
        {"cp1250-name.ixo",
         "\xC5\x9E"
         "coal\xC4\x83.dbf\t300\n",
         false},
        {"sample.ixo", "A.dbf\t3\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const ToolRun run = ixoarchive({QStringLiteral("--list"), goldenPath(QString::fromLatin1(c.file))});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, QString::fromUtf8(c.out));
        // Compared in both directions: the remark about extra bytes must be there for trailing.ixo
        // and absent for the others. It goes to stderr and leaves the status at 0.
        EXPECT_EQ(run.err.contains(QLatin1String("6 octeti")), c.trailing) << run.err.toStdString();
    }
}

// A damaged member fails the listing, which still shows the members around it.
TEST(Ixoarchive, ListsTheMembersAroundADamagedOne)
{
    QTemporaryDir root;
    QByteArray bad = member("B.dbf", pattern(4000, 4));
    // Flipping the lowest bit of the last byte damages the member but keeps its length, so the
    // start of C.dbf is still where the listing looks for it.
    bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 1);
    const QString file = root.filePath(QStringLiteral("rau.ixo"));
    writeFile(file, archive({member("A.dbf", "abc"), bad, member("C.dbf", "xyz")}));
    const ToolRun run = ixoarchive({QStringLiteral("--list"), file});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, QStringLiteral("A.dbf\t3\nC.dbf\t3\n"));
    EXPECT_TRUE(run.err.contains(QLatin1String("\"B.dbf\""))) << run.err.toStdString();
}

TEST(Ixoarchive, CreatesWhatPythonReadsAndLeavesTheFolderAlone)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("Data"));
    QDir().mkpath(folder);
    fillDataFolder(folder);
    // Taken before the run, so a table rewritten in place in the source folder would show up as a
    // difference.
    const QMap<QString, QByteArray> before = snapshot(folder);
    const QString file = root.filePath(QStringLiteral("copie.ixo"));
    const ToolRun run = ixoarchive({QStringLiteral("--create"), folder, file});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(snapshot(folder), before);
    // QDir sorts without regard to case, hence copie.ixo before Data. A third entry would be a
    // temporary file left beside the archive.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"copie.ixo", "Data"}));

    FileSource source(file);
    ASSERT_TRUE(source.open(FileOps::system()));
    MemorySink sink(true);
    ASSERT_TRUE(readArchive(source, sink).ok);
    EXPECT_EQ(pythonListing(file), listingOf(sink.members()));
    for (const MemorySink::Member &m : sink.members()) {
        // Tests the bytes stored in the archive, while the snapshot above covers the folder's own
        // files. The name is lowered first, so a member ending in .DBF is tested too.
        if (m.name.toLower().endsWith(".dbf"))
            EXPECT_EQ(m.data[28], '\0') << m.name.toStdString();
    }
    const ToolRun list = ixoarchive({QStringLiteral("--list"), file});
    EXPECT_EQ(list.out.count(QLatin1Char('\n')), sink.members().size());
}

TEST(Ixoarchive, ExtractsOnlyAWholeArchive)
{
    QTemporaryDir root;
    // Neither nou nor adanc exists yet, so the tool has to create both levels.
    const QString fresh = root.filePath(QStringLiteral("nou/adanc"));
    const ToolRun good =
        ixoarchive({QStringLiteral("--extract"), goldenPath(QStringLiteral("two.ixo")), fresh});
    ASSERT_EQ(good.status, 0) << good.err.toStdString();
    EXPECT_EQ(readFile(QDir(fresh).filePath(QStringLiteral("A.dbf"))), pattern(5000, 3));
    EXPECT_EQ(QDir(fresh).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"A.dbf", "B.dbf"}));

    const QString existing = root.filePath(QStringLiteral("exista"));
    QDir().mkpath(existing);
    // The folder already has an A.dbf with other content, so even a partial extract over it would
    // change the snapshot. The folder named by missing is not created here, and a refused extract
    // must not create it either.
    writeFile(QDir(existing).filePath(QStringLiteral("A.dbf")), "kept");
    const QString missing = root.filePath(QStringLiteral("lipsa"));
    QList<DamagedArchive> cases = damagedArchives();
    for (const DamagedArchive &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = root.filePath(QStringLiteral("rau.ixo"));
        writeFile(file, c.bytes);
        const QMap<QString, QByteArray> before = snapshot(existing);
        for (const QString &folder : {existing, missing}) {
            const ToolRun run = ixoarchive({QStringLiteral("--extract"), file, folder});
            EXPECT_EQ(run.status, 1);
            // A refusal is a single line of stderr, whichever damage caused it and whether or not
            // the target folder exists.
            EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
        }
        EXPECT_EQ(snapshot(existing), before);
        EXPECT_FALSE(QFileInfo::exists(missing));
        EXPECT_EQ(ixoarchive({QStringLiteral("--list"), file}).status, 1);
    }
    EXPECT_EQ(ixoarchive({QStringLiteral("--list"), root.filePath(QStringLiteral("nu-exista.ixo"))}).status,
              1);
}

// The crafted archive of a journal naming files outside the folder, by an absolute path and
// by "../": extracting it writes nothing anywhere and says which member is refused.
TEST(Ixoarchive, RefusesToExtractAJournalOfTheDataLayer)
{
    QTemporaryDir root;
    const QString victim = root.filePath(QStringLiteral("victima.dbf"));
    writeFile(victim, "a file of someone else");
    const QString folder = root.filePath(QStringLiteral("date"));
    QDir().mkpath(folder);
    writeFile(QDir(folder).filePath(QStringLiteral("Oameni.dbf")), "consumers");
    // From the folder date, "../victima.dbf" leads to the same victim as the absolute path. The
    // two entries carry different texts, RAU1 and RAU2, so a changed victim would show which of
    // them got through.
    const std::string journal = platform::DbfJournal::serialize(
        {{victim.toStdString(), 4, {{0, "RAU1"}}}, {"../victima.dbf", 4, {{0, "RAU2"}}}});
    const QString file = root.filePath(QStringLiteral("atac.ixo"));
    // The harmless Facturi.dbf stands first, so the test also shows that a reserved name further
    // on keeps the earlier members from being written.
    writeFile(file, archive({member("Facturi.dbf", "invoices"),
                             member("quenta.journal", QByteArray::fromStdString(journal))}));
    // Covers the whole root and not just the target folder, because the victim lies outside it. It
    // is taken after atac.ixo is written, so the archive itself does not count as a change.
    const QMap<QString, QByteArray> before = snapshot(root.path());
    const ToolRun run = ixoarchive({QStringLiteral("--extract"), file, folder});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("\"quenta.journal\": nume rezervat")))
        << run.err.toStdString();
    EXPECT_EQ(snapshot(root.path()), before);
    EXPECT_EQ(ixoarchive({QStringLiteral("--list"), file}).status, 1);
}

// Over a folder with data the archive's members replace theirs in one swap: the folder's
// other files and subfolders stay, and nothing is left beside it.
TEST(Ixoarchive, ExtractsOverDataInOneSwap)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("date"));
    QDir().mkpath(folder);
    // Three cases meet here: A.dbf is in both places and gets replaced, Vechi.dbf is in the folder
    // alone, and Sub checks that a subfolder survives with its content.
    writeFile(QDir(folder).filePath(QStringLiteral("A.dbf")), "old A");
    writeFile(QDir(folder).filePath(QStringLiteral("Vechi.dbf")), "only here");
    QDir(folder).mkpath(QStringLiteral("Sub"));
    writeFile(QDir(folder).filePath(QStringLiteral("Sub/s.txt")), "kept");
    const ToolRun run = ixoarchive({QStringLiteral("--extract"), goldenPath(QStringLiteral("two.ixo")), folder});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QMap<QString, QByteArray> after = snapshot(folder);
    // take() removes A.dbf from the map while checking it, and B.dbf is dropped next, so what
    // remains must be exactly the entries the archive does not touch.
    EXPECT_EQ(after.take(QStringLiteral("A.dbf")), pattern(5000, 3));
    after.remove(QStringLiteral("B.dbf"));
    EXPECT_EQ(after, (QMap<QString, QByteArray>{{"Vechi.dbf", "only here"}, {"Sub", "<dir>"}, {"Sub/s.txt", "kept"}}));
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"date"}));
}

// An archive written where the disk cannot confirm its folder after the rename: the tool tells
// what stands (the earlier archive back, or the new one unconfirmed), never a lie.
TEST(Ixoarchive, ACreateTellsTheTruthWhenTheFolderIsNotConfirmed)
{
    QTemporaryDir dir;
    const QString data = QDir(dir.path()).filePath(QStringLiteral("Data"));
    QDir().mkpath(data);
    fillDataFolder(data);
    const QString out = QDir(dir.path()).filePath(QStringLiteral("out/copie.ixo"));
    // The archive goes into a folder of its own, apart from Data, and that folder must exist
    // before the tool starts.
    QDir().mkpath(QFileInfo(out).absolutePath());
    quenta_test::expectTheTruthWhenTheFolderIsNotConfirmed(
        QStringLiteral(QUENTA_FAULT_LIBRARY), QStringLiteral(QUENTA_BINARY_DIR "/bin/ixoarchive"),
        {QStringLiteral("--create"), data, out}, out);
}

// A folder an extract set aside and did not live to replace is put back before it is archived.
TEST(Ixoarchive, ACreateFirstSettlesAKilledExtractIntoTheFolder)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("Extras"));
    // Extras itself does not exist; its data sits under the set-aside name beside it, as an
    // interrupted swap leaves it. A tool that looked for the folder first would find nothing to
    // archive.
    QDir(dir.path()).mkpath(QStringLiteral("Extras-KWA-abc123"));
    writeFile(QDir(dir.path()).filePath(QStringLiteral("Extras-KWA-abc123/A.dbf")), "the data");
    const QString out = QDir(dir.path()).filePath(QStringLiteral("copie.ixo"));
    const ToolRun run = ixoarchive({QStringLiteral("--create"), folder, out});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(readFile(QDir(folder).filePath(QStringLiteral("A.dbf"))), "the data");
    // "the data" is 8 bytes long, so this listing proves that the recovered file went into the
    // archive.
    EXPECT_EQ(ixoarchive({QStringLiteral("--list"), out}).out, QStringLiteral("A.dbf\t8\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"copie.ixo", "Extras"}));
}
