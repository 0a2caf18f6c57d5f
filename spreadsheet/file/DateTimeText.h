// The date-time and number formatters and the date reader that number-format
// rendering and the text-to-cell conversion use, over SystemFormats instead
// of the process locale.
#pragma once

#include "spreadsheet/file/SystemFormats.h"

#include <QString>

namespace spreadsheet {

// A date-time serial (days since 30 December 1899, the fraction the time of
// day) through a date-time pattern: d dd ddd dddd ddddd dddddd, m mm mmm mmmm,
// yy yyyy, h hh, n nn, s ss, z zzz, c, t tt, am/pm, a/p, ampm, "/" and ":" as
// the separators, quoted texts; any other character is copied. Returns false
// for a value outside the years 1..9999.
bool FormatDateTimeText(const QString &format, double value, QString &result,
                        const SystemFormats &formats = SystemFormats::Program());
// The same, giving "##" when the value cannot be formatted.
QString SafeFormatDateTime(const QString &format, double value,
                           const SystemFormats &formats = SystemFormats::Program());

// A number through a float pattern: "0" and "#" digit placeholders, "." the
// decimal point, "," thousands grouping, "E+", "E-", "e+", "e-" an exponent;
// other characters are copied. Without a digit placeholder only the other
// characters appear.
QString FormatFloatText(const QString &format, double value,
                        const SystemFormats &formats = SystemFormats::Program());

// The plain text of a number: up to 15 significant digits, no grouping.
QString PlainNumberText(double value, const SystemFormats &formats = SystemFormats::Program());

// Copies text, replacing every occurrence of pattern (compared without case)
// that stands outside double quotes.
QString ReplaceOutsideQuotes(const QString &text, const QString &pattern, const QString &replacement);

// Reads a date, a time or both from text typed by a user (the short date
// order day, month, year with ".", "/" or "-"; hours and minutes with ":";
// an optional AM or PM). Empty formats mean the short date and short time
// formats. On success value is the serial and format the number format that
// shows it (the date format, the time format, or both joined by a blank).
bool TryParseDateTimeText(const QString &text, double &value, QString &format, QString dateFormat,
                          QString timeFormat, bool &hasDate, bool &hasTime,
                          const SystemFormats &formats = SystemFormats::Program());

} // namespace spreadsheet
