/*
 * Converts amounts between Money and floating-point lei and rounds or prints them, without any
 * shared state; the functions differ in how they treat ties and negative values.
 */
#include "billing/Rounding.h"

#include "platform/dbase/FieldCodec.h"

#include <cmath>

namespace billing {

long double toReal(Money value)
{
    return static_cast<long double>(value.units()) / Money::Scale;
}

double toDouble(Money value)
{
    return static_cast<double>(value.units()) / Money::Scale;
}

Money round4(long double lei)
{
    // nearbyint follows the current rounding mode, which is to nearest, ties to even.
    return Money::fromUnits(static_cast<std::int64_t>(std::nearbyintl(lei * Money::Scale)));
}

double round2(double value)
{
    // In the default rounding mode ties go to the even hundredth: 0.125 becomes 12.5, then 12, so
    // 0.12, where trunc2 gives 0.13.
    return std::nearbyint(value * 100.0) / 100.0;
}

double trunc2(double value)
{
    return std::trunc(value * 100.0 + 0.5) / 100.0;
}

double truncSymmetric2(double value)
{
    return value < 0 ? -trunc2(-value) : trunc2(value);
}

Money storedAmount(double value)
{
    return round4(static_cast<long double>(value));
}

std::string formatMoney(double value)
{
    std::string out;
    if (!std::isfinite(value) || !platform::roundDecimalText(platform::shortestText(value), 2, out))
        return "0.00";
    // A small negative such as -0.004 rounds to a signed zero, which is shown without its sign.
    if (out == "-0.00")
        return "0.00";
    return out;
}

std::string formatMoney(Money value)
{
    return formatMoney(toDouble(value));
}

} // namespace billing
