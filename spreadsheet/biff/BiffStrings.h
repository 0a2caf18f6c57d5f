// BIFF8 unicode strings inside record data: a character count (u16, or u8
// where the record uses an 8-bit length), an option byte (bit 0: 16-bit
// characters; bit 2: far-east data follows; bit 3: rich-text runs follow), a
// u16 run count (bit 3), a u32 far-east size (bit 2), the characters, the runs
// (4 bytes each) and the far-east data.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace spreadsheet {

namespace StringOption {
inline constexpr std::uint8_t Wide = 0x01;     // characters are 16-bit
inline constexpr std::uint8_t FarEast = 0x04;  // far-east data follows
inline constexpr std::uint8_t RichText = 0x08; // rich-text runs follow
} // namespace StringOption

// The bytes the string at offset takes: header + characters + 4 x runs +
// far-east size. With givenLength the string has no count field of its own
// and givenLength characters. A header that runs past the data raises "Error
// reading record"; the size itself may point past the data (callers check).
std::uint64_t BiffStringSize(int lengthSize, std::span<const std::uint8_t> data, std::size_t offset,
                             std::optional<std::uint16_t> givenLength = std::nullopt);

// Reads the string at offset as wide text (8-bit characters widened code for
// code); runs and far-east data are skipped but counted in byteLength. A string
// that does not fit in the data raises "Error reading record".
std::u16string ReadBiffString(int lengthSize, std::span<const std::uint8_t> data, std::size_t offset,
                              std::uint64_t &byteLength,
                              std::optional<std::uint16_t> givenLength = std::nullopt);

// True when any character is 256 or above (it cannot be stored 8-bit).
bool IsWide(const std::u16string &text);
// The low byte of each character.
std::string WideToCompressed(const std::u16string &text);
// One byte per character at offset; a character of 256 or above becomes '?'.
void CompressToBuffer(const std::u16string &text, std::span<std::uint8_t> buffer, std::size_t offset);
// One character per byte, code unchanged.
std::u16string CompressedToWide(const std::string &bytes);

} // namespace spreadsheet
