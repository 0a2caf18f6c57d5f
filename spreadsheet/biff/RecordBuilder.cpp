#include "spreadsheet/biff/RecordBuilder.h"

#include "spreadsheet/biff/ByteRoutines.h"

namespace spreadsheet {

void RecordBuilder::Add(std::uint16_t id, std::span<const std::uint8_t> data)
{
    const std::size_t at = bytes_.size();
    bytes_.resize(at + 4);
    SetWord(bytes_, at, id);
    SetWord(bytes_, at + 2, std::uint16_t(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
}

std::vector<std::uint8_t> RecordBuilder::BofData(std::uint16_t type)
{
    std::vector<std::uint8_t> data = Words({0x0600, type, 0x1338, 0x07CD, 0, 0, 0, 0});
    SetLongWord(data, 8, 0x0000C0C1);
    SetLongWord(data, 12, 0x00000306);
    return data;
}

std::vector<std::uint8_t> RecordBuilder::Words(std::initializer_list<std::uint16_t> values)
{
    std::vector<std::uint8_t> data(values.size() * 2);
    std::size_t at = 0;
    for (std::uint16_t value : values) {
        SetWord(data, at, value);
        at += 2;
    }
    return data;
}

} // namespace spreadsheet
