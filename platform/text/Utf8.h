// UTF-8 inside the program, UTF-16 where file formats store it: the one place
// that encodes and decodes both.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string &out, char32_t c);

// Reads one UTF-8 sequence at text[pos] and moves pos past it; false for a
// malformed, overlong or surrogate sequence (pos is then left as it was).
bool nextUtf8(std::string_view text, std::size_t &pos, char32_t &c);

// Conversions that never fail: what cannot be converted (a lone surrogate, a
// malformed byte) becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);
std::u16string utf8ToUtf16(std::string_view text);

} // namespace platform
