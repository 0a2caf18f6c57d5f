// The formula results the engine computes before a save.
#include "spreadsheet/formula/FormulaEvaluator.h"

#include "spreadsheet/core/DecimalRound.h"
#include "spreadsheet/formula/FormulaTokens.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace spreadsheet {

namespace {

using namespace Tokens;

// Indexes of the built-in functions computed here.
enum : std::uint16_t {
    FunctionCount = 0,
    FunctionSum = 4,
    FunctionAverage = 5,
    FunctionMin = 6,
    FunctionMax = 7,
    FunctionAbs = 24,
    FunctionRound = 27,
};
// Attribute bits that change nothing of the value: a volatile mark and spaces.
constexpr std::uint8_t AttrVolatile = 0x01;
// The most cells one range may bring in; a larger one is left to the
// spreadsheet program rather than read cell by cell here.
constexpr std::int64_t MaxRangeCells = 1 << 20;

// The cells of a range once it is cut at the sheet's last row (rows past it
// hold nothing), or -1 when there are too many.
std::int64_t RangeCells(int firstRow, int lastRow, int firstCol, int lastCol, int rowCount)
{
    const std::int64_t rows =
        std::int64_t(std::min(lastRow, std::max(firstRow, rowCount - 1))) - firstRow + 1;
    const std::int64_t cells = rows * (std::int64_t(lastCol) - firstCol + 1);
    return cells > MaxRangeCells ? -1 : cells;
}

// A formula the evaluator does not compute, or whose result is an error.
struct NotComputed
{
};

// The byte size of the token at data[at], or 0 for a token this unit does
// not walk (array-formula and table links, memory areas, extended tokens).
std::size_t TokenSize(std::span<const std::uint8_t> data, std::size_t at)
{
    const std::uint8_t id = data[at];
    if (id >= Add && id <= MissArg)
        return 1;
    switch (id) {
    case Str:
        if (at + 2 >= data.size())
            return 0;
        return 3 + std::size_t(data[at + 1]) * ((data[at + 2] & 1) ? 2 : 1);
    case Attr:
        if (at + 3 >= data.size())
            return 0;
        return (data[at + 1] & AttrChoose) ? 4 + (std::size_t(GetU16(data, at + 2)) + 1) * 2 : 4;
    case Err:
    case Bool: return 2;
    case Int: return 3;
    case Num: return 9;
    default: break;
    }
    if (id < Array)
        return 0;
    switch (Base(id)) {
    case Array: return 8;
    case Func: return 3;
    case FuncVar: return 4;
    case Name:
    case Ref:
    case RefErr:
    case RefN: return 5;
    case Area:
    case AreaErr:
    case AreaN: return 9;
    case NameX:
    case Ref3d:
    case RefErr3d: return 7;
    case Area3d:
    case AreaErr3d: return 11;
    default: return 0;
    }
}

// A cell's value as an operand holds it.
struct Item
{
    enum Kind : std::uint8_t { Number, Empty, Boolean, Text } kind = Empty;
    double number = 0;
};

// A single value or a block of them, row by row; clipped when a range was
// cut at the sheet's last row.
struct Operand
{
    int rows = 1, cols = 1;
    std::vector<Item> items;
    bool clipped = false;

    static Operand Of(double number) { return Operand{1, 1, {Item{Item::Number, number}}, false}; }
    bool Single() const { return rows == 1 && cols == 1 && !clipped; }
};

bool IsErrorText(const std::u16string &text)
{
    static const char16_t *const errors[] = {u"#NULL!", u"#DIV/0!", u"#VALUE!", u"#REF!",
                                             u"#NAME?", u"#NUM!",   u"#N/A"};
    return std::find(std::begin(errors), std::end(errors), text) != std::end(errors);
}

// A number in arithmetic: an empty cell is 0, a truth value 0 or 1; a text
// (even one that looks like a number) is not computed here.
double Arithmetic(const Item &item)
{
    switch (item.kind) {
    case Item::Number:
    case Item::Boolean: return item.number;
    case Item::Empty: return 0;
    default: throw NotComputed{};
    }
}

double Checked(double value)
{
    if (!std::isfinite(value))
        throw NotComputed{};
    return value;
}

class Calculation
{
public:
    Calculation(const EvaluatedSheet &sheet,
                const std::function<std::optional<double>(int, int)> &formulaResult, bool array)
        : sheet_(sheet), formulaResult_(formulaResult), array_(array)
    {
    }

    Operand Run(std::span<const std::uint8_t> tokens)
    {
        std::size_t at = 0;
        while (at < tokens.size()) {
            const std::size_t size = TokenSize(tokens, at);
            if (size == 0 || size > tokens.size() - at)
                throw NotComputed{};
            Step(ByteReader(tokens.subspan(at, size)));
            at += size;
        }
        if (stack_.size() != 1)
            throw NotComputed{};
        return stack_.back();
    }

private:
    void Step(ByteReader in)
    {
        const std::uint8_t id = in.U8();
        switch (id) {
        case Int: stack_.push_back(Operand::Of(in.U16())); return;
        case Num: stack_.push_back(Operand::Of(Checked(in.F64()))); return;
        case Add:
        case Sub:
        case Mul:
        case Div: Binary(id); return;
        case UnaryPlus:
        case UnaryMinus: Elementwise([id](double x) { return id == UnaryMinus ? -x : x; }); return;
        case Paren: return;
        case Attr: {
            const std::uint8_t options = in.U8();
            if (options & AttrSum)
                Aggregate(FunctionSum, 1);
            else if (options & ~(AttrSpace | AttrVolatile))
                throw NotComputed{};
            return;
        }
        default: break;
        }
        switch (Base(id)) {
        case Ref: {
            const int row = in.U16(), col = in.U16() & 0xFF;
            stack_.push_back(Cells(row, row, col, col));
            return;
        }
        case Area: {
            const int firstRow = in.U16(), lastRow = in.U16();
            const int firstCol = in.U16() & 0xFF, lastCol = in.U16() & 0xFF;
            stack_.push_back(Cells(firstRow, lastRow, firstCol, lastCol));
            return;
        }
        case Func: Function(in.U16(), -1); return;
        case FuncVar: {
            const int count = in.U8() & 0x7F;
            Function(in.U16() & 0x7FFF, count);
            return;
        }
        default: throw NotComputed{};
        }
    }

    Operand Pop()
    {
        if (stack_.empty())
            throw NotComputed{};
        Operand top = std::move(stack_.back());
        stack_.pop_back();
        return top;
    }

    Operand Cells(int firstRow, int lastRow, int firstCol, int lastCol)
    {
        if (firstRow > lastRow || firstCol > lastCol ||
            RangeCells(firstRow, lastRow, firstCol, lastCol, sheet_.RowCount()) < 0)
            throw NotComputed{};
        Operand operand;
        // Rows past the last one with cells are empty: not read.
        if (lastRow >= sheet_.RowCount() && lastRow > firstRow) {
            lastRow = std::max(firstRow, sheet_.RowCount() - 1);
            operand.clipped = true;
        }
        operand.rows = lastRow - firstRow + 1;
        operand.cols = lastCol - firstCol + 1;
        operand.items.reserve(std::size_t(operand.rows) * std::size_t(operand.cols));
        for (int row = firstRow; row <= lastRow; ++row)
            for (int col = firstCol; col <= lastCol; ++col)
                operand.items.push_back(Read(row, col));
        return operand;
    }

    Item Read(int row, int col) const
    {
        if (sheet_.FormulaAt(row, col)) {
            const std::optional<double> result = formulaResult_(row, col);
            if (!result)
                throw NotComputed{};
            return Item{Item::Number, *result};
        }
        const Variant value = sheet_.Value(row, col);
        if (const double *number = std::get_if<double>(&value))
            return Item{Item::Number, *number};
        if (const bool *flag = std::get_if<bool>(&value))
            return Item{Item::Boolean, *flag ? 1.0 : 0.0};
        if (const std::u16string *text = std::get_if<std::u16string>(&value)) {
            if (IsErrorText(*text))
                throw NotComputed{};
            return Item{Item::Text, 0};
        }
        if (std::holds_alternative<TCellError>(value))
            throw NotComputed{};
        return Item{};
    }

    // Outside an array formula an operand of several cells would be cut to
    // the formula's row or column: not computed here.
    void RequireSingle(const Operand &operand) const
    {
        if (!array_ && !operand.Single())
            throw NotComputed{};
        if (operand.clipped)
            throw NotComputed{};
    }

    template <class F> void Elementwise(F &&f)
    {
        Operand operand = Pop();
        RequireSingle(operand);
        Operand result{operand.rows, operand.cols, {}, false};
        for (const Item &item : operand.items)
            result.items.push_back(Item{Item::Number, Checked(f(Arithmetic(item)))});
        stack_.push_back(std::move(result));
    }

    void Binary(std::uint8_t op)
    {
        const Operand right = Pop(), left = Pop();
        RequireSingle(left);
        RequireSingle(right);
        // Equal blocks element by element, or a single value against a block.
        const Operand &shape = left.Single() ? right : left;
        if (!left.Single() && !right.Single() && (left.rows != right.rows || left.cols != right.cols))
            throw NotComputed{};
        Operand result{shape.rows, shape.cols, {}, false};
        for (std::size_t i = 0; i < shape.items.size(); ++i) {
            const double a = Arithmetic(left.items[left.Single() ? 0 : i]);
            const double b = Arithmetic(right.items[right.Single() ? 0 : i]);
            double value = 0;
            switch (op) {
            case Add: value = a + b; break;
            case Sub: value = a - b; break;
            case Mul: value = a * b; break;
            default:
                if (b == 0)
                    throw NotComputed{};
                value = a / b;
                break;
            }
            result.items.push_back(Item{Item::Number, Checked(value)});
        }
        stack_.push_back(std::move(result));
    }

    void Function(std::uint16_t index, int count)
    {
        switch (index) {
        case FunctionAbs:
            if (count != -1 && count != 1)
                throw NotComputed{};
            Elementwise([](double x) { return std::fabs(x); });
            return;
        case FunctionRound: {
            if (count != -1 && count != 2)
                throw NotComputed{};
            const Operand digits = Pop();
            RequireSingle(digits);
            if (!digits.Single())
                throw NotComputed{};
            // The places are cut to a whole number, as spreadsheet programs do.
            const double places = std::trunc(Arithmetic(digits.items[0]));
            if (places < -308 || places > 308)
                throw NotComputed{};
            Elementwise([places](double x) { return RoundHalfAway(x, int(places)); });
            return;
        }
        case FunctionCount:
        case FunctionSum:
        case FunctionAverage:
        case FunctionMin:
        case FunctionMax:
            if (count < 0)
                throw NotComputed{};
            Aggregate(index, count);
            return;
        default: throw NotComputed{};
        }
    }

    void Aggregate(std::uint16_t index, int count)
    {
        double sum = 0, least = 0, most = 0;
        int numbers = 0;
        for (int i = 0; i < count; ++i) {
            const Operand operand = Pop();
            for (const Item &item : operand.items) {
                // Only numbers count: the texts, truth values and empty cells
                // of a range are passed over.
                if (item.kind != Item::Number)
                    continue;
                least = numbers == 0 ? item.number : std::min(least, item.number);
                most = numbers == 0 ? item.number : std::max(most, item.number);
                sum += item.number;
                ++numbers;
            }
        }
        double value = 0;
        switch (index) {
        case FunctionCount: value = numbers; break;
        case FunctionSum: value = sum; break;
        case FunctionMin: value = least; break;
        case FunctionMax: value = most; break;
        default:
            if (numbers == 0)
                throw NotComputed{};
            value = sum / numbers;
            break;
        }
        stack_.push_back(Operand::Of(Checked(value)));
    }

    const EvaluatedSheet &sheet_;
    const std::function<std::optional<double>(int, int)> &formulaResult_;
    bool array_;
    std::vector<Operand> stack_;
};

// The cells of a formula's references, each range cut at the sheet's last row.
void ReferencedCells(std::span<const std::uint8_t> tokens, int rowCount,
                     const std::function<void(int, int)> &cell)
{
    std::size_t at = 0;
    while (at < tokens.size()) {
        const std::size_t size = TokenSize(tokens, at);
        if (size == 0 || size > tokens.size() - at)
            return;
        const std::uint8_t id = tokens[at];
        if (id >= Array && (Base(id) == Ref || Base(id) == Area)) {
            const bool area = Base(id) == Area;
            const int firstRow = GetU16(tokens, at + 1);
            const int lastRow = area ? GetU16(tokens, at + 3) : firstRow;
            const int firstCol = GetU16(tokens, at + (area ? 5 : 3)) & 0xFF;
            const int lastCol = area ? GetU16(tokens, at + 7) & 0xFF : firstCol;
            if (RangeCells(firstRow, lastRow, firstCol, lastCol, rowCount) < 0)
                return;
            for (int row = firstRow; row <= std::min(lastRow, rowCount - 1); ++row)
                for (int col = firstCol; col <= lastCol; ++col)
                    cell(row, col);
        }
        at += size;
    }
}

} // namespace

std::vector<std::uint32_t> FormulaEvaluator::Dependencies(std::uint32_t key) const
{
    std::vector<std::uint32_t> found;
    const std::optional<EvaluatedSheet::Formula> formula = sheet_.FormulaAt(int(key >> 8), int(key & 0xFF));
    if (!formula)
        return found;
    ReferencedCells(formula->Tokens, sheet_.RowCount(), [&](int row, int col) {
        if (sheet_.FormulaAt(row, col))
            found.push_back(Key(row, col));
    });
    return found;
}

std::optional<double> FormulaEvaluator::Compute(std::uint32_t key) const
{
    const int row = int(key >> 8), col = int(key & 0xFF);
    const std::optional<EvaluatedSheet::Formula> formula = sheet_.FormulaAt(row, col);
    if (!formula)
        return std::nullopt;
    // The formulas it reads are done by now; one that is not is part of a cycle.
    const std::function<std::optional<double>(int, int)> done = [this](int r,
                                                                       int c) -> std::optional<double> {
        const auto found = states_.find(Key(r, c));
        if (found == states_.end() || !found->second.done)
            return std::nullopt;
        return found->second.result;
    };
    const bool array = formula->ArrayRow >= 0;
    try {
        const Operand result = Calculation(sheet_, done, array).Run(formula->Tokens);
        if (result.clipped)
            return std::nullopt;
        // A cell of an array formula takes its place in the result; a single
        // value fills the whole array.
        std::size_t index = 0;
        if (array && !(result.rows == 1 && result.cols == 1)) {
            const int r = row - formula->ArrayRow, c = col - formula->ArrayCol;
            if (r < 0 || c < 0 || r >= result.rows || c >= result.cols)
                return std::nullopt;
            index = std::size_t(r) * std::size_t(result.cols) + std::size_t(c);
        }
        const Item &item = result.items.at(index);
        // A truth value or a text as the result is not a number.
        if (item.kind == Item::Number || item.kind == Item::Empty)
            return item.number;
        return std::nullopt;
    } catch (const NotComputed &) {
        return std::nullopt;
    } catch (const EExcelException &) {
        return std::nullopt;
    }
}

std::optional<double> FormulaEvaluator::Result(int row, int col)
{
    // Formulas that read formulas are computed after them, with a stack of
    // our own rather than recursion: a chain of running totals can be as
    // long as the sheet.
    std::vector<std::uint32_t> pending{Key(row, col)};
    while (!pending.empty()) {
        const std::uint32_t key = pending.back();
        State &state = states_[key];
        if (state.done) {
            pending.pop_back();
        } else if (!state.expanded) {
            state.expanded = true;
            for (const std::uint32_t needed : Dependencies(key)) {
                const auto found = states_.find(needed);
                if (found == states_.end() || !found->second.expanded)
                    pending.push_back(needed);
            }
        } else {
            state.result = Compute(key);
            state.done = true;
            pending.pop_back();
        }
    }
    return states_[Key(row, col)].result;
}

} // namespace spreadsheet
