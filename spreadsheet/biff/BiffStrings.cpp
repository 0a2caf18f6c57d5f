// BIFF8 unicode strings inside record data.
#include "spreadsheet/biff/BiffStrings.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/core/EngineMessages.h"

namespace spreadsheet {

namespace {

// Measures and reads BIFF8 strings and converts between 16-bit and 8-bit characters. ReadHeader()
// decodes the fields before the characters into this struct, from which BiffStringSize() and
// ReadBiffString() compute the same total size; only the latter requires that many bytes to be
// present. The remaining functions work on text alone.
struct StringHeader
{
    std::uint64_t headerSize = 0;
    std::uint16_t length = 0;
    std::uint8_t options = 0;
    std::uint16_t runs = 0;
    std::uint32_t farEast = 0;
};

StringHeader ReadHeader(int lengthSize, std::span<const std::uint8_t> data, std::size_t offset,
                        std::optional<std::uint16_t> givenLength)
{
    StringHeader h;
    std::size_t p = offset;
    // A given length wins over lengthSize, and no count field is skipped.
    if (givenLength) {
        h.length = *givenLength;
    } else if (lengthSize == 1) {
        h.length = GetByte(data, p);
        p += 1;
    } else if (lengthSize == 2) {
        h.length = GetWord(data, p);
        p += 2;
    } else {
        RaiseMessage(MessageId::StrLenLengthInvalid);
    }
    h.options = GetByte(data, p++);
    // The run count comes before the far-east size, so these two steps must keep their order.
    if (h.options & StringOption::RichText) {
        h.runs = GetWord(data, p);
        p += 2;
    }
    if (h.options & StringOption::FarEast) {
        h.farEast = GetLongWord(data, p);
        p += 4;
    }
    h.headerSize = p - offset;
    return h;
}

} // namespace

std::uint64_t BiffStringSize(int lengthSize, std::span<const std::uint8_t> data, std::size_t offset,
                             std::optional<std::uint16_t> givenLength)
{
    const StringHeader h = ReadHeader(lengthSize, data, offset, givenLength);
    // Wide is bit 0, so the masked option doubles as the shift: 0 or 1. Five wide characters with
    // two runs and a 16-bit count take 5 + 10 + 8 = 23 bytes. The 64-bit sum cannot wrap.
    return h.headerSize + (static_cast<std::uint64_t>(h.length) << (h.options & StringOption::Wide)) +
           4ull * h.runs + h.farEast;
}

std::u16string ReadBiffString(int lengthSize, std::span<const std::uint8_t> data, std::size_t offset,
                              std::uint64_t &byteLength, std::optional<std::uint16_t> givenLength)
{
    const StringHeader h = ReadHeader(lengthSize, data, offset, givenLength);
    byteLength = h.headerSize + (static_cast<std::uint64_t>(h.length) << (h.options & StringOption::Wide)) +
                 4ull * h.runs + h.farEast;
    // The header was read from offset onwards, so offset lies within the data and the subtraction
    // cannot wrap.
    if (byteLength > data.size() - offset)
        RaiseMessage(MessageId::ErrorReadingRecord);
    const std::uint8_t *chars = data.data() + offset + h.headerSize;
    std::u16string text(h.length, u'\0');
    if (h.options & StringOption::Wide) {
        for (std::size_t i = 0; i < h.length; ++i)
            text[i] = static_cast<char16_t>(chars[2 * i] | chars[2 * i + 1] << 8);
    } else {
        for (std::size_t i = 0; i < h.length; ++i)
            text[i] = chars[i];
    }
    return text;
}

bool IsWide(const std::u16string &text)
{
    for (char16_t c : text)
        if (c > 0xFF)
            return true;
    return false;
}

// Drops the high byte without notice, so U+0219 becomes 0x19; IsWide() tells beforehand whether
// anything would be lost.
std::string WideToCompressed(const std::u16string &text)
{
    std::string bytes(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<char>(text[i] & 0xFF);
    return bytes;
}

void CompressToBuffer(const std::u16string &text, std::span<std::uint8_t> buffer, std::size_t offset)
{
    // Checking offset first keeps the subtraction from wrapping.
    if (offset > buffer.size() || buffer.size() - offset < text.size())
        RaiseMessage(MessageId::LogicalError);
    for (std::size_t i = 0; i < text.size(); ++i)
        buffer[offset + i] = text[i] > 0xFF ? '?' : static_cast<std::uint8_t>(text[i]);
}

std::u16string CompressedToWide(const std::string &bytes)
{
    std::u16string text(bytes.size(), u'\0');
    // Where char is signed, 0xE9 would widen to 0xFFE9 without this cast.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text[i] = static_cast<std::uint8_t>(bytes[i]);
    return text;
}

} // namespace spreadsheet
