// Numbers in formula text: always "." as the decimal separator and no
// grouping, whatever the user's locale.
#pragma once

#include <QString>

namespace spreadsheet {

// The separators of a locale, for reading numbers typed by a user; the
// defaults are the ones the program fixes at start-up.
struct NumberSeparators
{
    QChar Decimal = u'.';
    QChar Thousands = u',';
};

// The formula text of a number: 15 significant digits, shortest form.
QString FormulaNumberToText(double value);

// The number of a literal in formula text; text that is no number is the
// engine's conversion error.
double FormulaTextToNumber(const QString &text, NumberSeparators locale = {});

} // namespace spreadsheet
