// The settings file: profile-function reading rules, in-place writing, cp1250
// on disk, counters, and counters taken by several processes at once.
#include "platform/ini/IniFile.h"

#include "FullDisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::IniError;
using platform::IniFile;

namespace {

// Opened without QIODevice::Text, so CR LF pairs come back as they are on disk. A file that cannot
// be opened gives an empty array, the same as an empty file, which makes a comparison with
// non-empty bytes fail.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT_TRUE here returns from this helper but not from the test that called it. The
// QFile is closed and flushed when it goes out of scope, so the bytes are on disk before the
// caller goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// GoogleTest builds a new fixture for each test, so each one starts in an empty folder of its own,
// which is deleted with its contents when the test ends.
class IniFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Computed from dir, so it must stay declared after it: members are initialised in order of
    // declaration. No file exists at this path until a test makes one.
    QString path = dir.filePath(QStringLiteral("Ixo.i"));
};

// A file as another program left it: a comment before any section, a key
// before any section, odd lines, blanks, a duplicate key, padding around "="
// and a cp1250 value ("Apă şi Canal": 0xE3 is ă, 0xBA is ş).
const QByteArray sample = QByteArrayLiteral("; setari Ixo\r\n"
                                            "ORFAN=1\r\n"
                                            "[CONST]\r\n"
                                            "  UPGRADEV = 7 \r\n"
                                            "Tva=19\r\n"
                                            "linie fara egal\r\n"
                                            "\r\n"
                                            "[index]\r\n"
                                            "IDOM=15\r\n"
                                            "idom=99\r\n"
                                            "Gol =\r\n"
                                            ";IDFACT=3\r\n"
                                            "[ SERVER ]\r\n"
                                            "Cale=\\\\server\\date\\\r\n"
                                            "Firma=Ap\xe3 \xbai Canal\r\n"
                                            "Formula=a=b\r\n");

// The default "<def>" occurs nowhere in the sample, so a key that was not found can be told from
// one found with an empty value: "Gol =" gives "" while the commented IDFACT gives "<def>".
TEST_F(IniFileTest, ReadsAsTheProfileFunctionsDo)
{
    writeAll(path, sample);
    IniFile ini(path);
    struct Case
    {
        const char *section, *key, *expected;
    };
    const Case cases[] = {
        {"CONST", "UPGRADEV", "7"},   // trimmed on both sides
        {"const", "tva", "19"},       // names ignore letter case
        {"INDEX", "IDOM", "15"},      // the first of two equal keys
        {"INDEX", "Gol", ""},         // present and empty: not the default
        {"INDEX", "IDFACT", "<def>"}, // commented out
        {"INDEX", "Tva", "<def>"},    // belongs to another section
        {"CONST", "linie fara egal", "<def>"},
        {"", "ORFAN", "<def>"}, // a key before any section belongs to none
        {"NOSUCH", "IDOM", "<def>"},
        {"server", "Cale", "\\\\server\\date\\"}, // no escaping of backslashes
        {"SERVER", "Firma", "Apă şi Canal"},
        {"SERVER", "Formula", "a=b"}, // the first "=" splits
    };
    // The texts of the table are UTF-8 while the sample holds cp1250, so the Firma case passes if
    // the single byte 0xE3 was decoded to the same letter that takes two bytes here.
    for (const Case &c : cases)
        EXPECT_EQ(ini.read(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("<def>")),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
}

// A missing file reads like a missing key: the default comes back, or an empty string when none is
// given. QString compares null and empty as equal, so the first check does not tell these two
// apart.
TEST_F(IniFileTest, ReadsLineFeedOnlyFilesAndAMissingFile)
{
    IniFile ini(path);
    EXPECT_EQ(ini.read(QStringLiteral("SERVER"), QStringLiteral("Cale")), QString());
    EXPECT_EQ(ini.read(QStringLiteral("SERVER"), QStringLiteral("Cale"), QStringLiteral("x")),
              QStringLiteral("x"));
    EXPECT_FALSE(QFile::exists(path)) << "reading must not create the file";

    // The same object was made, and already read from, while the file did not exist, so its
    // absence must not be remembered.
    writeAll(path, "[SERVER]\nCale=/mnt/date\n");
    EXPECT_EQ(ini.read(QStringLiteral("SERVER"), QStringLiteral("Cale")), QStringLiteral("/mnt/date"));
}

// The two contents have the same length and follow each other at once, so neither the size nor a
// coarse time stamp would reveal the change. One object must still return 19 and then 21.
TEST_F(IniFileTest, EachReadSeesTheFileAsItIsNow)
{
    IniFile ini(path);
    writeAll(path, "[CONST]\r\nTVA=19\r\n");
    EXPECT_EQ(ini.read(QStringLiteral("CONST"), QStringLiteral("TVA")), QStringLiteral("19"));
    writeAll(path, "[CONST]\r\nTVA=21\r\n"); // another workstation
    EXPECT_EQ(ini.read(QStringLiteral("CONST"), QStringLiteral("TVA")), QStringLiteral("21"));
}

// Four writes pile up on one file and the result is compared byte for byte, so any line that was
// reordered, trimmed or converted again by a write for some other key shows up here.
TEST_F(IniFileTest, WritesInPlaceAndKeepsEveryOtherLine)
{
    writeAll(path, sample);
    IniFile ini(path);
    ini.write(QStringLiteral("const"), QStringLiteral("upgradev"), QStringLiteral("8")); // replaced in place
    ini.write(QStringLiteral("CONST"), QStringLiteral("NOU"), QStringLiteral("DA"));     // end of its section
    ini.write(QStringLiteral("INDEX"), QStringLiteral("IDFACT"), QStringLiteral("4"));   // after the comment
    ini.write(QStringLiteral("D394"), QStringLiteral("Luna"), QStringLiteral("12")); // new section at the end
    // The replaced line keeps its indent and its stored spelling, "  UPGRADEV", though the call
    // said "upgradev", and loses the blanks around "=" and at the end. NOU goes before the blank
    // line that closes its section. ";IDFACT=3" does not count as the key, so a new line is added,
    // and the new section is set off by an empty line.
    const QByteArray expected = QByteArrayLiteral("; setari Ixo\r\n"
                                                  "ORFAN=1\r\n"
                                                  "[CONST]\r\n"
                                                  "  UPGRADEV=8\r\n"
                                                  "Tva=19\r\n"
                                                  "linie fara egal\r\n"
                                                  "NOU=DA\r\n"
                                                  "\r\n"
                                                  "[index]\r\n"
                                                  "IDOM=15\r\n"
                                                  "idom=99\r\n"
                                                  "Gol =\r\n"
                                                  ";IDFACT=3\r\n"
                                                  "IDFACT=4\r\n"
                                                  "[ SERVER ]\r\n"
                                                  "Cale=\\\\server\\date\\\r\n"
                                                  "Firma=Ap\xe3 \xbai Canal\r\n"
                                                  "Formula=a=b\r\n"
                                                  "\r\n"
                                                  "[D394]\r\n"
                                                  "Luna=12\r\n");
    EXPECT_EQ(readAll(path), expected);
}

TEST_F(IniFileTest, AValueWrittenAgainAsItStandsLeavesTheFileAlone)
{
    // The file replaced gets a new inode: one kept means the file was not written.
    const auto inode = [&] {
        // Asked by name each time, so the number belongs to whichever file stands at the path now.
        struct stat st{};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        return st.st_ino;
    };
    writeAll(path, sample);
    IniFile ini(path);
    const auto before = inode();
    // Both lines already read exactly as they would be written: the first "IDOM=15" under [index],
    // and "Formula=a=b", whose value is "a=b". Neither call may replace the file.
    ini.write(QStringLiteral("index"), QStringLiteral("IDOM"), QStringLiteral("15"));
    ini.write(QStringLiteral("SERVER"), QStringLiteral("Formula"), QStringLiteral("a=b"));
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(readAll(path), sample);
    // The same value in a line written otherwise ("Gol =") is written in the program's own way.
    ini.write(QStringLiteral("index"), QStringLiteral("Gol"), QString());
    EXPECT_NE(inode(), before);
    EXPECT_TRUE(readAll(path).contains("\r\nGol=\r\n"));
    // Taken afresh instead of reusing the first number: once the old file is gone its inode is
    // free, and the file system may give it to the next file, which would make two different files
    // look alike.
    const auto after = inode();
    ini.write(QStringLiteral("index"), QStringLiteral("IDOM"), QStringLiteral("16"));
    EXPECT_NE(inode(), after);
    EXPECT_EQ(ini.read(QStringLiteral("index"), QStringLiteral("IDOM")), QStringLiteral("16"));
}

// Removal works on the first matching line, as reading does. With "IDOM=15" gone, the duplicate
// "idom=99" becomes the first match, so the key still has a value afterwards, now 99.
TEST_F(IniFileTest, RemoveDropsOnlyTheKeyLine)
{
    writeAll(path, sample);
    IniFile ini(path);
    ini.remove(QStringLiteral("index"), QStringLiteral("IDOM"));  // the first of two, any case
    ini.remove(QStringLiteral("CONST"), QStringLiteral("LIPSA")); // missing: nothing changes
    ini.remove(QStringLiteral("LIPSA"), QStringLiteral("IDOM"));
    QByteArray expected = sample;
    // QByteArray::replace changes all matches, but this exact text occurs once in the sample: the
    // duplicate is spelled "idom=99" and stays.
    expected.replace(QByteArrayLiteral("IDOM=15\r\n"), QByteArray());
    EXPECT_EQ(readAll(path), expected);
    EXPECT_EQ(ini.read(QStringLiteral("INDEX"), QStringLiteral("IDOM")), QStringLiteral("99"));

    // Removing from a file that does not exist is no error and must not leave an empty file
    // behind.
    IniFile missing(dir.filePath(QStringLiteral("Nou.i")));
    missing.remove(QStringLiteral("CONST"), QStringLiteral("EM"));
    EXPECT_FALSE(QFile::exists(missing.path()));
}

TEST_F(IniFileTest, PrivateFilesAreReadableByTheirOwnerOnly)
{
    // In Qt's bits this is 0x6000. A file that its group and others may read as well gives 0x6044
    // under the mask below, so one comparison covers all three classes.
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    // The "user" bits repeat the owner's for a file of our own: leave them out.
    const QFile::Permissions ownerGroupOther(0x7077);
    const QString fresh = dir.filePath(QStringLiteral("Local.set"));
    IniFile ini(fresh, IniFile::Access::OwnerOnly);
    ini.write(QStringLiteral("CONST"), QStringLiteral("EM"), QStringLiteral("097098"));
    EXPECT_EQ(QFile::permissions(fresh) & ownerGroupOther, ownerOnly);

    // An older copy readable by everyone becomes private at the next write or remove.
    writeAll(path, sample);
    QFile::setPermissions(path, ownerOnly | QFile::ReadGroup | QFile::ReadOther);
    // The mode must be tightened even by a removal, which adds no private value itself, because
    // the lines that remain in the file may be private.
    IniFile older(path, IniFile::Access::OwnerOnly);
    older.remove(QStringLiteral("CONST"), QStringLiteral("Tva"));
    EXPECT_EQ(QFile::permissions(path) & ownerGroupOther, ownerOnly);

    // Shared files keep the mode they had.
    QFile::setPermissions(path, ownerOnly | QFile::ReadGroup | QFile::ReadOther);
    // Made without an access argument, so the shared rule applies. The write has to carry the
    // existing mode over: a file newly put in place would otherwise have the mode it was created
    // with, and other users could lose access.
    IniFile(path).write(QStringLiteral("CONST"), QStringLiteral("A"), QStringLiteral("1"));
    EXPECT_EQ(QFile::permissions(path) & ownerGroupOther, ownerOnly | QFile::ReadGroup | QFile::ReadOther);
}

// The file does not exist at first, so the first write creates both it and the section. Text does
// not have to come back as it was given: "ț" is stored as byte 0xFE and read as "ţ".
TEST_F(IniFileTest, CreatesTheFileWithCrLfAndCp1250)
{
    IniFile ini(path);
    // Comma-below ș ț have no place in cp1250: stored as the cedilla letters.
    ini.write(QStringLiteral("CONST"), QStringLiteral("Adresa"),
              QStringLiteral("Str. Oțelarilor, Brașov – ÎĂÂ"));
    // Blanks around a value are stored as given but trimmed on reading, so "  x  " is on disk and
    // "x" comes back.
    ini.write(QStringLiteral("CONST"), QStringLiteral("Spatii"), QStringLiteral("  x  "));
    // The literal is split after \xfe because a hex escape takes in every hex digit that follows,
    // and the next letter, "e", is one. After \xba comes "o", which is not, so no split is needed
    // there.
    EXPECT_EQ(readAll(path), QByteArrayLiteral("[CONST]\r\nAdresa=Str. O\xfe"
                                               "elarilor, Bra\xbaov \x96 \xce\xc3\xc2\r\nSpatii=  x  \r\n"));
    EXPECT_EQ(ini.read(QStringLiteral("CONST"), QStringLiteral("Adresa")),
              QStringLiteral("Str. Oţelarilor, Braşov – ÎĂÂ"));
    EXPECT_EQ(ini.read(QStringLiteral("CONST"), QStringLiteral("Spatii")), QStringLiteral("x"));
}

// Each text is refused with an exception before anything reaches the disk. The file is compared
// once after the loop, which is enough: a single accepted or half-made write would leave it
// different from the sample.
TEST_F(IniFileTest, RefusesTextsThatWouldBreakTheFile)
{
    writeAll(path, sample);
    IniFile ini(path);
    struct Case
    {
        QString section, key, value;
    };
    // Each text would be read back as something else. Since the first "=" splits a line, key "A=B"
    // with value "1" would be found as key "A" with value "B=1". The first value would add a
    // section line and an IDOM of its own.
    const Case cases[] = {
        {QStringLiteral("CONST"), QStringLiteral("A"), QStringLiteral("doua\r\n[INDEX]\r\nIDOM=1")},
        {QStringLiteral("CONST"), QStringLiteral("A"), QStringLiteral("linie\nnoua")},
        {QStringLiteral("CONST"), QStringLiteral("A=B"), QStringLiteral("1")},
        {QStringLiteral("CONST"), QStringLiteral(""), QStringLiteral("1")},
        {QStringLiteral("CONST"), QStringLiteral(";A"), QStringLiteral("1")},
        {QStringLiteral("CONST"), QStringLiteral("[A"), QStringLiteral("1")},
        {QStringLiteral("CON]ST"), QStringLiteral("A"), QStringLiteral("1")},
        {QStringLiteral(""), QStringLiteral("A"), QStringLiteral("1")},
        {QStringLiteral("CONST"), QStringLiteral("A"), QStringLiteral("Пётр")}, // not in cp1250
        {QStringLiteral("CONST"), QStringLiteral("A"), QStringLiteral("chr\u4E2D")},
    };
    for (const Case &c : cases)
        EXPECT_THROW(ini.write(c.section, c.key, c.value), IniError) << c.key.toStdString();
    EXPECT_EQ(readAll(path), sample);
}

// Covers a missing parent folder, a folder in the file's place and a file that cannot be read. In
// each case a change must throw, so that the caller does not go on as if it had been stored.
TEST_F(IniFileTest, WriteFailuresAreErrorsAndLoseNothing)
{
    IniFile nowhere(dir.filePath(QStringLiteral("lipsa/Ixo.i")));
    EXPECT_THROW(nowhere.write(QStringLiteral("CONST"), QStringLiteral("A"), QStringLiteral("1")), IniError);
    // A counter must fail here rather than return 1: an id whose successor could not be stored
    // would be handed out again by the next take.
    EXPECT_THROW(nowhere.takeNext(QStringLiteral("INDEX"), QStringLiteral("IDOM")), IniError);

    // A folder where the file should be: reads give the default, writes fail.
    QDir(dir.path()).mkdir(QStringLiteral("Dosar.i"));
    IniFile folder(dir.filePath(QStringLiteral("Dosar.i")));
    EXPECT_EQ(folder.read(QStringLiteral("CONST"), QStringLiteral("A"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_THROW(folder.write(QStringLiteral("CONST"), QStringLiteral("A"), QStringLiteral("1")), IniError);

    // Root reads files whatever their mode, so the last case cannot be set up for it. The checks
    // above have already run by then.
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind root";
    writeAll(path, sample);
    // If an unreadable file were taken for an empty one, the write would replace all the settings
    // with the single new key. It has to be told from a missing file, which a write does create.
    QFile::setPermissions(path, QFile::WriteOwner); // exists, cannot be read
    IniFile ini(path);
    EXPECT_THROW(ini.write(QStringLiteral("CONST"), QStringLiteral("A"), QStringLiteral("1")), IniError);
    // The mode is restored before the comparison, since readAll would otherwise fail to open the
    // file and return an empty array.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(readAll(path), sample);
}

// A full disk while the settings are rewritten: the write fails with a message
// naming the file, and the file keeps every counter and every constant.
TEST_F(IniFileTest, AFullDiskLeavesTheFileByteForByte)
{
    writeAll(path, sample);
    IniFile ini(path);
    struct Case
    {
        const char *what;
        // The lambdas capture ini by reference and run later, inside the limited call, so no
        // change happens while the table is being built.
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a value",
         [&] {
             ini.write(QStringLiteral("CONST"), QStringLiteral("ABONAMENTNUME"),
                       QStringLiteral("Abonament lunar"));
         }},
        {"a counter", [&] { ini.takeNext(QStringLiteral("INDEX"), QStringLiteral("IDCHIT")); }},
        {"a removal", [&] { ini.remove(QStringLiteral("CONST"), QStringLiteral("Tva")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString reason = dir.filePath(QStringLiteral("reason"));
        // The disk takes 20 bytes of any file: far less than the settings need.
        const int code = quenta_test::runWithFileLimit(20, [&] {
            // The result tells the outcomes apart: 0 if the change went through despite the limit,
            // 1 for the exact message expected, 2 for an IniError with any other text.
            try {
                c.change();
                return 0;
            } catch (const IniError &e) {
                const std::string text = e.what();
                return text == "Fisierul " + path.toStdString() +
                                   " nu a putut fi scris: fisierul depaseste marimea permisa"
                           ? 1
                           : 2;
            }
        });
        EXPECT_EQ(code, 1);
        EXPECT_EQ(readAll(path), sample);
        EXPECT_FALSE(QFile::exists(reason));
    }
    // Once there is room again the next id is the one that was not handed out.
    EXPECT_EQ(ini.takeNext(QStringLiteral("INDEX"), QStringLiteral("IDCHIT")), 1);
    // Hidden files are listed too, so a leftover temporary would show up whatever its name. Just
    // the settings and their lock file may remain. QDir sorts by name by default, which makes the
    // order of the list fixed.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, (QStringList{QStringLiteral("Ixo.i"), QStringLiteral("Ixo.i.lck")}));
}

// A read-only data folder: the write is refused, and the message says so in the program's words.
TEST_F(IniFileTest, AReadOnlyFolderIsRefusedInRomanian)
{
    writeAll(path, sample);
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind root";
    // With read and execute rights alone the folder can still be entered and its files read, but
    // no new name can be made in it.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    try {
        IniFile(path).write(QStringLiteral("CONST"), QStringLiteral("A"), QStringLiteral("1"));
        // This records a failure without leaving the test, so the folder's rights are still
        // restored below. A fatal assertion here would skip that step.
        ADD_FAILURE() << "written into a read-only folder";
    } catch (const IniError &e) {
        // The message names the lock file because the lock is taken before the settings are
        // replaced, so creating it is the first step to fail in such a folder.
        EXPECT_EQ(std::string(e.what()), "Fisierul de blocare a setarilor " + path.toStdString() +
                                             ".lck nu poate fi creat: acces interzis");
    }
    // Write access has to come back before the fixture ends, or the temporary folder could not
    // delete the files inside it.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readAll(path), sample);
}

// A take returns the stored number and writes back that number plus one: "41" gives 41 and leaves
// "42". A value that is missing, empty or not wholly an integer counts as 1, so "12abc" gives 1,
// not 12.
TEST_F(IniFileTest, CountersTakeTheStoredValueAndStoreTheNext)
{
    struct Case
    {
        const char *stored; // nullptr: no such key
        std::int64_t taken;
        const char *after;
    };
    const Case cases[] = {
        {nullptr, 1, "2"}, {"abc", 1, "2"},
        {"", 1, "2"},      {"41", 41, "42"},
        {" 7 ", 7, "8"},   {"+5", 5, "6"},
        {"-3", -3, "-2"},  {"12abc", 1, "2"},
        {"1.5", 1, "2"},   {"99999999999999999999", 1, "2"}, // past 64 bits: not a number
    };
    IniFile ini(path);
    for (const Case &c : cases) {
        // A null pointer leaves the section without the key, while "" writes "IDOM=" with nothing
        // after it. Both must start the counter at 1.
        writeAll(path,
                 c.stored ? "[INDEX]\r\nIDOM=" + QByteArray(c.stored) + "\r\n" : QByteArray("[INDEX]\r\n"));
        // Read before the take on purpose: both give the same number, which shows that readCounter
        // does not use an id up.
        EXPECT_EQ(ini.readCounter(QStringLiteral("INDEX"), QStringLiteral("IDOM")), c.taken) << c.stored;
        EXPECT_EQ(ini.takeNext(QStringLiteral("index"), QStringLiteral("idom")), c.taken) << c.stored;
        EXPECT_EQ(ini.read(QStringLiteral("INDEX"), QStringLiteral("IDOM")), QString::fromLatin1(c.after))
            << c.stored;
    }

    // A block of ids in one take.
    writeAll(path, "[INDEX]\r\nIDOM=41\r\n");
    // The take returns the first id of the block, so 41 with a count of 5000 reserves 41 to 5040
    // and stores 5041. A count of 0 is refused.
    EXPECT_EQ(ini.takeNext(QStringLiteral("INDEX"), QStringLiteral("IDOM"), 5000), 41);
    EXPECT_EQ(ini.read(QStringLiteral("INDEX"), QStringLiteral("IDOM")), QStringLiteral("5041"));
    EXPECT_THROW(ini.takeNext(QStringLiteral("INDEX"), QStringLiteral("IDOM"), 0), IniError);
    // The largest signed 64-bit number ends in 5807. Adding 8 to this value gives 5808 at the end,
    // one too many, so the take must throw rather than wrap round to a negative id.
    writeAll(path, "[INDEX]\r\nIDOM=9223372036854775800\r\n");
    EXPECT_THROW(ini.takeNext(QStringLiteral("INDEX"), QStringLiteral("IDOM"), 8), IniError);

    // Here even a single id is refused, because its successor could not be stored. The counter
    // must stay as it was.
    writeAll(path, "[INDEX]\r\nIDOM=9223372036854775807\r\n");
    EXPECT_THROW(ini.takeNext(QStringLiteral("INDEX"), QStringLiteral("IDOM")), IniError);
    EXPECT_EQ(ini.read(QStringLiteral("INDEX"), QStringLiteral("IDOM")),
              QStringLiteral("9223372036854775807"));
}

// Several workstations taking ids from one counter while another writes
// settings: every id is handed out exactly once and no write is lost.
TEST_F(IniFileTest, CountersHoldAcrossProcesses)
{
    constexpr int takers = 6;
    constexpr int idsEach = 40;
    constexpr int keysWritten = 40;
    writeAll(path, "[CONST]\r\nTVA=19\r\n[INDEX]\r\nIDOM=1\r\n");

    int pipeFds[2];
    // Made before the forks, so that all the children inherit the same write end and the parent
    // can collect the ids of all of them from one place.
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::vector<pid_t> children;
    // The bound is inclusive: children 0 to 5 take ids and child 6 writes settings, which makes
    // seven processes rewriting one file.
    for (int child = 0; child <= takers; ++child) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipeFds[0]);
            // Becomes 1 after an exception and 2 after an incomplete pipe write. The child leaves
            // through _exit with it, so no destructors run and the temporary folder that the
            // parent still needs is not deleted.
            int status = 0;
            try {
                // Opened after the fork, so each process has an object of its own and they meet
                // only through the files on disk.
                IniFile ini(path);
                if (child == takers) {
                    for (int k = 0; k < keysWritten; ++k)
                        ini.write(QStringLiteral("CONST"), QStringLiteral("K%1").arg(k), QString::number(k));
                } else {
                    for (int i = 0; i < idsEach; ++i) {
                        const std::int64_t id = ini.takeNext(QStringLiteral("INDEX"), QStringLiteral("IDOM"));
                        // Writes this small are atomic on a pipe, so ids from different children
                        // cannot be mixed byte by byte.
                        if (::write(pipeFds[1], &id, sizeof id) != sizeof id)
                            status = 2;
                    }
                }
            } catch (...) {
                // Caught here so that no exception carries the child out of the loop and into the
                // rest of the parent's test.
                status = 1;
            }
            ::_exit(status);
        }
        children.push_back(pid);
    }
    ::close(pipeFds[1]);

    std::vector<std::int64_t> ids;
    std::int64_t id = 0;
    // The loop ends when the last write end is closed, which is why the parent has to close its
    // own first: with it open, read would wait forever. Reading comes before waitpid so that no
    // child can be stuck on a full pipe while the parent waits for it.
    while (::read(pipeFds[0], &id, sizeof id) == sizeof id)
        ids.push_back(id);
    ::close(pipeFds[0]);
    for (const pid_t pid : children) {
        int status = -1;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // Ids arrive in whatever order the processes ran. Once sorted they must be exactly 1 to 240 (6
    // times 40), which catches a repeated id as well as a skipped one. The counter itself then
    // stands at 241.
    std::sort(ids.begin(), ids.end());
    std::vector<std::int64_t> expected(takers * idsEach);
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<std::int64_t>(i) + 1;
    EXPECT_EQ(ids, expected);
    IniFile ini(path);
    EXPECT_EQ(ini.readCounter(QStringLiteral("INDEX"), QStringLiteral("IDOM")), takers * idsEach + 1);
    // The keys K0 to K39 were written while the counter was being rewritten in the same file. A
    // writer working from a copy read before another's change would have wiped out that change.
    for (int k = 0; k < keysWritten; ++k)
        EXPECT_EQ(ini.read(QStringLiteral("CONST"), QStringLiteral("K%1").arg(k)), QString::number(k));
    EXPECT_EQ(ini.read(QStringLiteral("CONST"), QStringLiteral("TVA")), QStringLiteral("19"));
}

// The lock also separates threads of one process.
TEST_F(IniFileTest, CountersHoldAcrossThreads)
{
    constexpr int threads = 4;
    constexpr int idsEach = 30;
    // Sized before the threads start and never resized, with one inner list for each thread, so
    // the threads share no container that needs a lock of its own.
    std::vector<std::vector<std::int64_t>> taken(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            // Each thread has its own object, and the file does not exist yet: the first take
            // creates it and gets 1.
            IniFile ini(path);
            for (int i = 0; i < idsEach; ++i)
                taken[t].push_back(ini.takeNext(QStringLiteral("INDEX"), QStringLiteral("IDFACT")));
        });
    for (std::thread &w : workers)
        w.join();
    std::set<std::int64_t> all;
    for (const auto &list : taken)
        all.insert(list.begin(), list.end());
    // With 4 times 30 takes starting at 1, 120 different ids of which the largest is 120 leave
    // room for neither a repeat nor a gap.
    EXPECT_EQ(all.size(), std::size_t(threads * idsEach));
    EXPECT_EQ(*all.rbegin(), threads * idsEach);
}

} // namespace
