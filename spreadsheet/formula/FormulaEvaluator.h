// The results the engine stores with the formulas of a workbook it saves, so
// that a reader that does not recalculate sees the right totals. It computes
// only what it can be sure of: numbers, cell references and ranges of the
// formula's own sheet, + - * /, unary minus, parentheses, and SUM, ROUND,
// COUNT, MIN, MAX, AVERAGE and ABS (array formulas element by element). Any
// other formula, or one whose result would be an error, a text or a truth
// value, has no result here; the spreadsheet program computes it on opening.
#pragma once

#include "spreadsheet/core/ValueTypes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace spreadsheet {

// One sheet as the evaluator reads it (rows and columns 0-based).
class EvaluatedSheet
{
public:
    virtual ~EvaluatedSheet() = default;

    // Rows below this one hold no cells.
    virtual int RowCount() const = 0;
    // The value of a cell without a formula: empty, a number, a truth value or
    // a text (an error cell reads as its error's text).
    virtual Variant Value(int row, int col) const = 0;

    struct Formula
    {
        // The formula's tokens (cce bytes); for a cell of an array formula,
        // those of the array's formula.
        std::span<const std::uint8_t> Tokens;
        // The first cell of the array a cell belongs to, or -1.
        int ArrayRow = -1;
        int ArrayCol = -1;
    };
    // The formula of a cell, or none for a cell without one.
    virtual std::optional<Formula> FormulaAt(int row, int col) const = 0;
};

class FormulaEvaluator
{
public:
    explicit FormulaEvaluator(const EvaluatedSheet &sheet) : sheet_(sheet) {}

    // The result of the formula at the cell, computing the formulas it reads
    // first; none when it is outside what is computed here (a cell without a
    // formula has none either).
    std::optional<double> Result(int row, int col);

private:
    struct State
    {
        bool expanded = false;
        bool done = false;
        std::optional<double> result;
    };
    static std::uint32_t Key(int row, int col) { return std::uint32_t(row) << 8 | std::uint32_t(col); }
    // The formula cells the formula at key reads.
    std::vector<std::uint32_t> Dependencies(std::uint32_t key) const;
    std::optional<double> Compute(std::uint32_t key) const;

    const EvaluatedSheet &sheet_;
    std::unordered_map<std::uint32_t, State> states_;
};

} // namespace spreadsheet
