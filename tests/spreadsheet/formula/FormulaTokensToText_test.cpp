// Token arrays that only come from files, rendered to text: jump tables,
// whole rows and columns, array constants, names, unknown and damaged tokens.
#include "FakeWorkbook_fixture.h"

#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/formula/FormulaTokensToText.h"

#include <gtest/gtest.h>

using namespace spreadsheet;
using namespace formula_test;

namespace {

FakeWorkbook Book()
{
    FakeWorkbook book;
    book.externSheets = {{0, 0}, {1, 1}, {2, 2}};
    book.names = {{QStringLiteral("CotaTVA"), -1}};
    book.externNames[{0, 1}] = QStringLiteral("EUROCONVERT");
    // An ARRAY record at C6 holding =A1 and a TABLE at B4 with both input cells.
    book.arrays[{5, 2}] = Hex("0500 0500 02 02 0000 00000000 0500 4400 0000 c0");
    book.tables[{3, 1}] = Hex("0300 0500 01 02 0800 0000 0000 0100 0100");
    return book;
}

struct RenderCase
{
    const char *tokens;
    const char *extra;
    const char *text;
};

const RenderCase renderCases[] = {
    {"44 00 00 00 c0 1e 02 00 03", "", "=A1+2"},
    {"44 00 00 00 00 1e 02 00 03", "", "=$A$1+2"},
    // IF with its jump attributes, CHOOSE with a jump table.
    {"44 00 00 00 c0 19 02 08 00 1e 01 00 19 08 07 00 1e 02 00 19 08 03 00 42 03 01 00", "", "=IF(A1,1,2)"},
    {"44 00 00 00 c0 19 04 01 00 08 00 0e 00 1e 01 00 19 08 07 00 1e 02 00 19 08 03 00 42 03 64 00", "",
     "=CHOOSE(A1,1,2)"},
    // Whole columns and rows, relative and absolute.
    {"25 00 00 ff ff 00 c0 02 c0", "", "=A:C"},
    {"25 00 00 ff ff 00 00 02 00", "", "=$A:$C"},
    {"25 00 00 02 00 00 80 ff 80", "", "=1:3"},
    {"25 00 00 02 00 00 00 ff 00", "", "=$1:$3"},
    {"3b 00 00 00 00 ff ff 00 c0 00 c0", "", "='Sheet1'!A1:A65536"},
    // White space attributes, the attribute sum.
    {"44 00 00 00 c0 19 40 00 02 44 00 00 01 c0 03", "", "=A1+  B1"},
    {"1e 01 00 19 40 02 01 19 40 04 02 15", "", "= (1  )"},
    {"25 00 00 02 00 00 c0 00 c0 19 10 00 00", "", "=SUM(A1:A3)"},
    {"1e 01 00 19 40 06 05 1e 02 00 03", "", "=1+2"},
    // Strings, booleans, errors, numbers.
    {"17 04 00 22 61 22 62", "", "=\"\"\"a\"\"b\""},
    {"1d 01 1d 00 08", "", "=TRUE&FALSE"},
    {"1c 00 1c 2a 1c 05 08 08", "", "=#NULL!&#N/A&#UNKNOWN!"},
    {"1f 00 00 00 00 00 00 f8 3f", "", "=1.5"},
    {"1f 00 00 00 00 00 00 00 80", "", "=0"},
    {"1f 00 00 00 00 80 84 2e 41", "", "=1000000"},
    // Functions: fixed, variable (count byte 0x83 takes 3), a number without a function.
    {"1e 01 00 1e 02 00 1e 03 00 22 83 04 00", "", "=SUM(1,2,3)"},
    {"41 35 00", "", "=NotAFunction53()"},
    {"16 16 42 02 04 00", "", "=SUM(,)"},
    // Array constants.
    {"60 00 00 00 00 00 00 00",
     "01 0100 01 000000000000f03f 02 0100 00 61 04 01 00000000000000 10 07 00000000000000",
     "={1,\"a\";TRUE,#DIV/0!}"},
    // Names, external names, deleted references.
    {"43 01 00 00 00", "", "=CotaTVA"},
    {"39 00 00 01 00 00 00", "", "='Sheet1'!EUROCONVERT"},
    {"2a 00 00 00 c0 3c 00 00 00 00 00 00 08 2b 00 00 00 00 00 00 00 00 08 3d 01 00 00 00 00 00 00 00 00 00 "
     "08",
     "", "=#REF!&#REF!&#REF!&#REF!"},
    {"5a 02 00 00 00 00 c0", "", "='O''Brien'!A1"},
    // Memory tokens write nothing; the area list of a memory area is skipped.
    {"26 00 00 00 00 05 00 44 00 00 00 c0 1e 01 00 03", "0100 0000 0000 0000 0000", "=A1+1"},
    {"27 00 00 00 00 00 00 28 00 00 00 00 00 00 1e 01 00", "", "=1"},
    // Array formula and data table through the formula context.
    {"01 05 00 02 00", "", "={=A1}"},
    {"02 03 00 01 00", "", "={=TABLE($A$1,$B$2)}"},
};

TEST(FormulaTokensToText, RendersTokenArrays)
{
    for (const RenderCase &c : renderCases) {
        SCOPED_TRACE(c.tokens);
        const FakeWorkbook book = Book();
        const auto data = WithSize(Hex(c.tokens), Hex(c.extra));
        try {
            EXPECT_EQ(FormulaTokensToText(data, 2, &book, &book).toStdString(), c.text);
        } catch (const EExcelException &e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(FormulaTokensToText, IntersectionRendersWithItsSpace)
{
    // "=B2:B3 C2:C3" as LibreOffice stores it: a memory function around two areas.
    const FakeWorkbook book = Book();
    const auto data = WithSize(Hex("49 13 00 25 01 00 02 00 01 c0 01 c0 25 01 00 02 00 02 c0 02 c0 0f"));
    EXPECT_EQ(FormulaTokensToText(data, 2, &book, &book).toStdString(), "=B2:B3 C2:C3");
}

struct FailureCase
{
    const char *tokens;
    const char *extra;
    const char *message;
};

const FailureCase failureCases[] = {
    {"18", "", "Error reading formula, Token Id: 0x18 is not supported"},
    {"00", "", "Error reading formula, Token Id: 0x 0 is not supported"},
    {"1e 01 00 5e", "", "Error reading formula, Token Id: 0x5E is not supported"},
    {"41 70 01", "", "The index \"368\" of the property \"Function name\" is not in the range 0-367"},
    {"43 02 00 00 00", "", "The index \"2\" of the property \"Name\" is not in the range 0-1"},
    {"43 00 00 00 00", "", "The index \"0\" of the property \"Name\" is not in the range 0-1"},
    {"03", "", "String Stack is empty"},
    {"42 02 04 00", "", "String Stack is empty"},
    {"", "", "String Stack is empty"},
    // Damaged arrays: every read is bounded by the bytes there.
    {"24 00 00", "", "Error reading record"},
    {"17 05 00 61", "", "Error reading record"},
    {"17 02 01 61 00", "", "Error reading record"},
    {"19 04 05 00 00 00", "", "Error reading record"},
    {"20 00 00 00 00 00 00 00", "01 00", "Error reading record"},
    {"20 00 00 00 00 00 00 00", "00 0000 03 00000000 00000000",
     "Error reading formula, Token Id: 0x 3 is not supported"},
    {"26 00 00 00 00 00 00", "0500", "Error reading record"},
    {"1f 00 00", "", "Error reading record"},
};

TEST(FormulaTokensToText, MalformedArraysAreTheEnginesError)
{
    for (const FailureCase &c : failureCases) {
        SCOPED_TRACE(c.tokens);
        const FakeWorkbook book = Book();
        const auto data = WithSize(Hex(c.tokens), Hex(c.extra));
        try {
            FormulaTokensToText(data, 2, &book, &book);
            ADD_FAILURE() << "rendered";
        } catch (const EExcelException &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(FormulaTokensToText, TokenCountBeyondTheDataIsRefused)
{
    const std::vector<uint8_t> data = Hex("0900 1e 01 00");
    EXPECT_THROW(FormulaTokensToText(data, 2, nullptr, nullptr), EExcelException);
    EXPECT_THROW(FormulaTokensToText(data, 7, nullptr, nullptr), EExcelException);
}

TEST(FormulaTokensToText, MissingNamesOrContextAreReported)
{
    const auto name = WithSize(Hex("43 01 00 00 00"));
    try {
        FormulaTokensToText(name, 2, nullptr, nullptr);
        ADD_FAILURE();
    } catch (const EExcelException &e) {
        EXPECT_STREQ(e.what(), "Name table must not be nil");
    }
    const auto ref3d = WithSize(Hex("3a 00 00 00 00 00 c0"));
    try {
        FormulaTokensToText(ref3d, 2, nullptr, nullptr);
        ADD_FAILURE();
    } catch (const EExcelException &e) {
        EXPECT_STREQ(e.what(), "References must not be nil");
    }
}

TEST(FormulaTokensToText, ArrayFormulaPointingAtItselfIsRefused)
{
    FakeWorkbook book = Book();
    book.arrays[{0, 0}] = Hex("0000 0000 00 00 0000 00000000 0500 01 00 00 00 00");
    const auto data = WithSize(Hex("01 00 00 00 00"));
    EXPECT_THROW(FormulaTokensToText(data, 2, &book, &book), EExcelException);
}

} // namespace
