// Conversion of formula number literals, independent of the process locale.
#include "spreadsheet/formula/FormulaNumber.h"

#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/formula/FormulaMessages.h"

#include <charconv>
#include <cmath>
#include <string>

namespace spreadsheet {

QString FormulaNumberToText(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // no "-0"
    char buffer[64];
    // to_chars never looks at the C locale, unlike printf.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    return text.toUpper();
}

double FormulaTextToNumber(const QString &text, NumberSeparators locale)
{
    QString work = text;
    if (locale.Thousands != u',')
        work.remove(u',');
    if (locale.Decimal != u'.')
        work.replace(u'.', locale.Decimal);

    // The strict conversion of the locale: its decimal separator, no grouping,
    // an optional sign and exponent, blanks around the number allowed.
    std::string plain;
    const QString trimmed = work.trimmed();
    for (QChar c : trimmed) {
        if (c == locale.Decimal)
            plain += '.';
        else if (c.unicode() < 128 && (c.isDigit() || c == u'e' || c == u'E' || c == u'+' || c == u'-'))
            plain += char(c.unicode());
        else {
            plain.clear();
            break;
        }
    }
    const char *begin = plain.data();
    if (!plain.empty() && plain[0] == '+')
        ++begin;
    double value = 0;
    const auto result = std::from_chars(begin, plain.data() + plain.size(), value);
    if (plain.empty() || result.ec != std::errc() || result.ptr != plain.data() + plain.size() ||
        !std::isfinite(value))
        throw EExcelException(FormulaMessages::Format(FormulaMessages::InvalidFloat, {text}));
    return value;
}

} // namespace spreadsheet
