// PALETTE (0x0092): the colours of colour indexes 8 to 63 as u32 0x00BBGGRR,
// after a u16 count.
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"

namespace spreadsheet {

class TPaletteRecord : public RecordClass<TPaletteRecord, TBaseRecord>
{
public:
    static constexpr std::uint16_t RecordIdPalette = 0x0092;
    static constexpr int StandardCount = 56;

    using RecordClass::RecordClass;
    // The 56 default colours.
    static std::unique_ptr<TPaletteRecord> CreateStandard();
    // A default colour, index 0..55.
    static std::uint32_t StandardColor(std::int32_t index);

    std::uint16_t Count() const;
    std::uint32_t GetColor(std::int32_t index) const;
    void SetColor(std::int32_t index, std::uint32_t color);
};

} // namespace spreadsheet
