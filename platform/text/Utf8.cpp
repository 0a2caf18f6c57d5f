// UTF-8 and UTF-16 conversions shared by the table files, the compound files
// and the workbook tools.
#include "platform/text/Utf8.h"

namespace platform {

namespace {

// Converts between UTF-8 and UTF-16 by way of single code points. utf16ToUtf8() joins surrogate
// pairs and passes each code point to appendUtf8(); utf8ToUtf16() takes them from the strict
// nextUtf8() and splits the large ones into pairs. Only the two whole-text conversions put in the
// replacement character.
constexpr char32_t kReplacement = 0xFFFD;

bool isSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

} // namespace

// Does not check c: the caller must keep out surrogates and values above 0x10FFFF.
void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+0219 gives 0xC8 0x99: the upper bits 0x08 go into the lead byte, the lower six, 0x19,
        // into the next.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool nextUtf8(std::string_view text, std::size_t &pos, char32_t &c)
{
    if (pos >= text.size())
        return false;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    int extra = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        value = lead & 0x1F;
        extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
        value = lead & 0x0F;
        extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
        value = lead & 0x07;
        extra = 3;
    } else {
        return false;
    }
    // The index of the last continuation byte must lie inside the text.
    if (pos + extra >= text.size())
        return false;
    for (int i = 1; i <= extra; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (byte(pos + i) & 0x3F);
    }
    // Indexed by the number of continuation bytes, this refuses overlong forms: 0xC0 0x80 decodes
    // to 0, below the 0x80 that two bytes must reach.
    static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (value < kMinimum[extra] || value > 0x10FFFF || isSurrogate(value))
        return false;
    c = value;
    pos += 1 + extra;
    return true;
}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (isSurrogate(c)) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = 0;
        if (!nextUtf8(text, pos, c)) {
            c = kReplacement;
            // Skipping a single byte guarantees progress and finds the next valid start; a cut-off
            // 0xE2 0x82 yields two replacements.
            ++pos;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

} // namespace platform
