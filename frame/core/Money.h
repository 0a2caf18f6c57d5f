// Money as the settings file and the tariffs keep it: a signed count of
// ten-thousandths of a leu, written in currency notation.
#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

namespace frame {

class Money
{
public:
    // Ten-thousandths in one leu: currency keeps four decimals.
    static constexpr std::int64_t Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t units) { return Money(units); }
    static constexpr Money fromLei(std::int64_t lei) { return Money(lei * Scale); }

    // Currency text: an optional sign, digits, "." and decimals, blanks around
    // allowed. Decimals past the fourth round to nearest, ties to even, as the
    // currency conversion does. Empty when the text is not such a number or does
    // not fit.
    static std::optional<Money> fromText(QStringView text);

    constexpr std::int64_t units() const { return m_units; }

    // Currency notation: the shortest decimal text with "." and at most four
    // decimals ("12.5", "3", "-0.0001").
    QString toText() const;

    friend constexpr auto operator<=>(Money, Money) = default;
    friend constexpr Money operator+(Money a, Money b) { return Money(a.m_units + b.m_units); }
    friend constexpr Money operator-(Money a, Money b) { return Money(a.m_units - b.m_units); }

private:
    constexpr explicit Money(std::int64_t units) : m_units(units) {}
    std::int64_t m_units = 0;
};

} // namespace frame
