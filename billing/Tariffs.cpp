// Everything here computes in extended precision on values in lei and goes back to currency
// through round4, the way the fixed-point money of the settings converts.
#include "billing/Tariffs.h"

#include <cmath>

namespace billing {

namespace {

using Real = long double;

Real real(Currency c)
{
    return c.toLongDouble();
}

// The cost of a monthly quantity on the consumption steps; q is already held as currency, so
// a quantity exactly on a bound belongs to the lower step.
Real stepCost(const TariffSettings &s, Currency q)
{
    const Real p1 = real(s.PRAG1), p2 = real(s.PRAG2), p3 = real(s.PRAG3);
    if (q <= s.PRAG1)
        return real(s.PRET1) * real(q);
    if (q <= s.PRAG2)
        return real(s.PRET1) * p1 + real(s.PRET2) * (real(q) - p1);
    if (q <= s.PRAG3)
        return real(s.PRET1) * p1 + real(s.PRET2) * (p2 - p1) + real(s.PRET3) * (real(q) - p2);
    return real(s.PRET1) * p1 + real(s.PRET2) * (p2 - p1) + real(s.PRET3) * (p3 - p2) +
           real(s.PRET4) * (real(q) - p3);
}

} // namespace

Currency WaterUnitPrice(const TariffSettings &s, Currency quantity, Currency months, Currency persons)
{
    switch (s.MODTARIFAPA) {
    case TariffMode::Fix: return s.PRETUA;
    case TariffMode::None: return {};
    case TariffMode::Variabil:
    case TariffMode::DupaOm: break;
    }
    if (quantity == Currency() || months == Currency())
        return {};
    const Currency q = round4(real(quantity) / real(months));
    Currency cost;
    if (s.MODTARIFAPA == TariffMode::Variabil) {
        cost = round4(stepCost(s, q));
    } else {
        const Real allowance = real(s.OM1) * real(persons);
        if (real(q) <= allowance)
            cost = round4(real(s.OM2) * real(q));
        else
            cost = round4(real(s.OM2) * real(s.OM1) * real(persons) + real(s.OM3) * (real(q) - allowance));
    }
    return round4(real(cost) / real(quantity));
}

Currency WaterAmount(const TariffSettings &s, Currency quantity, Currency months, Currency persons)
{
    if (s.MODTARIFAPA == TariffMode::Fix || months == Currency())
        return round4(real(s.PRETUA) * real(quantity));
    if (s.MODTARIFAPA == TariffMode::Variabil) {
        const Currency q = round4(real(quantity) / real(months));
        const Currency c = round4(stepCost(s, q));
        return round4(real(c) * real(months));
    }
    // The per-person mode, and the fall-through when no mode is stored.
    if (persons == Currency())
        return {};
    const Currency p = round4(real(quantity) / real(months) / real(persons));
    if (p > s.OM1) {
        const Currency a = round4(real(s.OM1) * real(s.OM2) * real(persons) * real(months));
        const Currency e = round4(real(quantity) - real(s.OM1) * real(persons) * real(months));
        return round4(real(s.OM3) * real(e) + real(a));
    }
    return round4(real(s.OM2) * real(quantity));
}

double RoundPenalty(const TariffSettings &s, double x)
{
    if (s.PENALROUND)
        return std::trunc(x + 0.5);
    return trunc2(x);
}

} // namespace billing
