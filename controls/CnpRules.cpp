// Personal-code rules. Any non-digit makes a code incorrect rather than failing the check-digit sum.
#include "controls/CnpRules.h"

#include <Qt>

namespace controls {

namespace {

// Weights of digits 1 to 12 in the check-digit sum.
constexpr char kCnpWeights[] = "279146358279";

// Checks the half-open range from..to and fails when the text ends early. isDigit also accepts
// digits of other scripts, which the comparison with '9' rules out, so that subtracting '0' is
// valid afterwards.
bool allDigits(const QString &text, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (i >= text.size() || !text.at(i).isDigit() || text.at(i).unicode() > '9')
            return false;
    return true;
}

// Callers must have checked both characters with allDigits.
int twoDigits(const QString &text, int from)
{
    return (text.at(from).unicode() - '0') * 10 + (text.at(from + 1).unicode() - '0');
}

int centuryOf(QChar first)
{
    return first == QLatin1Char('5') || first == QLatin1Char('6') ? 2000 : 1900;
}

} // namespace

bool cnpCorect(const QString &text, bool acceptGol)
{
    if (text.isEmpty())
        return acceptGol;
    if (text.size() != kCnpLength || !allDigits(text, 0, kCnpLength))
        return false;
    if (!QStringLiteral("1256789").contains(text.at(0)))
        return false;
    // The digits are read as year, month and day, and QDate rejects impossible combinations such
    // as 30 February.
    const QDate born(centuryOf(text.at(0)) + twoDigits(text, 1), twoDigits(text, 3), twoDigits(text, 5));
    if (!born.isValid())
        return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (text.at(i).unicode() - '0') * (kCnpWeights[i] - '0');
    // A sum of 116 leaves 6, which must be the last digit; a sum of 120 leaves 10, which does not
    // fit in one digit and becomes 1.
    int remainder = sum % 11;
    if (remainder == 10)
        remainder = 1;
    return remainder == text.at(12).unicode() - '0';
}

QDate cnpNascutLa(const QString &text)
{
    // The first character is not checked and the rest of the code may be missing, so a date is
    // available while the code is still being typed.
    if (text.size() < 7 || !allDigits(text, 1, 7))
        return QDate();
    const QDate born(centuryOf(text.at(0)) + twoDigits(text, 1), twoDigits(text, 3), twoDigits(text, 5));
    return born.isValid() ? born : QDate();
}

QString cnpSex(const QString &text)
{
    if (text.isEmpty() || QStringLiteral("1579").contains(text.at(0)))
        return QStringLiteral("masculin");
    return QStringLiteral("feminin");
}

EditState cnpEditKey(const EditState &state, int key)
{
    EditState s = state;
    if (key == Qt::Key_Backspace) {
        if (!s.deleteSelection() && s.caret > 0) {
            s.text.remove(s.caret - 1, 1);
            --s.caret;
        }
    } else if (key == Qt::Key_Delete) {
        if (!s.deleteSelection() && s.caret < s.text.size())
            s.text.remove(s.caret, 1);
    } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        s.deleteSelection();
        // A lone zero is replaced by the typed digit. The caret must go back to 0 too, because
        // inserting past the end would pad the text with spaces.
        if (s.text == QLatin1String("0")) {
            s.text.clear();
            s.caret = 0;
        }
        // Checked after the selection is removed, so typing over selected digits works in a full
        // code.
        if (s.text.size() >= kCnpLength)
            return s;
        // Refuses a digit directly in front of a minus sign.
        if (s.caret < s.text.size() && s.text.at(s.caret) == QLatin1Char('-'))
            return s;
        s.text.insert(s.caret, QChar(u'0' + (key - Qt::Key_0)));
        ++s.caret;
    }
    return s;
}

} // namespace controls
