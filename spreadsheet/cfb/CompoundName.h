// Entry names of compound files: the format's ordering of names (length first,
// then the upper-cased UTF-16 units), its naming rules, and UTF-8 conversion
// for messages and tools.
#pragma once

#include <string>

namespace spreadsheet {

namespace CompoundName {

// Entry names hold at most 31 UTF-16 units (64 bytes with the terminator).
inline constexpr std::size_t MaxLength = 31;

// The format's upper-casing of one UTF-16 unit, used for ordering and equality.
char16_t upper(char16_t c);

// <0, 0, >0 in the order a compound file's directory tree sorts its entries.
int compare(const std::u16string &a, const std::u16string &b);

// True when two names denote the same entry (the format ignores case).
bool same(const std::u16string &a, const std::u16string &b);

// Empty when the name can be stored, else the reason.
std::string problem(const std::u16string &name);

std::string toUtf8(const std::u16string &name);
std::u16string fromUtf8(const std::string &text);

} // namespace CompoundName

} // namespace spreadsheet
