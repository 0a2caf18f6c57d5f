// Field values of dBASE records: numbers are right-aligned ASCII, dates YYYYMMDD,
// logicals one letter, text blank padded in the table's code page.
#include "platform/dbase/FieldCodec.h"

#include "platform/dbase/CodePage.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

namespace platform {

using namespace std::string_view_literals;

namespace {

// A number's exponent beyond this cannot fit any field (dBASE numbers are at most 20 wide,
// some tools write up to 255); refusing it early keeps the digit strings small.
constexpr int kMaxDecimalExponent = 400;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view trim(std::string_view text, std::string_view chars = " ")
{
    const auto first = text.find_first_not_of(chars);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(chars);
    return text.substr(first, last - first + 1);
}

// A decimal number split into its sign, its significant digits and the position of the
// decimal point relative to the first digit: value = 0.<digits> * 10^point.
struct DecimalDigits
{
    bool negative = false;
    std::string digits;
    long point = 0;
};

bool splitDecimal(std::string_view text, DecimalDigits &out)
{
    text = trim(text);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        out.negative = text[i] == '-';
        ++i;
    }
    bool anyDigit = false;
    long beforePoint = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        out.digits += text[i];
        ++beforePoint;
        anyDigit = true;
    }
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            out.digits += text[i];
            anyDigit = true;
        }
    }
    if (!anyDigit)
        return false;
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        if (i == text.size() || !isDigit(text[i]))
            return false;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            if (exponent < 100000)
                exponent = exponent * 10 + (text[i] - '0');
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != text.size())
        return false;
    // Leading zeros carry no value; dropping them keeps the point position meaningful.
    std::size_t zeros = 0;
    while (zeros < out.digits.size() && out.digits[zeros] == '0')
        ++zeros;
    out.digits.erase(0, zeros);
    out.point = beforePoint - static_cast<long>(zeros) + exponent;
    if (out.digits.empty())
        out.point = 0;
    return true;
}

// The field text of a number, or an empty string when the value is not finite.
std::string numberText(const DbfValue &value)
{
    if (const auto *i = std::get_if<std::int64_t>(&value))
        return std::to_string(*i);
    if (const auto *d = std::get_if<double>(&value))
        return shortestText(*d);
    if (const auto *b = std::get_if<bool>(&value))
        return *b ? "1" : "0";
    return {};
}

std::string describe(const DbfValue &value)
{
    // People read amounts in fixed notation: 1000000000, not 1e+09.
    if (const auto *d = std::get_if<double>(&value); d && std::abs(*d) < 1e21) {
        char buffer[64];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *d, std::chars_format::fixed);
        if (error == std::errc())
            return std::string(buffer, end);
    }
    if (const auto *s = std::get_if<std::string>(&value)) {
        // A NUL would end the message where it stands: it is shown as "\0".
        std::string shown;
        for (const char c : *s)
            shown += c == '\0' ? std::string("\\0") : std::string(1, c);
        return "\"" + shown + "\"";
    }
    if (const auto *d = std::get_if<DbfDate>(&value)) {
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", d->year, d->month, d->day);
        return text;
    }
    if (std::holds_alternative<std::monostate>(value))
        return "NULL";
    return numberText(value);
}

[[noreturn]] void fail(const DbfField &field, const DbfValue &value, const std::string &tableName,
                       const std::string &why)
{
    throw DbfError("Valoarea " + describe(value) + " nu poate fi scrisa in campul " + field.name + " " +
                   field.type + "(" + std::to_string(field.length) +
                   (field.type == 'N' || field.type == 'F' ? "," + std::to_string(field.decimals) : "") +
                   ") al tabelei " + tableName + ": " + why);
}

// The field text of a whole number, or of a double whose shortest text has no more decimals than
// the field (amounts with two decimals, ids): no rounding to do, so the digits are written as they
// are, padded with zeros to the field's decimals. False for anything that needs the general road.
bool plainNumberText(const DbfValue &value, int decimals, char (&buffer)[64], std::size_t &size)
{
    // Room for the digits, the point and the zeros.
    if (decimals < 0 || decimals > 20)
        return false;
    char *end = nullptr;
    if (const auto *i = std::get_if<std::int64_t>(&value)) {
        end = std::to_chars(buffer, buffer + 32, *i).ptr;
    } else if (const auto *d = std::get_if<double>(&value)) {
        if (!std::isfinite(*d))
            return false;
        if (*d == 0) {
            buffer[0] = '0'; // -0.0 too: there is no "-0"
            end = buffer + 1;
        } else {
            const auto [ptr, error] = std::to_chars(buffer, buffer + 32, *d);
            if (error != std::errc() || std::find(buffer, ptr, 'e') != ptr)
                return false;
            end = ptr;
        }
    } else {
        return false;
    }
    const char *point = std::find(buffer, end, '.');
    int written = point == end ? 0 : static_cast<int>(end - point - 1);
    if (written > decimals)
        return false;
    if (decimals > 0 && point == end)
        *end++ = '.';
    for (; written < decimals; ++written)
        *end++ = '0';
    size = static_cast<std::size_t>(end - buffer);
    return true;
}

void putRightAligned(const std::string &text, char *out, int length)
{
    std::memset(out, ' ', static_cast<std::size_t>(length));
    std::memcpy(out + (length - static_cast<int>(text.size())), text.data(), text.size());
}

// Checks the number grammar of splitDecimal without building anything: sign, digits with at
// most one '.' or ',', an optional exponent. Tells whether the text is a plain whole number.
bool isNumberText(std::string_view text, bool &plainInteger)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool digits = false;
    for (; i < text.size() && isDigit(text[i]); ++i)
        digits = true;
    plainInteger = i == text.size();
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        for (++i; i < text.size() && isDigit(text[i]); ++i)
            digits = true;
    }
    if (!digits)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (i == text.size() || !isDigit(text[i]))
            return false;
        while (i < text.size() && isDigit(text[i]))
            ++i;
    }
    return i == text.size();
}

DbfValue decodeNumber(const DbfField &field, const char *bytes)
{
    // Some writers pad numbers with '*' and dBASE shows an overflowing number as asterisks:
    // both read as no value.
    std::string_view text = trim(std::string_view(bytes, static_cast<std::size_t>(field.length)), " *\0"sv);
    bool plainInteger = false;
    if (text.empty() || !isNumberText(text, plainInteger))
        return std::monostate{};
    if (text.front() == '+')
        text.remove_prefix(1);
    if (field.type == 'N' && field.decimals == 0 && plainInteger) {
        std::int64_t result = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
        if (error == std::errc() && end == text.data() + text.size())
            return result;
    }
    // from_chars wants '.'; the decimal comma of some writers is rare enough for a copy.
    std::string withPoint;
    if (text.find(',') != std::string_view::npos) {
        withPoint.assign(text);
        std::replace(withPoint.begin(), withPoint.end(), ',', '.');
        text = withPoint;
    }
    double result = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (error != std::errc() || end != text.data() + text.size())
        return std::monostate{};
    // "-0.00" is nothing owed: a plain zero, never a negative zero shown as "-0.00".
    return result == 0 ? 0.0 : result;
}

int twoDigits(const char *p)
{
    return (p[0] - '0') * 10 + (p[1] - '0');
}

bool allDigits(std::string_view text)
{
    for (char c : text) {
        if (!isDigit(c))
            return false;
    }
    return !text.empty();
}

} // namespace

bool isValidDate(const DbfDate &date)
{
    if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    const int days = kDays[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
    return date.day <= days;
}

bool parseDateText(std::string_view text, DbfDate &date)
{
    text = trim(text);
    DbfDate d;
    if (text.size() == 10 && text[4] == '-' && text[7] == '-' && allDigits(text.substr(0, 4)) &&
        allDigits(text.substr(5, 2)) && allDigits(text.substr(8, 2))) {
        d = {twoDigits(text.data()) * 100 + twoDigits(text.data() + 2), twoDigits(text.data() + 5),
             twoDigits(text.data() + 8)};
    } else if (text.size() == 10 && text[2] == '.' && text[5] == '.' && allDigits(text.substr(0, 2)) &&
               allDigits(text.substr(3, 2)) && allDigits(text.substr(6, 4))) {
        d = {twoDigits(text.data() + 6) * 100 + twoDigits(text.data() + 8), twoDigits(text.data() + 3),
             twoDigits(text.data())};
    } else if (text.size() == 8 && allDigits(text)) {
        d = {twoDigits(text.data()) * 100 + twoDigits(text.data() + 2), twoDigits(text.data() + 4),
             twoDigits(text.data() + 6)};
    } else {
        return false;
    }
    if (!isValidDate(d))
        return false;
    date = d;
    return true;
}

std::string shortestText(double value)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc())
        return {};
    return std::string(buffer, end);
}

bool roundDecimalText(std::string_view text, int decimals, std::string &out)
{
    DecimalDigits parts;
    if (!splitDecimal(text, parts) || decimals < 0)
        return false;
    if (parts.point > kMaxDecimalExponent)
        return false;
    // Keep the digits down to the last decimal place; the first dropped digit decides the rounding.
    const long keep = parts.point + decimals;
    std::string kept;
    bool roundUp = false;
    if (keep > 0) {
        kept = parts.digits.substr(0, static_cast<std::size_t>(std::min<long>(keep, parts.digits.size())));
        kept.append(static_cast<std::size_t>(keep - static_cast<long>(kept.size())), '0');
        roundUp = keep < static_cast<long>(parts.digits.size()) && parts.digits[keep] >= '5';
    } else {
        roundUp = keep == 0 && !parts.digits.empty() && parts.digits[0] >= '5';
    }
    if (roundUp) {
        long i = static_cast<long>(kept.size()) - 1;
        for (; i >= 0 && kept[i] == '9'; --i)
            kept[i] = '0';
        if (i >= 0)
            ++kept[i];
        else
            kept.insert(kept.begin(), '1');
    }
    // kept is the value times 10^decimals as a whole number.
    if (kept.size() <= static_cast<std::size_t>(decimals))
        kept.insert(0, static_cast<std::size_t>(decimals) + 1 - kept.size(), '0');
    std::size_t leading = 0;
    while (leading + 1 + static_cast<std::size_t>(decimals) < kept.size() && kept[leading] == '0')
        ++leading;
    kept.erase(0, leading);
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    out.clear();
    if (parts.negative && !zero)
        out += '-';
    out.append(kept, 0, kept.size() - static_cast<std::size_t>(decimals));
    if (decimals > 0) {
        out += '.';
        out.append(kept, kept.size() - static_cast<std::size_t>(decimals), std::string::npos);
    }
    return true;
}

bool isWritableFieldType(char type)
{
    return type == 'C' || type == 'N' || type == 'F' || type == 'D' || type == 'L';
}

bool isReadableField(const DbfField &field)
{
    switch (field.type) {
    case 'C':
    case 'N':
    case 'F':
    case 'D':
    case 'L':
    case 'M': return true;
    case 'I':
    case '+': return field.length == 4;
    case 'Y':
    case 'T':
    case 'B': return field.length == 8;
    default: return false;
    }
}

namespace {

std::uint64_t littleEndian(const char *bytes, int size)
{
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

DbfValue decodeBinaryInteger(const DbfField &field, const char *bytes)
{
    if (field.length != 4)
        return std::monostate{};
    std::uint32_t bits = 0;
    if (field.sortableBinary) {
        for (int i = 0; i < 4; ++i)
            bits = (bits << 8) | static_cast<unsigned char>(bytes[i]);
        bits ^= 0x80000000u;
    } else {
        bits = static_cast<std::uint32_t>(littleEndian(bytes, 4));
    }
    return static_cast<std::int64_t>(static_cast<std::int32_t>(bits));
}

// Julian day number and milliseconds since midnight, as "YYYY-MM-DD HH:MM:SS" (".mmm" when the
// time has them); blank when both are 0 (an empty field) or the day lies outside years 1-9999.
DbfValue decodeDateTime(const char *bytes)
{
    const auto day = static_cast<std::int64_t>(littleEndian(bytes, 4));
    const auto milliseconds = static_cast<std::int64_t>(littleEndian(bytes + 4, 4));
    if (day == 0 && milliseconds == 0)
        return std::monostate{};
    // The proleptic Gregorian calendar from the Julian day number.
    const std::int64_t a = day + 32044;
    const std::int64_t b = (4 * a + 3) / 146097;
    const std::int64_t c = a - 146097 * b / 4;
    const std::int64_t d = (4 * c + 3) / 1461;
    const std::int64_t e = c - 1461 * d / 4;
    const std::int64_t m = (5 * e + 2) / 153;
    const DbfDate date{static_cast<int>(100 * b + d - 4800 + m / 10),
                       static_cast<int>(m + 3 - 12 * (m / 10)),
                       static_cast<int>(e - (153 * m + 2) / 5 + 1)};
    if (!isValidDate(date) || milliseconds >= 86400000)
        return std::monostate{};
    char text[40];
    const int seconds = static_cast<int>(milliseconds / 1000);
    const int rest = static_cast<int>(milliseconds % 1000);
    int size = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month,
                             date.day, seconds / 3600, seconds / 60 % 60, seconds % 60);
    if (rest != 0)
        size += std::snprintf(text + size, sizeof text - static_cast<std::size_t>(size), ".%03d", rest);
    return std::string(text, static_cast<std::size_t>(size));
}

} // namespace

DbfValue decodeField(const DbfField &field, const char *bytes, const CodePage &codePage)
{
    switch (field.type) {
    case 'C': {
        int length = field.length;
        while (length > 0 && (bytes[length - 1] == ' ' || bytes[length - 1] == '\0'))
            --length;
        return codePage.decode(bytes, static_cast<std::size_t>(length));
    }
    case 'N':
    case 'F': return decodeNumber(field, bytes);
    case 'D': {
        if (field.length != 8 || !allDigits(std::string_view(bytes, 8)))
            return std::monostate{};
        const DbfDate date{twoDigits(bytes) * 100 + twoDigits(bytes + 2), twoDigits(bytes + 4),
                           twoDigits(bytes + 6)};
        if (!isValidDate(date))
            return std::monostate{};
        return date;
    }
    case 'L':
        if (field.length < 1)
            return std::monostate{};
        switch (bytes[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y': return true;
        case 'F':
        case 'f':
        case 'N':
        case 'n': return false;
        default: return std::monostate{};
        }
    case 'I':
    case '+': return decodeBinaryInteger(field, bytes);
    case 'Y':
        // Currency: a whole number of ten-thousandths.
        if (field.length != 8)
            return std::monostate{};
        return static_cast<double>(static_cast<std::int64_t>(littleEndian(bytes, 8))) / 10000.0;
    case 'T':
        if (field.length != 8)
            return std::monostate{};
        return decodeDateTime(bytes);
    case 'B': {
        if (field.length != 8)
            return std::monostate{};
        const double value = std::bit_cast<double>(littleEndian(bytes, 8));
        if (!std::isfinite(value))
            return std::monostate{};
        return value == 0 ? 0.0 : value;
    }
    default: return std::monostate{};
    }
}

void encodeField(const DbfField &field, const DbfValue &value, const CodePage &codePage, char *out,
                 const std::string &tableName)
{
    // Not even a blank is written into a field of another type: blanks are no empty value there
    // (four blanks in a binary number read 538976288).
    if (!isWritableFieldType(field.type))
        fail(field, value, tableName, std::string("campurile de tip ") + field.type + " nu pot fi scrise");
    const auto length = static_cast<std::size_t>(field.length);
    std::memset(out, ' ', length);
    if (std::holds_alternative<std::monostate>(value))
        return;
    switch (field.type) {
    case 'C': {
        std::string text;
        if (const auto *s = std::get_if<std::string>(&value)) {
            // Readers of dBASE text (and of most text) end it at a NUL: what follows would be
            // lost without a word, so such a text is refused whole.
            if (s->find('\0') != std::string::npos)
                fail(field, value, tableName,
                     "textul contine caracterul NUL (cod 0), care nu poate fi pastrat");
            char32_t bad = 0;
            if (!codePage.encode(*s, text, &bad)) {
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(bad));
                fail(field, value, tableName,
                     bad == 0xFFFD
                         ? std::string("textul nu este UTF-8 valid")
                         : std::string("caracterul ") + code + " nu exista in codarea " + codePage.name());
            }
        } else if (const auto *d = std::get_if<DbfDate>(&value)) {
            text = describe(*d);
        } else if (const auto *b = std::get_if<bool>(&value)) {
            text = *b ? "T" : "F";
        } else {
            text = numberText(value);
        }
        // dBASE keeps the first characters of a text longer than its field; one byte is one
        // character in these code pages, so the cut never splits a character.
        std::memcpy(out, text.data(), std::min(text.size(), length));
        return;
    }
    case 'N':
    case 'F': {
        char plain[64];
        std::size_t plainSize = 0;
        if (plainNumberText(value, field.decimals, plain, plainSize)) {
            if (plainSize > length)
                fail(field, value, tableName, "numarul nu incape in camp");
            putRightAligned(std::string(plain, plainSize), out, field.length);
            return;
        }
        std::string source;
        if (const auto *s = std::get_if<std::string>(&value)) {
            if (trim(*s).empty())
                return;
            source = *s;
        } else if (std::holds_alternative<DbfDate>(value)) {
            fail(field, value, tableName, "o data nu este un numar");
        } else {
            source = numberText(value);
            if (source.empty() || source.find_first_of("ni") != std::string::npos)
                fail(field, value, tableName, "numarul nu este finit");
        }
        std::string text;
        if (!roundDecimalText(source, field.decimals, text)) {
            if (std::holds_alternative<std::string>(value)) {
                DecimalDigits parts;
                fail(field, value, tableName,
                     splitDecimal(source, parts) ? "numarul nu incape in camp" : "textul nu este un numar");
            }
            fail(field, value, tableName, "numarul nu incape in camp");
        }
        if (text.size() > length)
            fail(field, value, tableName, "numarul nu incape in camp");
        putRightAligned(text, out, field.length);
        return;
    }
    case 'D': {
        DbfDate date;
        if (const auto *d = std::get_if<DbfDate>(&value)) {
            if (!isValidDate(*d))
                fail(field, value, tableName, "data nu exista in calendar");
            date = *d;
        } else if (const auto *s = std::get_if<std::string>(&value)) {
            if (trim(*s).empty())
                return;
            if (!parseDateText(*s, date))
                fail(field, value, tableName, "textul nu este o data (AAAA-LL-ZZ sau zz.LL.aaaa)");
        } else {
            fail(field, value, tableName, "valoarea nu este o data");
        }
        if (length != 8)
            fail(field, value, tableName, "campul de data nu are 8 caractere");
        char text[16];
        std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
        std::memcpy(out, text, 8);
        return;
    }
    case 'L': {
        if (length < 1)
            return;
        bool truth = false;
        if (const auto *b = std::get_if<bool>(&value)) {
            truth = *b;
        } else if (const auto *i = std::get_if<std::int64_t>(&value)) {
            truth = *i != 0;
        } else if (const auto *d = std::get_if<double>(&value)) {
            truth = *d != 0;
        } else if (const auto *s = std::get_if<std::string>(&value)) {
            const std::string_view text = trim(*s);
            if (text.empty())
                return;
            if (text.size() == 1 && std::strchr("TtYy1", text[0]))
                truth = true;
            else if (text.size() == 1 && std::strchr("FfNn0", text[0]))
                truth = false;
            else
                fail(field, value, tableName, "textul nu este o valoare logica");
        } else {
            fail(field, value, tableName, "valoarea nu este logica");
        }
        out[0] = truth ? 'T' : 'F';
        return;
    }
    default:
        fail(field, value, tableName, std::string("campurile de tip ") + field.type + " nu pot fi scrise");
    }
}

double PlainNumber::value() const
{
    static const double powers[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    return static_cast<double>(mantissa) / powers[fraction];
}

bool scanPlainNumber(const char *p, int length, PlainNumber &number)
{
    number = PlainNumber{};
    const char *end = p + length;
    while (p < end && *p == ' ')
        ++p;
    if (p == end) {
        number.blank = true;
        return true;
    }
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    int digits = 0;
    for (; p < end && *p != ' '; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - '0';
        if (digit < 10) {
            // More than 15 digits go to the general decoder; stopping here also keeps a long
            // run of digits from overflowing the mantissa.
            if (++digits > 15)
                return false;
            number.mantissa = number.mantissa * 10 + digit;
            number.fraction += number.point;
        } else if (*p == '.' && !number.point) {
            number.point = true;
        } else {
            return false;
        }
    }
    while (p < end && *p == ' ')
        ++p;
    if (p != end || digits == 0)
        return false;
    if (negative)
        number.mantissa = -number.mantissa;
    return true;
}

} // namespace platform
