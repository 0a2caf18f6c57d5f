// The compact cell store under the cell list: cells written in any order,
// rows copied, deleted and moved, with the shared strings and the formulas
// following; records read straight from a stream agree with the record
// classes and come back byte for byte.
#include "Sheet_fixture.h"

#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TSST.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/core/MemoryStream.h"
#include "spreadsheet/drawing/SheetRecordClasses.h"
#include "spreadsheet/formula/FormulaRecords.h"
#include "spreadsheet/formula/TFormulaRecord.h"
#include "spreadsheet/sheet/CellRecords.h"
#include "spreadsheet/sheet/TCellList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>

using namespace spreadsheet;
using namespace sheet_test;

namespace {

TSheetInfo OwnSheet()
{
    TSheetInfo info;
    info.InsertedSheet = info.FormulaSheet = 0;
    return info;
}

Bytes Saved(TCells &cells)
{
    MemoryStream out;
    cells.SaveToStream(out);
    EXPECT_EQ(std::int64_t(out.Bytes().size()), cells.TotalSize());
    return out.Bytes();
}

// The texts the table still holds, with their references, after the unused
// ones are dropped as a save drops them.
std::vector<std::pair<std::u16string, std::uint32_t>> Strings(TSST &sst)
{
    sst.DropUnused();
    std::vector<std::pair<std::u16string, std::uint32_t>> strings;
    for (std::size_t i = 0; i < sst.Count(); ++i)
        strings.emplace_back(sst.Text(sst.Item(i)), sst.RefCount(sst.Item(i)));
    std::sort(strings.begin(), strings.end());
    return strings;
}

// Reads a stream of sheet records as a worksheet does: the store takes the
// value cells straight from the bytes, the record classes the rest.
void Load(TCells &cells, const Bytes &bytes)
{
    RegisterFormulaRecords();
    RegisterSheetRecords();
    MemoryStream stream(bytes);
    std::uint32_t header;
    while (ReadRecordHeader(stream, header) && header != 0) {
        if (cells.Store().TakeFromStream(stream, HeaderId(header), HeaderSize(header)))
            continue;
        cells.AddRecord(LoadRecord(stream, header));
    }
}

// The same records through the record classes alone.
void LoadAsRecords(TCells &cells, const Bytes &bytes)
{
    RegisterFormulaRecords();
    RegisterSheetRecords();
    MemoryStream stream(bytes);
    for (auto &record : ReadRecordStream(stream).Records)
        cells.AddRecord(std::move(record));
}

Bytes RowRecord(std::uint16_t row, std::uint16_t first, std::uint16_t lastPlusOne)
{
    Bytes data;
    for (int w : {int(row), int(first), int(lastPlusOne), 255, 0, 0, 0x0100, 15})
        PutWord(data, std::uint16_t(w));
    return Record(0x0208, data);
}

Bytes Cell(std::uint16_t id, std::uint16_t row, std::uint16_t column, std::uint16_t xf, const Bytes &rest)
{
    Bytes data;
    for (int w : {int(row), int(column), int(xf)})
        PutWord(data, std::uint16_t(w));
    data.insert(data.end(), rest.begin(), rest.end());
    return Record(id, data);
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A FORMULA record with no cached result and the given tokens.
Bytes Formula(std::uint16_t row, std::uint16_t column, const Bytes &tokens)
{
    Bytes rest(14, 0); // result, options, chn
    PutWord(rest, std::uint16_t(tokens.size()));
    rest.insert(rest.end(), tokens.begin(), tokens.end());
    return Cell(0x0006, row, column, 15, rest);
}

// One token naming a cell of another sheet (through EXTERNSHEET entry 0), or of its own.
Bytes Ref3d(std::uint16_t row)
{
    Bytes tokens{0x5A};
    for (int w : {0, int(row), 0xC000})
        PutWord(tokens, std::uint16_t(w));
    return tokens;
}

// The row the first reference of a formula's tokens names.
int FirstRowNamed(TCellList &list, std::int64_t row, std::int64_t column)
{
    const auto *formula = dynamic_cast<const TFormulaRecord *>(list.Cell(row, column));
    if (!formula)
        return -1;
    const std::span<const std::uint8_t> tokens = formula->TokenData();
    const std::size_t at = (tokens[0] & 0x1F) >= 0x1A ? 3 : 1; // past a 3-D reference's sheet
    return tokens[at] | tokens[at + 1] << 8;
}

TEST(CellStore, CellsWrittenInAnyOrderSaveAsWrittenInOrder)
{
    // Rows filled a cell at a time in a shuffled order move about in the
    // store as they grow; what they hold and save must not depend on it.
    std::vector<std::pair<int, int>> places;
    for (int row = 0; row < 40; ++row)
        for (int column = 0; column < 12; ++column)
            places.emplace_back(row, column);
    const auto valueOf = [](int row, int column) -> Variant {
        if (column % 3 == 0)
            return std::u16string(u"r") + char16_t(u'A' + row % 26) + char16_t(u'a' + column);
        if (column % 3 == 1)
            return row * 100.0 + column + 0.25;
        return 3.14159 * row; // no RK form: a NUMBER
    };
    TSST inOrderTable, shuffledTable;
    TCells inOrder(inOrderTable), shuffled(shuffledTable);
    for (const auto &[row, column] : places)
        inOrder.CellList().SetValue(row, column, TCellValue{valueOf(row, column), 20, false});
    std::mt19937 random(5);
    std::shuffle(places.begin(), places.end(), random);
    for (const auto &[row, column] : places)
        shuffled.CellList().SetValue(row, column, TCellValue{valueOf(row, column), 20, false});
    for (const auto &[row, column] : places)
        ASSERT_EQ(shuffled.CellList().GetValue(row, column).Value, valueOf(row, column))
            << row << "," << column;

    // The tables are saved first: the text cells write their saved indexes.
    MemoryStream ignored;
    inOrderTable.DropUnused();
    inOrderTable.SaveToStream(ignored);
    shuffledTable.DropUnused();
    shuffledTable.SaveToStream(ignored);
    EXPECT_EQ(Saved(shuffled), Saved(inOrder));
}

TEST(CellStore, SharedStringsFollowCopiesDeletionsAndSheetCopies)
{
    TSST sst;
    TCells cells(sst);
    TCellList &list = cells.CellList();
    list.SetValue(0, 0, TCellValue{std::u16string(u"titlu"), -1, false});
    list.SetValue(1, 0, TCellValue{std::u16string(u"banda"), -1, false});
    list.SetValue(1, 1, TCellValue{std::u16string(u"apa"), -1, false});
    list.SetValue(2, 0, TCellValue{std::u16string(u"total"), -1, false});

    // Row 1 copied three times below itself.
    list.InsertAndCopyRows(1, 1, false, OwnSheet(), 3, 2);
    using Counts = std::vector<std::pair<std::u16string, std::uint32_t>>;
    EXPECT_EQ(Strings(sst), (Counts{{u"apa", 4}, {u"banda", 4}, {u"titlu", 1}, {u"total", 1}}));
    EXPECT_EQ(list.GetValue(5, 0).Value, Variant(std::u16string(u"total")));

    // A copy of the sheet holds references of its own.
    {
        TCells copy(sst);
        copy.CopyFrom(cells);
        copy.CellList().SetValue(0, 0, TCellValue{std::u16string(u"altul"), -1, false});
        EXPECT_EQ(list.GetValue(0, 0).Value, Variant(std::u16string(u"titlu")));
        EXPECT_EQ(Strings(sst),
                  (Counts{{u"altul", 1}, {u"apa", 8}, {u"banda", 8}, {u"titlu", 1}, {u"total", 2}}));
    }
    EXPECT_EQ(Strings(sst), (Counts{{u"apa", 4}, {u"banda", 4}, {u"titlu", 1}, {u"total", 1}}));

    // The band and its copies deleted, then a text overwritten by a number.
    list.DeleteRows(1, 4, OwnSheet());
    EXPECT_EQ(list.GetValue(1, 0).Value, Variant(std::u16string(u"total")));
    list.SetValue(1, 0, TCellValue{7.0, -1, false});
    EXPECT_EQ(Strings(sst), (Counts{{u"titlu", 1}}));
}

TEST(CellStore, FormulasAreCopiedWithTheirRowsOrAlone)
{
    TSST sst;
    TCells cells(sst);
    TCellList &list = cells.CellList();
    list.SetValue(0, 0, TCellValue{2.0, -1, false});
    list.SetValue(0, 1, TCellValue{std::u16string(u"x"), -1, false});
    list.SetFormulaText(0, 2, "=A1*2", 4.0);
    list.SetValue(1, 0, TCellValue{5.0, -1, false});

    list.InsertAndCopyRows(0, 0, true, OwnSheet(), 2, 1); // only the formulas
    EXPECT_EQ(list.GetFormulaText(1, 2), "=A2*2");
    EXPECT_EQ(list.GetFormulaText(2, 2), "=A3*2");
    EXPECT_EQ(list.GetValue(1, 0).XF, -1);
    EXPECT_EQ(list.GetValue(3, 0).Value, Variant(5.0)); // the old row 1, moved down

    list.InsertAndCopyRows(0, 0, false, OwnSheet(), 1, 4);
    EXPECT_EQ(list.GetFormulaText(4, 2), "=A5*2");
    EXPECT_EQ(list.GetValue(4, 1).Value, Variant(std::u16string(u"x")));
    // A formula after a copy is still the record the list hands out.
    auto *formula = dynamic_cast<TFormulaRecord *>(list.Cell(4, 2));
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(formula->Row(), 4);

    list.DeleteRows(0, 1, OwnSheet());
    EXPECT_EQ(list.GetFormulaText(0, 2), "=A1*2");
    EXPECT_EQ(list.GetFormulaText(3, 2), "=A4*2");
}

TEST(CellStore, BandsAddedAtTheFootVisitNoFormulaAboveThem)
{
    // A report fills its sheet band after band at the foot. The formulas above a band name
    // nothing below it, so adding one must not walk them: counted here by the sheet lookups of
    // their 3-D references, which a walk over a formula makes and a copy does not.
    TSST sst;
    TCells cells(sst);
    TCellList &list = cells.CellList();
    Bytes rows;
    for (std::uint16_t row = 0; row < 40; ++row)
        rows = Join({rows, Formula(row, 1, Ref3d(row))});
    Load(cells, rows);
    int walked = 0;
    TSheetInfo own = OwnSheet();
    own.GetSheet = [&walked](std::int32_t) {
        ++walked;
        return 0;
    };
    // The first move walks every formula once, and learns how far down they reach.
    list.InsertAndCopyRows(39, 39, false, own, 1, 40);
    EXPECT_EQ(walked, 40);
    walked = 0;
    for (std::int64_t band = 0; band < 200; ++band) {
        const std::int64_t foot = std::int64_t(list.Count());
        list.InsertAndCopyRows(foot - 2, foot - 1, false, own, 3, foot);
    }
    EXPECT_EQ(walked, 0) << "a band at the foot walked the formulas above it";
    EXPECT_EQ(list.Count(), 41u + 200 * 6);
    EXPECT_EQ(FirstRowNamed(list, std::int64_t(list.Count()) - 1, 1), int(list.Count()) - 1);

    // Rows moved on another sheet: only 3-D references reaching them are visited.
    TSheetInfo other = own;
    other.InsertedSheet = 1;
    list.ArrangeInsert(2000, 10, 0, 0, other);
    EXPECT_EQ(walked, 0);
    list.ArrangeInsert(20, 10, 0, 0, other);
    EXPECT_EQ(walked, int(list.Count()));
}

TEST(CellStore, AMoveBelowAFormulaStillMovesWhatItNames)
{
    // A move may leave alone the formulas above it only while none names a row it moves; each
    // step below would go wrong if the store lost track of how far down they reach.
    TSST sst;
    TCells cells(sst);
    TCellList &list = cells.CellList();
    list.SetFormulaText(0, 0, "=A1*2", 0.0);
    list.SetFormulaText(500, 0, "=A1*3", 0.0);
    list.ArrangeInsert(2000, 1, 0, 0, OwnSheet()); // the first move learns how far they reach

    // A formula below the move moves; the one above, naming only row 1, stays.
    list.ArrangeInsert(100, 2, 0, 0, OwnSheet());
    EXPECT_EQ(list.GetFormulaText(0, 0), "=A1*2");
    ASSERT_NE(list.Cell(502, 0), nullptr);
    EXPECT_EQ(list.Cell(502, 0)->Row(), 502);
    EXPECT_EQ(list.GetFormulaText(502, 0), "=A1*3");

    // A formula written afterwards naming a row further down.
    list.SetFormulaText(1, 0, "=A300", 0.0);
    list.ArrangeInsert(200, 1, 0, 0, OwnSheet());
    EXPECT_EQ(list.GetFormulaText(1, 0), "=A301");

    // A band copied far down: the copy names rows further down than the original did.
    list.InsertAndCopyRows(1, 1, false, OwnSheet(), 1, 800);
    EXPECT_EQ(list.GetFormulaText(800, 0), "=A1100");
    list.ArrangeInsert(900, 5, 0, 0, OwnSheet());
    EXPECT_EQ(list.GetFormulaText(800, 0), "=A1105");

    // A walk that hands the records out may change what they name.
    cells.Store().ForEachRecord([](TCellRecord &record) {
        if (record.Row() == 0) { // =A1*2 becomes =A2000*2
            record.Data()[TFormulaRecord::TokensOffset + 1] = 0xCF;
            record.Data()[TFormulaRecord::TokensOffset + 2] = 0x07;
        }
    });
    list.ArrangeInsert(1500, 1, 0, 0, OwnSheet());
    EXPECT_EQ(list.GetFormulaText(0, 0), "=A2001*2");

    // On another sheet, a 3-D reference to the rows moved follows them.
    TSST otherSst;
    TCells away(otherSst);
    Load(away, Join({Formula(0, 0, Ref3d(100)), Formula(1, 0, Ref3d(10))}));
    TSheetInfo other;
    other.InsertedSheet = 1;
    other.FormulaSheet = 0;
    other.GetSheet = [](std::int32_t) { return 1; };
    away.CellList().ArrangeInsert(500, 1, 0, 0, other); // learns
    away.CellList().ArrangeInsert(50, 2, 0, 0, other);
    EXPECT_EQ(FirstRowNamed(away.CellList(), 0, 0), 102);
    EXPECT_EQ(FirstRowNamed(away.CellList(), 1, 0), 10);
}

TEST(CellStore, ColumnsMoveWithTheirCellsAndStopAtTheLastColumn)
{
    TSST sst;
    TCells cells(sst);
    TCellList &list = cells.CellList();
    list.SetValue(0, 1, TCellValue{1.0, -1, false});
    list.SetValue(0, 3, TCellValue{std::u16string(u"c"), -1, false});
    list.SetFormulaText(1, 4, "=B1+1", 2.0);

    list.InsertAndCopyCols(1, 1, false, OwnSheet(), 2, 2); // column B twice before C
    EXPECT_EQ(list.GetValue(0, 2).Value, Variant(1.0));
    EXPECT_EQ(list.GetValue(0, 3).Value, Variant(1.0));
    EXPECT_EQ(list.GetValue(0, 5).Value, Variant(std::u16string(u"c")));
    EXPECT_EQ(list.GetFormulaText(1, 6), "=B1+1");
    EXPECT_EQ(cells.RowRecords().GetRow(0).MaxCol(), 6);

    list.DeleteCols(2, 3, OwnSheet());
    EXPECT_EQ(list.GetValue(0, 2).Value, Variant(std::u16string(u"c")));
    EXPECT_EQ(list.GetFormulaText(1, 3), "=B1+1");

    // A cell pushed past column IV refuses the insertion; the cell stays.
    list.SetValue(2, 254, TCellValue{9.0, -1, false});
    EXPECT_EQ(MessageOf([&] { list.InsertAndCopyCols(0, 0, false, OwnSheet(), 2, 1); }),
              "Too many entries for this kind of record (256 out of a maximum of 255)");
    EXPECT_EQ(list.GetValue(2, 254).Value, Variant(9.0));
}

TEST(CellStore, RowsPushedPastTheLastRowRefuseTheCopy)
{
    TSST sst;
    TCells cells(sst);
    TCellList &list = cells.CellList();
    list.SetValue(0, 0, TCellValue{1.0, -1, false});
    list.SetValue(65534, 0, TCellValue{2.0, -1, false});
    EXPECT_EQ(MessageOf([&] { list.InsertAndCopyRows(0, 0, false, OwnSheet(), 2, 1); }),
              "Too many entries for this kind of record (65536 out of a maximum of 65535)");
    EXPECT_EQ(list.GetValue(65534, 0).Value, Variant(2.0));
    list.InsertAndCopyRows(0, 0, false, OwnSheet(), 1, 1);
    EXPECT_EQ(list.GetValue(65535, 0).Value, Variant(2.0));
}

TEST(CellStore, ManyDeletedRowsLeaveTheRestIntact)
{
    // Enough rows deleted that the store lays its cells out again.
    TSST sst;
    TCells cells(sst), kept(sst);
    for (int row = 0; row < 10000; ++row)
        for (int column = 0; column < 10; ++column) {
            const Variant value = double(row * 10 + column);
            cells.CellList().SetValue(row, column, TCellValue{value, -1, false});
            if (row % 4 == 3)
                kept.CellList().SetValue(row / 4, column, TCellValue{value, -1, false});
        }
    for (int row = 0; row < 2500; ++row)
        cells.CellList().DeleteRows(row, 3, OwnSheet());
    for (int row = 0; row < 2500; row += 997)
        EXPECT_EQ(cells.CellList().GetValue(row, 5).Value, Variant(double((row * 4 + 3) * 10 + 5)));
    EXPECT_EQ(Saved(cells), Saved(kept));
}

TEST(CellStore, RecordsReadStraightAgreeWithTheRecordClassesByteForByte)
{
    TSST sst;
    const struct
    {
        const char *what;
        Bytes records;
    } cases[] = {
        {"the value cells",
         Join({RowRecord(0, 0, 6), Cell(0x0201, 0, 0, 21, {}), Cell(0x027E, 0, 2, 22, {0x02, 0x10, 0, 0}),
               Cell(0x0203, 0, 3, 23, {0x6E, 0x86, 0x1B, 0xF0, 0xF9, 0x21, 0x09, 0x40}),
               Cell(0x0205, 0, 4, 24, {0x2A, 0x01}), Cell(0x0205, 0, 5, 25, {0x01, 0x00})})},
        {"runs of blanks and RKs",
         Join({RowRecord(3, 1, 6), Record(0x00BE, {3, 0, 1, 0, 15, 0, 16, 0, 17, 0, 3, 0}),
               Record(0x00BD, {3, 0, 4, 0, 15, 0, 2, 0, 0, 0, 15, 0, 6, 0, 0, 0, 5, 0})})},
        {"records kept whole: a long NUMBER, a LABEL, a cell past column IV",
         Join({RowRecord(0, 1, 301), Cell(0x0203, 0, 1, 15, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0xAA, 0xBB}),
               Cell(0x0204, 0, 2, 15, {3, 0, 0, 'a', 'b', 'c'}), Cell(0x0201, 0, 300, 15, {})})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TCells straight(sst), asRecords(sst);
        Load(straight, c.records);
        LoadAsRecords(asRecords, c.records);
        const Bytes written = Saved(straight);
        EXPECT_EQ(written, Saved(asRecords));
        // After DIMENSIONS the records come back as they were read.
        ASSERT_GE(written.size(), 18u);
        EXPECT_EQ(Bytes(written.begin() + 18, written.end()), c.records);
    }
}

TEST(CellStore, OfTwoRecordsForOneCellTheLaterIsKept)
{
    TSST sst;
    const struct
    {
        const char *what;
        Bytes records;
        Bytes kept; // the row's cell records as saved
    } cases[] = {
        {"a BLANK, then an RK",
         Join({RowRecord(2, 0, 1), Cell(0x0201, 2, 0, 30, {}), Cell(0x027E, 2, 0, 31, {0x06, 0, 0, 0})}),
         Cell(0x027E, 2, 0, 31, {0x06, 0, 0, 0})},
        {"an RK, then a BLANK",
         Join({RowRecord(2, 0, 1), Cell(0x027E, 2, 0, 31, {0x06, 0, 0, 0}), Cell(0x0201, 2, 0, 30, {})}),
         Cell(0x0201, 2, 0, 30, {})},
        {"a MULBLANK, then a NUMBER inside it",
         Join({RowRecord(2, 0, 3), Record(0x00BE, {2, 0, 0, 0, 15, 0, 16, 0, 17, 0, 2, 0}),
               Cell(0x0203, 2, 1, 40, {0x6E, 0x86, 0x1B, 0xF0, 0xF9, 0x21, 0x09, 0x40})}),
         Join({Cell(0x0201, 2, 0, 15, {}),
               Cell(0x0203, 2, 1, 40, {0x6E, 0x86, 0x1B, 0xF0, 0xF9, 0x21, 0x09, 0x40}),
               Cell(0x0201, 2, 2, 17, {})})},
        {"a LABEL kept whole, then a BLANK",
         Join({RowRecord(2, 0, 1), Cell(0x0204, 2, 0, 15, {3, 0, 0, 'a', 'b', 'c'}),
               Cell(0x0201, 2, 0, 30, {})}),
         Cell(0x0201, 2, 0, 30, {})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TCells straight(sst), asRecords(sst);
        Load(straight, c.records);
        LoadAsRecords(asRecords, c.records);
        const Bytes written = Saved(straight);
        EXPECT_EQ(written, Saved(asRecords));
        // DIMENSIONS, the ROW record, then the cells.
        ASSERT_GE(written.size(), 18u + 20u);
        EXPECT_EQ(Bytes(written.begin() + 38, written.end()), c.kept);
        EXPECT_EQ(straight.CellList().CellCount(2), asRecords.CellList().CellCount(2));
    }
}

// Some writers give a row two ROW records; the later one stands, as for cells.
TEST(CellStore, OfTwoRowRecordsForOneRowTheLaterIsKept)
{
    TSST sst;
    const auto row = [](std::uint16_t height, std::size_t extra) {
        Bytes data;
        for (int w : {4, 0, 1, int(height), 0, 0, 0x0140, 15})
            PutWord(data, std::uint16_t(w));
        data.resize(data.size() + extra, 0); // a longer record is kept whole
        return Record(0x0208, data);
    };
    const struct
    {
        const char *what;
        Bytes records;
        std::uint16_t height;
    } cases[] = {
        {"two plain ones", Join({row(300, 0), row(450, 0)}), 450},
        {"a long one, then a plain one", Join({row(300, 4), row(450, 0)}), 450},
        {"a plain one, then a long one", Join({row(300, 0), row(450, 4)}), 450},
        {"with a cell between them", Join({row(300, 0), Cell(0x0201, 4, 0, 15, {}), row(450, 0)}), 450},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TCells straight(sst), asRecords(sst);
        Load(straight, c.records);
        LoadAsRecords(asRecords, c.records);
        for (TCells *cells : {&straight, &asRecords})
            EXPECT_EQ(cells->Store().RowHeight(4), c.height);
        EXPECT_EQ(Saved(straight), Saved(asRecords));
    }
}

TEST(CellStore, SavedRowsSpanTheirCellsWhateverSpanTheyDeclared)
{
    TSST sst;
    const struct
    {
        const char *what;
        std::uint16_t first, lastPlusOne; // as the ROW record declares them
    } cases[] = {
        {"(0, 0), as other writers declare", 0, 0},
        {"narrower than the cells", 3, 4},
        {"wider than the cells", 0, 200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TCells cells(sst);
        Load(cells, Join({RowRecord(0, c.first, c.lastPlusOne), Cell(0x0201, 0, 2, 15, {}),
                          Cell(0x027E, 0, 5, 15, {0x06, 0, 0, 0}), RowRecord(1, c.first, c.lastPlusOne),
                          Cell(0x0201, 1, 4, 15, {}), RowRecord(2, c.first, c.lastPlusOne)}));
        EXPECT_EQ(cells.RowRecords().MaxRowColumn(), 6);
        const std::vector<WrittenRecord> written = Split(Saved(cells));
        ASSERT_EQ(written.size(), 7u);
        // DIMENSIONS: rows 0..2, columns 2..5.
        EXPECT_EQ(written[0].Data, Join({Bytes{0, 0, 0, 0, 3, 0, 0, 0, 2, 0, 6, 0, 0, 0}}));
        const std::pair<int, int> spans[] = {{2, 6}, {4, 5}, {0, 0}};
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(written[1 + row].Id, 0x0208);
            EXPECT_EQ(written[1 + row].Data[2] | written[1 + row].Data[3] << 8, spans[row].first) << row;
            EXPECT_EQ(written[1 + row].Data[4] | written[1 + row].Data[5] << 8, spans[row].second) << row;
        }
        const std::uint16_t cellIds[] = {0x0201, 0x027E, 0x0201};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(written[4 + i].Id, cellIds[i]);
    }
}

TEST(CellStore, RecordsReadStraightAreRefusedAsTheRecordClassesRefuseThem)
{
    TSST sst;
    sst.AddString(u"only");
    const struct
    {
        const char *what;
        Bytes records;
        const char *message;
    } cases[] = {
        {"a text past the string table", Cell(0x00FD, 0, 0, 15, {1, 0, 0, 0}),
         "Error reading Excel records. File invalid"},
        {"a STRING after a number", Join({Cell(0x027E, 0, 0, 15, {2, 0, 0, 0}), Record(0x0207, {0, 0, 0})}),
         "Error reading Excel records. File invalid"},
        {"a NUMBER cut short", Record(0x0203, {0, 0, 0}), "Record with ID 0x203 is invalid"},
        {"a MULRK whose last column is wrong", Record(0x00BD, {0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 5, 0}),
         "Record with ID 0xBD is invalid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TCells cells(sst);
        EXPECT_EQ(MessageOf([&] { Load(cells, c.records); }), c.message);
    }
    // A text cell within the table reads its string.
    TCells cells(sst);
    Load(cells, Cell(0x00FD, 0, 0, 15, {0, 0, 0, 0}));
    EXPECT_EQ(cells.CellList().GetValue(0, 0).Value, Variant(std::u16string(u"only")));
}

} // namespace
