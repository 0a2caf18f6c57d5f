// Date-time and number formatting and the date reader, on fixed settings.
#include "spreadsheet/file/DateTimeText.h"

#include "spreadsheet/core/DecimalRound.h"

#include <QDate>
#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace spreadsheet {

// Turns serial day numbers into text and text into serials, and formats plain numbers, taking
// separators, names and default patterns from the SystemFormats in use; Program supplies one
// shared instance, built on first use. For output, SplitSerial breaks a serial into calendar and
// clock parts, and DateTimeWriter walks the format, calling itself for the stored patterns.
// FormatFloatText scans its whole format before it builds any digits. For input, ParseDateTime
// makes the serial, and TryParseDateTimeText then decides whether the text counts as a date, a
// time or neither, and picks the matching format.
const SystemFormats &SystemFormats::Program()
{
    static const SystemFormats formats;
    return formats;
}

namespace {

// Day 0 of the serial dates.
const QDate &Epoch()
{
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

struct Parts
{
    QDate date;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

bool SplitSerial(double value, Parts &parts)
{
    // Tested before the conversions to integers below, which have no defined result for NaN,
    // infinity or huge values. The year check further down keeps the same span, years 1 to 9999.
    if (!std::isfinite(value) || value < -693593.0 || value >= 2958466.0)
        return false;
    // Negative serials count days back, the fraction still forward in the day.
    double days = std::floor(value);
    // The sign is dropped from the fraction: -1.25 is day -1, 29 December 1899, at 0.25 of the
    // day, 06:00.
    double fraction = std::fabs(value - std::trunc(value));
    days = std::trunc(value);
    auto ms = static_cast<std::int64_t>(std::llround(fraction * 86400000.0));
    // Rounding to milliseconds can reach a full day, which would show as hour 24. 1.999999999
    // rounds to 86400000 ms and becomes day 2 at 00:00; below zero the carry goes a day further
    // back.
    if (ms >= 86400000) {
        ms -= 86400000;
        days += value < 0 ? -1 : 1;
    }
    parts.date = Epoch().addDays(static_cast<qint64>(days));
    if (!parts.date.isValid() || parts.date.year() < 1 || parts.date.year() > 9999)
        return false;
    parts.hour = int(ms / 3600000);
    parts.minute = int(ms / 60000 % 60);
    parts.second = int(ms / 1000 % 60);
    parts.millisecond = int(ms % 1000);
    return true;
}

QString Padded(int value, int width)
{
    // Pads but does not cut: 7 at width 2 gives 07, while 2024 at width 2 stays 2024.
    return QString::number(value).rightJustified(width, u'0');
}

// Near the end of the text mid returns fewer characters, which then fail to match, so callers need
// no length check.
bool StartsWithNoCase(const QString &text, qsizetype at, QLatin1StringView what)
{
    return text.mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Writes one date through a format in which runs of the same letter choose the form. It holds
// references, so the parts and settings must outlive it, and lastWasHour carries over into nested
// patterns.
class DateTimeWriter
{
public:
    DateTimeWriter(const Parts &parts, const SystemFormats &formats) : p(parts), f(formats) {}

    void Write(const QString &format, QString &out, int depth = 0)
    {
        // Looked up before the walk, because the hour normally stands ahead of the marker that
        // makes it a 12-hour one. A nested pattern is searched on its own.
        const bool twelveHour = format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                                format.contains(QLatin1String("a/p"), Qt::CaseInsensitive) ||
                                format.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
        qsizetype i = 0;
        const qsizetype n = format.size();
        // Counts the same letter from i onwards, ignoring case, and moves i past the run, so a
        // case that calls it must not advance i again.
        auto run = [&](QChar c) {
            qsizetype k = i;
            while (k < n && format[k].toUpper() == c.toUpper())
                ++k;
            const int count = int(k - i);
            i = k;
            return count;
        };
        while (i < n) {
            const QChar c = format[i];
            const QChar u = c.toUpper();
            if (c == u'"' || c == u'\'') {
                const qsizetype end = format.indexOf(c, i + 1);
                // An unclosed quote takes the rest of the format as literal text.
                const qsizetype stop = end < 0 ? n : end;
                out += format.mid(i + 1, stop - i - 1);
                i = end < 0 ? n : end + 1;
                continue;
            }
            if (u == u'A') {
                const bool am = p.hour < 12;
                if (StartsWithNoCase(format, i, QLatin1StringView("am/pm"))) {
                    // The case of the marker's first letter sets the case of the output: at 15:00,
                    // am/pm gives pm and AM/PM gives PM.
                    const bool lower = format[i] == u'a';
                    const QString text = am ? QStringLiteral("am") : QStringLiteral("pm");
                    out += lower ? text : text.toUpper();
                    i += 5;
                } else if (StartsWithNoCase(format, i, QLatin1StringView("a/p"))) {
                    const QChar letter = am ? u'a' : u'p';
                    out += format[i] == u'a' ? letter : letter.toUpper();
                    i += 3;
                } else if (StartsWithNoCase(format, i, QLatin1StringView("ampm"))) {
                    // Unlike the two forms above, this one takes its words from the settings.
                    out += am ? f.TimeAMString : f.TimePMString;
                    i += 4;
                } else {
                    out += c;
                    ++i;
                }
                continue;
            }
            switch (u.unicode()) {
            case 'C':
                ++i;
                // Stored patterns are expanded one level deep. Inside one, this letter writes
                // nothing, so a pattern that contains it cannot call itself without end.
                if (depth == 0) {
                    Write(f.ShortDateFormat, out, 1);
                    // A time of exactly midnight is left out, and milliseconds alone do not bring
                    // it back.
                    if (p.hour || p.minute || p.second) {
                        out += u' ';
                        Write(f.LongTimeFormat, out, 1);
                    }
                }
                lastWasHour = false;
                break;
            case 'D': {
                const int count = run(c);
                // Qt numbers Monday 1 to Sunday 7, while the name lists are indexed from Sunday at
                // 0: Monday gives 1, and Sunday, at table index 6, gives 0.
                static const int weekdays[] = {1, 2, 3, 4, 5, 6, 0};
                const int weekday = weekdays[p.date.dayOfWeek() - 1];
                if (count == 1)
                    out += QString::number(p.date.day());
                else if (count == 2)
                    out += Padded(p.date.day(), 2);
                else if (count == 3)
                    out += f.ShortDayNames.value(weekday);
                else if (count == 4)
                    out += f.LongDayNames.value(weekday);
                else if (depth == 0)
                    Write(count == 5 ? f.ShortDateFormat : f.LongDateFormat, out, 1);
                lastWasHour = false;
                break;
            }
            case 'M': {
                const int count = run(c);
                // One or two letters right after an hour mean minutes: at 09:05 in March, hh:mm
                // gives 09:05 but mm alone gives 03. Three or more are the month name even after
                // an hour.
                if (lastWasHour && count <= 2) {
                    out += count == 1 ? QString::number(p.minute) : Padded(p.minute, 2);
                } else if (count == 1) {
                    out += QString::number(p.date.month());
                } else if (count == 2) {
                    out += Padded(p.date.month(), 2);
                } else if (count == 3) {
                    out += f.ShortMonthNames.value(p.date.month() - 1);
                } else {
                    out += f.LongMonthNames.value(p.date.month() - 1);
                }
                lastWasHour = false;
                break;
            }
            case 'E':
            case 'Y': {
                const int count = run(c);
                // For 2024, one or two letters give 24 and three or more give 2024.
                out += count <= 2 ? Padded(p.date.year() % 100, 2) : Padded(p.date.year(), 4);
                lastWasHour = false;
                break;
            }
            case 'H': {
                const int count = run(c);
                int hour = p.hour;
                if (twelveHour) {
                    // Hours 0 and 12 both show as 12, and 13 shows as 1.
                    hour %= 12;
                    if (hour == 0)
                        hour = 12;
                }
                out += count == 1 ? QString::number(hour) : Padded(hour, 2);
                lastWasHour = true;
                break;
            }
            case 'N': {
                const int count = run(c);
                out += count == 1 ? QString::number(p.minute) : Padded(p.minute, 2);
                lastWasHour = false;
                break;
            }
            case 'S': {
                const int count = run(c);
                out += count == 1 ? QString::number(p.second) : Padded(p.second, 2);
                lastWasHour = false;
                break;
            }
            case 'Z': {
                const int count = run(c);
                // 7 milliseconds show as 7 with one or two letters and as 007 from three on.
                out += count < 3 ? QString::number(p.millisecond) : Padded(p.millisecond, 3);
                lastWasHour = false;
                break;
            }
            case 'T': {
                const int count = run(c);
                if (depth == 0)
                    Write(count == 1 ? f.ShortTimeFormat : f.LongTimeFormat, out, 1);
                lastWasHour = false;
                break;
            }
            // Separators and other literal characters leave lastWasHour alone; if they cleared it,
            // the mm in h:mm would turn into the month.
            case '/':
                out += f.DateSeparator;
                ++i;
                break;
            case ':':
                out += f.TimeSeparator;
                ++i;
                break;
            default:
                out += c;
                ++i;
                break;
            }
        }
    }

private:
    const Parts &p;
    const SystemFormats &f;
    bool lastWasHour = false;
};

// The digits of |value| rounded to decimals places, as integer and fraction
// texts; halves go away from zero, as spreadsheet programs show them.
void FixedDigits(double value, int decimals, QString &integerPart, QString &fractionPart)
{
    const RoundedDigits digits = RoundDigits(value, decimals);
    integerPart = QString::fromStdString(digits.Integer);
    fractionPart = QString::fromStdString(digits.Fraction);
}

QString Grouped(const QString &digits, QChar separator)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes in wherever the digits still to come are a multiple of three: 1234567
        // is split before indexes 1 and 4. The test on i keeps 123456 from starting with one.
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

} // namespace

bool FormatDateTimeText(const QString &format, double value, QString &result, const SystemFormats &formats)
{
    Parts parts;
    // On failure the caller's result keeps its old text.
    if (!SplitSerial(value, parts))
        return false;
    QString out;
    DateTimeWriter(parts, formats).Write(format, out);
    result = out;
    return true;
}

QString SafeFormatDateTime(const QString &format, double value, const SystemFormats &formats)
{
    QString result;
    if (!FormatDateTimeText(format, value, result, formats))
        return QStringLiteral("##");
    return result;
}

QString PlainNumberText(double value, const SystemFormats &formats)
{
    // Negative zero also gives a plain 0, and both infinities share the text used for NaN.
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? QStringLiteral("0") : QStringLiteral("NAN");
    char buffer[64];
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 gives 0.3. to_chars ignores the
    // locale and writes a point, which is then exchanged for the configured separator.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer).toUpper();
    if (formats.DecimalSeparator != u'.')
        text.replace(u'.', formats.DecimalSeparator);
    return text;
}

QString FormatFloatText(const QString &format, double value, const SystemFormats &formats)
{
    // Where the placeholders stand and what surrounds them.
    qsizetype first = -1, last = -1, point = -1, exponent = -1;
    bool grouping = false;
    int integerZeros = 0, fractionZeros = 0, fractionPlaces = 0, exponentZeros = 0;
    bool exponentPlus = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // Past the exponent sign only zeros count, as the least number of exponent digits; other
        // characters do not extend the number's span.
        if (exponent >= 0) {
            if (c == u'0') {
                ++exponentZeros;
                last = i;
            }
            continue;
        }
        if (c == u'0' || c == u'#') {
            if (first < 0)
                first = i;
            last = i;
            if (point < 0) {
                integerZeros += c == u'0';
            } else {
                ++fractionPlaces;
                // Holds the place of the last 0 after the point, not the number of zeros: 0.0#0
                // gives 3, so no place before that zero is trimmed.
                fractionZeros = c == u'0' ? fractionPlaces : fractionZeros;
            }
        } else if (c == u'.' && point < 0 && first >= 0) {
            point = i;
            last = i;
        } else if (c == u'.' && point < 0) {
            // In a format such as .00 the point itself opens the number, so it is not copied as
            // leading text.
            point = i;
            first = i;
            last = i;
        } else if (c == u',' && first >= 0 && point < 0) {
            // One comma after the first placeholder turns on grouping for the whole integer part;
            // its exact place does not matter.
            grouping = true;
        } else if ((c == u'E' || c == u'e') && first >= 0 && i + 1 < format.size() &&
                   (format[i + 1] == u'+' || format[i + 1] == u'-')) {
            exponent = i;
            exponentPlus = format[i + 1] == u'+';
            // Steps over the sign, so that the number's span ends on it even when no exponent
            // zeros follow.
            ++i;
            last = i;
        }
    }
    if (first < 0) {
        // No digit placeholder: only the other characters.
        QString out = format;
        return out;
    }

    QString number;
    bool negative = value < 0;
    if (exponent >= 0) {
        int power = 0;
        double mantissa = std::fabs(value);
        const int integerDigits = std::max(1, integerZeros);
        if (mantissa != 0) {
            // Leaves as many digits before the point as the format has integer zeros, at least
            // one. For 12345, 0.00E+00 gives power 4 and mantissa 1.2345; 00.0E+0 gives power 3
            // and 12.345.
            power = int(std::floor(std::log10(mantissa))) - (integerDigits - 1);
            mantissa /= std::pow(10.0, power);
            QString integerPart, fractionPart;
            FixedDigits(mantissa, fractionPlaces, integerPart, fractionPart);
            // Rounding may add a digit: 9.996 at two places becomes 10.00. The power then goes up
            // by one and the mantissa, now 0.9996, rounds to 1.00, giving 1.00E+01.
            if (integerPart.size() > integerDigits) {
                ++power;
                mantissa /= 10;
            }
        }
        QString integerPart, fractionPart;
        FixedDigits(mantissa, fractionPlaces, integerPart, fractionPart);
        while (fractionPart.size() > fractionZeros && fractionPart.endsWith(u'0'))
            fractionPart.chop(1);
        number = integerPart;
        if (!fractionPart.isEmpty())
            number += formats.DecimalSeparator + fractionPart;
        number += format[exponent];
        // A negative power shows its sign under both E+ and E-; a positive one shows it only under
        // E+.
        if (power < 0)
            number += u'-';
        else if (exponentPlus)
            number += u'+';
        number += QString::number(std::abs(power)).rightJustified(std::max(1, exponentZeros), u'0');
    } else {
        QString integerPart, fractionPart;
        FixedDigits(value, fractionPlaces, integerPart, fractionPart);
        // Optional places lose their trailing zeros: 1.5 in 0.0## is first 500, then 5. In 0.## a
        // whole number loses its entire fraction, and the separator with it.
        while (fractionPart.size() > fractionZeros && fractionPart.endsWith(u'0'))
            fractionPart.chop(1);
        // Without a 0 before the point, a lone zero is dropped: 0.5 in #.00 gives .50.
        if (integerPart == u"0" && integerZeros == 0)
            integerPart.clear();
        // Padding comes before grouping so that the added zeros are grouped too: 12 in 0,000
        // becomes 0012 and then 0,012.
        integerPart = integerPart.rightJustified(integerZeros, u'0');
        if (grouping)
            integerPart = Grouped(integerPart, formats.ThousandSeparator);
        number = integerPart;
        if (!fractionPart.isEmpty())
            number += formats.DecimalSeparator + fractionPart;
        // A value that rounds away to zero loses its minus: -0.001 in 0.00 gives 0.00.
        if (!number.contains(QRegularExpression(QStringLiteral("[1-9]"))))
            negative = false;
    }

    QString out;
    // The minus goes ahead of any leading text, so -5 in $0.00 gives -$5.00.
    if (negative)
        out += u'-';
    out += format.left(first);
    out += number;
    // Characters between the placeholders other than the number's own.
    for (qsizetype i = first; i <= last; ++i) {
        const QChar c = format[i];
        if (c != u'0' && c != u'#' && c != u'.' && c != u',' && !(exponent >= 0 && i >= exponent))
            out += c;
    }
    out += format.mid(last + 1);
    return out;
}

QString ReplaceOutsideQuotes(const QString &text, const QString &pattern, const QString &replacement)
{
    QString out;
    bool quoted = false;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && !pattern.isEmpty() &&
            text.mid(i, pattern.size()).compare(pattern, Qt::CaseInsensitive) == 0) {
            out += replacement;
            // Jumps past the match in the source, so the inserted text is not searched again.
            i += pattern.size();
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

namespace {

bool WholeNumber(const QString &text, int &value)
{
    // Nine digits at most keep the value within an int. Signs and blanks are refused as well, and
    // value is left alone on failure.
    if (text.isEmpty() || text.size() > 9)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    value = text.toInt();
    return true;
}

// The date reader: day, month and year (or day and month in the current
// year), then an optional time; or a time alone. Returns the serial.
bool ParseDateTime(const QString &input, double &value, const SystemFormats &formats)
{
    QString text = input.trimmed();
    if (text.isEmpty())
        return false;
    // The marker is cut off before the text is split at a blank; otherwise 3:15 PM would be taken
    // as a date 3:15 followed by a time PM.
    static const QRegularExpression ampmAtEnd(QStringLiteral("\\s*(AM|PM|A|P)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    int ampm = 0; // 1 AM, 2 PM
    const auto ampmMatch = ampmAtEnd.match(text);
    if (ampmMatch.hasMatch()) {
        ampm = ampmMatch.captured(1).startsWith(u'A', Qt::CaseInsensitive) ? 1 : 2;
        text.chop(ampmMatch.capturedLength());
    }
    QString datePart, timePart;
    const qsizetype blank = text.indexOf(u' ');
    if (blank >= 0) {
        datePart = text.left(blank);
        timePart = text.mid(blank + 1).trimmed();
    } else if (text.contains(u':') || text.contains(formats.TimeSeparator)) {
        timePart = text;
    } else {
        datePart = text;
    }
    double days = 0;
    if (!datePart.isEmpty()) {
        static const QRegularExpression separators(QStringLiteral("[./-]"));
        QStringList pieces = datePart.split(separators);
        // An unusual configured separator replaces the three usual ones rather than joining them.
        if (formats.DateSeparator != u'.' && formats.DateSeparator != u'/' && formats.DateSeparator != u'-')
            pieces = datePart.split(formats.DateSeparator);
        int day = 0, month = 0, year = QDate::currentDate().year();
        if (pieces.size() < 2 || pieces.size() > 3 || !WholeNumber(pieces[0], day) ||
            !WholeNumber(pieces[1], month))
            return false;
        if (pieces.size() == 3) {
            // A year is written with two or four digits: 1.2.3 is no date.
            if (!WholeNumber(pieces[2], year) || (pieces[2].size() != 2 && pieces[2].size() != 4))
                return false;
            // Two-digit years below 50 fall in this century, the rest in the last: 49 is 2049 and
            // 50 is 1950.
            if (pieces[2].size() <= 2)
                year += year < 50 ? 2000 : 1900;
        } else if (ampm == 0 && timePart.isEmpty() && day < 24 && month < 60) {
            // Two numbers with a dot read as hours and minutes, as the
            // platform's reader does: such a text is not a day of the year.
            value = (day * 60.0 + month) / 1440.0;
            // 12.30 gives 750 / 1440, about 0.52. A first number of 24 or more goes on to be read
            // as a day of the current year.
            return true;
        }
        // QDate does the calendar check, so 31.2.2024 is refused here.
        const QDate date(year, month, day);
        if (!date.isValid())
            return false;
        days = double(Epoch().daysTo(date));
    }
    double time = 0;
    if (!timePart.isEmpty()) {
        const QStringList pieces = timePart.split(QRegularExpression(QStringLiteral("[:.]")));
        int hour = 0, minute = 0, second = 0;
        if (pieces.size() < 2 || pieces.size() > 3 || !WholeNumber(pieces[0], hour) ||
            !WholeNumber(pieces[1], minute) || (pieces.size() == 3 && !WholeNumber(pieces[2], second)))
            return false;
        if (ampm) {
            if (hour < 1 || hour > 12)
                return false;
            // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15.
            hour = hour % 12 + (ampm == 2 ? 12 : 0);
        }
        if (hour > 23 || minute > 59 || second > 59)
            return false;
        time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    } else if (ampm) {
        // A marker needs a time to belong to; a date followed by PM alone is refused.
        return false;
    }
    value = days + time;
    return true;
}

} // namespace

bool TryParseDateTimeText(const QString &text, double &value, QString &format, QString dateFormat,
                          QString timeFormat, bool &hasDate, bool &hasTime, const SystemFormats &formats)
{
    // The flags are cleared at once and are both false after any failure, while value and format
    // are written only on success.
    hasDate = hasTime = false;
    if (dateFormat.isEmpty())
        dateFormat = formats.ShortDateFormat;
    if (timeFormat.isEmpty())
        timeFormat = formats.ShortTimeFormat;
    // DateTimeWriter takes AMPM from the settings but writes AM/PM itself, so the returned format
    // no longer depends on the configured words. Quoted text is kept as it is.
    timeFormat = ReplaceOutsideQuotes(timeFormat, QStringLiteral("AMPM"), QStringLiteral("AM/PM"));
    double parsed = 0;
    if (!ParseDateTime(text, parsed, formats))
        return false;
    // Catches the hour and minute reading of ParseDateTime: 12.30 arrives as about 0.52 and is
    // refused, while 12:30 has no dot to split at and goes on.
    if (std::trunc(parsed) == 0) {
        // Texts such as 1.5 and 1.2.3 stay numbers.
        const QStringList parts = text.trimmed().split(u'.');
        int number = 0;
        if (parts.size() >= 2 && WholeNumber(parts[0], number) && WholeNumber(parts[1], number) &&
            (parts.size() == 2 || (parts.size() == 3 && WholeNumber(parts[2], number))))
            return false;
    }
    // A separator alone is not enough: the serial must be at least 1, which is 31 December 1899.
    hasDate = (text.contains(u'.') || text.contains(u'/') || text.contains(u'-') ||
               text.contains(formats.DateSeparator)) &&
              std::trunc(parsed) >= 1;
    hasTime = text.contains(u':') || text.contains(formats.TimeSeparator);
    if (!hasDate && !hasTime)
        return false;
    value = parsed;
    format.clear();
    // The format follows what was found: date and time together give the date format, a blank and
    // the time format.
    if (hasDate)
        format = dateFormat;
    if (hasTime) {
        if (!format.isEmpty())
            format += u' ';
        format += timeFormat;
    }
    return true;
}

} // namespace spreadsheet
