// Tariff modes, penalty rounding and the conversions of money.
#include "billing/Rounding.h"
#include "billing/Tariffs.h"

#include <gtest/gtest.h>

using namespace billing;

namespace {

// Reads Money from decimal text, for quantities, months and persons as well as prices. Text that
// does not parse throws from value() and fails the test.
Money c(const char *text)
{
    return Money::fromText(QString::fromLatin1(text)).value();
}

AdminSettings fixed(const char *price)
{
    AdminSettings s;
    s.ModTarifApa = frame::TariffMode::Fix;
    s.PretUApa = c(price);
    return s;
}

// Monthly bounds of 5, 10 and 20 with prices of 2, 3, 4 and 5 for the slices between and above
// them. The fixed price 7 differs from all four, so a result computed from it by mistake would
// stand out.
AdminSettings steps()
{
    AdminSettings s;
    s.ModTarifApa = frame::TariffMode::Variabil;
    s.PretUApa = c("7");
    s.Prag[0] = c("5");
    s.Prag[1] = c("10");
    s.Prag[2] = c("20");
    s.Pret[0] = c("2");
    s.Pret[1] = c("3");
    s.Pret[2] = c("4");
    s.Pret[3] = c("5");
    return s;
}

// Om[0] is the monthly allowance for one person, Om[1] the price within it and Om[2] the price
// above it. Two persons using 8 in a month pay 6 * 4 + 2 * 6 = 36.
AdminSettings perPerson()
{
    AdminSettings s;
    s.ModTarifApa = frame::TariffMode::DupaOm;
    s.PretUApa = c("7");
    s.Om[0] = c("3");
    s.Om[1] = c("4");
    s.Om[2] = c("6");
    return s;
}

struct TariffCase
{
    const char *name;
    AdminSettings settings;
    const char *quantity, *months, *persons;
    const char *amount;    // WaterAmount
    const char *unitPrice; // WaterUnitPrice
};

} // namespace

TEST(Tariffs, EveryModeOnAndBetweenItsBounds)
{
    // Steps are applied to the monthly quantity and the result multiplied by the months: 12 over 2
    // months is 6 a month, 5 * 2 + 1 * 3 = 13, so 26. The unit price expected is one month's
    // amount over the whole quantity, 13 / 12 = 1.0833. A quantity on a bound still belongs to the
    // lower step: 10 costs 10 + 15 = 25.
    const TariffCase cases[] = {
        {"fixed, any quantity", fixed("2.5"), "10", "3", "1", "25", "2.5"},
        {"fixed, fractional", fixed("3.3333"), "3.7", "1", "1", "12.3332", "3.3333"},
        {"steps, 12 m3 over 2 months", steps(), "12", "2", "1", "26", "1.0833"},
        {"steps, 6 m3 in a month", steps(), "6", "1", "1", "13", "2.1667"},
        {"steps, on the first bound", steps(), "5", "1", "1", "10", "2"},
        {"steps, just above the first bound", steps(), "5.0001", "1", "1", "10.0003", "2"},
        {"steps, on the second bound", steps(), "10", "1", "1", "25", "2.5"},
        {"steps, third step", steps(), "15", "1", "1", "45", "3"},
        {"steps, on the third bound", steps(), "20", "1", "1", "65", "3.25"},
        {"steps, above every bound", steps(), "22", "1", "1", "75", "3.4091"},
        {"steps, 30 m3 over 3 months", steps(), "30", "3", "1", "75", "0.8333"},
        {"per person, below the allowance", perPerson(), "5", "1", "2", "20", "4"},
        {"per person, on the allowance", perPerson(), "6", "1", "2", "24", "4"},
        {"per person, above the allowance", perPerson(), "8", "1", "2", "36", "4.5"},
        {"per person, two months above", perPerson(), "16", "2", "2", "72", "2.25"},
        {"per person, no persons", perPerson(), "8", "1", "0", "0", "6"},
        {"no mode", AdminSettings{}, "8", "1", "1", "0", "0"},
    };
    for (const TariffCase &t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(WaterAmount(t.settings, c(t.quantity), c(t.months), c(t.persons)), c(t.amount));
        EXPECT_EQ(WaterUnitPrice(t.settings, c(t.quantity), c(t.months), c(t.persons)), c(t.unitPrice));
    }
}

TEST(Tariffs, ZeroMonthsOrQuantityNeverDivide)
{
    for (const AdminSettings &s : {fixed("2"), steps(), perPerson()}) {
        // No months: the fixed price whatever the mode.
        EXPECT_EQ(WaterAmount(s, c("4"), c("0"), c("1")), round4(4 * toReal(s.PretUApa)));
        EXPECT_EQ(WaterAmount(s, c("0"), c("1"), c("1")), Money());
        // A zero unit price is asked only of the two modes whose unit price is a quotient by
        // quantity and months.
        if (s.ModTarifApa != frame::TariffMode::Fix) {
            EXPECT_EQ(WaterUnitPrice(s, c("0"), c("1"), c("1")), Money());
            EXPECT_EQ(WaterUnitPrice(s, c("4"), c("0"), c("1")), Money());
        }
    }
}

TEST(Tariffs, DistributionNeedsTariffsOfAtLeastOneLeu)
{
    EXPECT_FALSE(TariffsAllowDistribution(AdminSettings{}));
    EXPECT_TRUE(TariffsAllowDistribution(fixed("1")));
    EXPECT_FALSE(TariffsAllowDistribution(fixed("0.99")));
    // Neither price reaches one leu alone, but PretUApa and PretUC count together: 0.5 + 0.5 = 1.
    AdminSettings s = fixed("0.5");
    s.PretUC = c("0.5");
    EXPECT_TRUE(TariffsAllowDistribution(s));
    EXPECT_TRUE(TariffsAllowDistribution(steps())); // 1 m3 on the first step at 2
}

TEST(Tariffs, RoundPenalty)
{
    struct Case
    {
        double x;
        double cents;
        double wholeLei;
    };
    // Halves go up in both modes: 1.125 becomes 1.13 in cents, 2.5 becomes 3 in whole lei. 1.005
    // gives 1.0 because the nearest double lies just below the tie.
    const Case cases[] = {{1.125, 1.13, 1}, {2.4, 2.4, 2}, {2.5, 2.5, 3}, {1.005, 1.0, 1}, {0, 0, 0}};
    AdminSettings s;
    for (const Case &t : cases) {
        SCOPED_TRACE(t.x);
        s.PenalRound = false;
        EXPECT_DOUBLE_EQ(RoundPenalty(s, t.x), t.cents);
        s.PenalRound = true;
        EXPECT_DOUBLE_EQ(RoundPenalty(s, t.x), t.wholeLei);
    }
}

TEST(Rounding, NamedRoundingsAndShownMoney)
{
    // Dividing by Money::Scale states a value in stored units, which are ten-thousandths of a leu:
    // 7.04 is 70400 units. So 2.5 units falls between 2 and 3.
    EXPECT_EQ(round4(2.5L / Money::Scale).units(), 2); // ties go to even
    EXPECT_EQ(round4(3.5L / Money::Scale).units(), 4);
    EXPECT_EQ(round4(-2.16666L).units(), -21667);
    EXPECT_DOUBLE_EQ(round2(0.125), 0.12);
    EXPECT_DOUBLE_EQ(round2(2.5), 2.5);
    EXPECT_DOUBLE_EQ(round2(3.3333), 3.33);
    EXPECT_EQ(storedAmount(7.04).units(), 70400);
    EXPECT_EQ(formatMoney(7.035), "7.04");
    EXPECT_EQ(formatMoney(-7.035), "-7.04");
    // An amount that rounds to zero must lose its minus sign too.
    EXPECT_EQ(formatMoney(-0.001), "0.00");
    EXPECT_EQ(formatMoney(c("1234.5")), "1234.50");
}
