// What the report rows share: amounts and dates read from a statement, dates
// bound as ISO text, and the money arithmetic of the sales journal and the
// balances (exact on the ten-thousandths, rounded where the rule says).
#pragma once

#include "frame/core/Money.h"

#include <QDate>
#include <QString>

#include <string>

namespace platform {
class Statement;
}

namespace documents {

using frame::Money;

// A stored amount; an empty field counts as 0.
Money amountAt(const platform::Statement &st, int column);
// A number column; an empty field counts as 0.
double numberAt(const platform::Statement &st, int column);
// A date column; invalid when the field is empty.
QDate dateAt(const platform::Statement &st, int column);
QString textAt(const platform::Statement &st, int column);

// A day as the tables compare it: "YYYY-MM-DD".
std::string isoDay(QDate day);

// To 0.01, half a ban away from zero: a negative amount rounds as its positive
// counterpart (the journal's VAT parts and the balances' totals).
Money roundCents(Money value);

// a x b to the nearest ten-thousandth, ties to even, as currency multiplies.
Money times(Money a, Money b);
// a / b to the nearest ten-thousandth, ties to even; 0 when b is 0.
Money dividedBy(Money a, Money b);

} // namespace documents
