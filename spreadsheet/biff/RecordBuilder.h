// A run of records written as bytes, each behind its 4-byte header: how the
// engine's built-in substreams (the empty worksheet, the empty workbook) are
// made from their record tables.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace spreadsheet {

class RecordBuilder
{
public:
    void Add(std::uint16_t id, std::span<const std::uint8_t> data);
    void Add(std::uint16_t id, std::initializer_list<std::uint8_t> data)
    {
        Add(id, std::span<const std::uint8_t>(data.begin(), data.size()));
    }
    std::size_t Size() const { return bytes_.size(); }
    const std::vector<std::uint8_t> &Bytes() const { return bytes_; }
    std::vector<std::uint8_t> TakeBytes() { return std::move(bytes_); }

    // Record data made of little-endian 16-bit values.
    static std::vector<std::uint8_t> Words(std::initializer_list<std::uint16_t> values);

private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace spreadsheet
