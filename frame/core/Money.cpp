// Currency text in and out.
#include "frame/core/Money.h"

#include <limits>

namespace frame {

// Works on the magnitude alone and applies the sign at the end, so negative amounts round as their
// positive counterparts do.
std::optional<Money> Money::fromText(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    const qsizetype point = text.indexOf(u'.');
    const QStringView whole = point < 0 ? text : text.left(point);
    const QStringView fraction = point < 0 ? QStringView() : text.mid(point + 1);
    // Either side of the point may be missing, so "5." and ".5" pass, while a lone sign or point
    // does not.
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    // Leaves headroom for scaling, four decimals and a round-up: whole amounts stop at
    // 92233720368547 lei.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 10 - 10;
    std::int64_t units = 0;
    for (QChar c : whole) {
        // isDigit also accepts digits of other scripts, which the subtraction of '0' would
        // misread.
        if (!c.isDigit() || c.unicode() > u'9')
            return std::nullopt;
        units = units * 10 + (c.unicode() - u'0');
        if (units > limit / Scale)
            return std::nullopt;
    }
    units *= Scale;
    std::int64_t step = Scale / 10;
    int firstDropped = -1;
    bool restNonZero = false;
    for (QChar c : fraction) {
        if (!c.isDigit() || c.unicode() > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (step > 0) {
            units += digit * step;
            step /= 10;
        } else if (firstDropped < 0) {
            firstDropped = digit;
        } else if (digit != 0) {
            restNonZero = true;
        }
    }
    // A tie goes to the even unit: "0.00005" gives 0, "0.00015" gives 2 units, but "0.000051"
    // gives 1.
    if (firstDropped > 5 || (firstDropped == 5 && (restNonZero || units % 2 != 0)))
        ++units;
    return Money(negative ? -units : units);
}

QString Money::toText() const
{
    const bool negative = m_units < 0;
    // Through unsigned so that the most negative value has a magnitude too.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(m_units) : m_units;
    QString text = QString::number(magnitude / Scale);
    std::uint64_t fraction = magnitude % Scale;
    if (fraction != 0) {
        // Leading zeros hold the decimal place: 1 unit becomes "0001", hence "0.0001"; 125000
        // units become "12.5".
        QString decimals = QString::number(fraction).rightJustified(4, u'0');
        while (decimals.endsWith(u'0'))
            decimals.chop(1);
        text += u'.' + decimals;
    }
    return negative ? u'-' + text : text;
}

} // namespace frame
