// The results stored with saved formulas: what is computed (numbers, own-sheet
// cells and ranges, + - * /, unary minus, parentheses, SUM, ROUND, COUNT, MIN,
// MAX, AVERAGE, ABS, array formulas) and everything that is left without one.
#include "FakeWorkbook_fixture.h"

#include "spreadsheet/formula/FormulaEvaluator.h"
#include "spreadsheet/formula/TParseString.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <utility>

using namespace spreadsheet;
using namespace formula_test;

namespace {

// Cells by (row, column), 0-based; formulas parsed from their text.
class Sheet : public EvaluatedSheet
{
public:
    void SetValue(int row, int col, const Variant &value)
    {
        values[{row, col}] = value;
        rows = std::max(rows, row + 1);
    }
    void SetFormula(int row, int col, const char *text)
    {
        formulas[{row, col}] = {Parse(text), -1, -1};
        rows = std::max(rows, row + 1);
    }
    // An array formula over rows first..last of a column.
    void SetArray(int firstRow, int lastRow, int col, const char *text)
    {
        const std::vector<uint8_t> tokens = Parse(text);
        for (int row = firstRow; row <= lastRow; ++row)
            formulas[{row, col}] = {tokens, firstRow, col};
        rows = std::max(rows, lastRow + 1);
    }

    int RowCount() const override { return rows; }
    Variant Value(int row, int col) const override
    {
        const auto found = values.find({row, col});
        return found == values.end() ? Variant() : found->second;
    }
    std::optional<Formula> FormulaAt(int row, int col) const override
    {
        const auto found = formulas.find({row, col});
        if (found == formulas.end())
            return std::nullopt;
        return Formula{found->second.tokens, found->second.arrayRow, found->second.arrayCol};
    }

private:
    struct Stored
    {
        std::vector<uint8_t> tokens;
        int arrayRow, arrayCol;
    };
    std::vector<uint8_t> Parse(const char *text)
    {
        TParseString parser(QString::fromUtf8(text), TParseString::ValueClass, &workbook, &workbook);
        parser.Parse();
        std::vector<uint8_t> data(size_t(parser.TotalSize()));
        parser.CopyToPtr(data, 0);
        return std::vector<uint8_t>(data.begin() + 2, data.end());
    }
    FakeWorkbook workbook;
    std::map<std::pair<int, int>, Variant> values;
    std::map<std::pair<int, int>, Stored> formulas;
    int rows = 0;
};

// A1:A3 1 2 3; B1 a text, B2 TRUE, B3 empty; C1 2.5, C2 -2.5, C3 an error;
// D1 =A1+A2, D2 =D1*2, D3 an IF; E1 and E2 read each other.
void Fill(Sheet &sheet)
{
    sheet.SetValue(0, 0, 1.0);
    sheet.SetValue(1, 0, 2.0);
    sheet.SetValue(2, 0, 3.0);
    sheet.SetValue(0, 1, std::u16string(u"text"));
    sheet.SetValue(1, 1, true);
    sheet.SetValue(0, 2, 2.5);
    sheet.SetValue(1, 2, -2.5);
    sheet.SetValue(2, 2, std::u16string(u"#DIV/0!"));
    sheet.SetFormula(0, 3, "=A1+A2");
    sheet.SetFormula(1, 3, "=D1*2");
    sheet.SetFormula(2, 3, "=IF(A1>0,1,0)");
    sheet.SetFormula(0, 4, "=E2+1");
    sheet.SetFormula(1, 4, "=E1+1");
}

struct Case
{
    const char *formula;
    std::optional<double> expected;
};

std::ostream &operator<<(std::ostream &out, const Case &c)
{
    return out << c.formula;
}

class Results : public testing::TestWithParam<Case>
{
};

TEST_P(Results, AreComputedOrLeftOut)
{
    Sheet sheet;
    Fill(sheet);
    sheet.SetFormula(9, 9, GetParam().formula);
    FormulaEvaluator evaluator(sheet);
    const std::optional<double> result = evaluator.Result(9, 9);
    ASSERT_EQ(result.has_value(), GetParam().expected.has_value());
    if (result)
        EXPECT_DOUBLE_EQ(*result, *GetParam().expected);
}

constexpr std::optional<double> None = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Formulas, Results,
    testing::Values(
        // Numbers, the four operations, unary minus and parentheses.
        Case{"=1+2*3", 7}, Case{"=(1+2)*3", 9}, Case{"=-A1+10", 9}, Case{"=7/2-0.5", 3}, Case{"=A1/0", None},
        // Cells: an empty one is 0, TRUE is 1, a text or an error is not computed.
        Case{"=A1", 1}, Case{"=B3", 0}, Case{"=A1+B2", 2}, Case{"=A1+B1", None}, Case{"=B1", None},
        Case{"=C3+1", None},
        // The functions; ranges count only their numbers.
        Case{"=SUM(A1:A3)", 6}, Case{"=SUM(A1:B3)", 6}, Case{"=SUM(A1:A65536)", 6},
        Case{"=SUM(A1,10,C1)", 13.5}, Case{"=COUNT(A1:C2)", 4}, Case{"=AVERAGE(A1:A3)", 2},
        Case{"=AVERAGE(B1:B3)", None}, Case{"=MIN(A1:A3,C2)", -2.5}, Case{"=MAX(A1:A3,C1)", 3},
        Case{"=MIN(B1:B3)", 0}, Case{"=SUM(C1:C3)", None}, Case{"=ABS(C2)", 2.5},
        // ROUND takes halves away from zero, at the digits a spreadsheet keeps.
        Case{"=ROUND(C1,0)", 3}, Case{"=ROUND(C2,0)", -3}, Case{"=ROUND(1234.5,-1)", 1230},
        Case{"=ROUND(1.005,2)", 1.01}, Case{"=ROUND(2.675,2.9)", 2.68},
        // Formulas read the results of formulas; an uncomputed one or a cycle gives none.
        Case{"=D2+1", 7}, Case{"=SUM(D1:D2)", 9}, Case{"=D3+1", None}, Case{"=E1", None},
        // Outside the computed set.
        Case{"=A1:A3*2", None}, Case{"=SUM(A1:A3*2)", None}, Case{"=Sheet1!A1+1", None}, Case{"=2^2", None},
        Case{"=A1%", None}, Case{"=IF(A1>0,1,0)", None}, Case{"=SUM(A1,\"x\")", None}, Case{"=PI()", None}));

TEST(ArrayFormulas, AreComputedElementByElement)
{
    Sheet sheet;
    Fill(sheet);
    sheet.SetArray(9, 9, 9, "=SUM(A1:A2*C1:C2)");
    sheet.SetArray(10, 11, 9, "=A1:A2*10");
    sheet.SetArray(12, 14, 9, "=A1:A2*10");
    sheet.SetArray(15, 15, 9, "=SUM(A1:A2*C1:C3)");
    sheet.SetArray(16, 17, 9, "=ROUND(C1:C2,0)+1");
    FormulaEvaluator evaluator(sheet);
    EXPECT_EQ(evaluator.Result(9, 9), -2.5);
    EXPECT_EQ(evaluator.Result(10, 9), 10);
    EXPECT_EQ(evaluator.Result(11, 9), 20);
    // A cell past the result's size, and blocks of different sizes.
    EXPECT_EQ(evaluator.Result(14, 9), None);
    EXPECT_EQ(evaluator.Result(15, 9), None);
    EXPECT_EQ(evaluator.Result(16, 9), 4);
    EXPECT_EQ(evaluator.Result(17, 9), -2);
    // A cell without a formula has no result.
    EXPECT_EQ(evaluator.Result(0, 0), None);
}

TEST(FormulaResults, ALongChainOfRunningTotals)
{
    // Each row adds one to the row above; asked from the last row first.
    Sheet sheet;
    constexpr int rows = 20000;
    sheet.SetValue(0, 0, 1.0);
    for (int row = 1; row < rows; ++row)
        sheet.SetFormula(row, 0, ("=A" + std::to_string(row) + "+1").c_str());
    FormulaEvaluator evaluator(sheet);
    EXPECT_EQ(evaluator.Result(rows - 1, 0), rows);
    EXPECT_EQ(evaluator.Result(rows / 2, 0), rows / 2 + 1);
}

} // namespace
