// Number-format rendering: the format is read piece by piece; date-time runs
// go to the date-time formatter and number runs to the float formatter.
#include "spreadsheet/file/FormatCellValue.h"

#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/file/DateTimeText.h"

namespace spreadsheet {

namespace {

// Turns a cell value and its number format into display text. FormatCellValue picks a section of
// the format with GetSection and hands it to a SectionRenderer, whose readers share one cursor,
// pos, and append to out as they consume characters. A reader that does not recognise the
// character at pos leaves it for the next one. When none of them moves, Render fails and the
// caller falls back to the unformatted value. A renderer serves for one Render call, since its
// cursor, output and flags are not reset.
struct ColorName
{
    const char16_t *name;
    std::uint32_t color;
};
// Red sits in the lowest byte and blue in the third, so Red is 0x0000FF and Blue is 0xFF0000.
constexpr ColorName colorNames[] = {
    {u"Black", 0x000000},   {u"Cyan", 0xFFFF00}, {u"Blue", 0xFF0000},  {u"Green", 0x008000},
    {u"Magenta", 0xFF00FF}, {u"Red", 0x0000FF},  {u"White", 0xFFFFFF}, {u"Yellow", 0x00FFFF},
};

bool IsLiteral(QChar c)
{
    return QStringView(u" !$&'()<=>^{}~\u00B4").contains(c);
}

bool IsDateTime(QChar c)
{
    // The range test comes before the case folding because some characters beyond it fold to
    // ASCII: U+017F becomes "S" in upper case.
    return c.unicode() < 255 && QStringView(u"./:ACDHMNPQSTWY").contains(c.toUpper());
}

bool IsNumber(QChar c)
{
    return QStringView(u"#%+,-.0Ee").contains(c);
}

// Renders one section; false when a piece of it cannot be read.
class SectionRenderer
{
public:
    SectionRenderer(const QString &section, double number, const QString &text, bool isText,
                    const SystemFormats &formats)
        : s(section), value(number), textValue(text), textMode(isText), f(formats)
    {
    }

    // On failure result, hasDate and hasTime keep the caller's values, but color may already have
    // been written.
    bool Render(QString &result, std::uint32_t &color, bool &hasDate, bool &hasTime)
    {
        if (s.startsWith(u'[')) {
            const qsizetype end = s.indexOf(u']');
            if (end > 0) {
                const QString name = s.mid(1, end - 1);
                // The match is case-sensitive. A bracket that names no colour leaves pos at 0, and
                // ReadBracket then consumes it.
                for (const ColorName &entry : colorNames)
                    if (name == QStringView(entry.name)) {
                        color = entry.color;
                        pos = end + 1;
                        break;
                    }
            }
        }
        while (pos < s.size()) {
            const qsizetype before = pos;
            ReadBracket();
            ReadLiteral();
            // Text sections take no date or number runs, so a "0" in one stops the rendering.
            if (textMode) {
                ReadAt();
            } else {
                ReadDateTime();
                ReadNumber();
            }
            // No reader moved, so the loop would never end. "General" stops here at its "G", which
            // gives the plain text of the number.
            if (pos == before)
                return false;
        }
        result = out;
        hasDate = date;
        hasTime = time;
        return true;
    }

private:
    void ReadBracket()
    {
        if (pos >= s.size() || s[pos] != u'[')
            return;
        const qsizetype end = s.indexOf(u']', pos);
        // An unclosed bracket is left in place, and since no other reader takes "[", Render fails.
        if (end < 0)
            return;
        // A currency bracket outputs what lies between "$" and "-": "[$EUR-407]" gives "EUR" and
        // "[$-407]" gives nothing. Other brackets are consumed without output.
        if (pos + 1 < s.size() && s[pos + 1] == u'$') {
            qsizetype k = pos + 2;
            while (k < end && s[k] != u'-')
                ++k;
            out += s.mid(pos + 2, k - pos - 2);
        }
        pos = end + 1;
    }

    void ReadLiteral()
    {
        if (pos >= s.size())
            return;
        const QChar c = s[pos];
        if (IsLiteral(c)) {
            out += c;
            ++pos;
        } else if (c == u'\\' || c == u'*') {
            if (pos + 1 < s.size())
                out += s[pos + 1];
            // If the escape is the last character, this moves pos one past the end, so the readers
            // must test pos against the size before indexing.
            pos += 2;
        } else if (c == u'_') {
            if (pos + 1 < s.size())
                out += u' ';
            pos += 2;
        } else if (c == u'"') {
            const qsizetype end = s.indexOf(u'"', pos + 1);
            // An unclosed quote takes the rest of the section as literal text.
            const qsizetype stop = end < 0 ? s.size() : end;
            out += s.mid(pos + 1, stop - pos - 1);
            pos = end < 0 ? s.size() : end + 1;
        }
    }

    void ReadDateTime()
    {
        QString run;
        while (pos < s.size() && IsDateTime(s[pos])) {
            const QChar c = s[pos];
            const QChar u = c.toUpper();
            if (u == u'C' || u == u'D' || u == u'Y')
                date = true;
            if (u == u'H' || u == u'N' || u == u'S')
                time = true;
            if (u == u'H')
                hourSeen = true;
            // Months and minutes share the letter "m". The first group of them after an hour is
            // rewritten to "n", so "hh:mm:ss" is passed on as "hh:nn:ss", while "dd.mm.yyyy" keeps
            // its month. As hourSeen is a member, the hour is remembered across a literal between
            // two runs.
            if (u == u'M') {
                if (hourSeen) {
                    time = true;
                    while (pos < s.size() && s[pos].toUpper() == u'M') {
                        run += u'n';
                        ++pos;
                    }
                    hourSeen = false;
                    continue;
                }
                date = true;
            }
            run += c;
            ++pos;
        }
        if (!run.isEmpty())
            out += SafeFormatDateTime(run, value, f);
    }

    void ReadNumber()
    {
        QString run;
        while (pos < s.size() && IsNumber(s[pos])) {
            // Scaling is finished before the run is formatted, wherever the "%" stands in it: 0.5
            // with "0%" is formatted as 50. The scaled value also stays for later runs.
            if (s[pos] == u'%')
                value *= 100;
            run += s[pos];
            ++pos;
        }
        if (!run.isEmpty())
            out += FormatFloatText(run, value, f);
    }

    void ReadAt()
    {
        if (pos < s.size() && s[pos] == u'@') {
            out += textValue;
            ++pos;
        }
    }

    // Held by reference, like f, so the section string must outlive the renderer.
    const QString &s;
    double value;
    QString textValue;
    bool textMode;
    const SystemFormats &f;
    qsizetype pos = 0;
    QString out;
    bool date = false, time = false, hourSeen = false;
};

} // namespace

QString GetSection(int index, const QString &format, bool &exists)
{
    // Finds the next separator at or after from, or -1 when the rest is one section. Brackets
    // inside quotes are not counted, and a stray "]" is ignored.
    auto sectionEnd = [&](qsizetype from) {
        bool quoted = false;
        int brackets = 0;
        for (qsizetype i = from; i < format.size(); ++i) {
            const QChar c = format[i];
            if (c == u'"')
                quoted = !quoted;
            else if (!quoted && c == u'[')
                ++brackets;
            else if (!quoted && c == u']' && brackets > 0)
                --brackets;
            else if (!quoted && brackets == 0 && c == u';')
                return i;
        }
        return qsizetype(-1);
    };
    qsizetype start = 0;
    exists = true;
    for (int i = 0; i < index; ++i) {
        const qsizetype end = sectionEnd(start);
        if (end < 0) {
            exists = false;
            break;
        }
        start = end + 1;
    }
    if (!exists)
        start = 0;
    const qsizetype end = sectionEnd(start);
    // A length of -1 takes everything to the end. For "0;[Red]-0" and index 1, start is 2 and the
    // result is "[Red]-0". A section may exist and be empty, which renders as empty text.
    return format.mid(start, end < 0 ? -1 : end - start);
}

QString PlainValueText(const Variant &value, const SystemFormats &formats)
{
    if (const double *number = std::get_if<double>(&value))
        return PlainNumberText(*number, formats);
    if (const bool *flag = std::get_if<bool>(&value))
        return QString::fromLatin1(MessageText(*flag ? MessageId::TrueText : MessageId::FalseText));
    if (const std::u16string *text = std::get_if<std::u16string>(&value))
        return QString::fromStdU16String(*text);
    // Reached when the variant holds neither a number, a boolean nor a string.
    return QString();
}

QString FormatCellValue(const Variant &value, const QString &formatIn, std::uint32_t &color, bool &hasDate,
                        bool &hasTime, const SystemFormats &formats)
{
    hasDate = hasTime = false;
    if (formatIn.isEmpty())
        return PlainValueText(value, formats);
    const QString format = ReplaceOutsideQuotes(formatIn, QStringLiteral("AM/PM"), QStringLiteral("AMPM"));
    bool hasSecond = false, hasThird = false;
    GetSection(1, format, hasSecond);
    GetSection(2, format, hasThird);

    QString result;
    if (const double *number = std::get_if<double>(&value)) {
        // Both markers are looked for in the whole format, in either letter case, before a section
        // is chosen. When one is found, the system pattern replaces the entire format.
        const QString upper = format.toUpper();
        if (upper.contains(QLatin1String("[$-F800]")))
            return SafeFormatDateTime(formats.LongDateFormat, *number, formats);
        if (upper.contains(QLatin1String("[$-F400]")))
            return SafeFormatDateTime(formats.LongTimeFormat, *number, formats);
        int index = 0;
        double shown = *number;
        // The negative section supplies its own sign, so the number is passed without one: -5 with
        // "0;(0)" renders 5 between parentheses. With a single section the number stays negative
        // and uses section 0.
        if (*number < 0 && hasSecond) {
            index = 1;
            shown = -*number;
        } else if (*number == 0 && hasThird) {
            index = 2;
        }
        bool exists = false;
        const QString section = GetSection(index, format, exists);
        SectionRenderer renderer(section, shown, QString(), false, formats);
        if (!renderer.Render(result, color, hasDate, hasTime))
            return PlainValueText(value, formats);
        return result;
    }
    if (std::holds_alternative<bool>(value))
        return PlainValueText(value, formats);
    if (const std::u16string *text = std::get_if<std::u16string>(&value)) {
        bool exists = false;
        QString section = GetSection(3, format, exists);
        // Without a fourth section GetSection has returned the first one, which is used for text
        // if the format contains "@" somewhere. With "0.00" the string is returned unchanged.
        if (!exists && !format.contains(u'@'))
            return PlainValueText(value, formats);
        const QString string = QString::fromStdU16String(*text);
        SectionRenderer renderer(section, 0, string, true, formats);
        // Text mode reads no date runs, so these flags are discarded and the caller's stay false.
        bool date = false, time = false;
        if (!renderer.Render(result, color, date, time))
            return string;
        return result;
    }
    return PlainValueText(value, formats);
}

QString FormatCellValue(const Variant &value, const QString &format, std::uint32_t &color)
{
    bool hasDate = false, hasTime = false;
    return FormatCellValue(value, format, color, hasDate, hasTime);
}

} // namespace spreadsheet
