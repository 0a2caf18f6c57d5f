// Conversions between dBASE field values and SQLite values.
//
// N with no decimals is INTEGER, other N and F are REAL, L is INTEGER 1/0, D is ISO
// "YYYY-MM-DD" text so that dates compare and sort as dates; a blank field is NULL.
#pragma once

#include "platform/dbase/DbfTypes.h"

#include <cstdint>
#include <string>

struct sqlite3_context;
struct sqlite3_value;

namespace platform::sqlvalues {

// The SQL type a field is declared with: "INTEGER", "REAL" or "TEXT".
const char *declaredType(const DbfField &field);
// The column definition a table declares for a field, after its name: the type with the field's
// width and decimals, which the list grid reads back for sizes and display ("TEXT(40)",
// "REAL(10,2)", "INTEGER(6)", "DATE TEXT" for ISO dates), and the Romanian collation on text.
std::string columnDeclaration(const DbfField &field);
bool isNumeric(const DbfField &field);
// A name as an SQL identifier, in double quotes, any quote in it doubled.
std::string quoteIdentifier(const std::string &name);

std::string isoDate(const DbfDate &date);
// The same ten characters for a date held as year * 10000 + month * 100 + day (a valid date).
void isoDay(std::int64_t date, char *out);

// Hands a field value to SQLite in the field's SQL type.
void setResult(sqlite3_context *context, const DbfField &field, const DbfValue &value);

// The value to store for an SQL value; throws std::runtime_error naming the column when the
// value cannot go into the field (text in a numeric field, a malformed date).
DbfValue fromSql(const DbfField &field, sqlite3_value *value);

// Parses a whole decimal number ("-12.5", "7", " 3 "); false for anything else.
bool parseNumber(const std::string &text, std::int64_t *integer, double *real, bool *isInteger);

} // namespace platform::sqlvalues
