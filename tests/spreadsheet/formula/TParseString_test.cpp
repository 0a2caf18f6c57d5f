// Formula text to tokens and back: a table of texts with the exact token
// bytes the parser makes and the text they render to, then each parser error.
#include "FakeWorkbook_fixture.h"

#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/formula/FormulaTokensToText.h"
#include "spreadsheet/formula/TParseString.h"

#include <gtest/gtest.h>

using namespace spreadsheet;
using namespace formula_test;

namespace {

// Parses formula text into token bytes, compares them exactly, and renders them back to text, so
// parser and renderer are checked against each other. Most formulas run with the value class and a
// new FakeWorkbook, which supplies sheets and names and collects the extern sheets that parsing
// adds. Separate tests cover the length limit, name formulas with a default sheet, and copying the
// tokens into a record. The last table holds refused formulas with their exact messages and checks
// that no tokens remain after a failure.
struct ParseCase
{
    const char *text;
    // Operands come before their operator, so 1+2*3 ends in 05 03, multiply and then add.
    const char *tokens;
    const char *rendered; // nullptr: renders back to text
};

// Whole numbers up to 65535 fit the two bytes after 1e; 70000 and 2.5 need 1f with an eight-byte
// double. The class sets the id of a reference: A1 alone is 44 because the parser starts with the
// value class, but 24 inside SUM, which takes references. 41 calls a function with a fixed count,
// and 42 puts the count before the function index, so 42 03 04 00 is SUM with three arguments. In
// 19 40 00 01 the last two bytes are the place of the space and how many there are.
const ParseCase parseCases[] = {
    // Literals and precedence.
    {"=1+2", "1e 01 00 1e 02 00 03", nullptr},
    {"=65535", "1e ff ff", nullptr},
    {"=2.5", "1f 00 00 00 00 00 00 04 40", nullptr},
    {"=70000", "1f 00 00 00 00 00 17 f1 40", nullptr},
    {"=1.5E-10", "1f 4c ce 61 e3 a7 9d e4 3d", nullptr},
    {"=-2^2", "1e 02 00 13 1e 02 00 07", nullptr},
    {"=1+2*3", "1e 01 00 1e 02 00 1e 03 00 05 03", nullptr},
    {"=(1+2)*3", "1e 01 00 1e 02 00 03 15 1e 03 00 05", nullptr},
    {"=1-2-3", "1e 01 00 1e 02 00 04 1e 03 00 04", nullptr},
    {"=1%", "1e 01 00 14", nullptr},
    {"=1<>2", "1e 01 00 1e 02 00 0e", nullptr},
    {"=1<=2", "1e 01 00 1e 02 00 0a", nullptr},
    {"=1>=2", "1e 01 00 1e 02 00 0c", nullptr},
    {"=1=2", "1e 01 00 1e 02 00 0b", nullptr},
    {"=TRUE", "1d 01", nullptr},
    {"=false", "1d 00", "=FALSE"},
    {"=#N/A", "1c 2a", nullptr},
    {"=#div/0!", "1c 07", "=#DIV/0!"},
    // Strings, a quote inside doubled.
    {"=\"a\"\"b\"", "17 03 00 61 22 62", nullptr},
    {"=\"a\"&\"b\"", "17 01 00 61 17 01 00 62 08", nullptr},
    {"=\"\xc8\x9b\"", "17 01 01 1b 02", nullptr},
    // References: relative, absolute, mixed, areas, the last cell.
    {"=A1+2", "44 00 00 00 c0 1e 02 00 03", nullptr},
    {"=$A$1", "44 00 00 00 00", nullptr},
    {"=$A1*B$1", "44 00 00 00 80 44 00 00 01 40 05", nullptr},
    {"=A1:B2", "45 00 00 01 00 00 c0 01 c0", nullptr},
    {"=iv65536", "44 ff ff ff c0", "=IV65536"},
    // 3D references, the prefix always quoted.
    {"=Sheet1!A1", "5a 00 00 00 00 00 c0", "='Sheet1'!A1"},
    {"='Sheet Two'!$B$2:C3", "5b 00 00 01 00 02 00 01 00 02 c0", nullptr},
    {"='O''Brien'!A1", "5a 00 00 00 00 00 c0", nullptr},
    {"='Sheet1:Sheet Two'!A1", "5a 00 00 00 00 00 c0", nullptr},
    // Functions with fixed and variable counts, missing arguments, classes.
    {"=PI()", "41 13 00", nullptr},
    {"=SUM()", "42 00 04 00", nullptr},
    {"=SUM(A1:A3)", "25 00 00 02 00 00 c0 00 c0 42 01 04 00", nullptr},
    {"=SUM(1,,2)", "1e 01 00 16 1e 02 00 42 03 04 00", nullptr},
    {"=ROUND(E2*F2,2)", "44 01 00 04 c0 44 01 00 05 c0 05 1e 02 00 41 1b 00", nullptr},
    {"=IF(A1>1,\"x\",\"y\")", "44 00 00 00 c0 1e 01 00 0d 17 01 00 78 17 01 00 79 42 03 01 00", nullptr},
    {"=TRUE()", "41 22 00", nullptr},
    {"=SUM(SUM(A1))", "24 00 00 00 c0 42 01 04 00 42 01 04 00", nullptr},
    // Union inside parentheses, argument separator inside a call.
    {"=(1,2)", "1e 01 00 1e 02 00 10 15", nullptr},
    {"=SUM(1,2)", "1e 01 00 1e 02 00 42 02 04 00", nullptr},
    // Spaces kept as attributes render where they stood; no token holds a space
    // before ",", so the parser drops it.
    {"= A1", "19 40 00 01 44 00 00 00 c0", nullptr},
    {"=A1 + B1", "44 00 00 00 c0 19 40 00 01 44 00 00 01 c0 19 40 00 01 03", nullptr},
    {"=(1 )", "1e 01 00 19 40 04 01 15", nullptr},
    {"=SUM(1 )", "1e 01 00 19 40 04 01 42 01 04 00", nullptr},
    {"=SUM(1 ,2)", "1e 01 00 1e 02 00 42 02 04 00", "=SUM(1,2)"},
    {"=1 ", "1e 01 00", "=1"},
};

TEST(TParseString, TextToTokensAndBack)
{
    for (const ParseCase &c : parseCases) {
        SCOPED_TRACE(c.text);
        // Must be new for each case: the 3D rows expect extern index 0, which holds only while no
        // earlier formula has added a sheet.
        FakeWorkbook book;
        TParseString parser(QString::fromUtf8(c.text), TParseString::ValueClass, &book, &book);
        // An assertion, because the tokens compared below exist only after Parse has succeeded.
        ASSERT_NO_THROW(parser.Parse());
        EXPECT_EQ(ToHex(parser.Tokens()), c.tokens);
        // Puts the token size in front as two bytes, which is why rendering starts at offset 2.
        const auto data = WithSize(parser.Tokens());
        EXPECT_EQ(FormulaTokensToText(data, 2, &book, &book).toStdString(), c.rendered ? c.rendered : c.text);
    }
}

TEST(TParseString, LengthLimitIs1023Characters)
{
    QString text = QStringLiteral("=11");
    for (int i = 0; i < 510; ++i)
        text += QStringLiteral("+1");
    // Three characters plus 510 times two. The limit counts the equals sign.
    ASSERT_EQ(text.size(), 1023);
    // The text holds only numbers and plus signs, so neither sheets nor names are looked up and
    // both pointers may be null.
    TParseString accepted(text, TParseString::ValueClass, nullptr, nullptr);
    EXPECT_NO_THROW(accepted.Parse());

    // One more digit after the equals sign makes 1024 characters and leaves the formula valid
    // otherwise, so length is the only reason to refuse it.
    text.insert(1, u'1');
    TParseString refused(text, TParseString::ValueClass, nullptr, nullptr);
    try {
        refused.Parse();
        FAIL() << "a formula of 1024 characters was accepted";
    } catch (const EExcelException &e) {
        EXPECT_EQ(std::string(e.what()), "Formula too long: \"" + text.toStdString() + "\"");
    }
}

TEST(TParseString, NameFormulasAreAbsolute3dReferences)
{
    FakeWorkbook book;
    // The sheet name and the flag turn a plain B2 into a 3D reference to that sheet with its flags
    // cleared, so it is absolute although the text has no dollar signs. The reference class makes
    // the id 3a and not 5a.
    TParseString parser(QStringLiteral("=B2"), TParseString::ReferenceClass, QStringLiteral("Sheet Two"),
                        true, &book, &book);
    parser.Parse();
    EXPECT_EQ(ToHex(parser.Tokens()), "3a 00 00 01 00 01 00");
    ASSERT_EQ(book.externSheets.size(), 1u);
    // First and last sheet of the reference; both are 1, the index of Sheet Two.
    EXPECT_EQ(book.externSheets[0], std::make_pair(1, 1));

    TParseString area(QStringLiteral("=A1:B2"), TParseString::ReferenceClass, QStringLiteral("Sheet Two"),
                      true, &book, &book);
    area.Parse();
    // Uses the same book, and index 0 shows that the existing extern sheet entry is found again.
    // After it come both rows, 0 and 1, and then both columns, 0 and 1, each with cleared flags.
    EXPECT_EQ(ToHex(area.Tokens()), "3b 00 00 00 00 01 00 00 00 01 00");
}

TEST(TParseString, CopiesTokensWithTheirSize)
{
    TParseString parser(QStringLiteral("=1+2"), TParseString::ValueClass, nullptr, nullptr);
    parser.Parse();
    // Seven token bytes plus the two-byte size in front of them.
    EXPECT_EQ(parser.TotalSize(), 9);
    // The filler makes a stray write visible: byte 19, just before the target offset, must still
    // be EE afterwards.
    std::vector<uint8_t> record(20 + parser.TotalSize(), 0xEE);
    parser.CopyToPtr(record, 20);
    EXPECT_EQ(ToHex(std::vector<uint8_t>(record.begin() + 20, record.end())), "07 00 1e 01 00 1e 02 00 03");
    EXPECT_EQ(record[19], 0xEE);
    // One byte less than the nine needed, so the copy has to raise and not write past the end.
    std::vector<uint8_t> tooSmall(8);
    EXPECT_THROW(parser.CopyToPtr(tooSmall, 0), EExcelException);
}

struct ErrorCase
{
    // A std::string and not a literal, because the table also takes formulas put together at run
    // time.
    std::string text;
    std::string message;
};

TEST(TParseString, ErrorTexts)
{
    std::string sum31 = "=SUM(1";
    // Adds 30 arguments to the first one, which makes 31, one more than SUM takes.
    for (int i = 1; i < 31; ++i)
        sum31 += ",1";
    sum31 += ")";
    // The length in a string token is a single byte, so 255 characters is the most it can hold and
    // 256 must be refused.
    const std::string longString = "=\"" + std::string(256, 'x') + "\"";
    // Positions in the messages count from 1 and include the equals sign: in "=1)" the parenthesis
    // is at 3. An unknown error literal is quoted only up to its seventh character, so "#ABCDEFG"
    // is reported as "#ABCDEF".
    const ErrorCase cases[] = {
        {"1+2", "Formula must start with \"=\": \"1+2\""},
        {" =1", "Formula must start with \"=\": \" =1\""},
        {"", "Formula must start with \"=\": \"\""},
        {"=", "Unexpected end of formula: \"=\""},
        {"=1+", "Unexpected end of formula: \"=1+\""},
        {"=SUM(1,", "Unexpected end of formula: \"=SUM(1,\""},
        {"=1)", "Unexpected char \")\" at pos 3 on formula: \"=1)\""},
        {"=1+)", "Unexpected char \")\" at pos 4 on formula: \"=1+)\""},
        {"=SUM(1;2)", "Unexpected char \";\" at pos 7 on formula: \"=SUM(1;2)\""},
        {"='Sheet1'A1", "Unexpected char \"A\" at pos 10 on formula: \"='Sheet1'A1\""},
        {"=A1:", "Unexpected end of formula: \"=A1:\""},
        {"=A1:$", "Unexpected char \"$\" at pos 5 on formula: \"=A1:$\""},
        {"=\"abc", "Unterminated string on formula: \"=\"abc\""},
        {"='Sheet1!A1", "Unterminated string on formula: \"='Sheet1!A1\""},
        {"=(1", "Missing closing parentheses on formula: \"=(1\""},
        {"=FOO", "Unexpected Identifier: \"FOO\" on formula \"=FOO\""},
        {"=#FOO!", "Unexpected Identifier: \"#FOO!\" on formula \"=#FOO!\""},
        {"=#ABCDEFG", "Unexpected Identifier: \"#ABCDEF\" on formula \"=#ABCDEFG\""},
        {"=Sheet1!A0", "Unexpected Identifier: \"Sheet1!A0\" on formula \"=Sheet1!A0\""},
        {"=FOO(1)", "Function not found: \"FOO\" on formula \"=FOO(1)\""},
        {"=IF(1)", "Invalid number of parameters to function \"IF\": Expected 2 and found 1"},
        {"=PI(1)", "Invalid number of parameters to function \"PI\": Expected 0 and found 1"},
        {sum31, "Invalid number of parameters to function \"SUM\": Expected 0 and found 31"},
        {"=Nope!A1", "Invalid sheet: Nope"},
        {"='Sheet1:Nope'!A1", "Invalid sheet: Nope"},
        {"={1,2}", "Writing array formulas is not yet supported"},
        {"=1E", "Unexpected Identifier: \"1E\" on formula \"=1E\""},
        {longString, "String too long on formula: \"" + longString + "\""},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.text);
        FakeWorkbook book;
        TParseString parser(QString::fromStdString(c.text), TParseString::ValueClass, &book, &book);
        try {
            parser.Parse();
            ADD_FAILURE() << "accepted";
        } catch (const EExcelException &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // Holds also for text that fails late: "=1+" breaks off after a valid operand, yet a
        // caller must not find half a formula here.
        EXPECT_TRUE(parser.Tokens().empty());
    }
}

} // namespace
