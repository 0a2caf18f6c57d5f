// TABLE (0x0236): the data-table record attached to a FORMULA; its ranges
// and input cells follow the formula when rows and columns move.
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"

namespace spreadsheet {

class TTableRecord : public RecordClass<TTableRecord, TBaseRecord>
{
public:
    // Sets the always-calculate and calculate-on-load bits of the option flags.
    TTableRecord(std::uint16_t id, std::vector<std::uint8_t> data);

    // Rows or columns inserted (positive counts) or deleted (negative).
    void ArrangeInsert(std::int64_t rowPos, std::int64_t rowCount, std::int64_t colPos,
                       std::int64_t colCount);
    // The formula holding this table was copied this far.
    void ArrangeCopy(std::int64_t rowOffset, std::int64_t colOffset);

private:
    void MoveInputCells(bool testPosition, std::int64_t rowPos, std::int64_t rowDelta, std::int64_t colPos,
                        std::int64_t colDelta);
};

} // namespace spreadsheet
