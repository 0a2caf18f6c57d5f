// Reference shifting in formula tokens.
#include "spreadsheet/formula/FormulaShift.h"

#include "spreadsheet/formula/ETokenException.h"
#include "spreadsheet/formula/FormulaTokens.h"

#include <algorithm>

namespace spreadsheet {

using namespace Tokens;

namespace {

// Walks a formula's token array once, front to back, and rewrites the row, column, sheet and name
// fields of its references in place. The free functions at the end set up a Walker for their case.
// Run takes the length of a token from its id and hands references to Reference or Table;
// Reference passes cells to Cell and areas to AreaStep, which apply the insertion or deletion
// first, then the copy offset, then the base of a shared formula. If MeasureInto is called before
// Run, the same walk records row numbers in a RowReach and shifts nothing.
bool Is3d(uint8_t base)
{
    return base >= Ref3d && base <= AreaErr3d;
}

class Walker
{
public:
    Walker(std::span<uint8_t> data, size_t end, int rowPos, int rowCount, int rowOffset, int colPos,
           int colCount, int colOffset, const ShiftContext &context, bool sheetCopy, int baseRow, int baseCol,
           bool relativeOnly)
        : m_data(data), m_end(end), m_rowPos(rowPos), m_rowCount(rowCount), m_rowOffset(rowOffset),
          m_colPos(colPos), m_colCount(colCount), m_colOffset(colOffset), m_context(context),
          m_sheetCopy(sheetCopy), m_baseRow(baseRow), m_baseCol(baseCol), m_relativeOnly(relativeOnly)
    {
    }

    // The walk measures into reach instead of moving anything.
    void MeasureInto(RowReach &reach) { m_reach = &reach; }

    // Steps by token length, so a wrong length would make operand bytes pass for the next id. An
    // id with no branch here, such as Exp, ends the walk.
    void Run(size_t start)
    {
        size_t p = start;
        while (p < m_end) {
            m_tokenPos = p;
            const uint8_t id = m_data[p];
            const uint8_t base = Base(id);
            // Tested ahead of the branches because Base drops the top bits: 0xA4 would fold to
            // 0x24 and pass for a Ref.
            if (id >= 0x80)
                throw ETokenException(id);
            if (id >= 0x03 && id <= 0x16)
                p += 1;
            else if (id == Str)
                p = StringEnd(p);
            else if (id == Err || id == Bool)
                p += 2;
            else if (id == Int || base == Func || base == MemFunc)
                p += 3;
            else if (base == FuncVar)
                p += 4;
            else if (id == Num)
                p += 9;
            else if (id == Attr) {
                // The option byte and the count must lie in range before they are read. With
                // AttrChoose a table of count + 1 two-byte entries follows, so a count of 3 adds 8
                // bytes to the token's own 4.
                Need(p, 4);
                if (m_data[p + 1] & AttrChoose)
                    p += (size_t(GetU16(m_data, p + 2)) + 1) * 2;
                p += 4;
            } else if (base == MemArea || base == MemErr || base == MemNoMem || base == MemAreaN)
                // Memory tokens only cache a sub-expression's result; the
                // tokens inside follow as ordinary tokens.
                p += 7;
            else if (id == Tbl)
                p = Table(p);
            else if (id >= 0x20 && IsReference(base))
                p = Reference(p);
            else
                throw ETokenException(id);
            // Catches operands that run past the end in the branches that add a length without
            // calling Need. A token ending exactly at m_end is the normal last one.
            if (p > m_end)
                throw ETokenException(id);
        }
    }

private:
    static bool IsReference(uint8_t base)
    {
        switch (base) {
        case Ref:
        case Area:
        case RefErr:
        case AreaErr:
        case RefN:
        case AreaN:
        case Ref3d:
        case Area3d:
        case RefErr3d:
        case AreaErr3d:
        case Name:
        case NameX:
        case Array: return true;
        default: return false;
        }
    }

    // Subtracts from m_end instead of adding to p, so a large count cannot wrap around. The
    // exception names the token at m_tokenPos, since p may already be past the end.
    void Need(size_t p, size_t count) const
    {
        if (p > m_end || count > m_end - p)
            throw ETokenException(m_data[m_tokenPos]);
    }

    size_t StringEnd(size_t p) const
    {
        Need(p, 3);
        const size_t count = m_data[p + 1];
        const uint8_t options = m_data[p + 2];
        size_t q = p + 3;
        size_t runs = 0, farEast = 0;
        if (options & 0x08) {
            Need(q, 2);
            runs = GetU16(m_data, q);
            q += 2;
        }
        if (options & 0x04) {
            Need(q, 4);
            farEast = GetU16(m_data, q) | (size_t(GetU16(m_data, q + 2)) << 16);
            q += 4;
        }
        // Five 16-bit characters with two runs and no far-east data end at p + 3 + 2 + 10 + 8 = p
        // + 23.
        return q + count * ((options & 0x01) ? 2 : 1) + runs * 4 + farEast;
    }

    // The error form of the reference token at tokenPos.
    void MakeError(size_t tokenPos)
    {
        const uint8_t id = m_data[tokenPos];
        // Adding to the whole id keeps the class bits: a Ref of the value class, 0x44, becomes
        // 0x4A. The error forms have operands of the same size, so the tokens behind them stay in
        // place.
        switch (Base(id)) {
        case Ref:
        case Area: m_data[tokenPos] = uint8_t(id + 6); break;
        case Ref3d:
        case Area3d: m_data[tokenPos] = uint8_t(id + 2); break;
        case RefErr:
        case AreaErr:
        case RefErr3d:
        case AreaErr3d: break;
        default: throw ETokenException(id);
        }
    }

    // A row field moved by delta; with the deleting test on, a row inside the
    // deleted band makes the token an error. Out of range: error, field kept.
    void MoveRow(size_t tokenPos, size_t field, int pos, int delta, bool deleting)
    {
        const int row = GetU16(m_data, field);
        // Deleting 3 rows at 10 means pos 10 and delta -3, a band from 10 to 10 + 3 - 1 = 12; row
        // 13 is the first to survive and moves to 10. Copy offsets pass a pos of -1, as they have
        // no band.
        if (deleting && delta < 0 && pos >= 0 && row >= pos && row <= pos - delta - 1) {
            MakeError(tokenPos);
            return;
        }
        const int moved = row + delta;
        if (moved < 0 || moved > MaxRow) {
            MakeError(tokenPos);
            return;
        }
        SetU16(m_data, field, uint16_t(moved));
    }

    // The column byte of a column word moved the same way; the flag bits stay.
    void MoveCol(size_t tokenPos, size_t field, int pos, int delta, bool deleting)
    {
        const int col = m_data[field];
        if (deleting && delta < 0 && pos >= 0 && col >= pos && col <= pos - delta - 1) {
            MakeError(tokenPos);
            return;
        }
        const int moved = col + delta;
        if (moved < 0 || moved > MaxColumn) {
            MakeError(tokenPos);
            return;
        }
        m_data[field] = uint8_t(moved);
    }

    // Both flags stand in the column word, so that word decides for the row as well. Without
    // m_relativeOnly, absolute fields move too.
    bool RowMoves(uint16_t word) const { return !m_relativeOnly || (word & RowRelative); }
    bool ColMoves(uint16_t word) const { return !m_relativeOnly || (word & ColumnRelative); }

    // Adds the shared formula's base: the row as a 16-bit sum, the column
    // byte modulo 256 so the flag bits of the word are never touched.
    void AddBase(size_t rowField, size_t colField, uint16_t word)
    {
        // The wrap lets stored values act as signed distances: row field 0xFFFF with base row 4
        // gives 3, and column byte 0xFE with base column 5 gives 3.
        if (RowMoves(word))
            SetU16(m_data, rowField, uint16_t(GetU16(m_data, rowField) + m_baseRow));
        if (ColMoves(word))
            m_data[colField] = uint8_t(m_data[colField] + m_baseCol);
    }

    size_t Reference(size_t p)
    {
        const size_t tokenPos = p;
        uint8_t id = m_data[p];
        // With a base, RefN (0x2C) becomes Ref (0x24) and AreaN (0x2D) becomes Area (0x25), class
        // bits kept. This has to come before base is computed, so that the token goes on to Cell
        // or AreaStep, where the shared base is added.
        if (m_baseRow >= 0 && (Base(id) == RefN || Base(id) == AreaN)) {
            id = uint8_t(id - 8);
            m_data[p] = id;
        }
        const uint8_t base = Base(id);
        p += 1;
        if (m_reach)
            return Measure(base, p);
        // A reference without a sheet field belongs to the formula's own sheet; a 3-D one is
        // treated alike when SheetOfExternRef is empty.
        int sheet = m_context.OwnSheet;
        if (Is3d(base)) {
            Need(p, 2);
            const int index = GetU16(m_data, p);
            if (m_context.SheetOfExternRef)
                sheet = m_context.SheetOfExternRef(index);
            // On a sheet copy, a 3-D reference to the source sheet is pointed at the new sheet,
            // while references to other sheets keep their index.
            if (m_sheetCopy && sheet == m_context.OwnSheet && m_context.ExternRefOfSheet)
                SetU16(m_data, p, uint16_t(m_context.ExternRefOfSheet(m_context.TargetSheet)));
            p += 2;
        }
        switch (base) {
        case Array: return p + 7;
        case Name:
        case NameX:
            if (base == NameX)
                p += 2;
            Need(p, 4);
            RenameForSheetCopy(p);
            return p + 4;
        case Ref:
        case RefErr:
        case Ref3d:
        case RefErr3d:
            Need(p, 4);
            Cell(tokenPos, p, sheet);
            return p + 4;
        // Reached only without a base. The fields are distances from the cell, so a shift leaves
        // them alone.
        case RefN: return p + 4;
        case AreaN: return p + 8;
        default: // Area, AreaErr, Area3d, AreaErr3d
            Need(p, 8);
            AreaStep(tokenPos, p, sheet);
            return p + 8;
        }
    }

    void Reaches(size_t field, bool external)
    {
        const int row = GetU16(m_data, field);
        m_reach->AnySheet = std::max(m_reach->AnySheet, row);
        if (external)
            m_reach->ThroughSheets = std::max(m_reach->ThroughSheets, row);
    }

    // The rows a reference names, from just after its id; its end.
    size_t Measure(uint8_t base, size_t p)
    {
        const bool external = Is3d(base);
        if (external)
            p += 2;
        switch (base) {
        case Array: return p + 7;
        case Name: return p + 4;
        case NameX: return p + 6;
        case RefN: return p + 4;
        case AreaN: return p + 8;
        case Ref:
        // Error forms count as well, because Cell still moves the row field they keep.
        case RefErr:
        case Ref3d:
        case RefErr3d:
            Need(p, 4);
            Reaches(p, external);
            return p + 4;
        default: // Area, AreaErr, Area3d, AreaErr3d
            Need(p, 8);
            Reaches(p, external);
            Reaches(p + 2, external);
            return p + 8;
        }
    }

    // Points a name token at the target sheet's name of the same text; if there is none, the index
    // stays.
    void RenameForSheetCopy(size_t p)
    {
        const FormulaNames *names = m_context.Names;
        if (!names || !m_sheetCopy)
            return;
        // Tokens count names from 1 and FormulaNames from 0, so a stored 0 becomes -1 and is left
        // alone.
        const int index = GetU16(m_data, p) - 1;
        if (index < 0 || index >= names->Count())
            return;
        const int sheet = names->NameSheet(index);
        if (sheet != m_context.OwnSheet && sheet != -1)
            return;
        const QString text = names->NameText(index);
        for (int i = 0; i < names->Count(); ++i)
            if (names->NameSheet(i) == m_context.TargetSheet && names->NameText(i) == text) {
                SetU16(m_data, p, uint16_t(i + 1));
                return;
            }
    }

    void Cell(size_t tokenPos, size_t p, int sheet)
    {
        const size_t rowField = p, colField = p + 2;
        // Insertions and deletions touch only references into the changed sheet, whether relative
        // or absolute, and only fields at or past the position.
        if (sheet == m_context.TargetSheet) {
            if (GetU16(m_data, rowField) >= m_rowPos)
                MoveRow(tokenPos, rowField, m_rowPos, m_rowCount, true);
            if (m_data[colField] >= m_colPos)
                MoveCol(tokenPos, colField, m_colPos, m_colCount, true);
        }
        const uint16_t word = GetU16(m_data, colField);
        if (RowMoves(word))
            MoveRow(tokenPos, rowField, -1, m_rowOffset, false);
        if (ColMoves(word))
            MoveCol(tokenPos, colField, -1, m_colOffset, false);
        if (m_baseRow >= 0)
            AddBase(rowField, colField, word);
    }

    // Deletion of -count rows (or columns) at pos from an area's first..last:
    // an area inside the band dies, one reaching into it shrinks.
    void ShrinkBand(size_t tokenPos, size_t firstField, size_t lastField, int pos, int count, bool columns)
    {
        const int limit = columns ? MaxColumn : MaxRow;
        auto get = [&](size_t f) { return columns ? int(m_data[f]) : int(GetU16(m_data, f)); };
        // The band test is off here: an edge inside the band has to slide to its border, where the
        // test would make the token an error.
        auto move = [&](size_t f, int delta) {
            if (columns)
                MoveCol(tokenPos, f, pos, delta, false);
            else
                MoveRow(tokenPos, f, pos, delta, false);
        };
        const int first = get(firstField);
        const int last = get(lastField);
        if (pos <= first) {
            // Deleting 3 rows at 5 removes 5 to 7. An area 6..7 has a last row less than 8, so
            // nothing of it is left.
            if (last < pos - count) {
                MakeError(tokenPos);
                return;
            }
            // The first edge moves by the full count but never past pos: in the same deletion, 10
            // moves to 7 and 6 only to 5.
            move(firstField, std::max(pos - first, count));
            if (last != limit)
                move(lastField, count);
        } else if (last != limit && last >= pos) {
            // The area starts before the band, so a last edge inside it drops to pos - 1: 2..6
            // becomes 2..4, as max(-2, -3) is -2, and 2..10 becomes 2..7.
            move(lastField, std::max(pos - last - 1, count));
        }
    }

    void AreaStep(size_t tokenPos, size_t p, int sheet)
    {
        const size_t firstRow = p, lastRow = p + 2, firstCol = p + 4, lastCol = p + 6;
        if (sheet == m_context.TargetSheet) {
            if (m_rowCount < 0) {
                ShrinkBand(tokenPos, firstRow, lastRow, m_rowPos, m_rowCount, false);
            } else {
                // An area reaching row 65535 keeps its last edge on insertion; moving it down
                // would exceed MaxRow and make the token an error.
                const bool lastWhole = GetU16(m_data, lastRow) == MaxRow;
                // The edges move independently: 2 rows inserted at 5 turn 3..8 into 3..10 and 6..8
                // into 8..10.
                if (GetU16(m_data, firstRow) >= m_rowPos)
                    MoveRow(tokenPos, firstRow, m_rowPos, m_rowCount, true);
                if (GetU16(m_data, lastRow) >= m_rowPos && !lastWhole)
                    MoveRow(tokenPos, lastRow, m_rowPos, m_rowCount, true);
            }
            if (m_colCount < 0) {
                // Columns deleted from an area move and shrink it as rows do,
                // so a sum over a band of columns never points at the wrong cells.
                ShrinkBand(tokenPos, firstCol, lastCol, m_colPos, m_colCount, true);
            } else {
                const bool lastWhole = m_data[lastCol] == MaxColumn;
                if (m_data[firstCol] >= m_colPos)
                    MoveCol(tokenPos, firstCol, m_colPos, m_colCount, true);
                if (m_data[lastCol] >= m_colPos && !lastWhole)
                    MoveCol(tokenPos, lastCol, m_colPos, m_colCount, true);
            }
        }
        // Each corner carries its own flags, so a copy can move one corner and leave the other.
        const uint16_t firstWord = GetU16(m_data, firstCol);
        const uint16_t lastWord = GetU16(m_data, lastCol);
        if (RowMoves(firstWord))
            MoveRow(tokenPos, firstRow, -1, m_rowOffset, false);
        if (RowMoves(lastWord))
            MoveRow(tokenPos, lastRow, -1, m_rowOffset, false);
        if (ColMoves(firstWord))
            MoveCol(tokenPos, firstCol, -1, m_colOffset, false);
        if (ColMoves(lastWord))
            MoveCol(tokenPos, lastCol, -1, m_colOffset, false);
        if (m_baseRow >= 0) {
            AddBase(firstRow, firstCol, firstWord);
            AddBase(lastRow, lastCol, lastWord);
        }
    }

    // A data-table reference has no error form: a move it cannot take is the
    // token walker's error.
    size_t Table(size_t p)
    {
        Need(p, 5);
        const size_t rowField = p + 1, colField = p + 3;
        if (m_reach) {
            Reaches(rowField, false);
            return p + 5;
        }
        // The address has no sheet field and belongs to the formula's own sheet, so it moves only
        // when that sheet is the one changing.
        if (m_context.OwnSheet == m_context.TargetSheet && m_baseRow <= 0 && m_baseCol <= 0 && !m_sheetCopy) {
            auto moveRow = [&](int pos, int delta) {
                const int row = GetU16(m_data, rowField);
                const int moved = row + delta;
                if ((delta < 0 && pos >= 0 && row >= pos && row <= pos - delta - 1) || moved < 0 ||
                    moved > MaxRow)
                    throw ETokenException(Tbl);
                SetU16(m_data, rowField, uint16_t(moved));
            };
            auto moveCol = [&](int pos, int delta) {
                const int col = m_data[colField];
                const int moved = col + delta;
                if ((delta < 0 && pos >= 0 && col >= pos && col <= pos - delta - 1) || moved < 0 ||
                    moved > MaxColumn)
                    throw ETokenException(Tbl);
                m_data[colField] = uint8_t(moved);
            };
            if (GetU16(m_data, rowField) >= m_rowPos)
                moveRow(m_rowPos, m_rowCount);
            moveRow(-1, m_rowOffset);
            if (m_data[colField] >= m_colPos)
                moveCol(m_colPos, m_colCount);
            moveCol(-1, m_colOffset);
        }
        return p + 5;
    }

    std::span<uint8_t> m_data;
    size_t m_end;
    size_t m_tokenPos = 0; // the token being walked, named in errors
    int m_rowPos, m_rowCount, m_rowOffset, m_colPos, m_colCount, m_colOffset;
    const ShiftContext &m_context;
    bool m_sheetCopy;
    int m_baseRow, m_baseCol;
    bool m_relativeOnly;
    RowReach *m_reach = nullptr;
};

} // namespace

void ShiftFormulaTokens(std::span<uint8_t> data, size_t start, size_t end, int rowPos, int rowCount,
                        int rowOffset, int colPos, int colCount, int colOffset, const ShiftContext &context,
                        bool sheetCopy, int baseRow, int baseCol, bool relativeOnly)
{
    end = std::min(end, data.size());
    Walker(data, end, rowPos, rowCount, rowOffset, colPos, colCount, colOffset, context, sheetCopy, baseRow,
           baseCol, relativeOnly)
        .Run(start);
}

void ShiftTokensOnInsert(std::span<uint8_t> data, size_t start, size_t end, int rowPos, int rowCount,
                         int rowOffset, int colPos, int colCount, int colOffset, const ShiftContext &context,
                         bool relativeOnly)
{
    ShiftFormulaTokens(data, start, end, rowPos, rowCount, rowOffset, colPos, colCount, colOffset, context,
                       false, -1, -1, relativeOnly);
}

// Zero counts and offsets leave the addresses as they are; what can change are the sheet indexes
// of 3-D references and the name indexes.
void ShiftTokensOnSheetCopy(std::span<uint8_t> data, size_t start, size_t end, const ShiftContext &context)
{
    ShiftFormulaTokens(data, start, end, 0, 0, 0, 0, 0, 0, context, true, -1, -1, true);
}

RowReach TokenRowReach(std::span<const uint8_t> data, size_t start, size_t end)
{
    static const ShiftContext none;
    RowReach reach;
    end = std::min(end, data.size());
    // The measuring walk writes nothing.
    Walker walker(std::span<uint8_t>(const_cast<uint8_t *>(data.data()), data.size()), end, 0, 0, 0, 0, 0, 0,
                  none, false, -1, -1, true);
    // Must come before Run. The walk stays free of writes through this call and the base row of
    // -1: Reference converts RefN and AreaN before it looks at m_reach.
    walker.MeasureInto(reach);
    walker.Run(start);
    return reach;
}

// A negative row would switch the conversion off. For the cell at row 10, column 2, a RefN with
// both relative flags, row field 0xFFFF and column byte 0 becomes a Ref to row 9, column 2.
void ConvertSharedTokens(std::span<uint8_t> data, size_t start, size_t end, int row, int col)
{
    const ShiftContext empty;
    ShiftFormulaTokens(data, start, end, 0, 0, 0, 0, 0, 0, empty, false, row, col, true);
}

} // namespace spreadsheet
