// Field values in and out of SQLite, locale-independent (the GUI may set a locale with "," decimals).
#include "platform/sql/SqlValues.h"

#include "platform/sql/RomanianCollation.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace platform::sqlvalues {

namespace {

// Strips blanks, tabs and line ends from both ends. Text with nothing else in it comes back empty,
// which parseNumber and fromSql take as "no value given".
std::string trimmed(std::string text)
{
    size_t end = text.find_last_not_of(" \t\r\n");
    size_t begin = text.find_first_not_of(" \t\r\n");
    // Must come before substr: with no character to keep, begin is npos too, and substr would
    // throw std::out_of_range.
    if (end == std::string::npos)
        return {};
    return text.substr(begin, end - begin + 1);
}

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool validDate(int y, int m, int d)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked here because it indexes the table below.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    // For February 2024 the limit is 28 + 1 = 29; for February 1900, divisible by 100 but not by
    // 400, it stays 28.
    return d <= days[m - 1] + ((m == 2 && isLeap(y)) ? 1 : 0);
}

// Reads exactly count digits from pos. A sign, a blank or the end of the text makes it false, and
// *out is then left unwritten.
bool digits(const std::string &s, size_t pos, size_t count, int *out)
{
    int v = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
}

std::string sqlText(sqlite3_value *value)
{
    // The text is fetched before its byte count, since this call may convert the value to UTF-8
    // and so change the length. Taking the count, not a terminator, keeps any zero byte inside the
    // text.
    const unsigned char *text = sqlite3_value_text(value);
    return text ? std::string(reinterpret_cast<const char *>(text), sqlite3_value_bytes(value))
                : std::string();
}

// Being noreturn, it lets a case of fromSql end in a call to it without a return or a break.
[[noreturn]] void refuse(const DbfField &field, const std::string &what, const std::string &text)
{
    throw std::runtime_error("column " + field.name + ": '" + text + "' is not " + what);
}

} // namespace

const char *declaredType(const DbfField &field)
{
    switch (field.type) {
    case 'N':
        return field.decimals == 0 ? "INTEGER" : "REAL";
    case 'F':
    case 'Y':
    case 'B':
        return "REAL";
    case 'L':
    case 'I':
    case '+':
        return "INTEGER";
    default:
        return "TEXT";
    }
}

std::string quoteIdentifier(const std::string &name)
{
    std::string out = "\"";
    for (char c : name) {
        // An SQL identifier escapes a quote by doubling it: a"b becomes "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string columnDeclaration(const DbfField &field)
{
    const std::string width = std::to_string(field.length);
    switch (field.type) {
    case 'N':
    case 'F':
        // Only N can be a whole-number column; F with no decimals is still declared REAL, as
        // "REAL(10,0)" for a width of 10.
        if (field.type == 'N' && field.decimals == 0)
            return "INTEGER(" + width + ")";
        return "REAL(" + width + "," + std::to_string(field.decimals) + ")";
    case 'L': return "INTEGER";
    case 'D':
        // Still text affinity (the type holds "TEXT"), so dates compare as the ISO text they are.
        return "DATE TEXT";
    case 'C': return "TEXT(" + width + ") COLLATE " + kRomanianCollation;
    case 'M': return std::string("TEXT COLLATE ") + kRomanianCollation;
    default: return declaredType(field);
    }
}

bool isNumeric(const DbfField &field)
{
    // Logical fields count as numeric and dates do not, so xBestIndex, which treats dates like ids
    // when it estimates an equality, tests for 'D' separately.
    switch (field.type) {
    case 'N':
    case 'F':
    case 'L':
    case 'I':
    case '+':
    case 'Y':
    case 'B': return true;
    default: return false;
    }
}

std::string isoDate(const DbfDate &date)
{
    // Every date a scan reads goes through here: no format string to parse each time. Dates out
    // of the calendar's four-digit years are not stored, but are written as before.
    if (date.year < 0 || date.year > 9999 || date.month < 0 || date.month > 99 || date.day < 0 || date.day > 99) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year, date.month, date.day);
        return buffer;
    }
    // The text starts as ten dashes and put overwrites only the digits, so positions 4 and 7 keep
    // theirs. The range check above ensures that each part is non-negative and fits its width.
    std::string text(10, '-');
    auto put = [&text](size_t at, int value, int digits) {
        // Digits go in from the right, so a short value gets leading zeros: month 3 is written as
        // "03".
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
    };
    put(0, date.year, 4);
    put(5, date.month, 2);
    put(8, date.day, 2);
    return text;
}

void setResult(sqlite3_context *context, const DbfField &field, const DbfValue &value)
{
    // Has to agree with the cases declaredType calls INTEGER. In such a column a double of 12.0 is
    // handed over as the integer 12, while 12.5 stays a double; the 9.2e18 bound lies below 2^63,
    // so the cast cannot overflow.
    const bool integerField =
        field.type == 'L' || field.type == 'I' || field.type == '+' || (field.type == 'N' && field.decimals == 0);
    if (auto text = std::get_if<std::string>(&value)) {
        // A fixed-width field pads its text with blanks, which are no part of it; a memo
        // holds its text as typed, blanks at its end included.
        size_t length = text->size();
        if (field.type != 'M') {
            const size_t end = text->find_last_not_of(' ');
            length = end == std::string::npos ? 0 : end + 1;
        }
        sqlite3_result_text64(context, text->data(), length, SQLITE_TRANSIENT, SQLITE_UTF8);
    } else if (auto i = std::get_if<std::int64_t>(&value)) {
        if (integerField)
            sqlite3_result_int64(context, *i);
        else
            sqlite3_result_double(context, static_cast<double>(*i));
    } else if (auto r = std::get_if<double>(&value)) {
        // A whole-number column holding a fraction (a file written elsewhere) keeps the fraction.
        if (integerField && std::nearbyint(*r) == *r && std::fabs(*r) < 9.2e18)
            sqlite3_result_int64(context, static_cast<std::int64_t>(*r));
        else
            sqlite3_result_double(context, *r);
    } else if (auto date = std::get_if<DbfDate>(&value)) {
        std::string iso = isoDate(*date);
        // SQLITE_TRANSIENT makes SQLite copy the text, as iso is gone when this block ends.
        sqlite3_result_text64(context, iso.data(), iso.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else if (auto flag = std::get_if<bool>(&value)) {
        sqlite3_result_int(context, *flag ? 1 : 0);
    } else {
        sqlite3_result_null(context);
    }
}

// Writes exactly ten characters and no terminator, so the caller supplies the room and compares by
// length, as DateFilter::accepts does with memcmp.
void isoDay(std::int64_t date, char *out)
{
    // 20240307 splits into 2024, 3 and 7.
    int parts[3] = {static_cast<int>(date / 10000), static_cast<int>(date / 100 % 100), static_cast<int>(date % 100)};
    const int widths[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i) {
        if (i)
            *out++ = '-';
        for (int w = widths[i] - 1; w >= 0; --w) {
            out[w] = static_cast<char>('0' + parts[i] % 10);
            parts[i] /= 10;
        }
        out += widths[i];
    }
}

bool parseNumber(const std::string &input, std::int64_t *integer, double *real, bool *isInteger)
{
    std::string text = trimmed(input);
    if (text.empty())
        return false;
    const char *begin = text.data();
    const char *end = begin + text.size();
    // std::from_chars does not accept a leading plus sign.
    if (*begin == '+')
        ++begin;
    bool plain = begin != end;
    bool seenDigit = false;
    for (const char *p = begin; p != end; ++p) {
        if (*p >= '0' && *p <= '9')
            seenDigit = true;
        else if (!(p == begin && *p == '-'))
            plain = false;
    }
    // Digits with at most a leading minus are tried as an integer first, which keeps every digit
    // of a large id. One that overflows 64 bits, such as 9223372036854775808, falls through and is
    // read as a double.
    if (plain && seenDigit) {
        auto [ptr, ec] = std::from_chars(begin, end, *integer);
        if (ec == std::errc() && ptr == end) {
            *isInteger = true;
            *real = static_cast<double>(*integer);
            return true;
        }
    }
    auto [ptr, ec] = std::from_chars(begin, end, *real);
    // All the text must be consumed, so "12abc" and "12,5" are refused; isfinite turns away "inf"
    // and "nan", which from_chars reads as numbers. On success here *integer holds nothing of use,
    // so callers look at *isInteger first.
    if (ec != std::errc() || ptr != end || !std::isfinite(*real))
        return false;
    *isInteger = false;
    return true;
}

DbfValue fromSql(const DbfField &field, sqlite3_value *value)
{
    // The type is read before any text is asked for, because a conversion by SQLite can make the
    // reported type unreliable.
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL)
        return std::monostate{};
    if (type == SQLITE_BLOB)
        throw std::runtime_error("column " + field.name + ": binary values cannot be stored");
    switch (field.type) {
    case 'N':
    case 'F':
    case 'I':
    case '+':
    case 'Y':
    case 'B': {
        // An SQL integer stays an integer even for a field with decimals; its size is not checked
        // against the field's width here.
        if (type == SQLITE_INTEGER)
            return static_cast<std::int64_t>(sqlite3_value_int64(value));
        if (type == SQLITE_FLOAT)
            return sqlite3_value_double(value);
        std::string text = sqlText(value);
        if (trimmed(text).empty())
            return std::monostate{};
        std::int64_t i = 0;
        double r = 0;
        bool isInteger = false;
        if (!parseNumber(text, &i, &r, &isInteger))
            refuse(field, "a number", text);
        if (isInteger)
            return i;
        return r;
    }
    case 'D': {
        std::string text = trimmed(sqlText(value));
        if (text.empty())
            return std::monostate{};
        int y, m, d;
        // A time after the date (datetime('now')) belongs to no dBASE date; it is dropped.
        bool shape = text.size() == 10 || (text.size() > 10 && (text[10] == ' ' || text[10] == 'T'));
        // The order of the tests matters: the shape check guarantees ten characters before text[4]
        // and text[7] are read, and validDate sees y, m and d only once digits has filled them.
        // "2024-03-07 10:15" gives 7 March 2024; "2024-02-30" is refused.
        if (type != SQLITE_TEXT || !shape || text[4] != '-' || text[7] != '-' || !digits(text, 0, 4, &y) ||
            !digits(text, 5, 2, &m) || !digits(text, 8, 2, &d) || !validDate(y, m, d))
            refuse(field, "a date (YYYY-MM-DD)", text);
        return DbfDate{y, m, d};
    }
    case 'L': {
        // Any number but zero is true, whereas as text only the spellings below are accepted: the
        // number 2 is true, the text "2" is refused.
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            return sqlite3_value_double(value) != 0;
        std::string text = trimmed(sqlText(value));
        if (text.empty())
            return std::monostate{};
        if (text == "1" || text == "T" || text == "t" || text == "Y" || text == "y")
            return true;
        if (text == "0" || text == "F" || text == "f" || text == "N" || text == "n")
            return false;
        refuse(field, "a logical value", text);
    }
    default:
        // Text is passed on untrimmed and with no length check, and an empty string stays a string
        // instead of becoming NULL. Numbers arrive as their text form.
        return sqlText(value);
    }
}

} // namespace platform::sqlvalues
