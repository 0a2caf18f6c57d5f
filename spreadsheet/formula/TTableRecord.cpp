// The data-table record.
#include "spreadsheet/formula/TTableRecord.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/core/EngineMessages.h"

namespace spreadsheet {

namespace {
// Range and input cells of a TABLE: first/last row, first/last column bytes,
// options, row-input cell, column-input cell.
constexpr std::size_t TableDataSize = 16;
constexpr std::uint16_t NoCell = 0xFFFF;
} // namespace

TTableRecord::TTableRecord(std::uint16_t id, std::vector<std::uint8_t> data)
    : RecordClass(id, std::move(data))
{
    // The size is checked before the first access; the furthest offset used here, the word at 14,
    // ends exactly at 16 bytes.
    if (DataSize() < TableDataSize)
        RaiseMessage(MessageId::InvalidRecordId, {std::int64_t{id}});
    SetWord(Data(), 6, GetWord(Data(), 6) | 0x0003);
}

// Handles the input cells at offsets 8 and 12, each a row word and a column word that shift
// independently. ArrangeInsert passes testPosition true, so 3 rows inserted at row 5 move row 7 to
// 10 and leave row 4; ArrangeCopy passes false and shifts both without a position test.
void TTableRecord::MoveInputCells(bool testPosition, std::int64_t rowPos, std::int64_t rowDelta,
                                  std::int64_t colPos, std::int64_t colDelta)
{
    for (const std::size_t at : {std::size_t(8), std::size_t(12)}) {
        std::int64_t row = GetWord(Data(), at);
        std::int64_t col = GetWord(Data(), at + 2);
        if (row == NoCell && col == NoCell)
            continue;
        if ((!testPosition || row >= rowPos) && row < 65535)
            row += rowDelta;
        if ((!testPosition || col >= colPos) && col < 255)
            col += colDelta;
        // A cell pushed off the grid loses both coordinates, so later calls skip it: row 2 with a
        // delta of -5 gives -3, and both words become 0xFFFF.
        if (row < 0 || row > 65535 || col < 0 || col > 255) {
            row = NoCell;
            col = NoCell;
        }
        SetWord(Data(), at, std::uint16_t(row));
        SetWord(Data(), at + 2, std::uint16_t(col));
    }
}

void TTableRecord::ArrangeInsert(std::int64_t rowPos, std::int64_t rowCount, std::int64_t colPos,
                                 std::int64_t colCount)
{
    // Each end is tested alone, so inserting 2 rows at row 5 stretches rows 3 to 8 into 3 to 10.
    for (const std::size_t at : {std::size_t(0), std::size_t(2)})
        if (GetWord(Data(), at) >= rowPos && GetWord(Data(), at) < 65535)
            IncWord(Data(), at, rowCount, 65535);
    for (const std::size_t at : {std::size_t(4), std::size_t(5)})
        if (GetByte(Data(), at) >= colPos && GetByte(Data(), at) < 255)
            IncByte(Data(), at, colCount, 255);
    MoveInputCells(true, rowPos, rowCount, colPos, colCount);
}

void TTableRecord::ArrangeCopy(std::int64_t rowOffset, std::int64_t colOffset)
{
    // Ends already at the last row or column stay there.
    for (const std::size_t at : {std::size_t(0), std::size_t(2)})
        if (GetWord(Data(), at) < 65535)
            IncWord(Data(), at, rowOffset, 65535);
    for (const std::size_t at : {std::size_t(4), std::size_t(5)})
        if (GetByte(Data(), at) < 255)
            IncByte(Data(), at, colOffset, 255);
    MoveInputCells(false, 0, rowOffset, 0, colOffset);
}

} // namespace spreadsheet
