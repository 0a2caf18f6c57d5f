// A record whose data begins with a row (u16) and a column (u16): the cells,
// ROW and NOTE records. Row and column fix-ups on insertion and copy.
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"

namespace spreadsheet {

struct TSheetInfo;

// The last row and column a BIFF8 sheet can hold (65,536 rows, 256 columns).
inline constexpr std::int64_t MaxRowIndex = 65535;
inline constexpr std::int64_t MaxColumnIndex = 255;

class TBaseRowColRecord : public RecordClass<TBaseRowColRecord, TBaseRecord>
{
public:
    // Data shorter than minimumSize (4 here) raises "Record with ID 0x%x is invalid".
    TBaseRowColRecord(std::uint16_t id, std::vector<std::uint8_t> data, std::size_t minimumSize = 4);

    std::uint16_t Row() const;
    std::uint16_t Column() const;
    void SetRow(std::uint16_t row);
    void SetColumn(std::uint16_t column);

    // On the record's own sheet (inserted sheet >= 0 and equal to the formula
    // sheet): a row at or after rowPosition moves by rowCount, a column at or
    // after columnPosition by columnCount (negative counts delete); a result
    // outside the sheet raises "Too many entries for this kind of record".
    virtual void ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                               std::int64_t columnCount, const TSheetInfo &sheetInfo);
    // Adds the offsets to row and column, 16-bit wrap, no check.
    virtual void ArrangeCopy(std::int64_t rowOffset, std::int64_t columnOffset);
};

} // namespace spreadsheet
