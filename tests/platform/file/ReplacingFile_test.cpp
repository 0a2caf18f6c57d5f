// Replacing a file: the new bytes arrive whole or the old file stays as it was,
// with a message naming the file and the cause; nothing is left beside it.
#include "platform/file/ReplacingDevice.h"
#include "platform/file/ReplacingFile.h"
#include "platform/file/Temporaries.h"

#include "FullDisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

using platform::ReplacingDevice;
using platform::ReplacingFile;

namespace {

// Gives each test its own empty folder, since a new fixture object is built per test. The helpers
// read and write through plain QFile, so the checks do not lean on the code under test.
class ReplacingFileTest : public ::testing::Test
{
protected:
    std::string file(const char *name) const { return QDir(dir.path()).filePath(name).toStdString(); }
    static std::string read(const std::string &path)
    {
        QFile f(QString::fromStdString(path));
        // The marker text keeps a file that is missing or cannot be opened apart from an empty
        // one, which reads as an empty string.
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<none>");
    }
    // Returns void because the ASSERT macros need it; a failed one leaves only this helper, and
    // the calling test goes on.
    static void put(const std::string &path, const std::string &bytes)
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
    }
    // Everything in the folder: a failed write leaves no temporary file.
    QStringList entries() const
    {
        // Hidden entries are listed so that a leftover with a leading dot would show. The default
        // order is by name, ignoring case, and the expected lists follow it.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    static mode_t modeOf(const std::string &path)
    {
        struct stat st = {};
        // Gives 0 when the path cannot be examined. The mask drops the file type and keeps the
        // permission bits with setuid, setgid and sticky. A link is followed to its target.
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    QTemporaryDir dir;
};

// One path is written three times: first as a new file, then over old content, then with nothing.
// The folder listing at the end shows that no round left a second file.
TEST_F(ReplacingFileTest, WritesANewFileAndReplacesAnOldOne)
{
    const std::string path = file("Ixo.i");
    std::string error;
    ASSERT_TRUE(platform::replaceFile(path, "[INDEX]\r\nIDOM=1\r\n", &error)) << error;
    EXPECT_EQ(read(path), "[INDEX]\r\nIDOM=1\r\n");
    ASSERT_TRUE(platform::replaceFile(path, "[INDEX]\r\nIDOM=2\r\n", &error)) << error;
    EXPECT_EQ(read(path), "[INDEX]\r\nIDOM=2\r\n");
    ASSERT_TRUE(platform::replaceFile(path, "", &error)) << error; // an empty file is a file too
    EXPECT_EQ(read(path), "");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Ixo.i")});
}

TEST_F(ReplacingFileTest, StreamsLargeOutputsInPiecesOfEverySize)
{
    const std::string path = file("Rap1.xls");
    std::string expected;
    ReplacingFile out(path);
    // Pieces below, at and above the gathering buffer, so every road is taken.
    for (const std::size_t piece : {1u, 7u, 65536u, 100u, 300000u, 3u, 65535u, 1u << 20}) {
        // The letter comes from the length so far: the pieces start at 0, 1 and 8 bytes and are
        // filled with a, b and i. Neighbouring pieces differ, so a lost or swapped one changes the
        // content and not just the length.
        const std::string bytes(piece, char('a' + expected.size() % 26));
        expected += bytes;
        ASSERT_TRUE(out.write(bytes));
    }
    EXPECT_EQ(read(path), "<none>"); // nothing in place before the commit
    ASSERT_TRUE(out.commit()) << out.error();
    // The size stays readable after the commit and counts the bytes of all eight pieces, 1,479,758
    // in total.
    EXPECT_EQ(out.size(), expected.size());
    EXPECT_EQ(read(path), expected);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Rap1.xls")});
}

TEST_F(ReplacingFileTest, AWriteThatFailsLeavesTheOldFileWhole)
{
    // The child's files may not grow past 1,000 bytes: the disk is "full" there.
    const std::string old(800, 'o');
    struct Case
    {
        const char *what;
        std::size_t piece; // bytes per write() call
        std::size_t total;
    };
    const Case cases[] = {
        {"one small write, refused only at the commit's flush", 1500, 1500},
        {"one write larger than the buffer", 200000, 200000},
        {"many small writes crossing the limit", 10, 5000},
        {"many buffer-sized writes", 65536, 4 * 65536},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = file("Ixo.i");
        // Restores the old content for every case, so one case cannot pass on what the previous
        // one left.
        put(path, old);
        const std::string marker = file("reason.txt");
        // The lambda's result comes back as the code: 0 if the commit went through, 1 if it failed
        // and the reason was stored, 2 if even the reason could not be written. Only 1 is right,
        // and the checks on the files are made out here in the test process.
        const int code = quenta_test::runWithFileLimit(1000, [&] {
            ReplacingFile out(path);
            // The results of write() are ignored on purpose: a failure in the middle must be
            // remembered until commit(). With pieces of 10 and a total of 5,000 there are 500
            // calls, and the limit is reached after the first 100.
            for (std::size_t done = 0; done < c.total; done += c.piece)
                out.write(std::string(c.piece, 'n'));
            if (out.commit())
                return 0;
            // The reason travels back through a file small enough for the limit.
            const std::string reason = out.error().substr(0, 900);
            // This second replacement runs under the same limit, so it also shows that a small
            // file can still be written after the failed one.
            return platform::replaceFile(marker, reason) ? 1 : 2;
        });
        EXPECT_EQ(code, 1);
        EXPECT_EQ(read(path), old);
        EXPECT_EQ(read(marker),
                  "Fisierul " + path + " nu a putut fi scris: fisierul depaseste marimea permisa");
        ::unlink(marker.c_str());
        // The marker has to be gone by now, or it would be listed beside the old file.
        EXPECT_EQ(entries(), QStringList{QStringLiteral("Ixo.i")});
    }
}

TEST_F(ReplacingFileTest, FailuresBeforeAnyWriteAreReportedWithTheirCause)
{
    const std::string intoFolder = file("Sub");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Sub")));
    struct Case
    {
        std::string path;
        ReplacingFile::Options options;
        const char *cause;
    };
    put(file("Chit0.rtf"), "old");
    // The causes are, in order, a parent folder that was never made, a folder standing at the
    // target path, and an existing file that the Keep option protects.
    const Case cases[] = {
        {file("Lipsa/Ixo.i"), {}, "dosarul sau fisierul nu exista"},
        {intoFolder, {}, "in locul fisierului este un dosar"},
        {file("Chit0.rtf"),
         {ReplacingFile::Access::Shared, ReplacingFile::Existing::Keep},
         "fisierul exista deja"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        ReplacingFile out(c.path, c.options);
        // The writer is used as if nothing were wrong; whichever step notices the problem,
        // commit() must refuse and error() must still give the first cause.
        out.write("new bytes");
        EXPECT_FALSE(out.commit());
        EXPECT_EQ(out.error(), "Fisierul " + c.path + " nu a putut fi scris: " + c.cause);
    }
    EXPECT_EQ(read(file("Chit0.rtf")), "old");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(intoFolder)).isDir());
    // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma in the list would split the macro's arguments.
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("Chit0.rtf"), QStringLiteral("Sub")}));
}

TEST_F(ReplacingFileTest, AReadOnlyFileIsNotReplaced)
{
    // Root may write to a file whatever its mode, so the refusal expected below could not be
    // relied on.
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind root";
    const std::string path = file("Instiintare.rtf");
    put(path, "edited by hand");
    // Only the file is made read-only. The folder stays writable, which is all a rename over the
    // file needs, so the refusal must come from looking at the file's own mode.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    std::string error;
    EXPECT_FALSE(platform::replaceFile(path, "new", &error));
    EXPECT_EQ(error, "Fisierul " + path + " nu a putut fi scris: fisierul existent este doar pentru citire");
    EXPECT_EQ(read(path), "edited by hand");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Instiintare.rtf")});
}

TEST_F(ReplacingFileTest, DiscardingOrDroppingTheWriterKeepsTheOldFile)
{
    const std::string path = file("Fact0.rtf");
    put(path, "old");
    {
        // Goes out of scope with neither commit() nor discard(), so the destructor alone has to
        // clean up.
        ReplacingFile out(path);
        out.write("half a docu");
    }
    ReplacingFile again(path);
    again.write("other");
    again.discard();
    // A discarded writer is finished: a later commit() reports failure instead of putting an empty
    // or partial file in place.
    EXPECT_FALSE(again.commit());
    EXPECT_EQ(read(path), "old");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Fact0.rtf")});
}

TEST_F(ReplacingFileTest, KeepsTheOldModeOrMakesTheFilePrivate)
{
    const std::string shared = file("Ixo.i");
    put(shared, "x");
    // With the common umask of 022 a new file would get 0644, and a private one has 0600, so 0640
    // afterwards can only have been taken over from the old file.
    ASSERT_EQ(::chmod(shared.c_str(), 0640), 0);
    ASSERT_TRUE(platform::replaceFile(shared, "y"));
    EXPECT_EQ(modeOf(shared), 0640u);

    const std::string secret = file("Local.set");
    put(secret, "x");
    ASSERT_EQ(::chmod(secret.c_str(), 0666), 0);
    // OwnerOnly wins over the old mode, narrowing 0666 to 0600. The null pointer shows that the
    // error text is optional.
    ASSERT_TRUE(platform::replaceFile(secret, "y", nullptr, {ReplacingFile::Access::OwnerOnly}));
    EXPECT_EQ(modeOf(secret), 0600u);
}

TEST_F(ReplacingFileTest, ALinkInThePlaceOfTheFileIsReplacedNotFollowed)
{
    // A link planted in a shared folder must not turn a settings write into a
    // write of whatever file it names.
    const std::string victim = file("victim");
    put(victim, "precious");
    const std::string link = file("Ixo.i");
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    ASSERT_TRUE(platform::replaceFile(link, "settings"));
    // Reading through the link alone would prove nothing, since a write that followed it would
    // show the same text there. The untouched victim and the check that the path is no longer a
    // link settle it.
    EXPECT_EQ(read(victim), "precious");
    EXPECT_EQ(read(link), "settings");
    EXPECT_FALSE(QFileInfo(QString::fromStdString(link)).isSymLink());
}

TEST_F(ReplacingFileTest, TemporaryNamesAreRecognised)
{
    // The temporary path is asked for before any write, so the name must be known once the writer
    // is constructed.
    ReplacingFile out(file("Facturi.dbf"));
    const std::string temporary =
        QFileInfo(QString::fromStdString(out.temporaryPath())).fileName().toStdString();
    EXPECT_TRUE(platform::isReplacingTemporaryName(temporary)) << temporary;
    // Most of these miss the pattern by one detail: nothing before the mark, a capital letter,
    // five characters instead of six, no dot before the tilde, or text after the ending.
    for (const char *name : {"Facturi.dbf", "Ixo.i", ".~abcdef.tmp", "x.~abcdeF.tmp", "x.~abcde.tmp",
                             "x~abcdef.tmp", "x.~abcdef.tmp2", "tmp"})
        EXPECT_FALSE(platform::isReplacingTemporaryName(name)) << name;
    EXPECT_TRUE(platform::isReplacingTemporaryName("x.~a1b2c3.tmp"));
}

// What a killed writer left beside any file of the folder goes at the next write there; the
// temporary of a live writer (another workstation's) and files of other names stay.
TEST_F(ReplacingFileTest, AWriteSweepsTheFolderOfAbandonedTemporaries)
{
    for (const char *name :
         {"Rap0.xls.~dead01.tmp", "OUT.xml.~dead02.tmp", "OUT.xml.~live01.tmp", "Rap0.xls", "notite.~tmp"})
        put(file(name), "x");
    // Must exist before the write below and live until the listing is checked. The claimed name
    // has the same form as the two dead ones, so the claim is all that saves it.
    const platform::TemporaryClaim live(file("OUT.xml.~live01.tmp"));
    // Writes under a name none of the leftovers belong to, showing that the sweep covers the whole
    // folder and not just the target's own temporaries.
    ASSERT_TRUE(platform::replaceFile(file("Alt.xml"), "new"));
    // The order holds only when case is ignored: notite comes before OUT, and OUT before Rap0.
    EXPECT_EQ(entries(), QStringList({"Alt.xml", "notite.~tmp", "OUT.xml.~live01.tmp", "Rap0.xls"}));
}

TEST_F(ReplacingFileTest, TheDeviceServesStreamWritersAndReportsFailures)
{
    const QString path = dir.filePath(QStringLiteral("D394.xml"));
    ReplacingDevice device(path);
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    QXmlStreamWriter xml(&device);
    xml.writeStartDocument();
    xml.writeEmptyElement(QStringLiteral("declaratie394"));
    xml.writeEndDocument();
    // Ending the XML document does not put the file in place; the device needs its own commit,
    // after the last write.
    ASSERT_TRUE(device.commit()) << device.error().toStdString();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("<declaratie394/>"));

    ReplacingDevice nowhere(dir.filePath(QStringLiteral("Lipsa/x.xml")));
    // A missing folder is reported at open(), before a stream writer could produce anything, and
    // the reason is in the usual errorString().
    EXPECT_FALSE(nowhere.open(QIODevice::WriteOnly));
    EXPECT_TRUE(nowhere.errorString().contains(QStringLiteral("nu a putut fi scris")));
    ReplacingDevice reading(path);
    // The device only takes output, so a mode that includes reading is refused even though the
    // file exists.
    EXPECT_FALSE(reading.open(QIODevice::ReadWrite));

    QString error;
    const QString old = dir.filePath(QStringLiteral("einvoice.xml"));
    ASSERT_TRUE(platform::replaceFile(old, QByteArrayView("<Invoice/>"), &error));
    // The new text has 22 bytes against a limit of 4, so the write must fail. The error text set
    // in the child does not reach this process; the code and the untouched old file carry the
    // result.
    const int code = quenta_test::runWithFileLimit(4, [&] {
        return platform::replaceFile(old, QByteArrayView("<Invoice>new</Invoice>"), &error) ? 0 : 1;
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(read(old.toStdString()), "<Invoice/>");
}

} // namespace
