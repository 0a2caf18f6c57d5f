// Reference shifting in token arrays: insertion, deletion, block copy, sheet
// copy and shared-formula conversion, the edge cases first.
#include "FakeWorkbook_fixture.h"

#include "spreadsheet/formula/ETokenException.h"
#include "spreadsheet/formula/FormulaShift.h"

#include <gtest/gtest.h>

using namespace spreadsheet;
using namespace formula_test;

namespace {

// Runs formula tokens written as hex text through the shifting calls, which edit the byte array in
// place, and compares the result as hex text again. Op selects the call for a table row and
// decides how its position numbers are read, and one loop drives the whole table. The tests after
// it set up what a table row cannot express: tokens that must raise, a data-table cell, a copied
// sheet with its names, and a range inside a larger array.
enum class Op { Insert, Copy, Shared };

struct ShiftCase
{
    const char *what;
    Op op;
    // A negative count deletes: -3 at row 5 removes rows 5, 6 and 7. The two offsets matter to
    // Copy alone; the loop passes zeros in their place for Insert and does not use them for
    // Shared.
    int rowPos, rowCount, rowOffset, colPos, colCount,
        colOffset; // Shared: base row in rowPos, column in colPos
    const char *before;
    // Compared as text, so it must have the spacing and lower case that ToHex writes. In 24 0c 00
    // 00 c0 the id is followed by row 12 with its low byte first, column 0 and the flags, where 80
    // marks a relative row and 40 a relative column. A reference pushed off the sheet changes its
    // id and keeps its operands: row 65534 plus 2 passes the last row, 65535, so 44 becomes 4a and
    // fe ff stays.
    const char *after;
};

// Rows and columns below are 0-based; the context's sheets are all 0 unless
// a 3D reference says otherwise (extern index 1 is sheet 1).
const ShiftCase shiftCases[] = {
    {"insert 2 rows at 10: row 12 moves", Op::Insert, 10, 2, 0, 0, 0, 0, "24 0c 00 00 c0", "24 0e 00 00 c0"},
    {"insert 2 rows at 10: row 9 stays", Op::Insert, 10, 2, 0, 0, 0, 0, "24 09 00 00 c0", "24 09 00 00 c0"},
    {"insert pushes row 65534 out: error form, operands kept", Op::Insert, 10, 2, 0, 0, 0, 0,
     "44 fe ff 00 c0", "4a fe ff 00 c0"},
    {"insert moves absolute references too", Op::Insert, 10, 2, 0, 0, 0, 0, "24 0c 00 00 00",
     "24 0e 00 00 00"},
    {"insert columns", Op::Insert, 0, 0, 0, 2, 3, 0, "24 00 00 05 c0 24 00 00 01 c0",
     "24 00 00 08 c0 24 00 00 01 c0"},
    {"delete rows 5-7: row 6 is deleted", Op::Insert, 5, -3, 0, 0, 0, 0, "24 06 00 00 c0", "2a 06 00 00 c0"},
    {"delete rows 5-7: row 9 moves up", Op::Insert, 5, -3, 0, 0, 0, 0, "24 09 00 00 c0", "24 06 00 00 c0"},
    {"delete rows 5-7: area 6..10 becomes 5..7", Op::Insert, 5, -3, 0, 0, 0, 0, "25 06 00 0a 00 00 c0 00 c0",
     "25 05 00 07 00 00 c0 00 c0"},
    {"delete rows 5-7: area 2..6 becomes 2..4", Op::Insert, 5, -3, 0, 0, 0, 0, "25 02 00 06 00 00 c0 00 c0",
     "25 02 00 04 00 00 c0 00 c0"},
    {"delete rows 5-7: area 5..7 is deleted", Op::Insert, 5, -3, 0, 0, 0, 0, "25 05 00 07 00 00 c0 00 c0",
     "2b 05 00 07 00 00 c0 00 c0"},
    {"delete rows 5-7: a whole column keeps 65535", Op::Insert, 5, -3, 0, 0, 0, 0,
     "25 00 00 ff ff 00 c0 00 c0", "25 00 00 ff ff 00 c0 00 c0"},
    {"delete columns 3-4: area C..G becomes C..E", Op::Insert, 0, 0, 0, 3, -2, 0,
     "25 00 00 00 00 02 c0 06 c0", "25 00 00 00 00 02 c0 04 c0"},
    {"delete columns 3-4: area D..E is deleted", Op::Insert, 0, 0, 0, 3, -2, 0, "25 00 00 00 00 03 c0 04 c0",
     "2b 00 00 00 00 03 c0 04 c0"},
    {"delete columns 3-4: area F..H moves to D..F", Op::Insert, 0, 0, 0, 3, -2, 0,
     "25 00 00 00 00 05 c0 07 c0", "25 00 00 00 00 03 c0 05 c0"},
    {"delete columns 3-4: whole rows keep IV", Op::Insert, 0, 0, 0, 3, -2, 0, "25 00 00 00 00 00 c0 ff c0",
     "25 00 00 00 00 00 c0 ff c0"},
    {"copy 4 rows down: relative row moves", Op::Copy, 0, 0, 4, 0, 0, 0, "44 02 00 01 c0", "44 06 00 01 c0"},
    {"copy 4 rows down: absolute row stays", Op::Copy, 0, 0, 4, 0, 0, 0, "44 02 00 01 40", "44 02 00 01 40"},
    {"copy 4 rows down: row 65533 falls off", Op::Copy, 0, 0, 4, 0, 0, 0, "44 fd ff 01 c0", "4a fd ff 01 c0"},
    {"copy 2 columns right: mixed reference", Op::Copy, 0, 0, 0, 0, 0, 2, "44 02 00 01 80", "44 02 00 01 80"},
    {"copy 2 columns right: relative column", Op::Copy, 0, 0, 0, 0, 0, 2, "44 02 00 01 40", "44 02 00 03 40"},
    {"copy moves a relative whole column area into its error form", Op::Copy, 0, 0, 1, 0, 0, 0,
     "25 00 00 ff ff 00 c0 00 c0", "2b 01 00 ff ff 00 c0 00 c0"},
    {"3D reference on another sheet: not moved by insertion", Op::Insert, 0, 5, 0, 0, 0, 0,
     "3a 01 00 03 00 00 c0", "3a 01 00 03 00 00 c0"},
    {"3D reference on another sheet: moved by a copy", Op::Copy, 0, 0, 5, 0, 0, 0, "3a 01 00 03 00 00 c0",
     "3a 01 00 08 00 00 c0"},
    {"3D reference on the changed sheet moves, its error form is 3D", Op::Insert, 0, 2, 0, 0, 0, 0,
     "3a 00 00 fe ff 00 c0", "3c 00 00 fe ff 00 c0"},
    {"shared formula: AreaN becomes Area at the cell", Op::Shared, 10, 0, 0, 2, 0, 0,
     "2d 01 00 02 00 00 c0 00 c0", "25 0b 00 0c 00 02 c0 02 c0"},
    {"shared formula: a negative column offset stays inside the column byte", Op::Shared, 10, 0, 0, 2, 0, 0,
     "4c ff ff ff c0", "44 09 00 01 c0"},
    {"shared formula: absolute parts are kept", Op::Shared, 10, 0, 0, 2, 0, 0, "4c 03 00 01 00",
     "44 03 00 01 00"},
    {"walk skips every other token", Op::Insert, 0, 1, 0, 0, 0, 0,
     "17 02 01 61 00 62 00 1c 07 1d 01 1e 01 00 1f 00 00 00 00 00 00 f0 3f 41 04 00 42 01 04 00 19 04 01 00 "
     "00 00 "
     "00 00 20 00 00 00 00 00 00 00 43 01 00 00 00 39 00 00 01 00 00 00 49 05 00 24 00 00 00 c0",
     "17 02 01 61 00 62 00 1c 07 1d 01 1e 01 00 1f 00 00 00 00 00 00 f0 3f 41 04 00 42 01 04 00 19 04 01 00 "
     "00 00 "
     "00 00 20 00 00 00 00 00 00 00 43 01 00 00 00 39 00 00 01 00 00 00 49 05 00 24 01 00 00 c0"},
};

TEST(FormulaShift, MovesReferences)
{
    ShiftContext context;
    // Extern index and sheet number are the same here, so 3a 01 00 points at sheet 1 and stays put
    // when rows go into sheet 0, while 3a 00 00 moves.
    context.SheetOfExternRef = [](int index) { return index; };
    for (const ShiftCase &c : shiftCases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> data = Hex(c.before);
        // Insertion goes by position and moves absolute parts too; a copy, chosen by the last
        // argument, adds the offsets to the relative parts only. Shared tokens hold offsets from
        // the base cell that wrap around: with base row 10 and column 2, row ff ff and column ff
        // mean -1 each and give row 9 and column 1.
        if (c.op == Op::Insert)
            ShiftTokensOnInsert(data, 0, data.size(), c.rowPos, c.rowCount, 0, c.colPos, c.colCount, 0,
                                context, false);
        else if (c.op == Op::Copy)
            ShiftTokensOnInsert(data, 0, data.size(), 0, 0, c.rowOffset, 0, 0, c.colOffset, context, true);
        else
            ConvertSharedTokens(data, 0, data.size(), c.rowPos, c.colPos);
        // Comparing the whole array also catches a changed length or a damaged neighbouring token.
        EXPECT_EQ(ToHex(data), c.after);
    }
}

TEST(FormulaShift, UnwalkableTokensRaiseWithTheirId)
{
    const struct
    {
        const char *tokens;
        // The id of the token the walk stopped at, also when that token is a known one whose
        // operands run past the end: 24 00 00 has only two of its four operand bytes.
        uint32_t id;
    } cases[] = {
        {"01 00 00 00 00", 0x01},    {"1e 01 00 18", 0x18}, {"24 00 00", 0x24},       {"17 05 00 61", 0x17},
        {"19 04 05 00 00 00", 0x19}, {"3e", 0x3E},          {"84 00 00 00 00", 0x84},
    };
    // No array here holds a 3a or 3b reference, so the sheet lookup can stay unset.
    const ShiftContext context;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tokens);
        std::vector<uint8_t> data = Hex(c.tokens);
        try {
            ShiftTokensOnInsert(data, 0, data.size(), 0, 1, 0, 0, 0, 0, context, false);
            ADD_FAILURE() << "walked";
        } catch (const ETokenException &e) {
            EXPECT_EQ(e.TokenId(), c.id);
        }
    }
}

TEST(FormulaShift, DataTableReferenceFollowsRowsOrFails)
{
    ShiftContext context;
    std::vector<uint8_t> data = Hex("02 05 00 01 00");
    // This token holds a 16-bit row and a 16-bit column without flags. Row 5 is below the
    // insertion at row 3, so it becomes 7.
    ShiftTokensOnInsert(data, 0, data.size(), 3, 2, 0, 0, 0, 0, context, false);
    EXPECT_EQ(ToHex(data), "02 07 00 01 00");
    try {
        // Continues with the array the first call changed: the reference is now at row 7, and rows
        // 6 and 7 are deleted. The call has to raise here instead of writing an error form as it
        // does for cell references.
        ShiftTokensOnInsert(data, 0, data.size(), 6, -2, 0, 0, 0, 0, context, false);
        ADD_FAILURE() << "a deleted data-table cell was kept";
    } catch (const ETokenException &e) {
        EXPECT_EQ(e.TokenId(), 0x02u);
    }
}

TEST(FormulaShift, SheetCopyRepointsOwnSheetAndLocalNames)
{
    FakeWorkbook book;
    // The number is the sheet a name is local to, -1 for a global one. Name tokens count from 1,
    // so 43 01 is the Rate of sheet 0 and its twin on sheet 3 is 43 03.
    book.names = {{QStringLiteral("Rate"), 0}, {QStringLiteral("Total"), -1}, {QStringLiteral("Rate"), 3}};
    ShiftContext context;
    context.OwnSheet = 0;
    context.TargetSheet = 3;
    context.Names = &book;
    // Index 7 leads to the own sheet and is replaced by 9, the index of target sheet 3. Index 2
    // leads to sheet 1 and must stay as it is.
    context.SheetOfExternRef = [](int index) { return index == 7 ? 0 : 1; };
    context.ExternRefOfSheet = [](int sheet) { return sheet == 3 ? 9 : -1; };
    // A 3D reference to the own sheet, one to another sheet, a local name, a
    // global name without a local twin.
    std::vector<uint8_t> data =
        Hex("3a 07 00 00 00 00 c0 3a 02 00 00 00 00 c0 43 01 00 00 00 43 02 00 00 00");
    ShiftTokensOnSheetCopy(data, 0, data.size(), context);
    EXPECT_EQ(ToHex(data), "3a 09 00 00 00 00 c0 3a 02 00 00 00 00 c0 43 03 00 00 00 43 02 00 00 00");
}

TEST(FormulaShift, WalksOnlyTheGivenRange)
{
    const ShiftContext context;
    std::vector<uint8_t> data = Hex("ff 24 01 00 00 c0 ff");
    // The end is exclusive: bytes 1 to 5 are the reference, and the ff on each side must be
    // neither read as a token nor changed.
    ShiftTokensOnInsert(data, 1, 6, 0, 1, 0, 0, 0, 0, context, false);
    EXPECT_EQ(ToHex(data), "ff 24 02 00 00 c0 ff");
}

} // namespace
