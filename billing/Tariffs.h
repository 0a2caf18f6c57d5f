// The tariff routines: the water price of a quantity by the tariff mode, and the rounding
// of late-payment penalties.
#pragma once

#include "billing/Rounding.h"
#include "frame/core/AdminSettings.h"

namespace billing {

using frame::AdminSettings;

// The average water price per m3 of a quantity. Callers pass months = 1: the cost is that of
// the monthly quantity divided by the quantity itself. A quantity or months of 0 give 0.
Money WaterUnitPrice(const AdminSettings &settings, Money quantity, Money months, Money persons);

// The water value in lei of a quantity read over a number of months. Months of exactly 0
// price at PretUApa whatever the mode; persons of 0 in the per-person mode give 0.
Money WaterAmount(const AdminSettings &settings, Money quantity, Money months, Money persons);

// Whether the tariffs price anything at all: the water of 1 m3 over 1 month for 1 person plus
// the sewerage price reach 1.00. The main menu keeps the distribution form closed otherwise.
bool TariffsAllowDistribution(const AdminSettings &settings);

// Penalties to two decimals, or to whole lei when PenalRound is on, by trunc(x + 0.5).
double RoundPenalty(const AdminSettings &settings, double x);

} // namespace billing
