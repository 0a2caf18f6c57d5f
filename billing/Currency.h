// Money and quantities of the tariff routines: a signed count of ten-thousandths, and the
// named roundings that bring computed values back to stored precision.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace billing {

// A fixed-point value with 4 decimals. Built from text, whole numbers or a named rounding,
// never from a floating value by accident.
class Currency
{
public:
    static constexpr std::int64_t scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromScaled(std::int64_t scaled) { return Currency(scaled); }
    static constexpr Currency fromWhole(std::int64_t units) { return Currency(units * scale); }
    // "12", "-3.5", "0.0001"; more than 4 decimals are rounded by round4. Text that is not
    // a plain decimal number reads as 0, as an unreadable setting does.
    static Currency fromText(std::string_view text);

    constexpr std::int64_t scaled() const { return m_scaled; }
    // The value in lei, for the routines that compute in double.
    double toDouble() const { return static_cast<double>(m_scaled) / scale; }
    long double toLongDouble() const { return static_cast<long double>(m_scaled) / scale; }

    friend constexpr auto operator<=>(Currency, Currency) = default;
    friend constexpr Currency operator+(Currency a, Currency b) { return Currency(a.m_scaled + b.m_scaled); }
    friend constexpr Currency operator-(Currency a, Currency b) { return Currency(a.m_scaled - b.m_scaled); }
    Currency &operator+=(Currency other)
    {
        m_scaled += other.m_scaled;
        return *this;
    }
    Currency &operator-=(Currency other)
    {
        m_scaled -= other.m_scaled;
        return *this;
    }

private:
    constexpr explicit Currency(std::int64_t scaled) : m_scaled(scaled) {}
    std::int64_t m_scaled = 0;
};

// round4: a value in lei to currency, to the nearest ten-thousandth, ties to even (the
// rounding of every conversion to currency).
Currency round4(long double lei);

// round2: to 0.01, ties to even (the shares of a common meter).
double round2(double value);

// trunc: trunc(value x 100 + 0.5) / 100, taken on the double, so 1.005 gives 1.00 and 1.125
// gives 1.13 (payment parts and penalties).
double trunc2(double value);

// A stored N(10,2) amount read back as currency: exact, since it holds two decimals.
Currency storedAmount(double value);

// "0.00": two decimals, half away from zero on the shortest decimal text of the value, the
// way the tables store it.
std::string formatMoney(double value);
std::string formatMoney(Currency value);

} // namespace billing
