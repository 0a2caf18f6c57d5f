/*
 * Turns statement columns into report values, with defaults for null fields, and does money
 * arithmetic on whole ten-thousandths. Products and quotients pass through 128-bit integers and
 * are rounded once, at the end.
 */
#include "documents/reports/ReportValues.h"

#include "billing/Rounding.h"
#include "platform/sql/Statement.h"

namespace documents {

namespace {

// n / d to the nearest integer, ties to even; d > 0.
std::int64_t roundedQuotient(__int128 n, __int128 d)
{
    const bool negative = n < 0;
    if (negative)
        n = -n;
    __int128 q = n / d;
    const __int128 r = n % d;
    // Comparing twice the remainder with d avoids fractions: 25 / 10 is a tie and stays at the
    // even 2, while 35 / 10 goes up to 4.
    if (2 * r > d || (2 * r == d && (q & 1) != 0))
        ++q;
    return static_cast<std::int64_t>(negative ? -q : q);
}

} // namespace

Money amountAt(const platform::Statement &st, int column)
{
    return st.isNull(column) ? Money() : billing::storedAmount(st.toDouble(column));
}

double numberAt(const platform::Statement &st, int column)
{
    return st.isNull(column) ? 0.0 : st.toDouble(column);
}

QDate dateAt(const platform::Statement &st, int column)
{
    return st.isNull(column) ? QDate()
                             : QDate::fromString(QString::fromStdString(st.toText(column)), Qt::ISODate);
}

QString textAt(const platform::Statement &st, int column)
{
    return st.isNull(column) ? QString() : QString::fromStdString(st.toText(column));
}

std::string isoDay(QDate day)
{
    return day.toString(Qt::ISODate).toStdString();
}

Money roundCents(Money value)
{
    constexpr std::int64_t cent = Money::Scale / 100;
    const std::int64_t units = value.units();
    const std::int64_t magnitude = units < 0 ? -units : units;
    // Works on the magnitude: 1.2350 is 12350 units, plus 50 and cut to hundreds 12400, so 1.24;
    // -1.2350 gives -1.24.
    const std::int64_t rounded = (magnitude + cent / 2) / cent * cent;
    return Money::fromUnits(units < 0 ? -rounded : rounded);
}

Money times(Money a, Money b)
{
    // The product carries the scale twice; one is divided out.
    return Money::fromUnits(roundedQuotient(static_cast<__int128>(a.units()) * b.units(), Money::Scale));
}

Money dividedBy(Money a, Money b)
{
    if (b.units() == 0)
        return Money();
    // Scaled first, since dividing units cancels the scale: 1 / 3 gives 0.3333.
    __int128 n = static_cast<__int128>(a.units()) * Money::Scale;
    __int128 d = b.units();
    // roundedQuotient needs a positive divisor, so the sign moves to n.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return Money::fromUnits(roundedQuotient(n, d));
}

} // namespace documents
