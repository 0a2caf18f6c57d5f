// The palette record and the default colours.
#include "spreadsheet/workbook/TPaletteRecord.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/core/EngineMessages.h"

namespace spreadsheet {

namespace {

// Builds the default colour record and reads or changes single colours straight in a record's
// bytes. The layout is a two-byte count followed by four bytes per colour, so CreateStandard,
// GetColor and SetColor all reach entry i at offset 2 + 4 * i. StandardColor answers from the
// constant table instead and needs no record.
constexpr std::uint32_t standardPalette[TPaletteRecord::StandardCount] = {
    0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x000080, 0x008000,
    0x800000, 0x008080, 0x800080, 0x808000, 0xC0C0C0, 0x808080, 0xFF9999, 0x663399, 0xCCFFFF, 0xFFFFCC,
    0x660066, 0x8080FF, 0xCC6600, 0xFFCCCC, 0x800000, 0xFF00FF, 0x00FFFF, 0xFFFF00, 0x800080, 0x000080,
    0x808000, 0xFF0000, 0xFFCC00, 0xFFFFCC, 0xCCFFCC, 0x99FFFF, 0xFFCC99, 0xCC99FF, 0xFF99CC, 0x99CCFF,
    0xFF6633, 0xCCCC33, 0x00CC99, 0x00CCFF, 0x0099FF, 0x0066FF, 0x996666, 0x969696, 0x663300, 0x669933,
    0x003300, 0x003333, 0x003399, 0x663399, 0x993333, 0x333333,
};

} // namespace

std::unique_ptr<TPaletteRecord> TPaletteRecord::CreateStandard()
{
    // 56 colours need 2 + 4 * 56 = 226 bytes.
    std::vector<std::uint8_t> data(2 + 4 * StandardCount);
    SetWord(data, 0, StandardCount);
    for (int i = 0; i < StandardCount; ++i)
        SetLongWord(data, 2 + 4 * std::size_t(i), standardPalette[i]);
    return std::make_unique<TPaletteRecord>(RecordIdPalette, std::move(data));
}

std::uint32_t TPaletteRecord::StandardColor(std::int32_t index)
{
    if (index < 0 || index >= StandardCount)
        RaiseMessage(MessageId::PropertyIndexOutOfRange, {std::int64_t{index}, std::string("Palette index"),
                                                          std::int64_t{0}, std::int64_t{StandardCount - 1}});
    return standardPalette[index];
}

std::uint16_t TPaletteRecord::Count() const
{
    return GetWord(Data(), 0);
}

std::uint32_t TPaletteRecord::GetColor(std::int32_t index) const
{
    // The limit is the count stored in the record, not StandardCount. A stored count of 0 refuses
    // every index and reports -1 as the upper bound.
    if (index < 0 || index >= Count())
        RaiseMessage(MessageId::PropertyIndexOutOfRange,
                     {std::int64_t{index}, std::string("Palette Color Index"), std::int64_t{0},
                      std::int64_t{Count()} - 1});
    // Index 3 is read at offset 2 + 4 * 3 = 14.
    return GetLongWord(Data(), 2 + 4 * std::size_t(index));
}

void TPaletteRecord::SetColor(std::int32_t index, std::uint32_t color)
{
    // The record does not grow here: an index at or past the stored count is refused.
    if (index < 0 || index >= Count())
        RaiseMessage(MessageId::TooManyEntries, {std::int64_t{index}, std::int64_t{Count()} - 1});
    SetLongWord(Data(), 2 + 4 * std::size_t(index), color);
}

} // namespace spreadsheet
