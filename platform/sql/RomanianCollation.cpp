// Each character gets a primary weight (its place in the Romanian alphabet, or among digits and
// punctuation) and a secondary one (which foreign accent it carries); texts compare by primary weights
// first, and only texts equal in all of them by the secondary ones.
#include "platform/sql/RomanianCollation.h"

#include "platform/sql/SqlError.h"

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

struct Weight
{
    std::uint32_t primary;
    std::uint32_t secondary;
};

// Primary weights: punctuation and spaces keep their code (below 128), digits follow, then the
// letters, four places per base letter so that ă, â, î, ș and ț fit right after theirs.
constexpr std::uint32_t kDigitBase = 200;
constexpr std::uint32_t kLetterBase = 300;
// Everything else (other scripts, symbols) after the Latin letters, in code order.
constexpr std::uint32_t kOtherBase = 0x1000;

constexpr std::uint32_t letter(char base, std::uint32_t variant = 0)
{
    return kLetterBase + 4 * static_cast<std::uint32_t>(base - 'a') + variant;
}

// Base letters of U+00C0 to U+017F, '.' where the character is not a letter (× and ÷).
constexpr std::string_view kLatinBase =
    "aaaaaaaceeeeiiiidnooooo.ouuuuytsaaaaaaaceeeeiiiidnooooo.ouuuuytyaaaaaaccccccccddddeeeeeeeeeeggggggg"
    "ghhhhiiiiiiiiiiiijjkkkllllllllllnnnnnnnnnoooooooorrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";
static_assert(kLatinBase.size() == 0x180 - 0xC0);

Weight weightOf(std::uint32_t c)
{
    if (c < 0x80) {
        if (c >= 'A' && c <= 'Z')
            return {letter(static_cast<char>(c - 'A' + 'a')), 0};
        if (c >= 'a' && c <= 'z')
            return {letter(static_cast<char>(c)), 0};
        if (c >= '0' && c <= '9')
            return {kDigitBase + (c - '0'), 0};
        return {c, 0};
    }
    switch (c) {
    case 0x0102: // Ă ă
    case 0x0103: return {letter('a', 1), 0};
    case 0x00C2: // Â â
    case 0x00E2: return {letter('a', 2), 0};
    case 0x00CE: // Î î
    case 0x00EE: return {letter('i', 1), 0};
    case 0x0218: // Ș ș and the cedilla Ş ş
    case 0x0219:
    case 0x015E:
    case 0x015F: return {letter('s', 1), 0};
    case 0x021A: // Ț ț and the cedilla Ţ ţ
    case 0x021B:
    case 0x0162:
    case 0x0163: return {letter('t', 1), 0};
    default: break;
    }
    if (c >= 0xC0 && c < 0x180 && kLatinBase[c - 0xC0] != '.') {
        // A foreign accent: with its base letter, told apart only when nothing else differs. The
        // lower-case code stands for both cases (U+00C0 block: +0x20; extended block: odd = lower).
        std::uint32_t lower = c;
        if (c < 0x100 && c <= 0xDE && c != 0xD7)
            lower = c + 0x20;
        else if (c >= 0x100 && (c & 1) == 0 && c != 0x130 && c != 0x138)
            lower = c + 1;
        return {letter(kLatinBase[c - 0xC0]), lower};
    }
    return {kOtherBase + c, 0};
}

// A byte that starts no well-formed character: beyond every code point, so it sorts last.
constexpr std::uint32_t kMalformed = 0x110000;

// Decodes one UTF-8 character at p (p < end).
std::uint32_t nextCodePoint(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char b = *p++;
    if (b < 0x80)
        return b;
    int extra = 0;
    std::uint32_t c = 0;
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        c = b & 0x07;
    } else {
        return kMalformed + b;
    }
    if (end - p < extra)
        return kMalformed + b;
    for (int i = 0; i < extra; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return kMalformed + b;
    for (int i = 0; i < extra; ++i)
        c = (c << 6) | (*p++ & 0x3F);
    return c;
}

int collate(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    return compareRomanian(std::string_view(static_cast<const char *>(a), static_cast<std::size_t>(lengthA)),
                           std::string_view(static_cast<const char *>(b), static_cast<std::size_t>(lengthB)));
}

} // namespace

int compareRomanian(std::string_view a, std::string_view b)
{
    if (a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0)
        return 0;
    auto pa = reinterpret_cast<const unsigned char *>(a.data());
    auto pb = reinterpret_cast<const unsigned char *>(b.data());
    const auto ea = pa + a.size();
    const auto eb = pb + b.size();
    int secondary = 0;
    while (pa < ea && pb < eb) {
        // Plain ASCII letters and digits are most of what a table holds: no table look-up for them.
        if (*pa < 0x80 && *pb < 0x80 && (*pa | 0x20) == (*pb | 0x20) &&
            ((*pa | 0x20) >= 'a' && (*pa | 0x20) <= 'z')) {
            ++pa;
            ++pb;
            continue;
        }
        const Weight wa = weightOf(nextCodePoint(pa, ea));
        const Weight wb = weightOf(nextCodePoint(pb, eb));
        if (wa.primary != wb.primary)
            return wa.primary < wb.primary ? -1 : 1;
        if (secondary == 0 && wa.secondary != wb.secondary)
            secondary = wa.secondary < wb.secondary ? -1 : 1;
    }
    if (pa < ea)
        return 1;
    if (pb < eb)
        return -1;
    return secondary;
}

std::string romanianKey(std::string_view text)
{
    std::string key;
    key.reserve(text.size());
    auto p = reinterpret_cast<const unsigned char *>(text.data());
    const auto end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            // A plain character stands for itself, a capital for its small letter.
            key.push_back(static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p | 0x20 : *p));
            ++p;
            continue;
        }
        // Anything else by its weights, after a byte no plain character has.
        const Weight w = weightOf(nextCodePoint(p, end));
        key.push_back('\xFF');
        for (const std::uint32_t part : {w.primary, w.secondary})
            for (int shift = 16; shift >= 0; shift -= 8)
                key.push_back(static_cast<char>((part >> shift) & 0xFF));
    }
    return key;
}

void registerRomanianCollation(sqlite3 *db)
{
    if (sqlite3_create_collation_v2(db, kRomanianCollation, SQLITE_UTF8, nullptr, collate, nullptr) !=
        SQLITE_OK)
        throw SqlError(std::string("the Romanian collation: ") + sqlite3_errmsg(db), std::string());
}

} // namespace platform
