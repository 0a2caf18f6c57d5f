// Row and column records.
#include "spreadsheet/biff/TBaseRowColRecord.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/core/EngineMessages.h"

namespace spreadsheet {

// Keeps a record's position in the first four bytes of its data, row word at 0 and column word at
// 2, so the accessors and both shifts work directly on those bytes. ArrangeInsert moves the
// position when rows or columns are inserted or deleted, ArrangeCopy when the record is copied
// elsewhere.
TBaseRowColRecord::TBaseRowColRecord(std::uint16_t id, std::vector<std::uint8_t> data,
                                     std::size_t minimumSize)
    : RecordClass(id, std::move(data))
{
    if (DataSize() < minimumSize)
        RaiseMessage(MessageId::InvalidRecordId, {std::int64_t{id}});
}

std::uint16_t TBaseRowColRecord::Row() const
{
    return GetWord(Data(), 0);
}
std::uint16_t TBaseRowColRecord::Column() const
{
    return GetWord(Data(), 2);
}
void TBaseRowColRecord::SetRow(std::uint16_t row)
{
    SetWord(Data(), 0, row);
}
void TBaseRowColRecord::SetColumn(std::uint16_t column)
{
    SetWord(Data(), 2, column);
}

void TBaseRowColRecord::ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount,
                                      std::int64_t columnPosition, std::int64_t columnCount,
                                      const TSheetInfo &sheetInfo)
{
    // Tested again because the constructor accepts a minimumSize below 4.
    if (DataSize() < 4)
        RaiseMessage(MessageId::InvalidRecordId, {std::int64_t{Id()}});
    if (sheetInfo.InsertedSheet < 0 || sheetInfo.InsertedSheet != sheetInfo.FormulaSheet)
        return;
    // Row and column are judged separately, so one call can move both. With rowPosition 5 and
    // rowCount 2, row 5 becomes 7 and row 4 stays.
    if (rowPosition <= Row())
        IncWord(Data(), 0, rowCount, MaxRowIndex);
    if (Column() >= columnPosition)
        IncWord(Data(), 2, columnCount, MaxColumnIndex);
}

void TBaseRowColRecord::ArrangeCopy(std::int64_t rowOffset, std::int64_t columnOffset)
{
    if (DataSize() < 4)
        RaiseMessage(MessageId::InvalidRecordId, {std::int64_t{Id()}});
    SetRow(static_cast<std::uint16_t>(Row() + rowOffset));
    SetColumn(static_cast<std::uint16_t>(Column() + columnOffset));
}

} // namespace spreadsheet
