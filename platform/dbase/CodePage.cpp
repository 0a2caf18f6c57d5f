// The single-byte code pages that dBASE files carry, converted to and from the
// program's UTF-8. The program's own four pages have tables here (Qt's converters lack cp1250 on
// Linux); every other page a table names is read from the system's converter (iconv), byte by byte.
#include "platform/dbase/CodePage.h"

#include "platform/text/Utf8.h"

#include "platform/dbase/DbfTable.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <iconv.h>
#include <map>
#include <mutex>
#include <utility>

namespace platform {

namespace {

// Upper halves (0x80..0xFF) of each code page; the lower half is ASCII in all of them.
// Bytes the code page leaves undefined map to the C1 control of the same number, as
// Windows does, so that such a byte read from a file is written back unchanged.
constexpr std::array<char16_t, 128> kCp1250 = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// The position is the byte minus 0x80: byte 0x8A is entry 10, 0x0160. Romanian letters such as
// 0x0103 and 0x0163 are absent, so encode refuses them for this page.
constexpr std::array<char16_t, 128> kCp1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// The cedilla letters that encode substitutes for the comma-below ones are present here, at
// different bytes than in cp1250: 0x015F is 0xAD here and 0xBA there.
constexpr std::array<char16_t, 128> kCp852 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7, 0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE,
    0x0179, 0x00C4, 0x0106, 0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A, 0x015B, 0x00D6,
    0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D,
    0x017E, 0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x011A, 0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE, 0x011B, 0x2518, 0x250C,
    0x2588, 0x2584, 0x0162, 0x016E, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4, 0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};

// Has none of the cedilla letters either, so the substitution in encode does not help here and
// such text is refused.
constexpr std::array<char16_t, 128> kCp437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Constant description from which get builds the full CodePage objects, which add the reverse
// lookup.
struct Page
{
    CodePage::Id id;
    const char *name;
    const std::array<char16_t, 128> *upper;
};

// The order must follow the numeric values of CodePage::Id, because get uses the id as an index
// into the pages built from this list.
constexpr std::array<Page, 4> kPages = {{
    {CodePage::Id::Cp1250, "cp1250", &kCp1250},
    {CodePage::Id::Cp1252, "cp1252", &kCp1252},
    {CodePage::Id::Cp852, "cp852", &kCp852},
    {CodePage::Id::Cp437, "cp437", &kCp437},
}};

} // namespace

// The table is not copied: decode reads through the given pointer, so the 128 entries must outlive
// the object. Only the reverse list, pairs of character and byte, belongs to the page itself.
CodePage::CodePage(Id id, const char *name, const char16_t *upper) : m_id(id), m_name(name), m_upper(upper)
{
    for (int i = 0; i < 128; ++i)
        m_reverse[i] = {upper[i], static_cast<unsigned char>(0x80 + i)};
    // Pairs sort by character and then by byte, the order the binary search in encode relies on.
    // If two bytes stand for the same character, the lower byte is the one written.
    std::sort(m_reverse.begin(), m_reverse.end());
}

// The four pages are built together on the first call; C++ makes that initialisation happen once
// even when several threads arrive together. The returned reference can be kept.
const CodePage &CodePage::get(Id id)
{
    static const std::array<CodePage, 4> pages = {
        CodePage(kPages[0].id, kPages[0].name, kPages[0].upper->data()),
        CodePage(kPages[1].id, kPages[1].name, kPages[1].upper->data()),
        CodePage(kPages[2].id, kPages[2].name, kPages[2].upper->data()),
        CodePage(kPages[3].id, kPages[3].name, kPages[3].upper->data()),
    };
    // Other marks pages built from the system converter, which have no slot in this array, so it
    // must be turned away before the id is used as an index.
    if (id == Id::Other)
        throw DbfError("codarea ceruta nu este una a programului");
    return pages[static_cast<std::size_t>(id)];
}

namespace {

// The code page each language driver byte names, as dBASE, FoxPro and Visual FoxPro assign them.
struct Driver
{
    std::uint8_t byte;
    const char *page;  // the name the messages use
    const char *iconv; // the system converter's name; null for a page of several bytes per character
};

// A page name does not tell which route is taken: 0x64 is answered by the program's own cp852
// before this list is searched, while 0x1F, also cp852, is built through iconv and carries the id
// Other.
constexpr Driver kDrivers[] = {
    {0x01, "cp437", "CP437"},        {0x02, "cp850", "CP850"},        {0x03, "cp1252", "CP1252"},
    {0x04, "mac-roman", "MACINTOSH"}, {0x08, "cp865", "CP865"},       {0x09, "cp437", "CP437"},
    {0x0A, "cp850", "CP850"},        {0x0B, "cp437", "CP437"},        {0x0D, "cp437", "CP437"},
    {0x0E, "cp850", "CP850"},        {0x0F, "cp437", "CP437"},        {0x10, "cp850", "CP850"},
    {0x11, "cp437", "CP437"},        {0x12, "cp850", "CP850"},        {0x13, "cp932", nullptr},
    {0x14, "cp850", "CP850"},        {0x15, "cp437", "CP437"},        {0x16, "cp850", "CP850"},
    {0x17, "cp865", "CP865"},        {0x18, "cp437", "CP437"},        {0x19, "cp437", "CP437"},
    {0x1A, "cp850", "CP850"},        {0x1B, "cp437", "CP437"},        {0x1C, "cp863", "CP863"},
    {0x1D, "cp850", "CP850"},        {0x1F, "cp852", "CP852"},        {0x22, "cp852", "CP852"},
    {0x23, "cp852", "CP852"},        {0x24, "cp860", "CP860"},        {0x25, "cp850", "CP850"},
    {0x26, "cp866", "CP866"},        {0x37, "cp850", "CP850"},        {0x40, "cp852", "CP852"},
    {0x4D, "cp936", nullptr},        {0x4E, "cp949", nullptr},        {0x4F, "cp950", nullptr},
    {0x50, "cp874", "CP874"},        {0x57, "cp1252", "CP1252"},      {0x58, "cp1252", "CP1252"},
    {0x59, "cp1252", "CP1252"},      {0x64, "cp852", "CP852"},        {0x65, "cp866", "CP866"},
    {0x66, "cp865", "CP865"},        {0x67, "cp861", "CP861"},        {0x68, "cp895 (Kamenicky)", "CP895"},
    {0x69, "cp620 (Mazovia)", "MAZOVIA"}, {0x6A, "cp737", "CP737"},   {0x6B, "cp857", "CP857"},
    {0x6C, "cp863", "CP863"},        {0x78, "cp950", nullptr},        {0x79, "cp949", nullptr},
    {0x7A, "cp936", nullptr},        {0x7B, "cp932", nullptr},        {0x7C, "cp874", "CP874"},
    {0x7D, "cp1255", "CP1255"},      {0x7E, "cp1256", "CP1256"},      {0x86, "cp737", "CP737"},
    {0x87, "cp852", "CP852"},        {0x88, "cp857", "CP857"},        {0x96, "mac-cyrillic", "MAC-CYRILLIC"},
    {0x97, "mac-latin2", "MAC-CENTRALEUROPE"}, {0x98, "mac-greek", "MAC-GREEK"},
    {0xC8, "cp1250", "CP1250"},      {0xC9, "cp1251", "CP1251"},      {0xCA, "cp1254", "CP1254"},
    {0xCB, "cp1253", "CP1253"},      {0xCC, "cp1257", "CP1257"},
};

// The upper half of a single-byte page as the system's converter reads it, byte by byte. False
// when the converter does not know the page or its lower half is not ASCII.
bool upperHalfFromSystem(const char *iconvName, std::array<char16_t, 128> &upper)
{
    // Naming the byte order keeps iconv from writing a byte order mark, so one character is
    // exactly four bytes, lowest first.
    const iconv_t converter = ::iconv_open("UTF-32LE", iconvName);
    // iconv_open signals failure with -1 cast to its handle type, not with null.
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    bool good = true;
    // Control bytes below 0x20 are not checked. The counter is an int because an unsigned char
    // could never reach the end value 0x100.
    for (int b = 0x20; b < 0x100 && good; ++b) {
        char in = static_cast<char>(b);
        // Room for four characters, so a byte that expands to more than one shows up in the length
        // test below.
        char out[16];
        char *inPointer = &in;
        char *outPointer = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
        // The call just before returns the converter to its initial state, so a byte that failed
        // cannot influence the next one.
        const std::size_t done = ::iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
        char32_t c = 0;
        // Counts only a conversion that succeeded, consumed the byte and wrote exactly one
        // character; anything else leaves c at 0, which is treated as undefined.
        if (done != static_cast<std::size_t>(-1) && inLeft == 0 && sizeof out - outLeft == 4) {
            // Goes from the highest byte down: AC 20 00 00 gives 0, 0, 0x20 and finally 0x20AC.
            for (int i = 3; i >= 0; --i)
                c = (c << 8) | static_cast<unsigned char>(out[i]);
        } else {
            c = 0;
        }
        // decode and encode copy values below 0x80 without any table, so a page that differs in
        // even one printable ASCII position cannot be represented and is rejected.
        if (b < 0x80) {
            good = c == static_cast<char32_t>(b);
        } else if (c == 0 || c > 0xFFFF) {
            // A byte the page leaves undefined: the C1 control of the same number, as in the
            // program's own pages, so that it is written back unchanged.
            upper[static_cast<std::size_t>(b - 0x80)] = static_cast<char16_t>(b);
        } else {
            upper[static_cast<std::size_t>(b - 0x80)] = static_cast<char16_t>(c);
        }
    }
    ::iconv_close(converter);
    // Only the lower half can make this false, and it is tested first, so a rejected page leaves
    // the caller's array untouched.
    return good;
}

} // namespace

// Tries the program's own pages, then the driver list, then a page built through iconv and cached.
// Throws DbfError for an unlisted byte, for a page with several bytes per character and for one
// the system cannot supply. The returned page lives until the process ends.
const CodePage &CodePage::forLanguageDriver(std::uint8_t languageDriver)
{
    // The program's own pages, read exactly as always.
    switch (languageDriver) {
    case 0x00: // none: the machines that wrote the program's data ran cp1250
    case 0xC8: return get(Id::Cp1250);
    case 0x01: return get(Id::Cp437);
    case 0x03:
    case 0x57: return get(Id::Cp1252);
    case 0x64: return get(Id::Cp852);
    default: break;
    }
    const Driver *driver = nullptr;
    for (const Driver &d : kDrivers) {
        if (d.byte == languageDriver)
            driver = &d;
    }
    char byte[8];
    // The text takes four characters and a terminator, for example 0x1F, and appears in each of
    // the error messages below.
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(languageDriver));
    if (!driver)
        throw DbfError(std::string("octetul de limba ") + byte +
                       " din antet nu numeste o codare de caractere cunoscuta; tabela nu poate fi citita");
    // A CodePage maps one byte to one character, so multi-byte pages are refused before any
    // converter is opened.
    if (!driver->iconv)
        throw DbfError(std::string("codarea ") + driver->page + " (octetul de limba " + byte +
                       ") foloseste mai multi octeti pe caracter si nu este citita de program");
    // Pages built once per process and kept: tables of every thread share them.
    static std::mutex mutex;
    // A null value records that the system lacks the page, so the converter is not asked again.
    static std::map<std::uint8_t, const CodePage *> built;
    // Deques, because push_back leaves existing elements where they are: pages point into halves,
    // and both the map and earlier callers point into pages. A growing vector would break those
    // pointers.
    static std::deque<std::array<char16_t, 128>> halves;
    static std::deque<CodePage> pages;
    // Held through lookup and building, so two threads asking for the same byte cannot both build
    // it.
    const std::lock_guard<std::mutex> hold(mutex);
    if (const auto it = built.find(languageDriver); it != built.end()) {
        if (!it->second)
            throw DbfError(std::string("codarea ") + driver->page + " (octetul de limba " + byte +
                           ") nu este cunoscuta de sistem; tabela nu poate fi citita");
        return *it->second;
    }
    std::array<char16_t, 128> upper{};
    if (!upperHalfFromSystem(driver->iconv, upper)) {
        // Stored before the throw; the failure then lasts for the whole process, even if the
        // converter becomes available later.
        built[languageDriver] = nullptr;
        throw DbfError(std::string("codarea ") + driver->page + " (octetul de limba " + byte +
                       ") nu este cunoscuta de sistem; tabela nu poate fi citita");
    }
    // The page keeps a pointer to its table, so the table goes into permanent storage first; the
    // local array is gone on return.
    halves.push_back(upper);
    pages.push_back(CodePage(Id::Other, driver->page, halves.back().data()));
    // The key is the driver byte, not the page name: 0x02 and 0x0A both name cp850 but get
    // separate, equal pages.
    built[languageDriver] = &pages.back();
    return pages.back();
}

// Cannot reject input, since every byte has an entry. The result may be longer than the input:
// cp1250 byte 0xE3 becomes 0x0103, two bytes in UTF-8, so the reserve is only a starting size.
std::string CodePage::decode(const char *bytes, std::size_t size) const
{
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative, pass
        // the ASCII test and be copied raw.
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80)
            out += static_cast<char>(b);
        else
            appendUtf8(out, m_upper[b - 0x80]);
    }
    return out;
}

// Appends to out without clearing it and stops at the first character the page lacks. On false,
// out still holds what was converted before that point, so the caller has to discard it.
bool CodePage::encode(std::string_view utf8, std::string &out, char32_t *unencodable) const
{
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t c = 0;
        // Malformed UTF-8 has no character to report, so the replacement character stands in for
        // it.
        if (!nextUtf8(utf8, pos, c)) {
            if (unencodable)
                *unencodable = 0xFFFD;
            return false;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // Romanian text in these code pages always uses the cedilla letters in place of the
        // comma-below ones (U+0218..U+021B), which no single-byte Windows code page holds.
        char32_t lookup = c;
        // Only the lookup value changes; c keeps the original for the error report. In cp1250,
        // 0x0219 is looked up as 0x015F and written as 0xBA, which decodes to the cedilla form, so
        // the comma-below letter does not come back.
        switch (c) {
        case 0x0218:
            lookup = 0x015E;
            break;
        case 0x0219:
            lookup = 0x015F;
            break;
        case 0x021A:
            lookup = 0x0162;
            break;
        case 0x021B:
            lookup = 0x0163;
            break;
        default:
            break;
        }
        // Table bytes start at 0x80, so pairing the character with 0 sorts before its entries and
        // the search lands on the first of them.
        const auto it =
            std::lower_bound(m_reverse.begin(), m_reverse.end(),
                             std::pair<char16_t, unsigned char>(static_cast<char16_t>(lookup), 0));
        // The search key is cut to 16 bits, so 0x10160 would match 0x0160 without the range test.
        // The last comparison catches a search that stopped at the next higher character.
        if (lookup > 0xFFFF || it == m_reverse.end() || it->first != lookup) {
            if (unencodable)
                *unencodable = c;
            return false;
        }
        out += static_cast<char>(it->second);
    }
    return true;
}

// All or nothing: one character that does not fit empties the whole result. Empty input also gives
// an empty string, so only ok tells the two apart.
std::string utf8ToCp1250(const std::string &utf8, bool *ok)
{
    std::string out;
    const bool good = CodePage::get(CodePage::Id::Cp1250).encode(utf8, out);
    if (ok)
        *ok = good;
    return good ? out : std::string();
}

std::string cp1250ToUtf8(const std::string &bytes)
{
    return CodePage::get(CodePage::Id::Cp1250).decode(bytes.data(), bytes.size());
}

} // namespace platform
