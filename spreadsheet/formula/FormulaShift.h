// The one walker that moves the references inside a token array in place:
// rows and columns inserted or deleted, a block copied, a sheet copied, a
// shared formula made absolute for its cell. The array never changes size: a
// reference that can no longer point anywhere takes its error form.
#pragma once

#include "spreadsheet/formula/FormulaContext.h"

#include <cstdint>
#include <functional>
#include <span>

namespace spreadsheet {

// What the walker needs to know about the workbook around the formula.
struct ShiftContext
{
    int TargetSheet = 0; // where rows or columns change, or the new sheet of a sheet copy
    int OwnSheet = 0;    // the sheet holding the formula
    // External-sheet index to sheet index; may be empty.
    std::function<int(int)> SheetOfExternRef;
    // Sheet index to external-sheet index, adding the entry when needed; may be empty.
    std::function<int(int)> ExternRefOfSheet;
    const FormulaNames *Names = nullptr;
};

// The full walk over data[start, end). Counts are positive for insertion and
// negative for deletion, offsets the distance of a copy; a base row of -1
// means no shared-formula conversion. Raises ETokenException for a token it
// cannot walk (the bytes already changed stay changed).
void ShiftFormulaTokens(std::span<uint8_t> data, size_t start, size_t end, int rowPos, int rowCount,
                        int rowOffset, int colPos, int colCount, int colOffset, const ShiftContext &context,
                        bool sheetCopy, int baseRow, int baseCol, bool relativeOnly);

void ShiftTokensOnInsert(std::span<uint8_t> data, size_t start, size_t end, int rowPos, int rowCount,
                         int rowOffset, int colPos, int colCount, int colOffset, const ShiftContext &context,
                         bool relativeOnly);

void ShiftTokensOnSheetCopy(std::span<uint8_t> data, size_t start, size_t end, const ShiftContext &context);

// How far down the references in data[start, end) reach, as a move of rows meets them: the
// largest row any reference names, and the largest named through a 3-D reference (the only kind
// a move on another sheet can touch); -1 where there is none. Rows moved from a position past
// both leave the tokens as they are. The relative tokens of a shared formula move with their
// cell, not with the rows, and do not count. Raises ETokenException where a move would.
struct RowReach
{
    int AnySheet = -1;
    int ThroughSheets = -1;
};
RowReach TokenRowReach(std::span<const uint8_t> data, size_t start, size_t end);

// Turns the relative tokens of a shared formula into references of the cell.
void ConvertSharedTokens(std::span<uint8_t> data, size_t start, size_t end, int row, int col);

} // namespace spreadsheet
