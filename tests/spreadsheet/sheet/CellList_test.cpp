// Cell records and the cell list: RK forms, every kind of cell written and
// read back, run joining on save, and the guards of the multiple-cell records.
#include "Sheet_fixture.h"

#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TLabelSSTRecord.h"
#include "spreadsheet/biff/TRowRecord.h"
#include "spreadsheet/biff/TSST.h"
#include "spreadsheet/core/MemoryStream.h"
#include "spreadsheet/drawing/SheetRecordClasses.h"
#include "spreadsheet/formula/FormulaRecords.h"
#include "spreadsheet/formula/TFormulaRecord.h"
#include "spreadsheet/sheet/CellRecords.h"
#include "spreadsheet/sheet/TCellList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace spreadsheet;
using namespace sheet_test;

namespace {

// Follows cells through their whole life: a value picks a record class, the list stores it, a save
// packs neighbours into multiple-cell records, and a load splits them again. The fixture ties a
// string table, the sheet's cells and their list together, and its save helper checks the
// announced size on each call. Records built by hand cover what a save would not produce, such as
// bad counts and unknown error codes. The record classes have to be registered before a stream is
// read back into records.
struct RkCase
{
    double Value;
    // Empty where the value has no exact RK form.
    std::optional<std::uint32_t> Rk;
};

// An RK has 30 bits of value above two flags: bit 0 says the value was multiplied by 100, bit 1
// that it is an integer. Without bit 1 the 30 bits are the top of a double. So 12345.67 becomes
// 1234567, or 0x12D687; shifted left by two that is 0x4B5A1C, and both flags make 0x4B5A1F.
// 536870913 is past the signed 30-bit range and needs low bits of the double, so neither form
// holds it.
TEST(RK, EncodesOnlyWhatDecodesBackExactly)
{
    const RkCase cases[] = {
        {1.5, 0x3FF80000u},
        {0.01, 0x3FF00001u},
        {12345.67, 0x004B5A1Fu},
        {536870911.0, 0x7FFFFFFEu},
        {-536870912.0, 0xC1C00000u}, // -2^29 has an IEEE form with zero low bits
        {-536870911.0, 0x80000006u},
        {-1.0, 0xBFF00000u},
        {536870913.0, std::nullopt},
        {-536870913.0, std::nullopt},
        {3.14159, std::nullopt},
        // x 100 rounds to 5 exactly: the RK would read back as 0.05.
        {0.049999999999999996, std::nullopt},
        {5368709.11, std::nullopt}, // x 100 is not 536870911 exactly
        {0.0, 0x00000000u},
    };
    for (const RkCase &c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(EncodeRK(c.Value), c.Rk);
        if (c.Rk)
            EXPECT_EQ(DecodeRK(*c.Rk), c.Value);
    }
    EXPECT_EQ(EncodeRK(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

// The members are declared in the order they depend on each other: the cells are built on the
// string table, and list is a reference into the cells.
class CellListTest : public ::testing::Test
{
protected:
    TSST sst{0x1000};
    TCells cells{sst};
    TCellList &list = cells.CellList();

    // Each save also checks that TotalSize announces exactly the bytes that are written.
    Bytes Saved()
    {
        MemoryStream out;
        cells.SaveToStream(out);
        EXPECT_EQ(std::int64_t(out.Bytes().size()), cells.TotalSize());
        return out.Bytes();
    }
    // Gives nullptr both when the cell is absent and when its record is of another class.
    template <class T> T *CellAs(int row, int column) { return dynamic_cast<T *>(list.Cell(row, column)); }
};

TEST_F(CellListTest, EveryKindIsWrittenAndReadBack)
{
    struct Case
    {
        Variant Value;
        bool (*IsClass)(const TCellRecord *);
        Variant Back;
    };
    // A case's position is also its column. The numbers sit on either side of the RK limits:
    // 536870912 still fits as the top of a double, 536870913 needs a NUMBER. An error goes in as a
    // code but comes back as its text.
    const Case cases[] = {
        {1.5, [](const TCellRecord *c) { return dynamic_cast<const TRKRecord *>(c) != nullptr; }, 1.5},
        {536870912.0, [](const TCellRecord *c) { return dynamic_cast<const TRKRecord *>(c) != nullptr; },
         536870912.0},
        {-536870912.0, [](const TCellRecord *c) { return dynamic_cast<const TRKRecord *>(c) != nullptr; },
         -536870912.0},
        {536870913.0, [](const TCellRecord *c) { return dynamic_cast<const TNumberRecord *>(c) != nullptr; },
         536870913.0},
        {123.45, [](const TCellRecord *c) { return dynamic_cast<const TRKRecord *>(c) != nullptr; }, 123.45},
        {0.049999999999999996,
         [](const TCellRecord *c) { return dynamic_cast<const TNumberRecord *>(c) != nullptr; },
         0.049999999999999996},
        {true, [](const TCellRecord *c) { return dynamic_cast<const TBoolErrRecord *>(c) != nullptr; }, true},
        {TCellError{0x2A},
         [](const TCellRecord *c) { return dynamic_cast<const TBoolErrRecord *>(c) != nullptr; },
         std::u16string(u"#N/A")},
        {std::u16string(u"text"),
         [](const TCellRecord *c) { return dynamic_cast<const TLabelSSTRecord *>(c) != nullptr; },
         std::u16string(u"text")},
    };
    int column = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(column);
        list.SetValue(3, column, TCellValue{c.Value, 20, false});
        EXPECT_TRUE(c.IsClass(list.Cell(3, column)));
        const TCellValue back = list.GetValue(3, column);
        EXPECT_EQ(back.Value, c.Back);
        EXPECT_EQ(back.XF, 20);
        ++column;
    }

    // The saved sheet reads back through the registered classes with the same values.
    RegisterFormulaRecords();
    RegisterSheetRecords();
    MemoryStream stream(Saved());
    TCells again(sst);
    // DIMENSIONS describes the sheet's extent and is no row or cell, so it is not handed to the
    // cells.
    for (auto &record : ReadRecordStream(stream).Records)
        if (record->Id() != 0x0200)
            again.AddRecord(std::move(record));
    column = 0;
    for (const Case &c : cases) {
        // Column 8 is the text cell. Its record holds an index into the string table, which is not
        // saved here first, so its value is not compared. The column has to be tested too, because
        // the error in column 7 also reads back as a string.
        if (!std::holds_alternative<std::u16string>(c.Back) || column != 8)
            EXPECT_EQ(again.CellList().GetValue(3, column).Value, c.Back) << column;
        ++column;
    }
}

TEST_F(CellListTest, EmptyValuesKeepOrDropTheCell)
{
    // A format without a value is still worth a cell: XF 30 is not the default, so a BLANK holds
    // it.
    list.SetValue(2, 2, TCellValue{std::monostate{}, 30, false});
    ASSERT_NE(CellAs<TBlankRecord>(2, 2), nullptr);
    // No XF: the cell keeps its own, so it stays a BLANK.
    list.SetValue(2, 2, TCellValue{std::u16string(), -1, false});
    ASSERT_NE(CellAs<TBlankRecord>(2, 2), nullptr);
    EXPECT_EQ(list.GetXF(2, 2), 30);
    // The default XF: the cell goes, and so does the row and the rows above
    // that have nothing.
    list.SetValue(1, 0, TCellValue{7.0, -1, false});
    list.SetValue(2, 2, TCellValue{std::monostate{}, 15, false});
    EXPECT_EQ(list.Cell(2, 2), nullptr);
    // Rows 0 and 1 are left: row 0 is empty but lies above the cell in row 1.
    EXPECT_EQ(cells.RowRecords().Count(), 2u);
    // Clearing the only cell of the last row empties both lists.
    list.SetValue(1, 0, TCellValue{});
    EXPECT_EQ(list.Cell(1, 0), nullptr);
    // Row 0 never had a cell, so it goes together with row 1.
    EXPECT_EQ(cells.RowRecords().Count(), 0u);
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(CellListTest, PlacesOutsideTheSheetAreRefused)
{
    const struct
    {
        int Row, Column;
        const char *Message;
    } cases[] = {
        {65536, 0, "Invalid Row (65536)"},
        {-1, 0, "Invalid Row (-1)"},
        {0, 256, "Invalid Column (256)"},
        {0, -1, "Invalid Column (-1)"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(MessageOf([&] { list.SetValue(c.Row, c.Column, TCellValue{1.0, -1, false}); }), c.Message);
        EXPECT_EQ(MessageOf([&] { list.GetValue(c.Row, c.Column); }), c.Message);
    }
    // The refused writes must not have created rows on the way.
    EXPECT_EQ(cells.RowRecords().Count(), 0u);
}

TEST_F(CellListTest, BoolErrTextsAndBadValues)
{
    TBoolErrRecord cell(0, 0, 15);
    cell.SetValue(std::u16string(u"#N/A"));
    // Byte 6 holds the value or error code; byte 7 is 1 for an error.
    EXPECT_EQ(cell.Data()[6], 0x2A);
    EXPECT_EQ(cell.Data()[7], 1);
    // Error texts are matched with their case.
    EXPECT_EQ(MessageOf([&] { cell.SetValue(std::u16string(u"#n/a")); }),
              "Invalid cell error code: \"#n/a\"");
    EXPECT_EQ(MessageOf([&] { cell.SetValue(Variant{}); }), "Invalid cell value: \"\"");
    EXPECT_EQ(MessageOf([&] { cell.SetValue(2.5); }), "Invalid cell value: \"2.5\"");
    EXPECT_EQ(MessageOf([&] { cell.SetValue(TCellError{0x03}); }), "Invalid cell error code: \"3\"");
    cell.Data()[6] = 0x55; // a code outside the table reads as #NULL!
    EXPECT_EQ(cell.GetValue(), Variant(std::u16string(u"#NULL!")));
    TRKRecord rk(0, 0, 15);
    // A record cannot change its own class, so an RK refuses a number without an RK form. Setting
    // the value through the list picks a NUMBER instead.
    EXPECT_EQ(MessageOf([&] { rk.SetValue(3.14159); }), "Invalid cell value: \"3.14159\"");
}

TEST_F(CellListTest, RunsSaveAsMultipleRecordsUpToTheRangeEdge)
{
    // Row 0 is an unbroken run of blanks, row 1 has a gap at column 4, and row 2 has three RK
    // values followed by one that needs a NUMBER.
    for (int column = 3; column <= 5; ++column)
        list.SetValue(0, column, TCellValue{std::monostate{}, 16 + column, false});
    list.SetValue(1, 3, TCellValue{1.0, -1, false});
    list.SetValue(1, 5, TCellValue{2.0, -1, false});
    list.SetValue(2, 0, TCellValue{1.0, -1, false});
    list.SetValue(2, 1, TCellValue{2.0, -1, false});
    list.SetValue(2, 2, TCellValue{3.25, -1, false});
    list.SetValue(2, 3, TCellValue{3.14159, -1, false});

    const auto records = Split(Saved());
    std::vector<std::uint16_t> ids;
    for (const auto &r : records)
        ids.push_back(r.Id);
    // DIMENSIONS and three ROW records come first. The blanks join into one MULBLANK, the gap
    // leaves two single RKs, and the run in row 2 becomes a MULRK that ends before the NUMBER.
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{0x0200, 0x0208, 0x0208, 0x0208, 0x00BE, 0x027E, 0x027E, 0x00BD,
                                               0x0203}));
    // MULBLANK: row, first column, three XFs, last column.
    Bytes mulBlank;
    for (int w : {0, 3, 19, 20, 21, 5})
        PutWord(mulBlank, std::uint16_t(w));
    EXPECT_EQ(records[4].Data, mulBlank);
    // Row, first and last column take 6 bytes, and each of the three cells adds an XF word and a
    // 4-byte RK.
    EXPECT_EQ(records[7].Data.size(), 6u + 6 * 3);

    // The range's right edge at column 4 cuts the blank run after two cells.
    MemoryStream cut;
    cells.SaveRangeToStream(cut, TXlsCellRange{0, 0, 4, 0});
    const auto cutRecords = Split(cut.Bytes());
    ASSERT_EQ(cutRecords.size(), 3u);
    EXPECT_EQ(cutRecords[2].Id, 0x00BE);
    // 6 bytes for the row and the two columns, plus one XF word for each of the two blanks left.
    EXPECT_EQ(cutRecords[2].Data.size(), 10u);
    EXPECT_EQ(std::int64_t(cut.Bytes().size()), cells.TotalRangeSize(TXlsCellRange{0, 0, 4, 0}));
}

TEST_F(CellListTest, DimensionsFollowTheRows)
{
    list.SetValue(4, 7, TCellValue{1.0, -1, false});
    list.SetValue(9, 2, TCellValue{1.0, -1, false});
    const auto records = Split(Saved());
    Bytes dimensions;
    // First row, then one past the last: the empty rows 0 to 3 are not counted. The columns follow
    // in the same form, so 2 and 8 mean C to H.
    PutLongWord(dimensions, 4);
    PutLongWord(dimensions, 10);
    PutWord(dimensions, 2); // the saved rows span their cells: C10 and H5
    PutWord(dimensions, 8);
    PutWord(dimensions, 0);
    EXPECT_EQ(records[0].Data, dimensions);
}

TEST(MultipleValueRecords, SplitIntoCellsAndRefuseBadCounts)
{
    Bytes mulRk;
    for (int w : {7, 2})
        PutWord(mulRk, std::uint16_t(w));
    // The first is 1.5 as the top of a double; the second is the integer form, 6 >> 2 = 1.
    for (std::uint32_t rk : {0x3FF80000u, 0x00000006u}) {
        PutWord(mulRk, 21);
        PutLongWord(mulRk, rk);
    }
    PutWord(mulRk, 3);
    TMulRKRecord record(0x00BD, mulRk);
    TSST sst;
    TCells cells(sst);
    cells.CellList().AddMultipleRecord(record);
    EXPECT_EQ(cells.CellList().GetValue(7, 2).Value, Variant(1.5));
    EXPECT_EQ(cells.CellList().GetValue(7, 3).Value, Variant(1.0));
    EXPECT_EQ(cells.CellList().GetXF(7, 3), 21);

    const struct
    {
        const char *Name;
        std::uint16_t Id;
        Bytes Data;
    } bad[] = {
        {"MULRK without a piece", 0x00BD, Bytes{0, 0, 0, 0, 0, 0}},
        {"MULRK piece cut short", 0x00BD, Bytes{0, 0, 0, 0, 1, 0, 2, 0, 0, 0}},
        {"MULRK last column past the pieces", 0x00BD, Bytes{0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 5, 0}},
        {"MULBLANK odd size", 0x00BE, Bytes{0, 0, 0, 0, 1, 0, 2, 0, 0}},
        {"MULBLANK last column past the sheet", 0x00BE, Bytes{0, 0, 0xFF, 0, 1, 0, 2, 0, 0x00, 0x01}},
        {"MULBLANK too short", 0x00BE, Bytes{0, 0}},
    };
    RegisterSheetRecords();
    for (const auto &c : bad) {
        SCOPED_TRACE(c.Name);
        MemoryStream stream(Record(c.Id, c.Data));
        std::uint32_t header;
        // LoadRecord expects the header to be read already. The refusal has to come while the
        // record loads, before it is ever split into cells.
        ASSERT_TRUE(ReadRecordHeader(stream, header));
        char expected[64];
        std::snprintf(expected, sizeof expected, "Record with ID 0x%X is invalid", c.Id);
        EXPECT_EQ(MessageOf([&] { LoadRecord(stream, header); }), expected);
    }
}

TEST_F(CellListTest, FormulaTextIsParsedIntoAFormulaCell)
{
    list.SetValue(0, 0, TCellValue{2.0, 40, false});
    list.SetFormulaText(0, 0, "=SUM(B1:B3)*2", 6.0);
    auto *formula = CellAs<TFormulaRecord>(0, 0);
    ASSERT_NE(formula, nullptr);
    // The formula takes over the format of the number it replaces.
    EXPECT_EQ(formula->XF(), 40);
    EXPECT_EQ(list.GetFormulaText(0, 0), "=SUM(B1:B3)*2");
    EXPECT_TRUE(list.GetValue(0, 0).IsFormula);
    // The result is the 6.0 passed in, not a calculation: B1:B3 is empty and would sum to 0.
    EXPECT_EQ(list.GetValue(0, 0).Value, Variant(6.0));
    list.SetFormulaText(0, 0, "", {});
    // An empty text removes the cell, even though it had a format of its own.
    EXPECT_EQ(list.Cell(0, 0), nullptr);
    // Row 0 lies inside the sheet, yet once its only cell is gone a request for array data there
    // is refused.
    EXPECT_EQ(MessageOf([&] { list.GetArrayData(0, 0); }), "Invalid Row (0)");
}

} // namespace
