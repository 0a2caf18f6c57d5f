// FORMULA, NAME, SHRFMLA and TABLE records: cached results, recalculation on
// load, shared formulas, moves of rows and columns, name ranges.
#include "FakeWorkbook_fixture.h"

#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TBoundSheetRecordList.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/core/MemoryStream.h"
#include "spreadsheet/formula/FormulaRecords.h"
#include "spreadsheet/formula/TArrayRecord.h"
#include "spreadsheet/formula/TFormulaRecord.h"
#include "spreadsheet/formula/TNameRecord.h"
#include "spreadsheet/formula/TShrFmlaRecord.h"
#include "spreadsheet/formula/TStringRecord.h"
#include "spreadsheet/formula/TTableRecord.h"

#include <gtest/gtest.h>

using namespace spreadsheet;
using namespace formula_test;

namespace {

// A FORMULA at row 1, column 2 with the given 8 result bytes and tokens.
std::vector<uint8_t> FormulaData(const std::string &result, const std::string &tokens)
{
    // The fixed part is 22 bytes: row, column and format (6), the result (8), flags (2), four more
    // bytes (4) and the token size (2). The tests' offsets rest on this: the result is at 6, the
    // flags at 14, the size at 20 and the tokens at 22. The result must come to 8 bytes, and the
    // tokens must stay under 256 because the size's high byte is fixed at 0.
    auto t = Hex(tokens);
    auto data = Hex("0100 0200 0f00" + result + "0000 11223344");
    data.push_back(uint8_t(t.size()));
    data.push_back(0);
    data.insert(data.end(), t.begin(), t.end());
    return data;
}

TEST(TFormulaRecord, CachedResultsAndRecalculationOnLoad)
{
    TFormulaRecord number(0x0006, FormulaData("0000000000000c40", "1e 01 00"));
    // The value is decoded before the stored bytes are replaced, so the record still answers 3.5
    // while its data already holds error 0 with the flags 02 00 and the four bytes after them
    // cleared.
    EXPECT_EQ(std::get<double>(number.GetValue()), 3.5);
    EXPECT_EQ(ToHex(std::vector<uint8_t>(number.Data().begin() + 6, number.Data().begin() + 22)),
              "02 00 00 00 00 00 ff ff 02 00 00 00 00 00 03 00");

    // A result ending in ff ff is not a number: its first byte gives the kind (0 text, 1 boolean,
    // 2 error, 3 empty) and its third the boolean or the error code, here 2a for #N/A.
    TFormulaRecord error(0x0006, FormulaData("02002a000000ffff", "1e 01 00"));
    EXPECT_EQ(std::get<std::u16string>(error.GetValue()), u"#N/A");
    TFormulaRecord text(0x0006, FormulaData("0000000000 00ffff", "1e 01 00"));
    EXPECT_EQ(std::get<std::u16string>(text.GetValue()), u"");
    TFormulaRecord flag(0x0006, FormulaData("0100010000 00ffff", "1e 01 00"));
    EXPECT_EQ(std::get<bool>(flag.GetValue()), true);
    TFormulaRecord empty(0x0006, FormulaData("0300000000 00ffff", "1e 01 00"));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(empty.GetValue()));

    // A clone decodes the stored result again: the recalculation error.
    const auto clone = number.Clone();
    EXPECT_EQ(std::get<std::u16string>(static_cast<TFormulaRecord &>(*clone).GetValue()), u"#NULL!");
    // A formula built for a cell keeps its result in the data, so its clone reads 5.0 again,
    // unlike the clone of a loaded one.
    const auto built = TFormulaRecord::CreateForCell(0x0006, 4, 5, 15, 25, Variant(5.0));
    EXPECT_EQ(std::get<double>(built->GetValue()), 5.0);
    EXPECT_EQ(std::get<double>(static_cast<TFormulaRecord &>(*built->Clone()).GetValue()), 5.0);
    const auto boolean = TFormulaRecord::CreateForCell(0x0006, 0, 0, 15, 25, Variant(true));
    EXPECT_EQ(ToHex(std::vector<uint8_t>(boolean->Data().begin() + 6, boolean->Data().begin() + 14)),
              "01 00 01 00 00 00 ff ff");

    // Seven bytes end inside the result, short of the fixed part, and must be refused.
    EXPECT_THROW(TFormulaRecord(0x0006, Hex("0100 0200 0f00 00")), EExcelException);
}

TEST(TFormulaRecord, StoresAComputedResultOrAnEmptyText)
{
    // A formula made for a cell has no calculate-on-load mark until it is saved.
    const auto formula = TFormulaRecord::CreateForCell(0x0006, 0, 0, 15, 25, Variant());
    // The ten bytes compared are the result and the flags: 2.5 as a double, then 02 00.
    formula->SetCachedResult(2.5);
    EXPECT_EQ(ToHex(std::vector<uint8_t>(formula->Data().begin() + 6, formula->Data().begin() + 16)),
              "00 00 00 00 00 00 04 40 02 00");
    EXPECT_EQ(std::get<double>(formula->GetValue()), 2.5);
    // Without a result the bytes take the empty kind, 03, and the value reads as an empty text; a
    // record loaded with that same kind holds no value at all.
    formula->SetCachedResult(std::nullopt);
    EXPECT_EQ(ToHex(std::vector<uint8_t>(formula->Data().begin() + 6, formula->Data().begin() + 16)),
              "03 00 00 00 00 00 ff ff 02 00");
    EXPECT_EQ(std::get<std::u16string>(formula->GetValue()), u"");
}

TEST(TFormulaRecord, SharedFormulaExpandsForItsCell)
{
    // Token 01 is a link to the cell that owns the shared formula, here row 10, column 2. The key
    // packs the column above the row, giving 0x0002000A.
    TFormulaRecord formula(0x0006, FormulaData("0000000000000000", "01 0a 00 02 00"));
    std::uint32_t key = 0;
    ASSERT_TRUE(formula.IsSharedFormulaRef(key));
    EXPECT_EQ(key, 0x0002000Au);
    // SHRFMLA of A11:C12: an AreaN one row down, and a RefN one column left.
    const auto shared = Hex("0a00 0b00 00 02 00 02 0e00 2d 01 00 02 00 00 c0 00 c0 4c 00 00 ff c0");
    // Offsets in the shared tokens are added to this cell, row 1 and column 2. The area's rows +1
    // and +2 become 2 and 3, and the single reference's column byte ff, which is -1, becomes
    // column 1. The tokens grow from the 5-byte link to 9 + 5 = 14 bytes, and the return value is
    // that difference.
    const std::int64_t grown = formula.ExpandSharedFormula(shared);
    EXPECT_EQ(grown, 14 - 5);
    EXPECT_EQ(ToHex(std::vector<uint8_t>(formula.Data().begin() + 20, formula.Data().end())),
              "0e 00 25 02 00 03 00 02 c0 02 c0 44 01 00 01 c0");
    EXPECT_FALSE(formula.IsSharedFormulaRef(key));
    // The size claims 255 token bytes where one follows.
    EXPECT_THROW(formula.ExpandSharedFormula(Hex("0a00 0b00 00 02 00 02 ff00 2d")), EExcelException);
}

TEST(TFormulaRecord, MovesWithRowsAndCopies)
{
    // The rows are inserted on the formula's own sheet, which is what makes its references without
    // a sheet move.
    TSheetInfo info;
    info.InsertedSheet = 0;
    info.FormulaSheet = 0;
    TFormulaRecord formula(0x0006, FormulaData("0000000000000000", "44 05 00 00 c0"));
    // Two rows go in at row 1: the cell moves from row 1 to 3 and its reference from row 5 to 7.
    formula.ArrangeInsert(1, 2, 0, 0, info);
    EXPECT_EQ(formula.Row(), 3);
    EXPECT_EQ(ToHex({formula.TokenData().begin(), formula.TokenData().end()}), "44 07 00 00 c0");

    // Copied down 3 rows: the relative reference and the TABLE move, the ARRAY stays.
    formula.AttachRecord(
        std::make_unique<TTableRecord>(0x0236, Hex("0300 0400 01 02 0000 0100 0100 ffff ffff")));
    formula.AttachRecord(std::make_unique<TArrayRecord>(0x0221, Hex("0300 0400 01 02 0000 00000000 0000")));
    // The TABLE's range and the row of its first input cell move by 3, while the ffff pair stays
    // as it is. The ARRAY stays because this formula's token is a plain reference; the linked
    // formula further down takes its ARRAY along.
    formula.ArrangeCopy(3, 0);
    EXPECT_EQ(formula.Row(), 6);
    EXPECT_EQ(ToHex({formula.TokenData().begin(), formula.TokenData().end()}), "44 0a 00 00 c0");
    EXPECT_EQ(ToHex(formula.TableRecord()->Data()), "06 00 07 00 01 02 03 00 04 00 01 00 ff ff ff ff");
    EXPECT_EQ(ToHex(formula.ArrayRecord()->Data()), "03 00 04 00 01 02 00 00 00 00 00 00 00 00");
    // Written as the formula, its ARRAY, then its TABLE.
    EXPECT_EQ(formula.AttachedRecords()[0]->Id(), 0x0221);
    // The TABLE was attached first, so the order comes from the kind of record and not from the
    // order of the calls.
    EXPECT_EQ(formula.AttachedRecords()[1]->Id(), 0x0236);

    // The first cell of an array formula B2:B3 (its token links to itself):
    // the link, the ARRAY's range and its references follow rows and copies.
    TFormulaRecord first(0x0006, FormulaData("0000000000000000", "01 01 00 02 00"));
    first.AttachRecord(
        std::make_unique<TArrayRecord>(0x0221, Hex("0100 0200 02 02 0000 00000000 0500 44 00 00 00 c0")));
    // One row inserted at row 0 moves the cell and its link from row 1 to 2, the range from rows 1
    // and 2 to 2 and 3, and the reference inside the ARRAY from row 0 to 1. The copy by 3 then
    // adds 3 to each of them. The link and the range's first row must stay equal to the cell's
    // row.
    first.ArrangeInsert(0, 1, 0, 0, info);
    EXPECT_EQ(first.Row(), 2);
    EXPECT_EQ(ToHex({first.TokenData().begin(), first.TokenData().end()}), "01 02 00 02 00");
    EXPECT_EQ(ToHex(first.ArrayRecord()->Data()), "02 00 03 00 02 02 00 00 00 00 00 00 05 00 44 01 00 00 c0");
    first.ArrangeCopy(3, 0);
    EXPECT_EQ(first.Row(), 5);
    EXPECT_EQ(ToHex({first.TokenData().begin(), first.TokenData().end()}), "01 05 00 02 00");
    EXPECT_EQ(ToHex(first.ArrayRecord()->Data()), "05 00 06 00 02 02 00 00 00 00 00 00 05 00 44 04 00 00 c0");

    // Another cell of an array formula whose first cell's row is deleted:
    // its link becomes a deleted reference.
    TFormulaRecord part(0x0006, FormulaData("0000000000000000", "01 00 00 02 00"));
    // A count of -1 deletes row 0, the row the link names. The token turns from 01 to 4a and keeps
    // its 5 bytes, so the record's size does not change.
    part.ArrangeInsert(0, -1, 0, 0, info);
    EXPECT_EQ(part.Row(), 0);
    EXPECT_EQ(ToHex({part.TokenData().begin(), part.TokenData().end()}), "4a 00 00 02 00");
}

TEST(TNameRecord, RangeOfASingleReferenceGrowsIntoAnArea)
{
    // "Rate": global name, =Sheet1!$B$3 (external sheet 0).
    TNameRecordList list;
    // The name's text starts at offset 15 and its 7 token bytes at 19: token 3a, external sheet 0,
    // row 2, column 1. The stored sheet number is 0 for a global name, which Sheet() gives as -1.
    list.Add(std::make_unique<TNameRecord>(
        0x0018, Hex("0000 00 04 0700 0000 0000 00000000 00 52617465 3a 0000 0200 0100")));
    auto &name = static_cast<TNameRecord &>(*list.Item(0));
    EXPECT_EQ(name.GetName().toStdString(), "Rate");
    EXPECT_EQ(name.Sheet(), -1);
    EXPECT_EQ(name.FirstRow(), 2);
    EXPECT_EQ(name.LastCol(), 1);
    // The callback turns the external sheet index into a sheet; adding 10 proves that index 0 went
    // through it.
    EXPECT_EQ(name.RangeSheet([](int index) { return index + 10; }), 10);
    const std::int64_t before = list.TotalSize();

    // One cell cannot hold two columns, so token 3a (7 bytes) is replaced by the area token 3b (11
    // bytes) with the row and first column doubled. The list is passed along so that its total can
    // take in the 4 extra bytes.
    name.SetLastCol(5, &list);
    EXPECT_EQ(name.TokenSize(), 11);
    EXPECT_EQ(name.FirstCol(), 1);
    EXPECT_EQ(name.LastCol(), 5);
    EXPECT_EQ(ToHex(std::vector<uint8_t>(name.Data().begin() + 19, name.Data().end())),
              "3b 00 00 02 00 02 00 01 00 05 00");
    // The list's running total follows the record's growth.
    EXPECT_EQ(list.TotalSize(), before + 4);

    // A global name belongs to no sheet, so shifting sheets from 0 on leaves it at -1.
    name.ShiftSheet(0, 3);
    EXPECT_EQ(name.Sheet(), -1);
}

TEST(TNameRecord, LocalNamesFollowSheetsAndBuildFromText)
{
    FakeWorkbook book;
    // The blanks around the text are dropped, and the plain A1:B2 becomes an area on "Sheet Two".
    // The workbook's external sheet table starts empty, so that sheet gets index 0. The owning
    // sheet 1 is stored counted from 1, as 02 00.
    const auto name = TNameRecord::CreateFromText(QStringLiteral("Zona"), QStringLiteral(" =A1:B2 "), 0, 1,
                                                  QStringLiteral("Sheet Two"), &book, &book);
    EXPECT_EQ(ToHex(name->Data()),
              "00 00 00 04 0b 00 02 00 02 00 00 00 00 00 00 5a 6f 6e 61 3b 00 00 00 00 01 00 00 00 01 00");
    EXPECT_EQ(name->Sheet(), 1);
    // Sheets from the given index on move: 1 becomes 3 here, while the next call starts at 5 and
    // leaves 3 alone.
    name->ShiftSheet(1, 2);
    EXPECT_EQ(name->Sheet(), 3);
    name->ShiftSheet(5, 2);
    EXPECT_EQ(name->Sheet(), 3);
    // A blank formula text gives a record without data instead of an error.
    EXPECT_TRUE(TNameRecord::CreateFromText(QStringLiteral("Gol"), QStringLiteral("  "), 0, -1,
                                            QStringLiteral("Sheet1"), &book, &book)
                    ->Data()
                    .empty());

    TSheetInfo info;
    info.InsertedSheet = 1;
    info.FormulaSheet = 1;
    // Whether the area moves depends on the sheet it refers to, not on the sheet owning the name,
    // which is 3 by now. External index 0 resolves to sheet 1, the one rows are inserted in, so
    // the first row goes from 0 to 4.
    info.GetSheet = [&book](int index) { return book.externSheets.at(size_t(index)).first; };
    const auto moved = name->Clone();
    static_cast<TNameRecord &>(*moved).ArrangeInsert(0, 4, 0, 0, info);
    EXPECT_EQ(static_cast<TNameRecord &>(*moved).FirstRow(), 4);
}

TEST(FormulaRecords, ReaderBuildsTheFormulaClasses)
{
    // Registration has to come before the read, which otherwise would not know the formula classes
    // the casts below look for.
    RegisterFormulaRecords();
    // FORMULA with a following STRING, then SHRFMLA.
    std::vector<uint8_t> stream = Hex("0600 1900");
    const auto formula = FormulaData("0000000000 00ffff", "1e 01 00");
    stream.insert(stream.end(), formula.begin(), formula.end());
    // The STRING has 6 bytes (length 3, an options byte, "abc"), and the SHRFMLA has 13: a 10-byte
    // head ending in the token size, then 3 token bytes.
    const auto rest = Hex("0702 0600 0300 00 616263  bc04 0d00 0000 0000 00 00 00 01 0300 1e0100");
    stream.insert(stream.end(), rest.begin(), rest.end());
    MemoryStream input(stream);
    const auto contents = ReadRecordStream(input);
    ASSERT_EQ(contents.Records.size(), 3u);
    EXPECT_NE(dynamic_cast<TFormulaRecord *>(contents.Records[0].get()), nullptr);
    const auto *text = dynamic_cast<TStringRecord *>(contents.Records[1].get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), u"abc");
    // The STRING keeps its text but counts as 0 bytes in size totals.
    EXPECT_EQ(text->TotalSize(), 0);
    EXPECT_NE(dynamic_cast<TShrFmlaRecord *>(contents.Records[2].get()), nullptr);
}

} // namespace
