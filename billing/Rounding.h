// The named roundings of billing, and money read back from the tables or shown as "0.00".
#pragma once

#include "frame/core/Money.h"

#include <string>

namespace billing {

using frame::Money;

// A money value in lei, for the routines that compute in extended precision or in double.
long double toReal(Money value);
double toDouble(Money value);

// round4: a value in lei to money, to the nearest ten-thousandth, ties to even (the rounding
// of every conversion to currency).
Money round4(long double lei);

// round2: to 0.01, ties to even (the shares of a common meter).
double round2(double value);

// trunc: trunc(value x 100 + 0.5) / 100, taken on the double, so 1.005 gives 1.00 and 1.125
// gives 1.13 (payment parts and penalties).
double trunc2(double value);

// truncSymmetric2: trunc2 on the magnitude with the sign put back, so a negative amount
// rounds as its positive counterpart (-12.34 stays -12.34, where trunc2 gives -12.33);
// amounts of 0 or more round as trunc2. The invoice lines' net values and VAT, the penalties
// printed on an invoice and the reports' totals.
double truncSymmetric2(double value);

// A stored N(10,2) amount read back as money: exact, since it holds two decimals.
Money storedAmount(double value);

// "0.00": two decimals, half away from zero on the shortest decimal text of the value, the
// way the tables store it.
std::string formatMoney(double value);
std::string formatMoney(Money value);

} // namespace billing
