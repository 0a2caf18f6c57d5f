// How a date is typed into a date field shown as "dd.MM.yyyy": the digits overwrite the text from
// the caret on, stepping over the dots, as on a form printed with boxes. The date typed is the
// date kept: a day that the month shown at the moment cannot hold (31 typed over June on the way
// to 31.12) is not cut down, and nothing is taken as a date before all eight digits stand.
#pragma once

#include "controls/EditState.h"

#include <QDate>
#include <QString>

#include <optional>

namespace controls {

inline constexpr int kDateTextLength = 10; // "dd.MM.yyyy"

// One typed key: a digit, "." or '\b' for Backspace. Anything else leaves the state as it was.
// A digit with a selection goes to the selection's start. "." after a single digit of the day or
// the month puts a 0 before it and moves on ("5.3." is 05.03.); right after a section filled by
// its own digits it is the dot the typist adds, already stepped over.
EditState dateKey(const EditState &state, QChar key);

// The date the text holds once it is whole: two-digit day and month, four-digit year, a real day.
std::optional<QDate> wholeDate(const QString &text);

} // namespace controls
