// The Romanian personal numeric code (CNP): validity, birth date, sex and the digit-only editing
// of the personal-code edit.
#pragma once

#include "controls/EditState.h"

#include <QDate>
#include <QString>

namespace controls {

inline constexpr int kCnpLength = 13;

// True when the text is a valid code: 13 digits, a first digit of 1, 2, 5, 6, 7, 8 or 9, a real
// birth date in digits 2 to 7 and the check digit. An empty text is valid only when acceptGol.
bool cnpCorect(const QString &text, bool acceptGol);

// Birth date from digits 2 to 7; a null date when it cannot be formed.
QDate cnpNascutLa(const QString &text);

// "masculin" for an empty text or a first digit of 1, 5, 7 or 9, "feminin" otherwise.
QString cnpSex(const QString &text);

// One key of the personal-code edit (Qt key codes; keypad digits arrive as the plain digit keys).
// Returns the new state; keys other than digits, Backspace and Delete leave it unchanged.
EditState cnpEditKey(const EditState &state, int key);

} // namespace controls
