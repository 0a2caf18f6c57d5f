// The reply's head and its attachments, read from memory: line ends, the
// lines acted on, and where the attachments are found.
#include "backup/remote/ReplyFile.h"

#include "FullDisk.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>

using namespace backup::remote;

namespace {

// Takes the bytes by value because QBuffer works on an array it doesn't own, which must live and
// stay writable during the read. The name passed along is the reply's own file name, which no
// attachment may use.
ReplyHead headOf(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readReplyHead(buffer, "Primit1.cmd");
}

// Stands in for the folder: begin() opens an entry, write() appends to the newest one and so needs
// a begin() before it. Nothing shows in files until commit(), and discard() drops what is pending,
// so a test sees only completed extractions.
class MemorySink : public AttachmentSink
{
public:
    bool begin(const QByteArray &name) override
    {
        pending.append({name, {}});
        return true;
    }
    bool write(const char *data, qint64 size) override
    {
        pending.back().second.append(data, size);
        return true;
    }
    bool end() override { return true; }
    bool commit() override
    {
        // If a name occurs twice, the later attachment replaces the earlier one.
        for (const auto &[name, bytes] : pending)
            files[name] = bytes;
        pending.clear();
        return true;
    }
    void discard() override { pending.clear(); }
    QList<std::pair<QByteArray, QByteArray>> pending;
    std::map<QByteArray, QByteArray> files;
};

TEST(ReplyHead, LinesEndInCrLfLfOrCrAndTheLinesActedOn)
{
    for (const QByteArray &eol : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
        const QByteArray reply = "/CODCONF no" + eol + "/DATAIN 05.03.2019" + eol + "/MSG_DLG  Salvare " +
                                 eol + "/ALTCEVA x" + eol + "/MSG_DLG Mesaj \xeen cp1250" + eol + "  /end " +
                                 eol;
        // Values lose the blanks around them, and "  /end " counts as the end despite blanks and
        // lower case. "/ALTCEVA" has no effect but is kept among the lines, which makes five
        // without the end line.
        const ReplyHead head = headOf(reply);
        ASSERT_EQ(head.status, ReplyHead::Status::Usable) << eol.toHex().toStdString();
        EXPECT_EQ(head.codeConfirmed, std::optional<bool>(false));
        EXPECT_EQ(head.createdOn, std::optional<QString>(QStringLiteral("05.03.2019")));
        EXPECT_EQ(head.messages, QStringList({QStringLiteral("Salvare"), QStringLiteral("Mesaj în cp1250")}));
        EXPECT_EQ(head.lines.size(), 5);
        EXPECT_TRUE(head.attachments.isEmpty());
    }
    EXPECT_EQ(headOf("/CODCONF DA\r\n/END").codeConfirmed, std::optional<bool>(true)); // "/END" last
    // A value that is too long is cut to the limit; the reply stays usable.
    EXPECT_EQ(headOf("/DATAIN " + QByteArray(1500, 'z') + "\r\n/END\r\n").createdOn->size(),
              kMaxReplyValueChars);
}

TEST(ReplyHead, AttachmentsSitAtTheEndWhateverTheLinesBeforeEndHold)
{
    // The values run through every byte, including CR, LF and zero, so attachment data that looks
    // like line ends must come through unchanged.
    QByteArray dbf(1200, '\0');
    for (int i = 0; i < dbf.size(); ++i)
        dbf[i] = char(i * 13);
    const QByteArray reply = "#ATTACH Stoc.dbf : 1200\r\n/MSG_DLG a : b\r\n/END\r\n" + dbf;
    QByteArray bytes = reply;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const ReplyHead head = readReplyHead(buffer, "Primit1.cmd");
    ASSERT_EQ(head.status, ReplyHead::Status::Usable);
    ASSERT_EQ(head.attachments.size(), 1);
    // The position is counted back from the end of the reply by the sum of the sizes. The "a : b"
    // in the message line must not be taken for an attachment.
    EXPECT_EQ(head.dataOffset, reply.size() - 1200);
    MemorySink sink;
    ASSERT_TRUE(extractAttachments(buffer, head, sink));
    EXPECT_EQ(sink.files[QByteArray("Stoc.dbf")], dbf);

    // Bytes between "/END" and the attachments are left out: they are found from the end.
    QByteArray padded = "#ATTACH a : 2\r\n#ATTACH b : 3\r\n/END\r\nxxxxABCDE";
    QBuffer paddedBuffer(&padded);
    paddedBuffer.open(QIODevice::ReadOnly);
    MemorySink two;
    ASSERT_TRUE(extractAttachments(paddedBuffer, readReplyHead(paddedBuffer, "Primit1.cmd"), two));
    EXPECT_EQ(two.files[QByteArray("a")], QByteArray("AB"));
    EXPECT_EQ(two.files[QByteArray("b")], QByteArray("CDE"));
}

TEST(ReplyHead, HeadBoundsAreHeld)
{
    QByteArray manyLines;
    // "/END" counts as a line too: limit - 1 lines plus "/END" just fit, one more is refused.
    for (int i = 0; i < kMaxReplyHeadLines - 1; ++i)
        manyLines += "/X\r\n";
    EXPECT_EQ(headOf(manyLines + "/END\r\n").status, ReplyHead::Status::Usable);
    EXPECT_EQ(headOf(manyLines + "/X\r\n/END\r\n").status, ReplyHead::Status::Refused);
    // The 17 is what surrounds the filler: 9 bytes of "/MSG_DLG ", 2 of its line end and 6 of
    // "/END" with its own. One more blank after "/END" goes over the limit.
    const QByteArray longLine = "/MSG_DLG " + QByteArray(kMaxReplyHeadBytes - 17, 'a') + "\r\n";
    EXPECT_EQ(headOf(longLine + "/END\r\n").status, ReplyHead::Status::Usable); // exactly 64 KiB
    EXPECT_EQ(headOf(longLine + "/END \r\n").status, ReplyHead::Status::Refused);
    EXPECT_EQ(headOf("/PASS NO").status, ReplyHead::Status::Refused); // the last line is no command
}

TEST(FolderSinkTest, NothingStaysUnlessEveryAttachmentCompletes)
{
    QTemporaryDir dir;
    QByteArray bytes = "#ATTACH a.txt : 2\r\n#ATTACH b.txt : 3\r\n/END\r\nABCDE";
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const ReplyHead head = readReplyHead(buffer, "Primit1.cmd");
    {
        // The inner scope ends the sink before the folder is listed, so the files must outlast it.
        FolderSink sink(dir.path());
        ASSERT_TRUE(extractAttachments(buffer, head, sink));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.txt", "b.txt"}));

    // A reply cut short after its head was read: the first attachment is not kept either.
    QTemporaryDir other;
    QByteArray cut = bytes;
    QBuffer cutBuffer(&cut);
    cutBuffer.open(QIODevice::ReadOnly);
    const ReplyHead cutHead = readReplyHead(cutBuffer, "Primit1.cmd");
    // The buffer refers to this array, so it shrinks under the head already read. Of "ABCDE" only
    // "ABC" is left: a.txt gets its 2 bytes, b.txt 1 of 3.
    cut.chop(2);
    FolderSink sink(other.path());
    EXPECT_FALSE(extractAttachments(cutBuffer, cutHead, sink));
    // The sink still exists here, so the clean-up can't be left to its destructor.
    EXPECT_TRUE(QDir(other.path()).entryList(QDir::Files).isEmpty());
}

// A full disk while the attachments are written: none is put in place, and an older file of
// the same name stays as it was.
TEST(FolderSinkTest, AFullDiskPlacesNoAttachmentAndKeepsTheOldFiles)
{
    QTemporaryDir dir;
    QFile old(dir.filePath(QStringLiteral("Stoc.dbf")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old list");
    old.close();
    // The second attachment has the old file's name and 12 bytes of new content, so a replacement
    // would be noticed.
    QByteArray bytes = "#ATTACH a.txt : 2\r\n#ATTACH Stoc.dbf : 12\r\n/END\r\nABnew list abc";
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const ReplyHead head = readReplyHead(buffer, "Primit1.cmd");
    ASSERT_EQ(head.status, ReplyHead::Status::Usable);
    // The limit of 5 lets the 2 bytes of a.txt pass and stops Stoc.dbf on the way to 12, so the
    // failure comes after one attachment is already complete.
    const int code = quenta_test::runWithFileLimit(5, [&] {
        FolderSink sink(dir.path());
        return extractAttachments(buffer, head, sink) ? 0 : 1;
    });
    EXPECT_EQ(code, 1);
    // Hidden files are listed as well, so a half-written temporary file would also fail the test.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Stoc.dbf"}));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old list"));
}

} // namespace
