// Little-endian access and the checked counters.
#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/core/EExcelException.h"

#include <gtest/gtest.h>

#include <vector>

using namespace spreadsheet;

// Checks little-endian access to words, long words and doubles in a byte vector, and the counters
// that add a delta under a limit. The accessors take a byte offset and raise EExcelException when
// the field does not lie wholly inside the data. The checked counters raise too and leave the old
// value in place, while IncWordClamped stops at a bound and IncLongWord wraps.
TEST(ByteRoutines, ReadsAndWritesLittleEndian)
{
    std::vector<std::uint8_t> data(12, 0);
    SetWord(data, 0, 0x1234);
    SetLongWord(data, 2, 0xA1B2C3D4);
    EXPECT_EQ(data[0], 0x34);
    EXPECT_EQ(data[1], 0x12);
    EXPECT_EQ(data[2], 0xD4);
    EXPECT_EQ(GetWord(data, 0), 0x1234);
    EXPECT_EQ(GetLongWord(data, 2), 0xA1B2C3D4u);
    // Bytes 4 to 11 are the last place where a double fits in 12 bytes. The write covers the upper
    // half of the long word at 2, so that one had to be checked before.
    SetDouble(data, 4, 1.5);
    EXPECT_EQ(GetDouble(data, 4), 1.5);
}

TEST(ByteRoutines, ReadsPastTheDataRaise)
{
    const std::vector<std::uint8_t> data(3, 0);
    EXPECT_THROW(GetWord(data, 2), EExcelException);
    EXPECT_THROW(GetLongWord(data, 0), EExcelException);
    EXPECT_THROW(GetByte(data, 3), EExcelException);
    // SIZE_MAX + 2 wraps to 1, so a bounds check that adds the field width to the offset would let
    // this read through.
    EXPECT_THROW(GetWord(data, SIZE_MAX), EExcelException);
    EXPECT_NO_THROW(GetWord(data, 1));
}

TEST(ByteRoutines, IncWordChecksTheRangeAndKeepsTheField)
{
    struct Case
    {
        std::uint16_t start;
        std::int64_t delta;
        const char *error; // null: no error
        std::uint16_t after;
    };
    const Case cases[] = {
        {65535, 1, "Too many entries for this kind of record (65536 out of a maximum of 65535)", 65535},
        {0, -1, "Too many entries for this kind of record (-1 out of a maximum of 65535)", 0},
        {10, 5, nullptr, 15},
        {10, -10, nullptr, 0},
    };
    for (const Case &c : cases) {
        std::vector<std::uint8_t> data(2, 0);
        SetWord(data, 0, c.start);
        if (c.error) {
            try {
                IncWord(data, 0, c.delta, 65535);
                ADD_FAILURE() << "no error from " << c.start;
            } catch (const EExcelException &e) {
                EXPECT_STREQ(e.what(), c.error);
            }
        } else {
            IncWord(data, 0, c.delta, 65535);
        }
        // Runs after both outcomes, because a refused change must leave the start value in the
        // field.
        EXPECT_EQ(GetWord(data, 0), c.after);
    }
}

TEST(ByteRoutines, ByteCountersAndClamping)
{
    std::vector<std::uint8_t> data{250};
    EXPECT_THROW(IncByte(data, 0, 10, 255), EExcelException);
    EXPECT_EQ(data[0], 250);
    IncByte(data, 0, 5, 255);
    EXPECT_EQ(data[0], 255);

    std::uint16_t value = 100;
    EXPECT_THROW(IncMax(value, 200, 255), EExcelException);
    // The refused 200 left value at 100, so 155 more reaches 255 exactly; the limit itself is
    // allowed.
    IncMax(value, 155, 255);
    EXPECT_EQ(value, 255);
    // 255 + 1000 lies over the upper bound of 300, and 300 - 1000 below lies under the lower bound
    // of 10, so both results land on the bound.
    IncWordClamped(value, 1000, 300, 10);
    EXPECT_EQ(value, 300);
    IncWordClamped(value, -1000, 300, 10);
    EXPECT_EQ(value, 10);

    std::vector<std::uint8_t> word(4, 0xFF);
    IncLongWord(word, 0, 1); // wraps without a check
    EXPECT_EQ(GetLongWord(word, 0), 0u);
}
