#include "billing/Currency.h"

#include "platform/dbase/FieldCodec.h"

#include <cmath>
#include <cstdlib>

namespace billing {

Currency Currency::fromText(std::string_view text)
{
    std::string rounded;
    // The check also brings "1e-3" or " 42" to plain digits for strtold.
    if (!platform::roundDecimalText(text, 8, rounded))
        return {};
    return round4(std::strtold(rounded.c_str(), nullptr));
}

Currency round4(long double lei)
{
    // nearbyint follows the current rounding mode, which is to nearest, ties to even.
    return Currency::fromScaled(static_cast<std::int64_t>(std::nearbyintl(lei * Currency::scale)));
}

double round2(double value)
{
    return std::nearbyint(value * 100.0) / 100.0;
}

double trunc2(double value)
{
    return std::trunc(value * 100.0 + 0.5) / 100.0;
}

Currency storedAmount(double value)
{
    return round4(static_cast<long double>(value));
}

std::string formatMoney(double value)
{
    std::string out;
    if (!std::isfinite(value) || !platform::roundDecimalText(platform::shortestText(value), 2, out))
        return "0.00";
    if (out == "-0.00")
        return "0.00";
    return out;
}

std::string formatMoney(Currency value)
{
    return formatMoney(value.toDouble());
}

} // namespace billing
