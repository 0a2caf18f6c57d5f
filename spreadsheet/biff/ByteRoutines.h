// Little-endian access to record data and the checked counters the row and
// column fix-ups use. Every access is checked against the bytes really there:
// an offset past the data is bad input and raises "Error reading record".
#pragma once

#include <cstdint>
#include <span>

namespace spreadsheet {

std::uint8_t GetByte(std::span<const std::uint8_t> data, std::size_t offset);
std::uint16_t GetWord(std::span<const std::uint8_t> data, std::size_t offset);
std::uint32_t GetLongWord(std::span<const std::uint8_t> data, std::size_t offset);
double GetDouble(std::span<const std::uint8_t> data, std::size_t offset);
void SetByte(std::span<std::uint8_t> data, std::size_t offset, std::uint8_t value);
void SetWord(std::span<std::uint8_t> data, std::size_t offset, std::uint16_t value);
void SetLongWord(std::span<std::uint8_t> data, std::size_t offset, std::uint32_t value);
void SetDouble(std::span<std::uint8_t> data, std::size_t offset, double value);

// The u16 at offset plus delta; a result below 0 or above max raises "Too many
// entries for this kind of record (%d out of a maximum of %d)" with the result
// and max and leaves the field as it was.
void IncWord(std::span<std::uint8_t> data, std::size_t offset, std::int64_t delta, std::int64_t max);
// The same on one byte.
void IncByte(std::span<std::uint8_t> data, std::size_t offset, std::int64_t delta, std::int64_t max);
// The same check on a variable.
void IncMax(std::uint16_t &value, std::int64_t delta, std::int64_t max);
// Adds without a check (32-bit wrap).
void IncLongWord(std::span<std::uint8_t> data, std::size_t offset, std::int64_t delta);
// value + delta, clamped to max above and min below.
void IncWordClamped(std::uint16_t &value, std::int64_t delta, std::int64_t max, std::int64_t min);

} // namespace spreadsheet
