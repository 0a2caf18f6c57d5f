// Merged cells, sheet references and page breaks through insert, copy and
// delete of rows, and their record splitting.
#include "Sheet_fixture.h"

#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/core/MemoryStream.h"
#include "spreadsheet/drawing/SheetRecordClasses.h"
#include "spreadsheet/sheet/PageBreaks.h"
#include "spreadsheet/sheet/TCondFmt.h"
#include "spreadsheet/sheet/TRangeList.h"
#include "spreadsheet/sheet/TReferences.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace spreadsheet;
using namespace sheet_test;

namespace {

// A1-style text of a 0-based range.
std::string Text(const TXlsCellRange &r)
{
    // The column is one letter counted from 'A', so this serves columns 0 to 25; row 2, column 2
    // becomes "C3".
    const auto cell = [](int row, int col) {
        return std::string(1, char('A' + col)) + std::to_string(row + 1);
    };
    return cell(r.Top, r.Left) + ":" + cell(r.Bottom, r.Right);
}

// Keeps the list's own order, so the expectations below also fix where moved ranges and new copies
// stand in it.
std::vector<std::string> Merged(const TRangeList &list)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < list.MergedCount(); ++i)
        texts.push_back(Text(list.MergedCell(i)));
    return texts;
}

// The band is rows DeleteRow to DeleteRow + Count - 1. For A4:B9 minus rows 3 to 5, rows 4 and 5
// go and the remaining four rows slide up to 3, giving A3:B6. The first two cases show that the
// ends are not treated alike: losing the first of two cells drops the range, losing the last
// leaves a range of one cell.
TEST(MergedCells, DeletingRowsShrinksOrDropsRanges)
{
    const struct
    {
        int FirstRow, FirstCol, LastRow, LastCol; // 1-based
        int DeleteRow, Count;                     // 1-based
        std::vector<std::string> After;
    } cases[] = {
        {3, 1, 4, 1, 3, 1, {}},          // A3:A4, row 3: it would become one cell
        {3, 1, 4, 1, 4, 1, {"A3:A3"}},   // A3:A4, row 4: stays as one cell
        {3, 1, 4, 2, 4, 1, {"A3:B3"}},   // A3:B4, row 4
        {1, 1, 4, 2, 3, 3, {"A1:B2"}},   // end in the band: ends before it
        {4, 1, 5, 2, 3, 3, {}},          // wholly inside the band
        {4, 1, 9, 2, 3, 3, {"A3:B6"}},   // starts in the band: starts where it was
        {10, 1, 12, 2, 3, 3, {"A7:B9"}}, // below the band: moves up
        {1, 1, 2, 2, 3, 3, {"A1:B2"}},   // above: unchanged
    };
    for (const auto &c : cases) {
        TRangeList list;
        list.MergeCells(c.FirstRow - 1, c.FirstCol - 1, c.LastRow - 1, c.LastCol - 1);
        // The table is 1-based and the list 0-based, hence the subtractions; Count is a length and
        // passes unchanged. The false selects rows instead of columns.
        list.DeleteRowsOrCols(c.DeleteRow - 1, c.Count, false, TSheetInfo{});
        EXPECT_EQ(Merged(list), c.After) << c.FirstRow << ".." << c.LastRow << " minus " << c.DeleteRow;
    }
}

TEST(MergedCells, InsertCopyAndMerge)
{
    TRangeList list;
    list.MergeCells(1, 1, 1, 2);  // B2:C2
    list.MergeCells(9, 0, 10, 0); // A10:A11 below the band
    // Two copies of row 2 inserted before row 4.
    list.InsertAndCopy(1, 1, 3, 2, false, TSheetInfo{});
    // Row index 1 is copied to indexes 3 and 4, which are B4:C4 and B5:C5, while A10:A11 moves
    // down by the two inserted rows. Originals keep their places in the list and copies are
    // appended.
    EXPECT_EQ(Merged(list), (std::vector<std::string>{"B2:C2", "A12:A13", "B4:C4", "B5:C5"}));
    // Copies before the band: the band moves down, the copies take its place.
    TRangeList before;
    before.MergeCells(4, 1, 4, 2); // B5:C5
    before.InsertAndCopy(4, 4, 1, 2, false, TSheetInfo{});
    // The source at index 4 is pushed to index 6, or B7:C7, and the copies fill indexes 1 and 2.
    // The list holds the lower copy, B3:C3, before the upper one.
    EXPECT_EQ(Merged(before), (std::vector<std::string>{"B7:C7", "B3:C3", "B2:C2"}));

    // Merging over two overlapping ranges leaves one covering all three.
    TRangeList merge;
    merge.MergeCells(0, 0, 1, 1);
    merge.MergeCells(3, 3, 4, 4);
    // B2:D4 shares the corner cell B2 with the first range and D4 with the second, so one cell in
    // common is enough to join them.
    merge.MergeCells(1, 1, 3, 3);
    EXPECT_EQ(Merged(merge), (std::vector<std::string>{"A1:E5"}));
    EXPECT_EQ(Text(merge.CellMergedBounds(2, 2)), "A1:E5");
    // A cell outside the merged ranges gives itself as its bounds, not an empty range.
    EXPECT_EQ(Text(merge.CellMergedBounds(7, 7)), "H8:H8");
    // The corners are given bottom right first, and the range must still be found and removed.
    merge.UnMergeCells(4, 4, 0, 0);
    EXPECT_EQ(merge.MergedCount(), 0u);
    merge.MergeCells(2, 2, 2, 2); // one cell is no merge
    EXPECT_EQ(merge.MergedCount(), 0u);

    // Row 65535 is the last index that fits in 16 bits. Inserting a copy at that row must raise no
    // message, while a copy whose destination is row 65536 must be refused with that number in the
    // message.
    TRangeList full;
    full.MergeCells(65535, 0, 65535, 1);
    EXPECT_EQ(MessageOf([&] { full.InsertAndCopy(65535, 65535, 65535, 1, false, TSheetInfo{}); }), "");
    TRangeList past;
    past.MergeCells(65534, 0, 65534, 1);
    EXPECT_EQ(MessageOf([&] { past.InsertAndCopy(65534, 65534, 65536, 1, false, TSheetInfo{}); }),
              "Too many entries for this kind of record (65536 out of a maximum of 65535)");
}

// A copy that touches its source range extends it, and a copy standing apart becomes a range of
// its own. In the fourth case the band is rows 2 to 3 and the range is its second row, so copies
// of the band at 6 and 8 put the range at 7 and 9. In the fifth case the range 5 to 7 moves to 7
// to 9 and joins its copies in rows 5 and 6.
TEST(ConditionalFormats, FollowCopiedRowsByExtension)
{
    // Ranges of one column, rows 1-based as the user sees them.
    using Rows = std::vector<std::pair<int, int>>;
    const struct
    {
        const char *what;
        Rows ranges;
        int first, last, dest, copies; // 1-based rows: first..last copied before dest
        Rows after;
        std::pair<int, int> bounds;
    } cases[] = {
        {"a range ending just above the copies grows over them", {{1, 2}}, 2, 2, 3, 2, {{1, 4}}, {1, 4}},
        {"the band's own range grows over copies right below it", {{2, 2}}, 2, 2, 3, 3, {{2, 5}}, {2, 5}},
        {"a range on the band, copies further down", {{2, 3}}, 2, 3, 6, 2, {{2, 3}, {6, 9}}, {2, 9}},
        {"a range on part of the band, copied with that part",
         {{3, 3}},
         2,
         3,
         6,
         2,
         {{3, 3}, {7, 7}, {9, 9}},
         {3, 9}},
        {"copies above the band: a range starting on it grows up", {{5, 7}}, 5, 5, 5, 2, {{5, 9}}, {5, 9}},
        {"copies above the band: a range below it is copied", {{6, 6}}, 6, 6, 2, 1, {{7, 7}, {2, 2}}, {2, 7}},
        {"a range apart from the band only moves", {{1, 1}, {8, 9}}, 3, 3, 4, 2, {{1, 1}, {10, 11}}, {1, 11}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TCondFmt format;
        for (const auto &[first, last] : c.ranges)
            format.Ranges().Add({std::uint16_t(first - 1), std::uint16_t(last - 1), 0, 0});
        format.InsertAndCopy(c.first - 1, c.last - 1, c.dest - 1, c.copies, false, TSheetInfo{});
        Rows after;
        for (std::size_t i = 0; i < format.Ranges().Count(); ++i)
            after.emplace_back(format.Ranges().Item(i).FirstRow + 1, format.Ranges().Item(i).LastRow + 1);
        EXPECT_EQ(after, c.after);
        // The first row of the bounds may lie above the first range, so it is compared with LE;
        // the last row has to match exactly.
        EXPECT_LE(format.Bounds().FirstRow + 1, c.bounds.first);
        EXPECT_EQ(format.Bounds().LastRow + 1, c.bounds.second);
    }
}

// One record takes 1027 ranges: 2 bytes of count and 8 per range make 8218, and one more would
// give 8226, past the 8224 data bytes a BIFF8 record may hold. With 1028 ranges the last one goes
// to a second MERGEDCELLS record that has its own count.
TEST(MergedCells, ManyRangesSplitOverRecords)
{
    TRangeList list;
    for (int i = 0; i < 1028; ++i)
        list.MergeCells(i, 0, i, 1);
    MemoryStream out;
    list.SaveToStream(out);
    // TotalSize has to include the 4-byte header of both records, as it must agree with what
    // SaveToStream writes.
    EXPECT_EQ(std::int64_t(out.Bytes().size()), list.TotalSize());
    const auto records = Split(out.Bytes());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Id, 0x00E5);
    EXPECT_EQ(records[0].Data.size(), 2u + 8 * 1027);
    EXPECT_EQ(records[1].Data.size(), 2u + 8);
    // Read back through the record class.
    TRangeList again;
    for (const auto &record : records) {
        auto entry = std::make_unique<TMergedCells>();
        entry->LoadFromRecord(TCellMergingRecord(record.Id, record.Data));
        again.Add(std::move(entry));
    }
    EXPECT_EQ(Merged(again), Merged(list));

    MemoryStream part;
    // The range is given as left, top, right, bottom, so this asks for rows 10 to 19 in columns 0
    // to 1 and gets ten ranges after 4 bytes of header and 2 of count. Columns 5 to 9 of the same
    // rows hold none, and then even the header is left out of the size.
    list.SaveRangeToStream(part, TXlsCellRange{0, 10, 1, 19});
    EXPECT_EQ(part.Bytes().size(), 6u + 8 * 10);
    EXPECT_EQ(list.TotalRangeSize(TXlsCellRange{0, 10, 1, 19}), 6 + 8 * 10);
    EXPECT_EQ(list.TotalRangeSize(TXlsCellRange{5, 10, 9, 19}), 0);
}

TEST(References, ExternSheetEntriesAndTheirSplit)
{
    TReferences refs;
    refs.SetSheetCount([] { return 3; });
    // Asking for a reference creates it when it is missing, together with the local SUPBOOK. The
    // same question further down must return entry 0 again instead of adding another.
    EXPECT_EQ(refs.GetExternSheetOfSheet(2), 0);
    EXPECT_EQ(refs.LocalSupBook(), 0);
    EXPECT_EQ(refs.SupBook(0).SheetCount(), 3);
    EXPECT_EQ(refs.GetExternSheet(0, 1), 1);
    EXPECT_EQ(refs.GetExternSheetOfSheet(2), 0);
    EXPECT_EQ(refs.GetSheetOfExternSheet(0), 2);
    // Entry 1 spans sheets 0 to 1, so there is no single sheet to return and the answer is -1.
    EXPECT_EQ(refs.GetSheetOfExternSheet(1), -1);
    EXPECT_EQ(MessageOf([&] { refs.GetSheetOfExternSheet(2); }),
              "The index \"2\" of the property \"Sheet Reference\" is not in the range 0-2");
    const auto names = [](std::int32_t sheet) { return QString("S%1").arg(sheet); };
    EXPECT_EQ(refs.GetExternSheetName(1, names), "'S0:S1'!");
    TReferences pointed;
    pointed.GetExternSheet(0, 1);
    // Entry 0 covered sheets 0 to 1; after this both its ends lie on sheet 2, which is why a
    // single sheet can be read back.
    pointed.SetSheetOfExternSheet(0, 2);
    EXPECT_EQ(pointed.GetSheetOfExternSheet(0), 2);

    // Deleting sheet 0 marks it gone in the range and moves sheet 2 to 1.
    refs.InsertSheets(0, -1);
    EXPECT_EQ(refs.Ref(0), (TExternRef{0, 1, 1}));
    // The range began on the deleted sheet, so its first index becomes 65535, while its last moves
    // from 1 to 0.
    EXPECT_EQ(refs.Ref(1), (TExternRef{0, 65535, 0}));
    EXPECT_EQ(refs.SupBook(0).SheetCount(), 2);

    // Each pair of sheets is new, so each call adds an entry: 2 + 1369 = 1371, one more than an
    // EXTERNSHEET record holds. 1370 entries take 2 + 6 x 1370 = 8222 bytes, and another would
    // pass 8224. The CONTINUE record carries the last 6 bytes without a count.
    for (int i = 0; i < 1369; ++i)
        refs.GetExternSheet(10 + i, 10 + i);
    ASSERT_EQ(refs.Count(), 1371u);
    MemoryStream out;
    refs.SaveToStream(out);
    EXPECT_EQ(std::int64_t(out.Bytes().size()), refs.TotalSize());
    const auto records = Split(out.Bytes());
    ASSERT_EQ(records.size(), 3u); // SUPBOOK, EXTERNSHEET, CONTINUE
    EXPECT_EQ(records[1].Id, 0x0017);
    EXPECT_EQ(records[1].Data.size(), 2u + 6 * 1370);
    EXPECT_EQ(records[2].Id, 0x003C);
    EXPECT_EQ(records[2].Data.size(), 6u);

    // Saving leaves the stream at its end, so it is rewound before reading. Record 1 is the
    // EXTERNSHEET with its CONTINUE attached, and entry 1370 comes from that continuation.
    out.Seek(0);
    const auto contents = ReadRecordStream(out);
    TReferences again;
    again.LoadExternSheet(*contents.Records.at(1));
    ASSERT_EQ(again.Count(), 1371u);
    EXPECT_EQ(again.Ref(1370), refs.Ref(1370));

    TReferences none;
    MemoryStream empty;
    none.SaveToStream(empty);
    // With no references an EXTERNSHEET with the count 0 is still written, and no SUPBOOK before
    // it.
    EXPECT_EQ(empty.Bytes(), (Bytes{0x17, 0, 2, 0, 0, 0}));
    EXPECT_EQ(none.TotalSize(), 6);
}

TEST(References, ExternalWorkbookNames)
{
    // SUPBOOK of "C:\dir\Book.xls" (encoded) with sheets "Data" and "Old".
    Bytes data;
    PutWord(data, 2);
    // The literal is in pieces because a hex escape takes all hex digits after it: "\x01" followed
    // directly by "C", or "\x03" by "B", would be read as one character. Decoded, the second \x01
    // introduces the drive letter and \x03 ends a directory name.
    const std::u16string encoded = u"\x01"
                                   u"\x01"
                                   u"Cdir\x03"
                                   u"Book.xls";
    PutWord(data, std::uint16_t(encoded.size()));
    data.push_back(0);
    for (char16_t c : encoded)
        data.push_back(std::uint8_t(c));
    for (const char *sheet : {"Data", "Old"}) {
        PutWord(data, std::uint16_t(std::strlen(sheet)));
        data.push_back(0);
        data.insert(data.end(), sheet, sheet + std::strlen(sheet));
    }
    TReferences refs;
    refs.AddSupBook(std::make_unique<TSupBookRecord>(0x01AE, data));
    Bytes externSheet;
    PutWord(externSheet, 2);
    // Two entries of book, first sheet, last sheet. The first is sheet 1 alone, "Old". The second
    // runs from sheet 0 to sheet 5, and as the book names two sheets, the end of the range stays
    // blank after the colon.
    for (int w : {0, 1, 1, 0, 0, 5})
        PutWord(externSheet, std::uint16_t(w));
    refs.LoadExternSheet(TExternSheetRecord(0x0017, externSheet));
    EXPECT_EQ(refs.GetExternSheetName(0, nullptr), "'C:\\dir\\[Book.xls]Old'!");
    EXPECT_EQ(refs.GetExternSheetName(1, nullptr), "'C:\\dir\\[Book.xls]Data:'!");
    EXPECT_EQ(
        MessageOf([&] { refs.AddExternName(std::make_unique<TExternNameRecord>(0x0023, Bytes(7, 0))); }), "");
    // An external name belongs to a SUPBOOK read before it, so a list without one refuses it.
    TReferences empty;
    EXPECT_EQ(
        MessageOf([&] { empty.AddExternName(std::make_unique<TExternNameRecord>(0x0023, Bytes(7, 0))); }),
        "Error reading Excel records. File invalid");
}

TEST(PageBreaks, AddDeleteAndMoveWithRows)
{
    THPageBreakList breaks;
    for (int row = 1; row <= 1025; ++row)
        breaks.AddBreak(row * 2);
    breaks.AddBreak(1); // the 1,026th
    EXPECT_EQ(breaks.Count(), 1026u);
    // Row 2 already has a break, yet the message is expected: a full list refuses before
    // duplicates are considered.
    EXPECT_EQ(MessageOf([&] { breaks.AddBreak(2); }), "Too many manual Page breaks for this sheet");
    EXPECT_EQ(breaks.Count(), 1026u);

    THPageBreakList list;
    for (int row : {9, 10, 12, 14, 15, 30})
        list.AddBreak(row);
    list.AddBreak(12);
    EXPECT_EQ(list.Count(), 6u);
    // Rows 10 to 14 go, and with them the breaks at 10, 12 and 14. The break at 15 moves to 10 and
    // the one at 30 to 25.
    list.DeleteRows(10, 5);
    std::vector<int> rows;
    for (std::size_t i = 0; i < list.Count(); ++i)
        rows.push_back(list.Item(i).Position);
    EXPECT_EQ(rows, (std::vector<int>{9, 10, 25}));
    list.InsertRows(10, 3);
    EXPECT_TRUE(list.HasBreak(13));
    EXPECT_TRUE(list.HasBreak(9));
    // The number in the message is the new row of the first break, 9 + 65530 = 65539.
    EXPECT_EQ(MessageOf([&] { list.InsertRows(0, 65530); }),
              "Too many entries for this kind of record (65539 out of a maximum of 65535)");

    THPageBreakList empty;
    MemoryStream nothing;
    empty.SaveToStream(nothing);
    EXPECT_EQ(nothing.Bytes().size(), 0u);
    EXPECT_EQ(empty.TotalSize(), 0);

    // A record naming row 5 twice loads as one break; saved as one record.
    Bytes data;
    // Each entry is three words: position, first, last. The first entry for row 5 wins, so the
    // span 0 to 255 is kept and 0 to 100 is dropped.
    PutWord(data, 2);
    for (int w : {5, 0, 255, 5, 0, 100})
        PutWord(data, std::uint16_t(w));
    THPageBreakList loaded;
    loaded.LoadFromRecord(THPageBreakRecord(0x001B, data));
    ASSERT_EQ(loaded.Count(), 1u);
    EXPECT_EQ(loaded.Item(0), (TPageBreak{5, 0, 255}));
    MemoryStream out;
    loaded.SaveToStream(out);
    EXPECT_EQ(out.Bytes(), Record(0x001B, Bytes{1, 0, 5, 0, 0, 0, 255, 0}));

    TVPageBreakList columns;
    columns.AddBreak(3);
    EXPECT_EQ(columns.Item(0), (TPageBreak{3, 0, 65535}));
    MemoryStream outside;
    // The break at column 3 lies left of columns 4 to 9, so nothing is written, not even a record
    // with the count 0.
    columns.SaveRangeToStream(outside, TXlsCellRange{4, 0, 9, 10});
    EXPECT_EQ(outside.Bytes().size(), 0u);
}

// The first two records count 2 entries but carry data for one. The third lacks even its count
// word. All are refused when the record is created, before a list sees them.
TEST(SheetRecords, CountsPastTheDataAreRefused)
{
    const struct
    {
        const char *Name;
        std::uint16_t Id;
        Bytes Data;
        const char *Message;
    } cases[] = {
        {"MERGEDCELLS count", 0x00E5, Bytes{2, 0, 0, 0, 1, 0, 0, 0, 1, 0}, "Record with ID 0xE5 is invalid"},
        {"HORIZONTALPAGEBREAKS count", 0x001B, Bytes{2, 0, 5, 0, 0, 0, 255, 0},
         "Record with ID 0x1B is invalid"},
        {"VERTICALPAGEBREAKS empty", 0x001A, Bytes{}, "Record with ID 0x1A is invalid"},
        {"SUPBOOK of 3 bytes", 0x01AE, Bytes{1, 0, 1}, "Record with ID 0x1AE is invalid"},
    };
    RegisterSheetRecords();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(MessageOf([&] { CreateRecord(c.Id, c.Data); }), c.Message);
    }
    // EXTERNSHEET entries are read across CONTINUE records, never past them.
    TExternSheetRecord externSheet(0x0017, Bytes{3, 0, 0, 0, 0, 0, 0, 0});
    externSheet.AttachContinue(std::make_unique<TContinueRecord>(Bytes(6, 0)));
    TReferences refs;
    EXPECT_EQ(MessageOf([&] { refs.LoadExternSheet(externSheet); }),
              "Error reading Excel records. File invalid");
    EXPECT_EQ(refs.Count(), 0u);
}

} // namespace
