// The globals substream: where its lists are written, sheet names and their
// rules, defined-name validity, the palette, and the refusals.
#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/biff/WorkbookRecords.h"
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/core/MemoryStream.h"
#include "spreadsheet/workbook/TPaletteRecord.h"
#include "spreadsheet/workbook/TWorkSheet.h"
#include "spreadsheet/workbook/TWorkbook.h"

#include <gtest/gtest.h>

#include <functional>

using namespace spreadsheet;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends one record: a four-byte header of id and size, then the data. An empty record adds just
// the four header bytes. The size is cut to 16 bits, so data must not exceed 65535 bytes.
void Record(Bytes &out, std::uint16_t id, Bytes data)
{
    const std::size_t at = out.size();
    out.resize(at + 4);
    SetWord(out, at, id);
    SetWord(out, at + 2, std::uint16_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

// Sixteen bytes, of which only the version and the substream type are set; the rest stay zero.
Bytes Bof(std::uint16_t type)
{
    Bytes data(16);
    SetWord(data, 0, 0x0600);
    SetWord(data, 2, type);
    return data;
}

// Byte 6 is the length of the name and byte 7 the zero flag for 8-bit characters, so a name is
// limited to 255 single-byte characters. The stream position in the first four bytes stays zero,
// though the sheets really start later.
Bytes BoundSheet(const std::string &name)
{
    Bytes data{0, 0, 0, 0, 0, 0, std::uint8_t(name.size()), 0};
    data.insert(data.end(), name.begin(), name.end());
    return data;
}

// The marker is the single character of the font's name, which makes two fonts of one stream
// differ.
Bytes Font(std::uint8_t marker)
{
    Bytes data(17);
    data[14] = 1; // a name of one 8-bit character
    data[16] = marker;
    return data;
}

// A workbook stream: globals with the given records, then one worksheet per
// BOUNDSHEET made from the empty worksheet.
Bytes WorkbookStream(const std::function<void(Bytes &)> &globals, int sheets)
{
    Bytes out;
    Record(out, 0x0809, Bof(0x0005));
    globals(out);
    Record(out, 0x000A, {});
    // The number of worksheets is independent of the BOUNDSHEET records that globals adds; a test
    // can make the two disagree on purpose.
    for (int i = 0; i < sheets; ++i)
        out.insert(out.end(), EmptyWorksheetResource().begin(), EmptyWorksheetResource().end());
    return out;
}

// Returns the engine's message, or an empty string when the action succeeds, so comparing with ""
// asserts success. Exceptions of other types pass through and fail the test.
std::string Message(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EExcelException &e) {
        return e.what();
    }
    return "";
}

// All zero, which makes the first sheet the active one. The tests that save a workbook put this
// record in their globals; those that only load leave it out.
Bytes Window1()
{
    return Bytes(18);
}

// The input has a font on each side of the window record. Saved, both fonts stand together before
// it, at the place of the first.
TEST(WorkbookGlobals, WritesEveryFontWhereTheFirstStood)
{
    const Bytes stream = WorkbookStream(
        [](Bytes &out) {
            Record(out, 0x0031, Font('a'));
            Record(out, 0x003D, Window1());
            Record(out, 0x0031, Font('b'));
            Record(out, 0x0085, BoundSheet("Foaie1"));
        },
        1);
    TWorkbook book;
    MemoryStream in(stream);
    book.LoadFromStream(in);
    MemoryStream saved;
    book.SaveToStream(saved);
    saved.Seek(0);
    std::vector<std::uint16_t> ids;
    // Walks the headers and skips each record's data. It stops right after the end record of the
    // globals, because the worksheet that follows has records of its own.
    for (std::uint32_t header = 0; ReadRecordHeader(saved, header);) {
        ids.push_back(HeaderId(header));
        saved.Seek(saved.Position() + HeaderSize(header));
        if (HeaderId(header) == 0x000A)
            break;
    }
    // The three ids before the last, 0x0017, 0x00FC and 0x00FF, had no record in the input; the
    // save writes them by itself.
    const std::vector<std::uint16_t> expected{0x0809, 0x0031, 0x0031, 0x003D, 0x0085,
                                              0x0017, 0x00FC, 0x00FF, 0x000A};
    EXPECT_EQ(ids, expected);
    // Holds only because the walk stopped at the end of the globals: the position is then their
    // full size, with the opening and end records counted.
    EXPECT_EQ(book.Globals().TotalSize(), std::int64_t(saved.Position()));
}

TEST(WorkbookGlobals, RefusesTwoSheetsOfOneName)
{
    // Two worksheets follow the two names, so the counts agree and the repeated name is the only
    // thing to refuse.
    const Bytes stream = WorkbookStream(
        [](Bytes &out) {
            Record(out, 0x0085, BoundSheet("Date"));
            Record(out, 0x0085, BoundSheet("Date"));
        },
        2);
    TWorkbook book;
    MemoryStream in(stream);
    EXPECT_EQ(Message([&] { book.LoadFromStream(in); }), "Sheet name already exists: Date");
}

// The empty 0x00D3 record is what marks the workbook as holding macros. The refusal must come
// before anything is removed, so the sheet counts of both the workbook and its globals are checked
// afterwards.
TEST(WorkbookGlobals, DeletesNoSheetOfAWorkbookWithMacros)
{
    const Bytes stream = WorkbookStream(
        [](Bytes &out) {
            Record(out, 0x00D3, {});
            Record(out, 0x0085, BoundSheet("A"));
            Record(out, 0x0085, BoundSheet("B"));
        },
        2);
    TWorkbook book;
    MemoryStream in(stream);
    book.LoadFromStream(in);
    EXPECT_EQ(Message([&] { book.DeleteSheets(0, 1); }), "Can't delete a sheet on a file containing macros");
    EXPECT_EQ(book.SheetCount(), 2);
    EXPECT_EQ(book.Globals().SheetCount(), 2);
}

// Goes through the states of two sheets in order, each step building on the one before. In
// SetSheetVisible 0 shows a sheet, while 1 and 2 both hide it.
TEST(WorkbookGlobals, SavingChecksTheSelectionAndTheCountsBeforeWriting)
{
    const Bytes stream = WorkbookStream(
        [](Bytes &out) {
            Record(out, 0x003D, Window1());
            Record(out, 0x0085, BoundSheet("A"));
            Record(out, 0x0085, BoundSheet("B"));
        },
        2);
    TWorkbook book;
    MemoryStream in(stream);
    book.LoadFromStream(in);
    book.SelectSheet(1);
    // Selecting one sheet takes the selection from the other, and the active sheet follows.
    EXPECT_FALSE(book.Sheet(0).Selected());
    EXPECT_TRUE(book.Sheet(1).Selected());
    EXPECT_EQ(book.ActiveSheet(), 1);
    book.Globals().SetSheetVisible(1, 1);
    MemoryStream out;
    EXPECT_EQ(Message([&] { book.SaveToStream(out); }), "To save this file, you must select a visible sheet");
    // Now both sheets are hidden, yet the message is still the one about the selection: a selected
    // hidden sheet is reported before the lack of visible ones.
    book.Globals().SetSheetVisible(0, 2);
    book.SelectSheet(0);
    EXPECT_EQ(Message([&] { book.SaveToStream(out); }), "To save this file, you must select a visible sheet");
    book.Globals().SetSheetVisible(1, 0);
    book.SelectSheet(1);
    EXPECT_EQ(Message([&] { book.SaveToStream(out); }), "");
    book.Globals().SetSheetVisible(1, 1);
    // Sheet 0 lost its selection when sheet 1 was selected, so now no sheet is selected and both
    // are hidden. That leads to the other message.
    book.Sheet(1).SetSelected(false);
    EXPECT_EQ(Message([&] { book.SaveToStream(out); }), "There are not visible sheets on the file");
}

TEST(SheetNames, CleansAndMakesUniqueNames)
{
    EXPECT_EQ(TSheetNameList::MakeValidSheetName(std::u16string(40, u'x')).size(), 31u);
    // The colon becomes a dot and the other forbidden characters become underscores, one for one:
    // the four at the end stand for "]", "*", "?" and "\".
    EXPECT_EQ(TSheetNameList::MakeValidSheetName(u"a/b:c[d]*?\\"), u"a_b.c_d____");
    TSheetNameList names;
    for (const char16_t *name : {u"Sheet1", u"Sheet2", u"Sheet3"})
        names.Add(name);
    // A free name is taken as it is, without a number. The second call finds "Sheet" in use, and 1
    // to 3 as well, so it gets 4.
    EXPECT_EQ(names.AddUniqueName(u"Sheet"), u"Sheet");
    EXPECT_EQ(names.AddUniqueName(u"Sheet"), u"Sheet4");
    EXPECT_EQ(Message([&] { names.Add(u"Sheet2"); }), "Sheet name already exists: Sheet2");
    EXPECT_EQ(Message([&] { names.Rename(u"Sheet1", u"Sheet3"); }), "Sheet name already exists: Sheet3");
    // Alphabetical order would put "Aaa" first; here the shorter name comes first.
    EXPECT_LT(TSheetNameList::Compare(u"Zz", u"Aaa"), 0);
}

// A name that reads as a cell is refused: "AB12" is one, while "ABC1" is allowed because the
// columns of an xls sheet end at IV. "A1B" passes since the letter after the digits makes it no
// cell.
TEST(SheetNames, DefinedNamesFollowTheNameRules)
{
    const std::pair<const char16_t *, bool> cases[] = {
        {u"A1", false}, {u"AB12", false},      {u"A1B", true},   {u"ABC1", true},
        {u"_x", true},  {u"Print_Area", true}, {u"x.y", false},  {u"R", false},
        {u"", false},   {u"1abc", false},      {u"Total", true}, {u"a?b", true},
    };
    for (const auto &[name, valid] : cases) {
        std::uint16_t flags = 0;
        EXPECT_EQ(ValidName(name, flags), valid) << QString::fromStdU16String(name).toStdString();
    }
    // A single character of code 6 is valid although it is no letter; it stands for a built-in
    // name, and ValidName reports that by setting 0x20 in flags.
    std::uint16_t flags = 0;
    EXPECT_TRUE(ValidName(std::u16string(1, char16_t(6)), flags));
    EXPECT_EQ(flags, 0x20);
}

TEST(Palette, ASetColourCreatesTheStandardPaletteOnce)
{
    TWorkbookGlobals globals;
    // Reading a colour gives the standard one without creating a record. If it did create one, the
    // size taken next would already include it and the growth checked below would be zero.
    EXPECT_EQ(globals.GetPaletteColor(2), 0x0000FFu);
    const std::int64_t before = globals.OtherRecords.TotalSize();
    globals.SetPaletteColor(2, 0x123456);
    // The new record has a 4-byte header and 226 bytes of data: a 2-byte count and 56 colours of 4
    // bytes each.
    EXPECT_EQ(globals.OtherRecords.TotalSize(), before + 4 + 226);
    EXPECT_EQ(globals.GetPaletteColor(2), 0x123456u);
    // The colours that were not set keep their standard values.
    EXPECT_EQ(globals.GetPaletteColor(3), 0x00FF00u);
    // Each of the two lookups checks the index and names its own property in the message, so both
    // texts are checked.
    EXPECT_EQ(Message([&] { globals.GetPaletteColor(56); }),
              "The index \"56\" of the property \"Palette Color Index\" is not in the range 0-55");
    EXPECT_EQ(Message([&] { TPaletteRecord::StandardColor(56); }),
              "The index \"56\" of the property \"Palette index\" is not in the range 0-55");
}

} // namespace

namespace {

// The GUTS record of the first worksheet of a saved workbook stream.
Bytes SavedGuts(const Bytes &stream)
{
    // Each substream opens with a 0x0809 record: the first is that of the globals, the second that
    // of the first worksheet. The record is therefore taken only while the count is 2, and an
    // empty result means that this sheet has none.
    int bofs = 0;
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        const std::uint16_t id = GetWord(stream, at), size = GetWord(stream, at + 2);
        if (id == 0x0809)
            ++bofs;
        if (id == 0x0080 && bofs == 2)
            return Bytes(stream.begin() + std::ptrdiff_t(at + 4),
                         stream.begin() + std::ptrdiff_t(at + 4 + size));
        at += 4 + std::size_t(size);
    }
    return {};
}

TEST(WorkbookGlobals, ASaveTheFileReadCannotMakeSaysSo)
{
    // A file naming more or fewer sheets than it holds is read; only the save
    // cannot point every BOUNDSHEET at a sheet.
    const struct
    {
        int named, held;
    } cases[] = {{2, 1}, {1, 2}};
    // Both directions are tried, one sheet too few and one too many. Loading must succeed in each;
    // for {2, 1} the save then says that 2 sheets are named and 1 is held.
    for (const auto &c : cases) {
        const Bytes stream = WorkbookStream(
            [&](Bytes &out) {
                Record(out, 0x003D, Window1());
                for (int i = 0; i < c.named; ++i)
                    Record(out, 0x0085, BoundSheet(std::string(1, char('A' + i))));
            },
            c.held);
        TWorkbook book;
        MemoryStream in(stream);
        book.LoadFromStream(in);
        const std::string expected = "Registrul nu poate fi salvat: fișierul citit numește " +
                                     std::to_string(c.named) + " foi, dar conține " + std::to_string(c.held);
        MemoryStream out;
        EXPECT_EQ(Message([&] { book.SaveToStream(out); }), expected);
        // Saving a range makes the same check as saving the whole workbook, even though it writes
        // from one sheet only.
        EXPECT_EQ(Message([&] { book.SaveRangeToStream(out, 0, TXlsCellRange{0, 0, 1, 1}); }), expected);
    }
}

// Sets outline levels on an empty sheet and reads back the GUTS record that the save wrote. The
// level words hold the highest level plus one, and the gutters grow by 12 for each level from 41
// at level 1: level 2 gives 53 and 3, level 3 gives 65 and 4. Rows or columns without an outline
// give zero in both of their words.
TEST(WorkSheet, GutsTakesItsLevelsFromTheRowsAndTheColumns)
{
    const struct
    {
        const char *what;
        std::vector<std::pair<int, int>> rows, columns; // (index, outline level)
        Bytes guts; // row gutter, column gutter, row levels, column levels
    } cases[] = {
        {"one row at level 2", {{3, 2}}, {}, {53, 0, 0, 0, 3, 0, 0, 0}},
        {"the highest of the rows", {{1, 1}, {5, 3}, {6, 2}}, {}, {65, 0, 0, 0, 4, 0, 0, 0}},
        {"rows and columns", {{2, 1}}, {{1, 2}}, {41, 0, 53, 0, 2, 0, 3, 0}},
        {"columns only", {}, {{4, 1}}, {0, 0, 41, 0, 0, 0, 2, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes stream = WorkbookStream(
            [](Bytes &out) {
                Record(out, 0x003D, Window1());
                Record(out, 0x0085, BoundSheet("A"));
            },
            1);
        TWorkbook book;
        MemoryStream in(stream);
        book.LoadFromStream(in);
        TWorkSheet &sheet = book.WorkSheets(0);
        // The levels are set after loading, so the expected values can come only from a GUTS
        // worked out at the save, not from one that was read.
        for (const auto &[row, level] : c.rows)
            sheet.SetRowOutlineLevel(row, level);
        for (const auto &[column, level] : c.columns)
            sheet.SetColOutlineLevel(column, level);
        MemoryStream out;
        book.SaveToStream(out);
        EXPECT_EQ(SavedGuts(out.Bytes()), c.guts);
    }
}

} // namespace
