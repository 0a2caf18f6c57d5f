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
    for (const DamagedArchive &c : damagedArchives()) {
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
