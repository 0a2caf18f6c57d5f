// The built-in function table, the text stacks and number text.
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/formula/FormulaNumber.h"
#include "spreadsheet/formula/TCellFunctionData.h"
#include "spreadsheet/formula/TFormulaStack.h"
#include "spreadsheet/formula/TWhiteSpaceStack.h"

#include <gtest/gtest.h>

using namespace spreadsheet;

namespace {

// Checks the lookup tables and small helpers that formula parsing and rendering build on, each
// called directly without a workbook. The function table is tested by sample rows, then by counts
// over all its rows, then through the argument classes derived from its letters. The stack test
// fills and drains the text stack before it looks at the pending white space, because a push
// clears that state. The last two tests turn numbers into text and text into numbers.
TEST(FunctionTable, TellingRows)
{
    const struct
    {
        int index;
        const char *name;
        // Equal values mean a fixed argument count; 30 is the highest count a row allows.
        int min, max;
        // One letter for each argument, the last one standing for all further arguments, so "R" is
        // enough for the 30 arguments of SUM.
        const char *classes;
        int returnClass;
    } rows[] = {
        {0, "COUNT", 0, 30, "R", 0},     {1, "IF", 2, 3, "VRR", 1},
        {4, "SUM", 0, 30, "R", 0},       {5, "AVERAGE", 1, 30, "R", 0},
        {10, "NA", 0, 0, "-", 0},        {11, "NPV", 2, 30, "VR", 0},
        {14, "FIXED", 1, 3, "VVV", 0},   {28, "LOOKUP", 2, 3, "VRR", 0},
        {29, "INDEX", 2, 4, "RVVV", 1},  {49, "LINEST", 1, 4, "RRVV", 2},
        {50, "TREND", 1, 4, "RRRV", 2},  {78, "OFFSET", 3, 5, "RVVVV", 1},
        {83, "TRANSPOSE", 1, 1, "A", 2}, {100, "CHOOSE", 2, 30, "VR", 1},
        {125, "CELL", 1, 2, "VR", 0},    {148, "INDIRECT", 1, 2, "VV", 1},
        {165, "MMULT", 2, 2, "AA", 2},   {252, "FREQUENCY", 2, 2, "RR", 2},
        {27, "ROUND", 2, 2, "VV", 0},    {102, "VLOOKUP", 3, 4, "VVVV", 0},
        {367, "VARA", 1, 30, "R", 0},    {53, "NotAFunction53", 0, 0, "", 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        const TCellFunctionData &f = FunctionByIndex(r.index);
        EXPECT_EQ(f.Index, r.index);
        EXPECT_EQ(QString::fromUtf16(f.Name).toStdString(), r.name);
        EXPECT_EQ(f.MinArgCount, r.min);
        EXPECT_EQ(f.MaxArgCount, r.max);
        EXPECT_EQ(QString::fromUtf16(f.ParamClasses).toStdString(), r.classes);
        EXPECT_EQ(f.ReturnClass, r.returnClass);
    }
}

TEST(FunctionTable, ShapeOfTheWholeTable)
{
    int unused = 0, fixed = 0, open = 0, volatileCount = 0;
    for (int i = 0; i < FunctionCount; ++i) {
        const TCellFunctionData &f = FunctionByIndex(i);
        // Stops the test at once, since the later checks mean nothing if a row is out of place.
        ASSERT_EQ(f.Index, i);
        const QString name = QString::fromUtf16(f.Name);
        if (name.startsWith(QStringLiteral("NotAFunction"))) {
            ++unused;
            // Placeholder rows must stay out of the counts below: row 53 has 0 for both limits and
            // would pass as a fixed function.
            continue;
        }
        // Compares addresses: the lookup has to return the table's own row, which also fails if
        // two rows share a name.
        EXPECT_EQ(FindFunction(name), &f);
        fixed += f.MinArgCount == f.MaxArgCount;
        open += f.MaxArgCount == 30;
        volatileCount += f.Volatile;
    }
    // With indexes 0 to 367 there are 368 rows, so 121 placeholders leave 247 real functions.
    // Adding a function changes these totals.
    EXPECT_EQ(unused, 121);
    EXPECT_EQ(fixed, 160);
    EXPECT_EQ(open, 35);
    EXPECT_EQ(volatileCount, 6);
    // The lookup is case-sensitive, so "sum" does not find SUM.
    EXPECT_EQ(FindFunction(QStringLiteral("sum")), nullptr);
    try {
        FunctionByIndex(368);
        ADD_FAILURE();
    } catch (const EExcelException &e) {
        EXPECT_STREQ(e.what(),
                     "The index \"368\" of the property \"Function name\" is not in the range 0-367");
    }
}

TEST(FunctionTable, ArgumentClasses)
{
    const TCellFunctionData &ifRow = FunctionByIndex(1);
    // The letters V, R and A become 0, 1 and 2: "VRR" gives 0 for the condition and 1 for both
    // branches.
    EXPECT_EQ(ArgumentClass(ifRow, 0), 0);
    EXPECT_EQ(ArgumentClass(ifRow, 1), 1);
    EXPECT_EQ(ArgumentClass(ifRow, 2), 1);
    const TCellFunctionData &sum = FunctionByIndex(4);
    for (int k = 0; k < 30; ++k)
        EXPECT_EQ(ArgumentClass(sum, k), 1);
    EXPECT_EQ(ArgumentClass(FunctionByIndex(83), 0), 2);
    EXPECT_EQ(ArgumentClass(FunctionByIndex(19), 0), 0); // PI: "-"
}

TEST(Stacks, PushPeekPopAndUnderflow)
{
    TFormulaStack stack;
    for (int i = 0; i < 25; ++i)
        stack.Push(QString::number(i));
    EXPECT_EQ(stack.Count(), 25);
    EXPECT_EQ(stack.Peek(), QStringLiteral("24"));
    for (int i = 24; i >= 0; --i)
        EXPECT_EQ(stack.Pop(), QString::number(i));
    try {
        stack.Pop();
        ADD_FAILURE();
    } catch (const EExcelException &e) {
        EXPECT_STREQ(e.what(), "String Stack is empty");
    }
    EXPECT_THROW(stack.Peek(), EExcelException);

    stack.BeforeNext = QStringLiteral(" ");
    stack.BeforeOpenParen = QStringLiteral("  ");
    stack.BeforeCloseParen = QStringLiteral("   ");
    stack.Push(QStringLiteral("x"));
    // One push clears all three pending texts, so white space is used for a single operand and
    // does not show up again before the next.
    EXPECT_TRUE(stack.BeforeNext.isEmpty() && stack.BeforeOpenParen.isEmpty() &&
                stack.BeforeCloseParen.isEmpty());

    TWhiteSpaceStack spaces;
    // Both bytes are non-zero, so a stack that kept only the low byte would return 2 and fail.
    spaces.Push(0x0402);
    EXPECT_EQ(spaces.Peek(), 0x0402);
    EXPECT_EQ(spaces.Pop(), 0x0402);
    try {
        spaces.Pop();
        ADD_FAILURE();
    } catch (const EExcelException &e) {
        EXPECT_STREQ(e.what(), "WhiteSpace Stack is empty");
    }
}

TEST(FormulaNumber, TextOfNumbers)
{
    // Text keeps at most 15 significant digits, which turns 0.049999999999999996 into 0.05 and
    // cuts pi after 14 decimals. Exponents appear at 1E+15 and 1E-10, and negative zero loses its
    // sign.
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {1.5, "1.5"},
        {1234567.25, "1234567.25"},
        {0.1, "0.1"},
        {-98.6, "-98.6"},
        {1e15, "1E+15"},
        {1e-10, "1E-10"},
        {123456.789, "123456.789"},
        {0.049999999999999996, "0.05"},
        {-0.0, "0"},
        {536870912, "536870912"},
        {3.141592653589793, "3.14159265358979"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormulaNumberToText(c.value).toStdString(), c.text);
}

TEST(FormulaNumber, ReadingFollowsTheLocaleSeparators)
{
    const NumberSeparators romanian{u',', u'.'};
    // With this pair the comma is dropped and the dot stays the decimal point.
    EXPECT_DOUBLE_EQ(FormulaTextToNumber(QStringLiteral("1,234.5"), romanian), 1234.5);
    EXPECT_DOUBLE_EQ(FormulaTextToNumber(QStringLiteral("2.5")), 2.5);
    EXPECT_DOUBLE_EQ(FormulaTextToNumber(QStringLiteral("1E-3")), 0.001);
    // With "," as the thousands separator the comma stays and the conversion refuses it.
    EXPECT_THROW(FormulaTextToNumber(QStringLiteral("1,234.5")), EExcelException);
    EXPECT_THROW(FormulaTextToNumber(QStringLiteral("abc")), EExcelException);
    // Empty text is an error and does not count as zero.
    EXPECT_THROW(FormulaTextToNumber(QString()), EExcelException);
}

} // namespace
