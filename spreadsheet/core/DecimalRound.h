// Rounding as spreadsheet programs round: a number is taken at the 15
// significant digits they show, and an exact half of the last kept place goes
// away from zero (2.5 to 3, 0.125 to 0.13, 1.005 to 1.01, -2.5 to -3).
#pragma once

#include <string>

namespace spreadsheet {

// The digits of |value| rounded to decimals places (a negative count rounds
// to tens, hundreds, ...): the integer digits (at least "0") and exactly
// max(decimals, 0) fraction digits. Not for infinities or NaN.
struct RoundedDigits
{
    std::string Integer;
    std::string Fraction;
};
RoundedDigits RoundDigits(double value, int decimals);

// value rounded to decimals places the same way, with its sign (the ROUND of
// spreadsheet formulas). Infinities and NaN come back unchanged.
double RoundHalfAway(double value, int decimals);

} // namespace spreadsheet
