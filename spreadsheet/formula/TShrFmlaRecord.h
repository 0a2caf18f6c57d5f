// SHRFMLA (0x04BC): the tokens a range of formula cells share, found by the
// key of the formula cell the record followed.
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"

namespace spreadsheet {

class TShrFmlaRecord : public RecordClass<TShrFmlaRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;

    // Row of the FORMULA cell in the low 16 bits, its column in the high 16 bits.
    std::uint32_t Key = 0;

    std::unique_ptr<TBaseRecord> Clone() const override;

    // The key function of the sheet's shared-formula list.
    static std::uint32_t KeyOf(const TBaseRecord &record);
    static std::uint32_t MakeKey(std::uint16_t row, std::uint16_t col)
    {
        return row | (std::uint32_t(col) << 16);
    }
};

} // namespace spreadsheet
