// The archive writer and the save: exact bytes, a round trip read back by
// Python's zlib, and every failure the save can meet.
#include "archive_fixture.h"

#include "FullDisk.h"

#include "backup/archive/ArchiveReader.h"
#include "backup/archive/ArchiveWriter.h"
#include "backup/archive/ByteSource.h"
#include "backup/archive/MemberDeflater.h"
#include "backup/archive/MemberSink.h"
#include "backup/service/SaveRestore.h"
#include "platform/dbase/DbfTable.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace backup;
using namespace backuptest;

namespace {

// Reads an archive back with the program's own reader. A failure is recorded by EXPECT, since a
// function that returns a value cannot use ASSERT, and the caller then gets the members read so
// far.
QList<MemorySink::Member> readMembers(const QString &archivePath)
{
    FileSource source(archivePath);
    EXPECT_TRUE(source.open(FileOps::system()));
    MemorySink sink(true);
    const ReadResult result = readArchive(source, sink);
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    return sink.members();
}

} // namespace

TEST(ArchiveWriter, WritesTheSampleByteForByte)
{
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("A.dbf")), "abc");
    const MemberList list = listMembers(folder.path());
    ASSERT_TRUE(list.ok);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString error;
    ASSERT_TRUE(writeArchive(list.members, out, FileOps::system(), {}, &error));
    // Compared in hex so that a mismatch prints readably.
    EXPECT_EQ(out.data().toHex(), readFile(goldenPath(QStringLiteral("sample.ixo"))).toHex());
}

TEST(ArchiveWriter, ARealWriteErrorFailsTheWrite)
{
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("A.dbf")), pattern(100000, 1));
    // This device refuses every write as a full disk would. Unbuffered matters: with Qt's buffer
    // the error could stay hidden until a later flush, after the writer had returned.
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QString error;
    EXPECT_FALSE(writeArchive(listMembers(folder.path()).members, full, FileOps::system(), {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ArchiveWriter, LargeMembersAreOneStreamWhateverTheThreads)
{
    // Several compression blocks, one of them all zeros, the last one short.
    const QByteArray data = pattern(1300 * 1024, 21) + QByteArray(700 * 1024, '\0') + pattern(77, 22);
    QByteArray oneThread;
    QByteArray fourThreads;
    for (const auto &[threads, target] : {std::pair{1, &oneThread}, std::pair{4, &fourThreads}}) {
        // A plain pointer, because before C++20 a lambda may not capture a name from a structured
        // binding.
        QByteArray *out = target;
        QBuffer in;
        in.setData(data);
        in.open(QIODevice::ReadOnly);
        ASSERT_TRUE(deflateMember(
            in, data.size(), [out](const char *p, qint64 n) { return out->append(p, n), true; }, {},
            threads));
    }
    // Compared by == inside EXPECT_TRUE, so that a failure does not print both streams.
    EXPECT_TRUE(oneThread == fourThreads);
    // 78 da is the zlib header for best compression. It shows that the joined blocks begin as an
    // ordinary zlib stream.
    EXPECT_EQ(oneThread.left(2).toHex(), "78da");

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("mare.ixo"));
    // The ready-made stream goes in unchanged with its unpacked size, 2000 * 1024 + 77 = 2048077.
    // The small member after it shows that the reader stops exactly where the first stream ends.
    writeFile(path, archive({rawMember("Mare.dbf", qint32(data.size()), oneThread), member("Z.dbf", "z")}));
    const QList<MemorySink::Member> members = readMembers(path);
    ASSERT_EQ(members.size(), 2);
    EXPECT_TRUE(members[0].data == data);
    EXPECT_EQ(pythonListing(path), listingOf(members));
}

TEST(ArchiveWriter, ListsTheNonEmptyTopLevelFilesInWindowsOrder)
{
    QTemporaryDir folder;
    for (const char *name : {"b.dbf", "A.dbf", "C.dbf", "a_.dbf", "Gol.dbf"})
        writeFile(folder.filePath(QString::fromLatin1(name)),
                  QByteArray(name) == "Gol.dbf" ? QByteArray() : "x");
    QDir(folder.path()).mkdir(QStringLiteral("Sub"));
    // The link points to a file that would itself be listed, so its absence from the names shows
    // that links are left out.
    QFile::link(folder.filePath(QStringLiteral("A.dbf")), folder.filePath(QStringLiteral("Leg.dbf")));
    const MemberList list = listMembers(folder.path());
    ASSERT_TRUE(list.ok);
    QStringList names;
    for (const ArchiveMember &m : list.members)
        names.append(QString::fromLatin1(m.name));
    // Letter case is ignored: plain byte order would give A, C, a_, b. Gol.dbf is missing because
    // it is empty, Sub because it is a folder.
    EXPECT_EQ(names, QStringList({"A.dbf", "a_.dbf", "b.dbf", "C.dbf"}));

    writeFile(folder.filePath(QString::fromUtf8("\xE4\xB8\xAD.dbf")), "x"); // no cp1250 form
    EXPECT_FALSE(listMembers(folder.path()).ok) << "a name cp1250 cannot hold fails the save";
}

TEST(ArchiveWriter, AMemberOf2GiBIsRefusedNotWrapped)
{
    QTemporaryDir folder;
    QFile big(folder.filePath(QStringLiteral("Facturi.dbf")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // The size field holds at most 2147483647, and one byte more would turn negative in a signed
    // 32-bit number. Both sides of that limit are tried here.
    ASSERT_TRUE(big.resize(kMaxMemberSize + 1)); // sparse: no disk space taken
    big.close();
    const MemberList list = listMembers(folder.path());
    EXPECT_FALSE(list.ok);
    EXPECT_TRUE(list.error.contains(QStringLiteral("Facturi.dbf")));
    ASSERT_TRUE(big.resize(kMaxMemberSize));
    EXPECT_TRUE(listMembers(folder.path()).ok) << "2 GiB less one byte still fits the size field";
}

TEST(Save, RoundTripKeepsEveryMemberButTheIndexFlag)
{
    ScriptedHost host;
    fillDataFolder(host.data);
    // Taken before the save; it serves both to show that the live files stay untouched and as the
    // expected content of the members.
    const QMap<QString, QByteArray> live = snapshot(host.data);
    const QString path = QDir(host.cale).filePath(QStringLiteral("copie.ixo"));
    ASSERT_TRUE(SaveArchiveTo(host, path));
    EXPECT_EQ(snapshot(host.data), live) << "the live folder is never changed";
    EXPECT_TRUE(scratchFolders(host.temp).isEmpty());
    EXPECT_FALSE(host.progressShown);
    EXPECT_EQ(host.progressCaptions, QStringList({texts::kPregatesc, texts::kSalvez}));

    const QList<MemorySink::Member> members = readMembers(path);
    QStringList names;
    for (const MemorySink::Member &m : members) {
        const QString name = memberFileName(m.name);
        names.append(name);
        QByteArray original = live.value(name);
        // Letter case is ignored so that Conturi.DBF is treated as a table too.
        if (name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive)) {
            // Byte 28 of a table's header is the index flag. It is 1 in each live table and must
            // be 0 in the archive, while all the other bytes stay equal.
            ASSERT_EQ(original[28], '\x01');
            original[28] = '\0';
        }
        EXPECT_TRUE(m.data == original) << name.toStdString();
    }
    EXPECT_EQ(names, QStringList({"Chitante.dbf", "Conturi.DBF", "Distrib.dbf", "Facturi.dbf", "Furniz.dbf",
                                  "Ixo.i", "Log.dbf", "Oameni.dbf", "Oameni.dbt", "Plati.dbf",
                                  QString::fromUtf8("\xC5\x9E"
                                                    "coal\xC4\x83.txt")}));
    // A second opinion from Python's zlib, so that a mistake shared by the program's own writer
    // and reader would still show.
    EXPECT_EQ(pythonListing(path), listingOf(members));
}

TEST(Save, EveryFailureKeepsTheOldArchiveAndLeavesNoPartialFile)
{
    ScriptedHost probe;
    fillDataFolder(probe.data);
    ASSERT_TRUE(SaveArchiveTo(probe, QDir(probe.cale).filePath(QStringLiteral("x.ixo"))));
    const int calls = probe.ops.calls();
    // Guards against an empty test: were the operations no longer counted, the loop below would
    // run hardly at all and still pass.
    ASSERT_GT(calls, 10);

    for (int k = 1; k <= calls; ++k) {
        SCOPED_TRACE(k);
        ScriptedHost host;
        fillDataFolder(host.data);
        const QString old = QDir(host.cale).filePath(QStringLiteral("copie.ixo"));
        writeFile(old, "the old archive");
        // A user's file named tmp in the current folder is none of ours.
        const QString current = QDir::currentPath();
        // The save runs with the root as the current folder, so a scratch file written under the
        // bare name tmp would hit the user's file. The old folder is set again before the first
        // ASSERT, which could leave the test early.
        QDir::setCurrent(host.root());
        writeFile(QStringLiteral("tmp"), "user");
        host.ops.fault = [k](FileOp, int call) { return call == k; };
        bool closed = false;
        saveOnDemand(host, old, [&] { closed = true; });
        EXPECT_EQ(readFile(QStringLiteral("tmp")), "user");
        QDir::setCurrent(current);

        // The callback belongs to a finished save, so it must not run after a failure.
        EXPECT_FALSE(closed);
        EXPECT_EQ(readFile(old), "the old archive");
        // Hidden files are listed too, so a partial file with a leading dot would be seen.
        EXPECT_EQ(QDir(host.cale).entryList(QDir::Files | QDir::Hidden), QStringList({"copie.ixo"}));
        EXPECT_TRUE(scratchFolders(host.temp).isEmpty());
        EXPECT_FALSE(host.progressShown);
        ASSERT_FALSE(host.messages.isEmpty());
        EXPECT_NE(host.messages.last(), QStringLiteral("Informatie / \rSalvare incheiata cu succes !"));
    }
}

// A full disk where the archive goes: the earlier archive stays whole, no partial file is left,
// and the message tells why under the program's own first line.
TEST(Save, AFullDiskKeepsTheEarlierArchiveAndSaysWhy)
{
    ScriptedHost host;
    fillDataFolder(host.data);
    const QString old = QDir(host.cale).filePath(QStringLiteral("copie.ixo"));
    writeFile(old, "the old archive");
    const int code = quenta_test::runWithFileLimit(64, [&] {
        bool closed = false;
        saveOnDemand(host, old, [&] { closed = true; });
        // Two messages are expected, the question about replacing the old archive and then the
        // failure. The outcome is folded into a code, 1 for as expected and 2 for anything else.
        return !closed && host.messages.size() == 2 &&
                       host.messages[1].startsWith(QStringLiteral("Salvare / Nu pot scrie pe harddisk!!\r"))
                   ? 1
                   : 2;
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(readFile(old), "the old archive");
    EXPECT_EQ(QDir(host.cale).entryList(QDir::Files | QDir::Hidden), QStringList({"copie.ixo"}));
}

TEST(Save, AnUnreadableTableFailsTheSave)
{
    // Permissions do not stop root, so the table would be read and the save would succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    ScriptedHost host;
    fillDataFolder(host.data);
    const QString locked = QDir(host.data).filePath(QStringLiteral("Plati.dbf"));
    QFile::setPermissions(locked, {});
    const QString path = QDir(host.cale).filePath(QStringLiteral("a.ixo"));
    EXPECT_FALSE(SaveArchiveTo(host, path));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QDir(host.cale).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(scratchFolders(host.temp).isEmpty());
    EXPECT_FALSE(host.progressShown);
}

TEST(Save, OnDemandAsksBeforeReplacingAndReportsOnlyAfterTheCommit)
{
    ScriptedHost host;
    fillDataFolder(host.data);
    const QString file = QDir(host.cale).filePath(QStringLiteral("copie.ixo"));
    writeFile(file, "old");

    host.answers = {7}; // Nu
    saveOnDemand(host, file, {});
    EXPECT_EQ(readFile(file), "old");
    EXPECT_EQ(host.messages, QStringList({"Atentionare / Vreti sa inlocuiti salvarea " + file + "?"}));
    // No progress was shown, so the question comes before any work on the archive.
    EXPECT_TRUE(host.progressCaptions.isEmpty());

    host.messages.clear();
    // With every open failing, the save stops at the old archive and says that this file cannot be
    // removed, rather than giving the general disk message.
    host.ops.fault = [](FileOp op, int) { return op == FileOp::Open; };
    saveOnDemand(host, file, {});
    EXPECT_EQ(readFile(file), "old");
    EXPECT_EQ(host.messages.last(), "Salvare / Fisierul " + file + " nu poate fi sters?");

    host.messages.clear();
    host.ops.fault = {};
    QString sent;
    host.netExecute = [&](const QString &archive) { sent = archive; };
    bool closed = false;
    saveOnDemand(host, file, [&] { closed = true; });
    EXPECT_TRUE(closed);
    // The order matters: success is told before the remote copy is offered, so a refusal there
    // cannot cast doubt on the archive.
    EXPECT_EQ(host.messages,
              QStringList({"Atentionare / Vreti sa inlocuiti salvarea " + file + "?",
                           "Informatie / \rSalvare incheiata cu succes !",
                           "Copie la Distanta / \rDoriti sa transmiteti salvarea si pe Server?"}));
    // Here the archive itself is sent, unlike at closing time, where a copy in the temp folder
    // goes out.
    EXPECT_EQ(sent, file);
    // The same 11 members as in the round trip: the archive was really replaced.
    EXPECT_EQ(readMembers(file).size(), 11);
}

TEST(Save, NoScratchFolderAndNothingToSave)
{
    ScriptedHost host;
    fillDataFolder(host.data);
    host.temp = QDir(host.data).filePath(QStringLiteral("Ixo.i")) + QStringLiteral("/Temp"); // under a file
    EXPECT_FALSE(SaveArchiveTo(host, QDir(host.cale).filePath(QStringLiteral("a.ixo"))));
    EXPECT_EQ(host.messages, QStringList({"Salvare / Nu pot scrie pe harddisk!!"}));

    ScriptedHost empty;
    // An empty file is no member, so this folder has nothing to save, and the save fails instead
    // of writing an archive without members.
    writeFile(QDir(empty.data).filePath(QStringLiteral("Gol.dbf")), {});
    EXPECT_FALSE(SaveArchiveTo(empty, QDir(empty.cale).filePath(QStringLiteral("a.ixo"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(empty.cale).filePath(QStringLiteral("a.ixo")))) << "no count of 0";
    EXPECT_TRUE(scratchFolders(empty.temp).isEmpty());
}

TEST(Save, ACommitOfAnotherWorkstationIsWhollyInTheArchiveOrNotAtAll)
{
    ScriptedHost host;
    // Both tables start without rows and have the same fields, so their row counts can be compared
    // directly.
    for (const char *table : {"Oameni.dbf", "Facturi.dbf"})
        platform::DbfTable::create(QDir(host.data).filePath(QString::fromLatin1(table)).toStdString(),
                                   {{"ID", 'N', 10, 0, 0}, {"NUME", 'C', 20, 0, 0}});
    QProcess worker;
    // The commits come from a separate process, as from another workstation, so only what the two
    // share through the folder can keep them apart.
    worker.start(QStringLiteral(COMMIT_WORKER), {host.data, QStringLiteral("400")});
    ASSERT_TRUE(worker.waitForStarted());
    int saves = 0;
    do {
        // Each save gets a new name, s0.ixo, s1.ixo and so on, so no question about replacing can
        // arise.
        const QString path = QDir(host.cale).filePath(QStringLiteral("s%1.ixo").arg(saves++));
        ASSERT_TRUE(SaveArchiveTo(host, path));
        QMap<QByteArray, quint32> rows;
        for (const MemorySink::Member &m : readMembers(path))
            rows.insert(m.name, platform::DbfTable::fromBytes(m.data.toStdString())->recordCount());
        // Different counts would mean that the save caught one table before a commit and the other
        // after it.
        EXPECT_EQ(rows.value("Oameni.dbf"), rows.value("Facturi.dbf")) << "save " << saves;
    } while (worker.state() != QProcess::NotRunning && saves < 200);
    worker.waitForFinished(60000);
    EXPECT_EQ(worker.exitCode(), 0) << worker.readAllStandardError().toStdString();
    // More than one save means that the worker was still running when the first ended, so the
    // saves really overlapped its commits.
    EXPECT_GT(saves, 1);
}
