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

// The years a date of the program may fall in. A year typed short or mistyped (1220, 3112, the
// 1752 a date edit falls back to) is no date of a bill, and a row stored with it would sit outside
// every period while still counting in the balances before them.
inline constexpr int kFirstYear = 1900;
inline constexpr int kLastYear = 2100;
bool dateInRange(const QDate &date);
// What the user is told of a date outside them.
QString dateRangeProblem();

// One typed key: a digit, "." , '\b' for Backspace or '\x7f' for Delete. Anything else leaves the
// state as it was. A digit typed over a selection empties the selection first and goes to its
// start, so that a date typed over the whole text keeps nothing of the one before. "." after a
// single digit of the day or the month puts a 0 before it and moves on ("5.3." is 05.03.); right
// after a section filled by its own digits it is the dot the typist adds, already stepped over.
EditState dateKey(const EditState &state, QChar key);

// The date the text holds once it is whole: two-digit day and month, four-digit year, a real day.
// The year is not checked against the range here.
std::optional<QDate> wholeDate(const QString &text);

} // namespace controls
