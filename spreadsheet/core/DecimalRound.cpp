// Decimal rounding of doubles at the digits a spreadsheet shows.
#include "spreadsheet/core/DecimalRound.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace spreadsheet {

namespace {
// The significant digits spreadsheet programs keep of a double.
constexpr int SignificantDigits = 15;
} // namespace

RoundedDigits RoundDigits(double value, int decimals)
{
    const int fractionDigits = decimals > 0 ? decimals : 0;
    RoundedDigits out{"0", std::string(std::size_t(fractionDigits), '0')};
    value = std::fabs(value);
    if (value == 0 || !std::isfinite(value))
        return out;
    // d.dddddddddddddde+XX: the 15 significant digits and the power of ten.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                                       SignificantDigits - 1);
    const std::string text(buffer, written.ptr);
    const std::size_t e = text.find('e');
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
    // Digits before the decimal point.
    int point = std::atoi(text.c_str() + e + 1) + 1;
    // Digits kept: those before the point and decimals after it.
    const int kept = point + decimals;
    if (kept < 0)
        return out;
    if (kept < int(digits.size())) {
        const bool up = digits[std::size_t(kept)] >= '5';
        digits.resize(std::size_t(kept));
        if (up) {
            int at = kept - 1;
            while (at >= 0 && digits[std::size_t(at)] == '9')
                digits[std::size_t(at--)] = '0';
            if (at >= 0) {
                ++digits[std::size_t(at)];
            } else {
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
    }
    // Place the point: zeros before the first digit or after the last one.
    if (point <= 0) {
        digits.insert(0, std::size_t(-point), '0');
        point = 0;
    }
    if (int(digits.size()) < point + fractionDigits)
        digits.append(std::size_t(point + fractionDigits) - digits.size(), '0');
    out.Integer = point > 0 ? digits.substr(0, std::size_t(point)) : "0";
    out.Fraction = digits.substr(std::size_t(point), std::size_t(fractionDigits));
    const std::size_t first = out.Integer.find_first_not_of('0');
    out.Integer = first == std::string::npos ? "0" : out.Integer.substr(first);
    return out;
}

double RoundHalfAway(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    const RoundedDigits digits = RoundDigits(value, decimals);
    const std::string text = digits.Integer + (digits.Fraction.empty() ? "" : "." + digits.Fraction);
    double magnitude = 0;
    std::from_chars(text.data(), text.data() + text.size(), magnitude);
    return value < 0 ? -magnitude : magnitude;
}

} // namespace spreadsheet
