// The archive reader against archives forged by Python's zlib and against
// every kind of damage an archive can carry.
#include "archive_fixture.h"

#include "backup/archive/ArchiveReader.h"
#include "backup/archive/ByteSource.h"
#include "backup/archive/MemberSink.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace backup;
using namespace backuptest;

namespace {

struct Expected
{
    QByteArray name;
    QByteArray data;
};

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
    const QByteArray school = QByteArray("\xAA"
                                         "coal\xE3.dbf");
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
        ASSERT_EQ(sink.members().size(), c.members.size());
        for (int i = 0; i < c.members.size(); ++i) {
            EXPECT_EQ(sink.members()[i].name, c.members[i].name);
            EXPECT_TRUE(sink.members()[i].data == c.members[i].data);
            EXPECT_EQ(result.members[i].size, c.members[i].data.size());
        }
    }
}

TEST(ArchiveReader, RefusesDamagedArchives)
{
    const QByteArray good = archive({member("A.dbf", pattern(3000, 3)), member("B.dbf", pattern(4000, 4))});
    const QByteArray first = member("A.dbf", pattern(3000, 3));
    const QByteArray stream = zlibStream(pattern(3000, 3));
    QByteArray flipped = good;
    flipped[first.size() / 2] = char(flipped[first.size() / 2] ^ 0x55);
    QByteArray badAdler = archive({first});
    badAdler[badAdler.size() - 1] = char(badAdler[badAdler.size() - 1] ^ 1);

    // A stream made with a preset dictionary: valid zlib, but not ours.
    QByteArray withDictionary;
    {
        z_stream z{};
        deflateInit(&z, 9);
        const QByteArray dictionary = "ABCDEFGH";
        deflateSetDictionary(&z, reinterpret_cast<const Bytef *>(dictionary.constData()),
                             uInt(dictionary.size()));
        QByteArray input = "ABCDEFGHABCDEFGH";
        withDictionary.resize(256);
        z.next_in = reinterpret_cast<Bytef *>(input.data());
        z.avail_in = uInt(input.size());
        z.next_out = reinterpret_cast<Bytef *>(withDictionary.data());
        z.avail_out = uInt(withDictionary.size());
        deflate(&z, Z_FINISH);
        withDictionary.resize(qsizetype(z.total_out));
        deflateEnd(&z);
        withDictionary = archive({rawMember("D.dbf", 16, withDictionary)});
    }
    const QByteArray abc = zlibStream("abc");
    const QByteArray x = "x.dbf";
    auto named = [&](const QByteArray &name) { return archive({rawMember(name, 3, abc)}); };

    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty file", {}},
        {"count cut", good.left(3)},
        {"length cut", good.left(6)},
        {"name cut", good.left(10)},
        {"size cut", good.left(4 + 4 + 5 + 2)},
        {"stream cut", good.left(first.size() - 10)},
        {"between members", good.left(4 + first.size())},
        {"second length cut", good.left(4 + first.size() + 2)},
        {"last byte missing", good.chopped(1)},
        {"flipped byte", flipped},
        {"bad adler", badAdler},
        {"size too big", archive({rawMember("A.dbf", 3001, stream)})},
        {"size too small", archive({rawMember("A.dbf", 2999, stream)})},
        {"size negative", archive({rawMember("A.dbf", -1, stream)})},
        {"preset dictionary", withDictionary},
        {"not zlib", archive({rawMember("A.dbf", 3, "abcdefghijkl")})},
        {"count 0", int32le(0)},
        {"count -1", int32le(-1) + first},
        {"count too big", int32le(0x7FFFFFFF) + first},
        {"count 2 with 1 member", int32le(2) + first},
        {"L = -1", int32le(1) + int32le(-1) + x + int32le(3) + abc},
        {"L = 0", int32le(1) + int32le(0) + int32le(3) + abc},
        {"L = 2^31-1", int32le(1) + int32le(0x7FFFFFFF) + x + int32le(3) + abc},
        {"L past the end", int32le(1) + int32le(40) + x + int32le(3) + abc},
        {"..\\x", named("..\\x")},
        {"../x", named("../x")},
        {"/abs", named("/abs")},
        {"C:\\x", named("C:\\x")},
        {"C:x", named("C:x")},
        {"a\\b", named("a\\b")},
        {".", named(".")},
        {"..", named("..")},
        {"NUL", named(QByteArray("a\0b", 3))},
        {"control character", named("a\x01z")},
        {"256 bytes", named(QByteArray(256, 'a'))},
        {"duplicate", archive({rawMember(x, 3, abc), rawMember(x, 3, abc)})},
        {"duplicate by case", archive({rawMember(x, 3, abc), rawMember("X.DBF", 3, abc)})},
        {"duplicate by case, cp1250",
         archive({rawMember("\xBA.dbf", 3, abc), rawMember("\xAA.DBF", 3, abc)})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MemorySink sink(true);
        const ReadResult result = readBytes(c.bytes, &sink);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.isEmpty());
    }
}

TEST(ArchiveReader, NamesTheFailedMemberAndStopsThere)
{
    QByteArray bad = member("B.dbf", pattern(4000, 4));
    bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 1);
    MemorySink sink(true);
    const ReadResult result =
        readBytes(archive({member("A.dbf", "abc"), bad, member("C.dbf", "xyz")}), &sink);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("\"B.dbf\""))) << result.error.toStdString();
    ASSERT_EQ(sink.members().size(), 1); // the failed member is dropped, C is never reached
    EXPECT_EQ(sink.members()[0].name, "A.dbf");
}

TEST(ArchiveReader, RefusesABombBeforeInflatingIt)
{
    // 10 MiB of zeros compress to a few KiB; the cap is 1 MiB.
    const QByteArray bomb =
        archive({member("A.dbf", "abc"), member("Bomba.dbf", QByteArray(10 << 20, '\0'))});
    MemorySink sink(true);
    const ReadResult result = readBytes(bomb, &sink, 1 << 20);
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(sink.members().size(), 1);
    EXPECT_EQ(sink.members()[0].name, "A.dbf");

    MemorySink tight(true, 2);
    EXPECT_FALSE(readBytes(archive({member("A.dbf", "abc")}), &tight).ok) << "more than the sink's room";
}
