// The close-time backup: when it asks, what it writes, and when the program
// may quit.
#include "Workstation.h"
#include "archive_fixture.h"

#include "backup/archive/ArchiveFormat.h"
#include "backup/service/CloseBackup.h"
#include "backup/service/SaveRestore.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace backup;
using namespace backuptest;

namespace {

// Both texts are compared whole and in order: this question comes first, and kRemote follows only
// when netExecute is set and the archive has been written.
const QString kQuestion = QStringLiteral("Salvare Automata / \rDoriti sa facem o copie la datele de azi?");
const QString kRemote = QStringLiteral("Copie la Distanta / \rDoriti sa transmiteti salvarea si pe Server?");

// A host with one table to save and, in the backup folder, a file of the user's own, so a test can
// see that the save leaves its neighbours alone.
struct Scripted : ScriptedHost
{
    Scripted()
    {
        writeFile(QDir(data).filePath(QStringLiteral("Oameni.dbf")), pattern(5000, 1));
        writeFile(QDir(cale).filePath(QStringLiteral("Test.txt")), "a user's file");
    }
    // QDir sorts by name, so the day's _0 comes before _1 and the list can be compared as it
    // stands. Test.txt does not match the filter.
    QStringList backups() const { return QDir(cale).entryList({QStringLiteral("*.ixo")}, QDir::Files); }
};

} // namespace

TEST(CloseBackup, QuitsWithoutAQuestionWhenThereIsNothingToOffer)
{
    const struct
    {
        const char *what;
        // Runs on a fresh host before the close, so each case spoils just one condition and leaves
        // the next case untouched.
        std::function<void(Scripted &)> setUp;
    } cases[] = {
        {"backup off", [](Scripted &h) { h.cale = QStringLiteral("-"); }},
        {"network data", [](Scripted &h) { h.local = h.program + QStringLiteral("/Data/"); }},
        {"backup folder missing", [](Scripted &h) { h.cale = h.root() + QStringLiteral("/Lipsa/Salvari"); }},
        {"backup folder is a file", [](Scripted &h) { h.cale = h.sentinel(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Scripted host;
        c.setUp(host);
        EXPECT_EQ(closeTimeBackup(host), CloseAnswer::Quit);
        EXPECT_TRUE(host.messages.isEmpty());
        EXPECT_TRUE(host.backups().isEmpty());
        // Two of the cases point cale at another path and one turns it off, so the original folder
        // is reached from the root here.
        EXPECT_EQ(readFile(QDir(host.root()).filePath(QStringLiteral("Salvari/Test.txt"))), "a user's file");
    }
}

TEST(CloseBackup, NuQuitsAndDaWritesTheDaysArchivesInTurn)
{
    Scripted host;
    // 7 is the answer Nu. It is used up by this one question; the closes below script no answer
    // and still write, so an unscripted question counts as Da.
    host.answers = {7};
    EXPECT_EQ(closeTimeBackup(host), CloseAnswer::Quit);
    EXPECT_EQ(host.messages, QStringList({kQuestion}));
    EXPECT_TRUE(host.backups().isEmpty());

    // The passes build on each other: the archive left by one makes the next take the following
    // number, so _0 must exist before _1 can be expected.
    for (const char *expected : {"12.12.2026_0.ixo", "12.12.2026_1.ixo", "12.12.2026_2.ixo"}) {
        host.messages.clear();
        EXPECT_EQ(closeTimeBackup(host), CloseAnswer::Quit);
        EXPECT_TRUE(host.backups().contains(QString::fromLatin1(expected))) << expected;
        EXPECT_EQ(host.messages, QStringList({kQuestion})) << "no remote question while the hook is unset";
    }
    EXPECT_EQ(readFile(QDir(host.cale).filePath(QStringLiteral("Test.txt"))), "a user's file");
    // Test.txt and three archives make 4; a file written to try the folder and not removed would
    // make 5.
    EXPECT_EQ(QDir(host.cale).entryList(QDir::Files).size(), 4) << "no probe left behind";
}

// Two workstations that close on the same day, saving into one shared folder: the one that asks
// while the other is still writing takes the next number, and each archive stays whole, its own.
TEST(CloseBackup, WorkstationsClosingAtOnceEachKeepTheirOwnArchive)
{
    Scripted host;
    // The two gates fix the order: the other workstation opens writing at its first file operation
    // and then stands at go until this host has finished its whole close.
    const test_support::Gate writing;
    const test_support::Gate go;
    test_support::Workstation other([&] {
        Scripted mine;
        // Only the backup folder is shared. Each host keeps its own data, and the different table
        // sizes, 7000 and 5000 bytes, tell later whose archive is whose.
        mine.cale = host.cale;
        writeFile(QDir(mine.data).filePath(QStringLiteral("Oameni.dbf")), pattern(7000, 2));
        bool waited = false;
        mine.ops.fault = [&](FileOp, int) {
            // Only the first file operation waits. The hook returns false each time, so it delays
            // the save without making anything fail.
            if (!waited) {
                waited = true;
                writing.open();
                go.wait();
            }
            return false;
        };
        // The checks on the other side are folded into one number, 0 for as expected, which
        // finish() hands back below.
        return closeTimeBackup(mine) == CloseAnswer::Quit && mine.messages == QStringList({kQuestion}) ? 0
                                                                                                       : 1;
    });
    ASSERT_TRUE(writing.wait());
    EXPECT_EQ(closeTimeBackup(host), CloseAnswer::Quit);
    EXPECT_EQ(host.messages, QStringList({kQuestion}));
    // Opened only now, so this host's save ran from start to end while the other one was still
    // unfinished.
    go.open();
    EXPECT_EQ(other.finish(), 0);
    EXPECT_EQ(host.backups(),
              QStringList({QStringLiteral("12.12.2026_0.ixo"), QStringLiteral("12.12.2026_1.ixo")}));
    // Each holds its own workstation's table, whole.
    const auto oameni = [&](const char *archive) {
        // In each line the first field is the member's name in hex and the second its size. A
        // missing table gives a null string, which fails the comparison.
        const QStringList lines =
            pythonListing(QDir(host.cale).filePath(QString::fromLatin1(archive))).split(u'\n');
        for (const QString &line : lines)
            if (QByteArray::fromHex(line.section(u' ', 0, 0).toLatin1()).endsWith("Oameni.dbf"))
                return line.section(u' ', 1, 1);
        return QString();
    };
    // The other workstation finished last but has _0: the number is settled when a save begins,
    // not when it ends.
    EXPECT_EQ(oameni("12.12.2026_0.ixo"), QStringLiteral("7000"));
    EXPECT_EQ(oameni("12.12.2026_1.ixo"), QStringLiteral("5000"));
    EXPECT_EQ(QDir(host.cale).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
}

TEST(CloseBackup, AFailedSaveKeepsTheProgramOpen)
{
    Scripted host;
    // Only writes fail, so the question is still asked and the save gets under way before it
    // breaks.
    host.ops.fault = [](FileOp op, int) { return op == FileOp::Write; };
    EXPECT_EQ(closeTimeBackup(host), CloseAnswer::StayOpen);
    ASSERT_EQ(host.messages.size(), 2);
    EXPECT_EQ(host.messages[0], kQuestion);
    // The failure says why after its own words.
    const QString failed = QStringLiteral("Salvare automata / \rEroare la salvare!\r");
    EXPECT_TRUE(host.messages[1].startsWith(failed)) << host.messages[1].toStdString();
    // Together with the prefix check this proves that some text follows the last \r, without
    // fixing the wording of the reason.
    EXPECT_GT(host.messages[1].size(), failed.size()) << "the reason is told";
    EXPECT_TRUE(host.backups().isEmpty());
    EXPECT_FALSE(host.progressShown);
}

TEST(CloseBackup, TheRemoteCopyGetsAByteEqualCopy)
{
    Scripted host;
    QStringList sent;
    host.netExecute = [&](const QString &archive) { sent.append(archive); };
    // Da to the save, then Nu to the remote copy: the archive is written as _0 but nothing is
    // sent.
    host.answers = {6, 7};
    EXPECT_EQ(closeTimeBackup(host), CloseAnswer::Quit);
    EXPECT_EQ(host.messages, QStringList({kQuestion, kRemote}));
    EXPECT_TRUE(sent.isEmpty());

    host.messages.clear();
    host.answers = {6, 6};
    EXPECT_EQ(closeTimeBackup(host), CloseAnswer::Quit);
    // What is sent is a copy in the temp folder, not the archive itself. Its source is _1, because
    // the close above already took _0.
    const QString copy = QDir(host.temp).filePath(QStringLiteral("Sav1ixo"));
    ASSERT_EQ(sent, QStringList({copy}));
    EXPECT_EQ(readFile(copy), readFile(QDir(host.cale).filePath(QStringLiteral("12.12.2026_1.ixo"))));

    // The copy fails: the message, and no remote copy of a missing file.
    host.messages.clear();
    sent.clear();
    host.answers = {6, 6};
    int copies = 0; // the first copy is the save's own scratch copy
    // The count lets the save's own copy through and fails the next one, made for the server. If
    // the save had more files to copy, the fault would land in the save instead.
    host.ops.fault = [&copies](FileOp op, int) { return op == FileOp::Copy && ++copies > 1; };
    // Still Quit: the archive is already in the backup folder, so a failed remote copy does not
    // hold the program open as a failed save does.
    EXPECT_EQ(closeTimeBackup(host), CloseAnswer::Quit);
    EXPECT_EQ(host.messages, QStringList({kQuestion, kRemote,
                                          QStringLiteral("Salvare pe server / \rSalvarea nu s-a facut!")}));
    EXPECT_TRUE(sent.isEmpty());
}

TEST(CloseBackup, ARefusedSaveSaysWhy)
{
    const QString reason = QStringLiteral("fisierul Facturi.dbf are peste 2 GB");
    Scripted host;
    QFile big(QDir(host.data).filePath(QStringLiteral("Facturi.dbf")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(kMaxMemberSize + 1)); // sparse: no disk space taken
    big.close();

    QString why;
    // The save hands back the bare reason; the callers below put their own first line before it.
    EXPECT_FALSE(SaveArchiveTo(host, QDir(host.cale).filePath(QStringLiteral("a.ixo")), &why));
    EXPECT_EQ(why, reason);

    EXPECT_EQ(closeTimeBackup(host), CloseAnswer::StayOpen);

    host.messages.clear();
    saveOnDemand(host, QDir(host.cale).filePath(QStringLiteral("b.ixo")), {});
    EXPECT_EQ(host.messages,
              QStringList({QStringLiteral("Salvare / Nu pot scrie pe harddisk!!\r") + reason}));
    EXPECT_TRUE(host.backups().isEmpty());
}
