// Rules of the numeric edit: the text check against the integer and decimal masks, the per-key
// filter and the conversion of the text to a number.
#pragma once

#include "controls/EditState.h"

#include <QChar>
#include <QString>

namespace controls {

// The program fixes the decimal separator to "." at start-up.
inline constexpr QChar kDecimalSeparator = QLatin1Char('.');

// A text is well formed when, after one leading "-", it does not start with "00" and has at most
// |maskInt| integer digits and maskZec decimals (both masks 0: anything goes).
bool numericTextValid(const QString &text, int maskInt, int maskZec);

struct NumericKeyResult
{
    EditState state; // the edit after the key (unchanged apart from a deleted selection when refused)
    bool beep = false;
};

// One typed character: a digit, "-", the separator or '\b' for Backspace. Anything else is
// refused with a beep.
NumericKeyResult numericKey(const EditState &state, QChar key, int maskInt, int maskZec);

// The text as a number: "0" goes in front of a leading separator (also after a leading "-");
// a text that does not convert reads as 0.
double numericValue(const QString &text);

// A value written back as the edit shows numbers: plain digits, never an exponent, at most maskZec
// decimals and no trailing zeros among them ("1234567", "2500000.75", "-2.5").
QString numericText(double value, int maskZec);

} // namespace controls
