// One field's bytes in a record turned into a DbfValue and back, by dBASE's rules for
// text, numbers, dates and logicals.
#pragma once

#include "platform/dbase/DbfTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class CodePage;

// Reads the field at bytes (field.length bytes). Blank or unreadable content is std::monostate.
// Tables refuse fields isReadableField does not accept; a memo field reads blank here, its
// text being the table's to read (DbfTable::decode).
DbfValue decodeField(const DbfField &field, const char *bytes, const CodePage &codePage);

// Writes value into out (field.length bytes). Throws DbfError naming the field, the value and
// tableName when the value cannot be stored: unencodable text, a number wider than the field,
// a text that is not a number or date where one is needed.
void encodeField(const DbfField &field, const DbfValue &value, const CodePage &codePage, char *out,
                 const std::string &tableName);

// True for the field types encodeField writes (C, N, F, D, L).
bool isWritableFieldType(char type);
// True for the fields this layer reads: the writable ones, memo text (read by the table from
// its memo file), and the binary layouts of I, +, Y, T and B at their fixed widths.
bool isReadableField(const DbfField &field);

// Rounds the decimal number written in text ("-12.345", "1e-7", " 42") to `decimals` places,
// half away from zero on the digits as written, and gives it in fixed notation ("-12.35").
// False when text is not a number.
bool roundDecimalText(std::string_view text, int decimals, std::string &out);

// The shortest text that reads back as the same double ("12.345", "1e+21").
std::string shortestText(double value);

// The common shape of a numeric field, "  -123.45", scanned without the general decoder: sums
// and groupings over large tables spend most of their time here.
struct PlainNumber
{
    bool blank = false;        // the field holds only blanks
    std::int64_t mantissa = 0; // the digits as a whole number, signed
    int fraction = 0;          // digits after the point
    bool point = false;        // a decimal point was written
    // Exact below 2^53 on both sides of the division, so this is the correctly rounded value.
    double value() const;
};
// False for anything else (garbage, '*' padding, a decimal comma, exponents, more than 15
// digits), which decodeField then reads.
bool scanPlainNumber(const char *bytes, int length, PlainNumber &number);

// Parses "YYYY-MM-DD", "dd.MM.yyyy" or "YYYYMMDD" into a valid calendar date.
bool parseDateText(std::string_view text, DbfDate &date);
bool isValidDate(const DbfDate &date);

} // namespace platform
