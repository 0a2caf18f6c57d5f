// Record lists: running sizes, the ROW list, and the run-joining save of a
// row's cells.
#include "Biff_fixture.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/SheetRecords.h"
#include "spreadsheet/biff/TBoundSheetRecordList.h"
#include "spreadsheet/biff/TCellRecord.h"
#include "spreadsheet/biff/TCellRecordList.h"
#include "spreadsheet/biff/TRowRecord.h"
#include "spreadsheet/biff/TRowRecordList.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/biff/TSubListRecord.h"
#include "spreadsheet/biff/WorkbookRecords.h"
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/core/MemoryStream.h"

#include <gtest/gtest.h>

using namespace spreadsheet;
using namespace biff_test;

namespace {

// A BLANK cell that joins its right neighbour into a MULBLANK, as the blank
// cell class does.
class TestBlank : public RecordClass<TestBlank, TCellRecord>
{
public:
    using RecordClass::RecordClass;
    // The last two arguments are the XF, 15, and the data size: 6 bytes hold row, column and XF,
    // with no value behind them.
    TestBlank(std::uint16_t row, std::uint16_t column) : RecordClass(0x0201, row, column, 15, 6) {}
    // A run goes on only while the next cell is of this class, sits exactly one column to the
    // right and is not past lastColumn. A null next makes the cast yield null and so ends the run.
    bool CanJoinNext(const TCellRecord *next, std::int32_t lastColumn) const override
    {
        return dynamic_cast<const TestBlank *>(next) && next->Column() == Column() + 1 &&
               next->Column() <= lastColumn;
    }
    // Writes the header and the first cell. runSize includes the 4 header bytes, which the size
    // field must leave out: three blanks make 10 + 2 + 4 = 16, so the field says 12.
    void SaveFirstOfRun(Stream &stream, std::int64_t runSize) const override
    {
        Bytes bytes;
        PutWord(bytes, 0x00BE);
        PutWord(bytes, static_cast<std::uint16_t>(runSize - 4));
        PutWord(bytes, Row());
        PutWord(bytes, Column());
        PutWord(bytes, XF());
        stream.Write(bytes.data(), bytes.size());
    }
    // A middle cell adds its XF alone; its column follows from its place in the run.
    void SaveMiddleOfRun(Stream &stream) const override
    {
        Bytes bytes;
        PutWord(bytes, XF());
        stream.Write(bytes.data(), bytes.size());
    }
    // The last column closes the record, behind the final XF.
    void SaveLastOfRun(Stream &stream) const override
    {
        Bytes bytes;
        PutWord(bytes, XF());
        PutWord(bytes, Column());
        stream.Write(bytes.data(), bytes.size());
    }
    // These three sizes must agree with the bytes the Save methods write, since the first cell
    // already puts the size of the whole run into the header. Here 4 header bytes and three words
    // make 10.
    std::int64_t RunFirstSize() const override { return 10; }
    std::int64_t RunMiddleSize() const override { return 2; }
    std::int64_t RunLastSize() const override { return 4; }
};

// Equal sheet numbers mean that the record lies on the sheet being changed. The insert test sets
// FormulaSheet to 1 to get the opposite case.
TSheetInfo OwnSheet()
{
    TSheetInfo info;
    info.InsertedSheet = 0;
    info.FormulaSheet = 0;
    return info;
}

} // namespace

TEST(TBaseRecordList, TotalSizeFollowsAddsDeletesAndReplacements)
{
    TBaseRecordList list;
    auto record = std::make_unique<TBaseRecord>(0x00EC, Bytes(10, 0));
    record->AttachContinue(std::make_unique<TContinueRecord>(Bytes(20, 0)));
    list.Add(std::move(record));
    // The record takes 4 + 10 bytes and its CONTINUE 4 + 20, which makes 38.
    EXPECT_EQ(list.TotalSize(), 38);
    list.Add(std::make_unique<TBaseRecord>(0x000A, Bytes{}));
    EXPECT_EQ(list.TotalSize(), 42);
    // A replacement takes off the old record's 4 bytes and adds 4 + 3, so 42 becomes 45. Deleting
    // entry 0 then removes its 38 together with the CONTINUE.
    list.SetItem(1, std::make_unique<TBaseRecord>(0x000A, Bytes(3, 0)));
    EXPECT_EQ(list.TotalSize(), 45);
    list.Delete(0);
    EXPECT_EQ(list.TotalSize(), 7);

    TBaseRecordList copy;
    copy.CopyFrom(list);
    // The new record refers to list, which must stay alive while copy is saved. It adds nothing to
    // the total, yet saving writes the list through it: 7 own bytes and 7 from list make the 14
    // below.
    copy.Add(std::make_unique<TSubListRecord>(&list)); // counted where the list is owned
    EXPECT_EQ(copy.TotalSize(), 7);
    MemoryStream out;
    copy.SaveToStream(out);
    EXPECT_EQ(out.Bytes().size(), 14u);
}

TEST(TBoundSheetRecordList, RenamingAdaptsTheTotalSize)
{
    TBoundSheetRecordList sheets;
    sheets.Add(TBoundSheetRecord::CreateNew(0, u"Date"));
    sheets.Add(TBoundSheetRecord::CreateNew(2, u"Ascunsă"));
    const std::int64_t before = sheets.TotalSize();
    sheets.SetSheetName(0, u"Date lunare");
    // "Date" has 4 characters and "Date lunare" has 11, at one byte each, hence 7 more.
    EXPECT_EQ(sheets.TotalSize(), before + 7);
    EXPECT_EQ(sheets.GetSheetName(0), u"Date lunare");
    EXPECT_EQ(sheets.GetVisible(1), 2);
    sheets.SetVisible(1, 0);
    EXPECT_EQ(sheets.GetVisible(1), 0);
    EXPECT_THROW(sheets.GetSheetName(2), EExcelException);
}

TEST(TRowRecordList, SlotsDuplicatesHeightsAndDeletion)
{
    TRowRecordList rows;
    // The returned slot is the row number. Slots 0 to 4 come into being empty, so Count is the
    // highest row plus one and not the number of rows present.
    EXPECT_EQ(rows.AddRecord(TRowRecord::CreateStandardRow(5)), 5u);
    EXPECT_EQ(rows.Count(), 6u);
    for (int r = 0; r < 5; ++r)
        EXPECT_FALSE(rows.HasRow(r));
    try {
        rows.AddRecord(TRowRecord::CreateStandardRow(5));
        FAIL();
    } catch (const EExcelException &e) {
        EXPECT_STREQ(e.what(), "Duplicated ROW record");
    }
    try {
        rows.GetRow(2);
        FAIL();
    } catch (const EExcelException &e) {
        EXPECT_STREQ(e.what(), "Missing ROW Record for row 2");
    }
    rows.AddRecord(TRowRecord::CreateStandardRow(2));
    // Row 3 is an empty slot, and the height getters answer for it with 0 and automatic height,
    // where GetRow raises.
    EXPECT_EQ(rows.RowHeight(3), 0);
    EXPECT_TRUE(rows.IsAutoRowHeight(3));
    rows.SetRowHeight(3, 400);
    EXPECT_EQ(rows.RowHeight(3), 400);
    EXPECT_FALSE(rows.IsAutoRowHeight(3));
    rows.SetAutoRowHeight(3, true);
    EXPECT_TRUE(rows.IsAutoRowHeight(3));

    // The second argument is a count and not a last row. Six slots less two leave four, and the
    // moved record must have its own row number lowered as well.
    rows.DeleteRows(2, 2, OwnSheet()); // rows 2 and 3 go; row 5 becomes row 3
    EXPECT_EQ(rows.Count(), 4u);
    EXPECT_EQ(rows.GetRow(3).Row(), 3);

    TGutsRecord guts(0x0080, Bytes(8, 0));
    rows.GetRow(3).SetOutlineLevel(2);
    rows.CalcGuts(guts);
    // The stored value is one above the deepest outline level, so level 2 gives 3.
    EXPECT_EQ(guts.RowLevels(), 3);
}

TEST(TRowRecordList, InsertAndCopyRows)
{
    TRowRecordList rows;
    // Row 2 stays an empty slot. Each height carries its row number, so a copy shows where it came
    // from: 101 at row 5 stems from row 1.
    for (std::uint16_t r : {0, 1, 3}) {
        auto row = TRowRecord::CreateStandardRow(r);
        row->SetHeight(static_cast<std::uint16_t>(100 + r));
        rows.AddRecord(std::move(row));
    }
    // Two copies of rows 0..1 inserted at row 2: rows 2..5 are copies, old row 3 moves to 7.
    rows.InsertAndCopyRows(0, 1, 2, 2, OwnSheet());
    ASSERT_EQ(rows.Count(), 8u);
    const int heights[] = {100, 101, 100, 101, 100, 101, 0, 103};
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(rows.RowHeight(r), heights[r]) << r;
        // Slot 6 is the gap that used to be row 2, and GetRow would raise there. For the other
        // rows, the number inside the record must follow the slot.
        if (rows.HasRow(r))
            EXPECT_EQ(rows.GetRow(r).Row(), r);
    }
    // The sizes of a range of rows that all exist; a missing one raises.
    EXPECT_EQ(rows.TotalRangeSize({0, 0, 255, 1}), 40);
    // A range is left, top, right, bottom, so this one covers rows 5 and 6, and row 6 is the gap.
    // Rows 0 and 1 above gave 2 * (4 + 16) = 40.
    EXPECT_THROW(rows.TotalRangeSize({0, 5, 255, 6}), EExcelException);
}

TEST(TBaseRowColRecord, InsertShiftsOnItsOwnSheetAndChecksTheLimits)
{
    TCellRecord cell(0x0203, 10, 4, 15, 14);
    TSheetInfo other = OwnSheet();
    other.FormulaSheet = 1;
    cell.ArrangeInsert(0, 5, 0, 1, other); // another sheet: nothing moves
    EXPECT_EQ(cell.Row(), 10);
    // The arguments are insert row, row count, insert column and column count. A cell at the
    // insertion point moves, so row 10 becomes 15, while column 4 lies before column 5 and stays.
    cell.ArrangeInsert(10, 5, 5, 1, OwnSheet());
    EXPECT_EQ(cell.Row(), 15);
    EXPECT_EQ(cell.Column(), 4);
    // A negative count moves cells back: 15 - 15 = 0, which is still in range.
    cell.ArrangeInsert(0, -15, 0, 2, OwnSheet());
    EXPECT_EQ(cell.Row(), 0);
    EXPECT_EQ(cell.Column(), 6);
    TCellRecord last(0x0203, 65535, 0, 15, 14);
    try {
        last.ArrangeInsert(0, 1, 0, 0, OwnSheet());
        FAIL();
    } catch (const EExcelException &e) {
        EXPECT_STREQ(e.what(), "Too many entries for this kind of record (65536 out of a maximum of 65535)");
    }
    cell.ArrangeCopy(-1, 0); // wraps without a check
    EXPECT_EQ(cell.Row(), 65535);
}

TEST(TCellRecordList, AdjacentBlanksAreWrittenAsOneRun)
{
    TCellRecordList cells;
    for (std::uint16_t column : {2, 3, 4})
        cells.Add(std::make_unique<TestBlank>(7, column));
    cells.Add(std::make_unique<TCellRecord>(0x0203, 7, 9, 15, 14));

    MemoryStream whole;
    cells.SaveToStream(whole);
    // The joined data is row 7, first column 2, three XF words of 15 and last column 4. The cell
    // at column 9 is of another class and keeps its own record.
    const Bytes expected = Concat({Record(0x00BE, {7, 0, 2, 0, 15, 0, 15, 0, 15, 0, 4, 0}),
                                   Record(0x0203, Concat({Bytes{7, 0, 9, 0, 15, 0}, Bytes(8, 0)}))});
    EXPECT_EQ(whole.Bytes(), expected);
    EXPECT_EQ(cells.TotalSize(), static_cast<std::int64_t>(expected.size()));

    // With the range ending at column 3, columns 2 and 3 join and 4 is not written.
    MemoryStream narrow;
    const TXlsCellRange range{0, 0, 3, 65535};
    cells.SaveRangeToStream(narrow, range);
    EXPECT_EQ(narrow.Bytes(), Record(0x00BE, {7, 0, 2, 0, 15, 0, 15, 0, 3, 0}));
    // A run of two has a first and a last cell but no middle one: 10 + 4 = 14.
    EXPECT_EQ(cells.TotalRangeSize(range), 14);

    // A row outside the range writes nothing.
    MemoryStream none;
    cells.SaveRangeToStream(none, {0, 0, 255, 6});
    EXPECT_TRUE(none.Bytes().empty());
}

TEST(TBaseRowColRecordList, FindSortsByColumn)
{
    TCellRecordList cells;
    // Column 2 is added twice and out of order. Find sorts to 2, 2, 5, 9 and reports the first of
    // the equal cells, index 0.
    for (std::uint16_t column : {9, 2, 5, 2})
        cells.Add(std::make_unique<TCellRecord>(0x0203, 0, column, 15, 14));
    std::size_t index = 0;
    EXPECT_TRUE(cells.Find(2, index));
    EXPECT_EQ(index, 0u);
    EXPECT_TRUE(cells.Sorted());
    // On a miss the index tells where the column would be inserted: 6 belongs before the 9 at
    // index 3.
    EXPECT_FALSE(cells.Find(6, index));
    EXPECT_EQ(index, 3u);
    EXPECT_TRUE(cells.Find(9, index));
    EXPECT_EQ(index, 3u);
    cells.OffsetAll(1, 1);
    EXPECT_EQ(static_cast<TCellRecord *>(cells.Item(3))->Column(), 10);
}
