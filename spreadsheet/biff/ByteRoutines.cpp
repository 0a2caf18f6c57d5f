// Little-endian access to record data and the checked counters.
#include "spreadsheet/biff/ByteRoutines.h"

#include "spreadsheet/core/EngineMessages.h"

#include <cstring>

namespace spreadsheet {

namespace {

// Reads, writes and adjusts little-endian numbers in record data, whatever the byte order of the
// machine. Every getter and setter calls this check before touching a byte, and it compares offset
// with size first so that the subtraction cannot wrap. The record counters read through a getter,
// add in 64 bits and write back through a setter; IncMax() and IncWordClamped() do the same on a
// plain variable.
void Need(std::size_t size, std::size_t offset, std::size_t count)
{
    if (offset > size || size - offset < count)
        RaiseMessage(MessageId::ErrorReadingRecord);
}

// Works on the 64-bit sum, before it is narrowed, so a count below zero is caught instead of
// turning into a large one.
void CheckRange(std::int64_t result, std::int64_t max)
{
    if (result < 0 || result > max)
        RaiseMessage(MessageId::TooManyEntries, {result, max});
}

} // namespace

std::uint8_t GetByte(std::span<const std::uint8_t> data, std::size_t offset)
{
    Need(data.size(), offset, 1);
    return data[offset];
}

std::uint16_t GetWord(std::span<const std::uint8_t> data, std::size_t offset)
{
    Need(data.size(), offset, 2);
    return static_cast<std::uint16_t>(data[offset] | data[offset + 1] << 8);
}

std::uint32_t GetLongWord(std::span<const std::uint8_t> data, std::size_t offset)
{
    Need(data.size(), offset, 4);
    // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit
    // a signed int.
    return static_cast<std::uint32_t>(data[offset]) | static_cast<std::uint32_t>(data[offset + 1]) << 8 |
           static_cast<std::uint32_t>(data[offset + 2]) << 16 |
           static_cast<std::uint32_t>(data[offset + 3]) << 24;
}

double GetDouble(std::span<const std::uint8_t> data, std::size_t offset)
{
    Need(data.size(), offset, 8);
    std::uint64_t bits = 0;
    // Starts with the last byte, the most significant, so the byte at offset ends up lowest.
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | data[offset + i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void SetByte(std::span<std::uint8_t> data, std::size_t offset, std::uint8_t value)
{
    Need(data.size(), offset, 1);
    data[offset] = value;
}

void SetWord(std::span<std::uint8_t> data, std::size_t offset, std::uint16_t value)
{
    Need(data.size(), offset, 2);
    data[offset] = static_cast<std::uint8_t>(value);
    data[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void SetLongWord(std::span<std::uint8_t> data, std::size_t offset, std::uint32_t value)
{
    Need(data.size(), offset, 4);
    for (int i = 0; i < 4; ++i)
        data[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void SetDouble(std::span<std::uint8_t> data, std::size_t offset, double value)
{
    Need(data.size(), offset, 8);
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        data[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// With 98 stored, a delta of 3 and a max of 100, the sum 101 is refused and the record keeps 98.
// max must itself fit the 16-bit field.
void IncWord(std::span<std::uint8_t> data, std::size_t offset, std::int64_t delta, std::int64_t max)
{
    const std::int64_t result = GetWord(data, offset) + delta;
    CheckRange(result, max);
    SetWord(data, offset, static_cast<std::uint16_t>(result));
}

void IncByte(std::span<std::uint8_t> data, std::size_t offset, std::int64_t delta, std::int64_t max)
{
    const std::int64_t result = GetByte(data, offset) + delta;
    CheckRange(result, max);
    SetByte(data, offset, static_cast<std::uint8_t>(result));
}

void IncMax(std::uint16_t &value, std::int64_t delta, std::int64_t max)
{
    const std::int64_t result = value + delta;
    CheckRange(result, max);
    value = static_cast<std::uint16_t>(result);
}

// Has no limit to check: the sum is cut to 32 bits, so 5 with a delta of -6 becomes 0xFFFFFFFF.
void IncLongWord(std::span<std::uint8_t> data, std::size_t offset, std::int64_t delta)
{
    SetLongWord(data, offset, static_cast<std::uint32_t>(GetLongWord(data, offset) + delta));
}

// Raises nothing: 10 with a delta of -15 and a min of 0 becomes 0. The lower bound is applied last
// and wins if the two conflict.
void IncWordClamped(std::uint16_t &value, std::int64_t delta, std::int64_t max, std::int64_t min)
{
    std::int64_t result = value + delta;
    if (result > max)
        result = max;
    if (result < min)
        result = min;
    value = static_cast<std::uint16_t>(result);
}

} // namespace spreadsheet
