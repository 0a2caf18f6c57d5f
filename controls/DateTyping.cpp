/*
 * Rewrites a date text one key at a time and turns it into a date only once all its digits stand.
 * dateKey works on a copy and hands back the caller's own state when a key does nothing, so
 * callers can compare the two. A rewritten text has ten characters with dots at 2 and 5, the
 * layout wholeDate demands; blanks mark digits still missing. wholeDate accepts any real day, and
 * dateInRange tests the year separately.
 */
#include "controls/DateTyping.h"

namespace controls {

namespace {

bool separatorAt(int at)
{
    return at == 2 || at == 5;
}

void blank(QString &text, int from, int length)
{
    for (int i = from; i < from + length && i < kDateTextLength; ++i)
        if (!separatorAt(i))
            text[i] = QLatin1Char(' ');
}

} // namespace

bool dateInRange(const QDate &date)
{
    return date.isValid() && date.year() >= kFirstYear && date.year() <= kLastYear;
}

QString dateRangeProblem()
{
    return QStringLiteral("Data incorecta! Anul trebuie sa fie intre %1 si %2.")
        .arg(kFirstYear)
        .arg(kLastYear);
}

EditState dateKey(const EditState &state, QChar key)
{
    EditState s = state;
    if (s.text.size() != kDateTextLength)
        s.text = s.text.leftJustified(kDateTextLength, QLatin1Char(' '), true);
    // A selection counts from its start, wherever the caret stands. Position 10, behind the last
    // digit, is valid too.
    int at = s.selectionLength > 0 ? s.selectionStart : s.caret;
    at = std::clamp(at, 0, kDateTextLength);
    if (key.isDigit() && key.unicode() < 128) {
        if (s.selectionLength > 0)
            blank(s.text, s.selectionStart, s.selectionLength);
        if (separatorAt(at))
            ++at;
        if (at >= kDateTextLength)
            return state;
        s.text[at] = key;
        ++at;
        if (separatorAt(at))
            ++at;
    } else if (key == QLatin1Char('.')) {
        // One digit typed into the day or the month: it is the whole number.
        if (at == 1 || at == 4) {
            // With "5" at 0 and the caret at 1, the digit is copied to 1 before the 0 overwrites
            // it: "05", caret 3.
            s.text[at] = s.text[at - 1];
            s.text[at - 1] = QLatin1Char('0');
            at += 2;
        } else if (separatorAt(at)) {
            ++at;
        } else {
            return state;
        }
    } else if (key == QLatin1Char('\b') || key == QLatin1Char('\x7f')) {
        if (s.selectionLength > 0) {
            blank(s.text, s.selectionStart, s.selectionLength);
        } else if (key == QLatin1Char('\b')) {
            if (at == 0)
                return state;
            // From caret 3 the step meets the dot at 2 and goes on to 1, so a digit is emptied and
            // never a dot.
            --at;
            if (separatorAt(at))
                --at;
            s.text[at] = QLatin1Char(' ');
        } else {
            // Delete empties the digit after the caret and leaves the caret where it is.
            int digit = separatorAt(at) ? at + 1 : at;
            if (digit >= kDateTextLength)
                return state;
            s.text[digit] = QLatin1Char(' ');
        }
    } else {
        return state;
    }
    // A text padded from empty has no dots yet, and wholeDate would refuse it without them.
    s.text[2] = s.text[5] = QLatin1Char('.');
    s.caret = at;
    s.selectionStart = 0;
    s.selectionLength = 0;
    return s;
}

std::optional<QDate> wholeDate(const QString &text)
{
    if (text.size() != kDateTextLength || text[2] != QLatin1Char('.') || text[5] != QLatin1Char('.'))
        return std::nullopt;
    for (int i = 0; i < kDateTextLength; ++i)
        if (!separatorAt(i) && !(text[i].isDigit() && text[i].unicode() < 128))
            return std::nullopt;
    const QDate date(text.mid(6, 4).toInt(), text.mid(3, 2).toInt(), text.left(2).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace controls
