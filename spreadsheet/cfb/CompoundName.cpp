// Entry names of compound files: ordering, naming rules and UTF-8 conversion.
#include "spreadsheet/cfb/CompoundName.h"

#include "platform/text/Utf8.h"

namespace spreadsheet::CompoundName {

char16_t upper(char16_t c)
{
    // The simple upper-casing of the alphabets a workbook's entry names can
    // realistically use: Latin (with the Romanian letters), Greek, Cyrillic.
    if (c >= u'a' && c <= u'z')
        return c - 0x20;
    if (c < 0x80)
        return c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x218 && c <= 0x21F))
        return (c & 1) ? c - 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c : c - 1;
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return c - 0x20;
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    return c;
}

int compare(const std::u16string &a, const std::u16string &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char16_t x = upper(a[i]);
        const char16_t y = upper(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool same(const std::u16string &a, const std::u16string &b)
{
    return compare(a, b) == 0;
}

std::string problem(const std::u16string &name)
{
    if (name.empty())
        return "an entry name is empty";
    if (name.size() > MaxLength)
        return "the entry name \"" + toUtf8(name) + "\" is longer than 31 characters";
    for (const char16_t c : name) {
        // The format reserves these as path separators and for its own use.
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c == 0)
            return "the entry name \"" + toUtf8(name) + "\" holds a character entry names cannot hold";
    }
    return {};
}

std::string toUtf8(const std::u16string &name)
{
    return platform::utf16ToUtf8(name);
}

std::u16string fromUtf8(const std::string &text)
{
    return platform::utf8ToUtf16(text);
}

} // namespace spreadsheet::CompoundName
