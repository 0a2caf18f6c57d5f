// Everything here computes in extended precision on values in lei and goes back to money
// through round4, the way the fixed-point currency of the settings converts.
#include "billing/Tariffs.h"

#include <cmath>

namespace billing {

namespace {

using Real = long double;
using frame::TariffMode;

Real real(Money m)
{
    return toReal(m);
}

// The cost of a monthly quantity on the consumption steps; q is already held as money, so a
// quantity exactly on a bound belongs to the lower step.
Real stepCost(const AdminSettings &s, Money q)
{
    const Real p1 = real(s.Prag[0]), p2 = real(s.Prag[1]), p3 = real(s.Prag[2]);
    const Real c1 = real(s.Pret[0]), c2 = real(s.Pret[1]), c3 = real(s.Pret[2]), c4 = real(s.Pret[3]);
    if (q <= s.Prag[0])
        return c1 * real(q);
    if (q <= s.Prag[1])
        return c1 * p1 + c2 * (real(q) - p1);
    if (q <= s.Prag[2])
        return c1 * p1 + c2 * (p2 - p1) + c3 * (real(q) - p2);
    return c1 * p1 + c2 * (p2 - p1) + c3 * (p3 - p2) + c4 * (real(q) - p3);
}

} // namespace

Money WaterUnitPrice(const AdminSettings &s, Money quantity, Money months, Money persons)
{
    switch (s.ModTarifApa) {
    case TariffMode::Fix: return s.PretUApa;
    case TariffMode::None: return {};
    case TariffMode::Variabil:
    case TariffMode::DupaOm: break;
    }
    if (quantity == Money() || months == Money())
        return {};
    const Money q = round4(real(quantity) / real(months));
    Money cost;
    if (s.ModTarifApa == TariffMode::Variabil) {
        cost = round4(stepCost(s, q));
    } else {
        const Real om1 = real(s.Om[0]), om2 = real(s.Om[1]), om3 = real(s.Om[2]);
        const Real allowance = om1 * real(persons);
        if (real(q) <= allowance)
            cost = round4(om2 * real(q));
        else
            cost = round4(om2 * om1 * real(persons) + om3 * (real(q) - allowance));
    }
    return round4(real(cost) / real(quantity));
}

Money WaterAmount(const AdminSettings &s, Money quantity, Money months, Money persons)
{
    if (s.ModTarifApa == TariffMode::Fix || months == Money())
        return round4(real(s.PretUApa) * real(quantity));
    if (s.ModTarifApa == TariffMode::Variabil) {
        const Money q = round4(real(quantity) / real(months));
        const Money c = round4(stepCost(s, q));
        return round4(real(c) * real(months));
    }
    // The per-person mode, and the fall-through when no mode is stored.
    if (persons == Money())
        return {};
    const Real om1 = real(s.Om[0]), om2 = real(s.Om[1]), om3 = real(s.Om[2]);
    const Money p = round4(real(quantity) / real(months) / real(persons));
    if (p > s.Om[0]) {
        const Money a = round4(om1 * om2 * real(persons) * real(months));
        const Money e = round4(real(quantity) - om1 * real(persons) * real(months));
        return round4(om3 * real(e) + real(a));
    }
    return round4(om2 * real(quantity));
}

bool TariffsAllowDistribution(const AdminSettings &s)
{
    const Money one = Money::fromLei(1);
    return WaterAmount(s, one, one, one) + s.PretUC >= one;
}

double RoundPenalty(const AdminSettings &s, double x)
{
    if (s.PenalRound)
        return std::trunc(x + 0.5);
    return trunc2(x);
}

} // namespace billing
