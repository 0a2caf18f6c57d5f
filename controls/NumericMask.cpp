// The numeric edit's filter keeps the text a well-formed number one typed character at a time.
#include "controls/NumericMask.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace controls {

// Decides what a numeric edit's text becomes after a key, and converts between that text and a
// double. numericKey works on a copy of the edit's state and hands it back with a beep flag, so
// applying the result is up to the caller. Digits and partial deletions are tried on a candidate
// string first, which numericTextValid must accept before it replaces the text. numericValue and
// numericText are the two directions of the conversion, and neither depends on the user's locale.
bool numericTextValid(const QString &text, int maskInt, int maskZec)
{
    if (text.isEmpty())
        return true;
    const QString t = text.startsWith(QLatin1Char('-')) ? text.mid(1) : text;
    if (t.startsWith(QLatin1String("00")))
        return false;
    if (maskInt == 0 && maskZec == 0)
        return true;
    // For "12.34" p is 3, so p - 1 = 2 integer digits are held against |maskInt| and 5 - 3 = 2
    // characters against maskZec.
    const int p = t.indexOf(kDecimalSeparator) + 1; // 1-based, 0 when absent
    if (p > 0)
        return p <= std::abs(maskInt) + 1 && t.size() - p <= maskZec;
    return t.size() <= std::abs(maskInt);
}

NumericKeyResult numericKey(const EditState &state, QChar key, int maskInt, int maskZec)
{
    NumericKeyResult r{state, false};
    EditState &s = r.state;
    auto refuse = [&r]() {
        r.beep = true;
        return r;
    };
    const bool backspace = key == QLatin1Char('\b');
    const bool minus = key == QLatin1Char('-');
    const bool separator = key == kDecimalSeparator;
    const bool digit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
    if (!backspace && !minus && !separator && !digit)
        return refuse();

    // Backspace works on the selection itself below; deleting the selection first would make it
    // remove one more character and would never see the whole text selected.
    if (!backspace)
        s.deleteSelection();
    const QString &t = s.text;
    if (separator && maskZec == 0)
        return refuse();
    if ((separator || minus) && t.contains(key))
        return refuse();
    // The sign of maskInt says whether negatives are allowed: a positive one bars "-", while
    // digits are counted against its absolute value.
    if (minus && maskInt > 0)
        return refuse();
    if (minus && s.caret > 0) {
        if (s.caret == 1 && t.startsWith(QLatin1Char('0'))) {
            s.text = QStringLiteral("-");
            s.caret = 1;
            return r;
        }
        return refuse();
    }
    // A lone "0" is replaced, not extended: typing 7 gives "7". Plain insertion could leave "07",
    // since numericTextValid rejects only a leading "00".
    if (t == QLatin1String("0") && (minus || digit)) {
        s.text = QString(key);
        s.caret = 1;
        return r;
    }
    if (s.caret == 0 && s.selectionLength == 0 && t.contains(QLatin1Char('-')))
        return refuse();
    // A zero right before the first digit 1 to 9 is refused, as in "-5" with the caret at 1; "15"
    // at 1 may still become "105".
    if (key == QLatin1Char('0') && (s.caret == 0 || s.caret == 1) && s.caret < t.size()) {
        const int sep = t.indexOf(kDecimalSeparator);
        const bool separatorBefore = sep >= 0 && sep <= s.caret;
        const QChar next = t.at(s.caret);
        if (!separatorBefore && next >= QLatin1Char('1') && next <= QLatin1Char('9') &&
            (s.caret == 0 || t.startsWith(QLatin1Char('-'))))
            return refuse();
    }
    if (digit) {
        QString candidate = t;
        candidate.insert(s.caret, key);
        if (!numericTextValid(candidate, maskInt, maskZec))
            return refuse();
        s.text = candidate;
        ++s.caret;
        return r;
    }
    if (backspace) {
        const bool selected = s.selectionLength > 0;
        const int start = selected ? s.selectionStart : s.caret;
        if (start > 0 || selected) {
            QString candidate = t;
            if (selected)
                candidate.remove(s.selectionStart, s.selectionLength);
            else
                candidate.remove(s.caret - 1, 1);
            const QString checked = candidate.startsWith(QLatin1Char('-')) ? candidate.mid(1) : candidate;
            const bool wholeSelected = selected && s.selectionLength == t.size();
            // Deleting the separator joins both digit groups: with masks 2 and 2, Backspace after
            // the point of "12.34" would leave "1234", four integer digits, and is refused.
            if (!wholeSelected && !numericTextValid(checked, maskInt, maskZec))
                return refuse();
            // An emptied edit shows "0" rather than nothing.
            if (!t.isEmpty() && (wholeSelected || (t.size() == 1 && s.caret == 1 && !selected))) {
                s.text = QStringLiteral("0");
                s.caret = 1;
                s.selectionLength = 0;
                // The beep comes with a changed state here, so a caller cannot take it as a sign
                // of refusal.
                r.beep = true;
                return r;
            }
            s.text = candidate;
            s.caret = selected ? s.selectionStart : s.caret - 1;
            s.selectionLength = 0;
        }
        return r;
    }
    // "-" at the start, or the separator.
    s.text.insert(s.caret, key);
    ++s.caret;
    return r;
}

double numericValue(const QString &text)
{
    QString t = text;
    if (t.startsWith(kDecimalSeparator))
        t.prepend(QLatin1Char('0'));
    if (t.startsWith(QLatin1Char('-')) && t.size() > 1 && t.at(1) == kDecimalSeparator)
        t.insert(1, QLatin1Char('0'));
    // A digit is required first because ".5" and "-.5" were completed above; "5." passes, while a
    // lone "-" fails and reads as 0.
    static const QRegularExpression number(QStringLiteral("^[+-]?\\d+(\\.\\d*)?([eE][+-]?\\d+)?$"));
    if (!number.match(t).hasMatch())
        return 0;
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    return ok ? value : 0;
}

QString numericText(double value, int maskZec)
{
    QString t = QString::number(value, 'f', std::max(maskZec, 0));
    if (t.contains(kDecimalSeparator)) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(kDecimalSeparator))
            t.chop(1);
    }
    // Rounding can leave a bare sign: -0.001 at two decimals is "-0.00", which the trimming turns
    // into "-0".
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    return t;
}

} // namespace controls
