// BIFF8 unicode strings in record data and the string object.
#include "Biff_fixture.h"

#include "spreadsheet/biff/BiffStrings.h"
#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TExcelString.h"
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/core/MemoryStream.h"

#include <gtest/gtest.h>

using namespace spreadsheet;
using namespace biff_test;

// Exercises BIFF8 strings at two levels: free functions that measure, read and convert raw bytes,
// and TExcelString, which builds a string from text or reads it from a record and its CONTINUE
// chain. The inputs are byte arrays laid out by hand as character count, flag byte, optional run
// count or far-east size, characters, then the trailing data. Damaged input must raise
// EExcelException at both levels.
TEST(BiffStrings, SizesAndTexts)
{
    struct Case
    {
        const char *what;
        int lengthSize;
        Bytes data;
        // Bytes taken by the whole string, trailing data included: the rich text case is 2 + 1 + 2
        // + 1 + 2 * 4 = 14, the far-east one 2 + 1 + 4 + 1 + 3 = 11.
        std::uint64_t size;
        std::u16string text;
    };
    const Case cases[] = {
        {"8-bit with 0xE9", 2, {2, 0, 0, 'e', 0xE9}, 5, u"e\u00e9"},
        {"8-bit length", 1, {1, 0, 'x'}, 3, u"x"},
        {"16-bit", 2, {1, 0, 1, 0x03, 0x01}, 5, u"\u0103"},
        {"rich text, 2 runs", 2, {1, 0, 8, 2, 0, 'r', 0, 0, 1, 0, 1, 0, 2, 0}, 14, u"r"},
        {"far-east data", 2, {1, 0, 4, 3, 0, 0, 0, 'f', 9, 9, 9}, 11, u"f"},
        {"empty", 2, {0, 0, 0}, 3, u""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BiffStringSize(c.lengthSize, c.data, 0), c.size) << c.what;
        std::uint64_t size = 0;
        EXPECT_EQ(ReadBiffString(c.lengthSize, c.data, 0, size), c.text) << c.what;
        EXPECT_EQ(size, c.size) << c.what;
    }
    std::uint64_t size = 0;
    // With the count passed in, the data starts at the flag byte and holds no count of its own.
    EXPECT_EQ(ReadBiffString(2, Bytes{0, 'q', 'z'}, 0, size, std::uint16_t{2}), u"qz");
}

TEST(BiffStrings, StringsPastTheDataRaise)
{
    std::uint64_t size = 0;
    for (const Bytes &data :
         {Bytes{5, 0, 0, 'a'}, Bytes{1, 0}, Bytes{1, 0, 8, 1}, Bytes{1, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}})
        EXPECT_THROW(ReadBiffString(2, data, 0, size), EExcelException);
    // The count field is one or two bytes wide; a width of 3 raises even though the data is long
    // enough.
    EXPECT_THROW(BiffStringSize(3, Bytes{1, 0, 0}, 0), EExcelException);
}

TEST(BiffStrings, CompressionHelpers)
{
    EXPECT_TRUE(IsWide(u"a\u0103"));
    EXPECT_FALSE(IsWide(u"a\u00ff"));
    Bytes buffer(4, 0);
    // Writing starts at index 1, so byte 0 keeps its value. A character that does not fit in 8
    // bits becomes '?'.
    CompressToBuffer(u"a\u0103b", buffer, 1);
    EXPECT_EQ(buffer, (Bytes{0, 'a', '?', 'b'}));
    // Unlike CompressToBuffer, this keeps the low byte of a wide character: U+0141 becomes 0x41.
    EXPECT_EQ(WideToCompressed(u"\u0141"), std::string("\x41"));
    EXPECT_EQ(CompressedToWide(std::string("\xE9")), u"\u00e9");
}

TEST(TExcelString, FromTextMeasuresAndWrites)
{
    const TExcelString narrow(2, u"ab");
    EXPECT_EQ(narrow.TotalSize(), 5u);
    EXPECT_EQ(narrow.Bytes(), (Bytes{2, 0, 0, 'a', 'b'}));
    EXPECT_EQ(narrow.Bytes(false), (Bytes{0, 'a', 'b'}));

    // The third argument forces 16-bit characters on text that would fit in 8 bits; the count
    // stays 2 because it counts characters, not bytes.
    const TExcelString forced(1, u"ab", true);
    EXPECT_EQ(forced.Bytes(), (Bytes{2, 1, 'a', 0, 'b', 0}));
    EXPECT_EQ(forced.Value(), u"ab");

    const TExcelString wide(2, u"\u021b");
    EXPECT_EQ(wide.CharSize(), 2);
    MemoryStream out;
    wide.SaveToStream(out);
    EXPECT_EQ(out.Bytes(), (Bytes{1, 0, 1, 0x1B, 0x02}));

    // 255 is the largest count a one-byte field can hold, so one character more must raise.
    EXPECT_NO_THROW(TExcelString(1, std::u16string(255, u'x')));
    try {
        TExcelString(1, std::u16string(256, u'x'));
        FAIL();
    } catch (const EExcelException &e) {
        EXPECT_STREQ(e.what(), "Invalid String record");
    }
}

TEST(TExcelString, ReadsAcrossContinueRecords)
{
    // Header and 2 characters in the record; the rest 16-bit in a CONTINUE
    // (widening what was read); then the runs split over a second CONTINUE.
    const Bytes stream = Concat({Record(0x00EC, {4, 0, 0x08, 1, 0, 'a', 'b'}),
                                 Record(0x003C, {0x01, 0x03, 0x01, 'c', 0, 0, 0}), Record(0x003C, {5, 0})});
    MemoryStream in(stream);
    std::uint32_t header = 0;
    ASSERT_TRUE(ReadRecordHeader(in, header));
    auto record = LoadRecord(in, header);
    const TBaseRecord *piece = record.get();
    std::size_t offset = 0;
    // The constructor moves piece and offset along as it reads. The first CONTINUE opens with its
    // own flag byte, 0x01, then gives U+0103, 'c' and two run bytes. The second holds only the
    // last two run bytes and no flag, which leaves offset at 2.
    const TExcelString text(2, piece, offset);
    EXPECT_EQ(text.Value(), u"ab\u0103c");
    EXPECT_EQ(text.CharSize(), 2);
    EXPECT_EQ(text.RunCount(), 1);
    EXPECT_EQ(text.Runs(), (Bytes{0, 0, 5, 0}));
    EXPECT_EQ(piece, record->Continue()->Continue());
    EXPECT_EQ(offset, 2u);
}

TEST(TExcelString, DamagedStringsRaiseWithoutHugeAllocations)
{
    const Bytes cases[] = {
        {9, 0, 0, 'a', 'b'},                       // characters past the end
        {1, 0, 0x04, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, // far-east size of 2 GB
        {1, 0, 0x08, 0xFF, 0xFF, 'a'},             // runs past the end
        {1},                                       // count cut short
    };
    for (const Bytes &data : cases) {
        // The record has no CONTINUE, so a size reaching past its data cannot be met by a later
        // piece.
        const TBaseRecord record(0x00FC, data);
        const TBaseRecord *piece = &record;
        std::size_t offset = 0;
        EXPECT_THROW(TExcelString(2, piece, offset), EExcelException);
    }
}
