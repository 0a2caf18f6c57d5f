/*
 * Appends records to one growing byte vector, each as id, size and data, and makes little-endian
 * word data for them.
 */
#include "spreadsheet/biff/RecordBuilder.h"

#include "spreadsheet/biff/ByteRoutines.h"

namespace spreadsheet {

void RecordBuilder::Add(std::uint16_t id, std::span<const std::uint8_t> data)
{
    const std::size_t at = bytes_.size();
    // The vector grows first because SetWord checks its offset against bytes already there and
    // does not extend it.
    bytes_.resize(at + 4);
    SetWord(bytes_, at, id);
    SetWord(bytes_, at + 2, std::uint16_t(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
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
