// The archive reader against archives forged by Python's zlib and against
// every kind of damage an archive can carry.
#include "archive_fixture.h"

#include "backup/archive/ArchiveReader.h"
#include "backup/archive/ByteSource.h"
#include "backup/archive/MemberSink.h"

#include <gtest/gtest.h>

using namespace backup;
using namespace backuptest;

namespace {

// Feeds archives held in memory to readArchive and compares both what the MemorySink received and
// what the ReadResult reports with the expected members. Golden files must come back byte for
// byte, and damaged ones must fail with an error text. Between the two lies the partial read: one
// bad member fails the whole, but the good members around it must still arrive intact and in
// order. The last test covers the two size limits, the cap in the options and the room in the
// sink.
struct Expected
{
    QByteArray name;
    QByteArray data;
};

// The caller keeps the sink, so it can still look at the members that arrived when the read as a
// whole has failed.
ReadResult readBytes(const QByteArray &bytes, MemorySink *sink, qint64 cap = kDefaultUnpackCap)
{
    MemorySource source(bytes);
    ReadOptions options;
    options.cap = cap;
    return readArchive(source, *sink, options);
}

} // namespace

TEST(ArchiveReader, ReadsTheGoldenArchives)
{
    // Two literals because a hex escape takes in each hex digit that follows: written as one, the
    // "c" of "coal" would become part of \xAA. The name is compared as raw bytes, without
    // decoding.
    const QByteArray school = QByteArray("\xAA"
                                         "coal\xE3.dbf");
    // The three level files hold the same 20000 bytes, so the compression level must not change
    // the result. The file trailing.ixo has the members of two.ixo and 6 more bytes, which are to
    // be reported but do not fail the read.
    const struct
    {
        const char *file;
        QList<Expected> members;
        qint64 trailing;
    } cases[] = {
        {"sample.ixo", {{"A.dbf", "abc"}}, 0},
        {"level1.ixo", {{"Oameni.dbf", pattern(20000, 1)}}, 0},
        {"level6.ixo", {{"Oameni.dbf", pattern(20000, 1)}}, 0},
        {"level9.ixo", {{"Oameni.dbf", pattern(20000, 1)}}, 0},
        {"one-byte.ixo", {{"X.dbf", "Z"}}, 0},
        {"large.ixo", {{"Facturi.dbf", pattern(200 * 1024, 2)}}, 0},
        {"two.ixo", {{"A.dbf", pattern(5000, 3)}, {"B.dbf", pattern(7000, 4)}}, 0},
        {"trailing.ixo", {{"A.dbf", pattern(5000, 3)}, {"B.dbf", pattern(7000, 4)}}, 6},
        {"small-window.ixo", {{"Plati.dbf", pattern(9000, 5)}}, 0},
        {"cp1250-name.ixo", {{school, pattern(300, 6)}}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        MemorySink sink(true);
        const ReadResult result = readBytes(readFile(goldenPath(QString::fromLatin1(c.file))), &sink);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.trailingBytes, c.trailing);
        // An ASSERT, since the loop below indexes the sink's list by the expected count.
        ASSERT_EQ(sink.members().size(), c.members.size());
        for (int i = 0; i < c.members.size(); ++i) {
            EXPECT_EQ(sink.members()[i].name, c.members[i].name);
            EXPECT_TRUE(sink.members()[i].data == c.members[i].data);
            // The size reported is that of the unpacked data, not of the stream in the archive.
            EXPECT_EQ(result.members[i].size, c.members[i].data.size());
        }
    }
}

TEST(ArchiveReader, RefusesDamagedArchives)
{
    for (const DamagedArchive &c : damagedArchives()) {
        SCOPED_TRACE(c.what);
        MemorySink sink(true);
        const ReadResult result = readBytes(c.bytes, &sink);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.isEmpty());
    }
}

// A damaged member is dropped, named in the error, and the members after it
// are still read: the read fails as a whole, and what it found is what a good
// reading of those members gives.
TEST(ArchiveReader, GoesOnWithTheMembersAfterADamagedOne)
{
    const QByteArray a = member("A.dbf", pattern(3000, 1)), c = member("C.dbf", pattern(5000, 3)),
                     d = member("D.dbf", "xyz");
    const QByteArray bData = pattern(4000, 2);
    const QByteArray bStream = zlibStream(bData);
    // XOR with a value other than 0 always changes the byte. The offset counts from the member's
    // start: 4 bytes of name length, 5 of name and 4 of size, so 4 + 5 + 4 + 100 hits byte 100 of
    // the stream, and size() - 1 the last byte of its Adler-32.
    const auto flipped = [&](qsizetype at) {
        QByteArray m = member("B.dbf", bData);
        m[at] = char(m[at] ^ 0x55);
        return m;
    };
    QByteArray dictionary; // a member "D.dbf" whose stream needs a preset dictionary
    // Borrowed from the damaged archives by its label; mid(4) drops the 4 bytes that stand before
    // the first member.
    for (const DamagedArchive &damaged : damagedArchives())
        if (QByteArray(damaged.what) == "preset dictionary")
            dictionary = damaged.bytes.mid(4);
    // Were the label changed, the case below would otherwise run with an empty member.
    ASSERT_FALSE(dictionary.isEmpty());
    // The stream of B.dbf unpacks to 4000 bytes, so 4001 and 3999 are each wrong by one. Where the
    // name itself cannot be used, the error gives the position counted from 1, hence "membrul 2"
    // for the one after A.dbf. With two bad members in a row only the first is looked for in the
    // error.
    const struct
    {
        const char *what;
        QList<QByteArray> members;
        QList<QByteArray> read;
        const char *named; // the damaged member the error names
    } cases[] = {
        {"bad Adler-32", {a, flipped(member("B.dbf", bData).size() - 1), c}, {"A.dbf", "C.dbf"}, "B.dbf"},
        {"a byte flipped inside the data", {a, flipped(4 + 5 + 4 + 100), c}, {"A.dbf", "C.dbf"}, "B.dbf"},
        {"a stream cut short", {a, member("B.dbf", bData).chopped(40), c}, {"A.dbf", "C.dbf"}, "B.dbf"},
        {"a size too big", {a, rawMember("B.dbf", 4001, bStream), c}, {"A.dbf", "C.dbf"}, "B.dbf"},
        {"a size too small", {a, rawMember("B.dbf", 3999, bStream), c}, {"A.dbf", "C.dbf"}, "B.dbf"},
        {"a preset dictionary", {a, dictionary, c}, {"A.dbf", "C.dbf"}, "D.dbf"},
        {"a name length of 0",
         {a, int32le(0) + rawMember("B.dbf", 4000, bStream).mid(4), c},
         {"A.dbf", "C.dbf"},
         "membrul 2"},
        {"a name with a folder",
         {a, rawMember("../B.dbf", 4000, bStream), c},
         {"A.dbf", "C.dbf"},
         "membrul 2"},
        {"the first member", {flipped(20), a, c}, {"A.dbf", "C.dbf"}, "B.dbf"},
        {"the last member", {a, c, flipped(20)}, {"A.dbf", "C.dbf"}, "B.dbf"},
        {"two in a row",
         {a, flipped(20), rawMember("E.dbf", 3, zlibStream("ab")), c, d},
         {"A.dbf", "C.dbf", "D.dbf"},
         "B.dbf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MemorySink sink(true);
        const ReadResult result = readBytes(archive(c.members), &sink);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains(QString::fromLatin1(c.named))) << result.error.toStdString();
        QList<QByteArray> read;
        for (const MemorySink::Member &m : sink.members())
            read.append(m.name);
        // Comparing whole lists also shows that nothing of the dropped member stays in the sink
        // and that the order is kept.
        EXPECT_EQ(read, c.read);
        ASSERT_EQ(result.members.size(), c.read.size());
        for (const MemorySink::Member &m : sink.members()) {
            const QByteArray expected = m.name == "A.dbf"   ? pattern(3000, 1)
                                        : m.name == "C.dbf" ? pattern(5000, 3)
                                                            : QByteArray("xyz");
            EXPECT_TRUE(m.data == expected) << m.name.toStdString();
        }
    }
}

TEST(ArchiveReader, RefusesABombBeforeInflatingIt)
{
    // 10 MiB of zeros compress to a few KiB; the cap is 1 MiB.
    const QByteArray bomb =
        archive({member("A.dbf", "abc"), member("Bomba.dbf", QByteArray(10 << 20, '\0'))});
    MemorySink sink(true);
    const ReadResult result = readBytes(bomb, &sink, 1 << 20);
    EXPECT_FALSE(result.ok);
    // The small member before the bomb stays, and the bomb leaves no entry in the sink.
    ASSERT_EQ(sink.members().size(), 1);
    EXPECT_EQ(sink.members()[0].name, "A.dbf");

    // The cap is at its default here, so the refusal comes from the sink alone: 3 bytes do not go
    // into room for 2.
    MemorySink tight(true, 2);
    EXPECT_FALSE(readBytes(archive({member("A.dbf", "abc")}), &tight).ok) << "more than the sink's room";
}
