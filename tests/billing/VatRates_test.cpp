// The rates by date on both sides of the change of 1 August 2025, and what the
// documents read from the table.
#include "billing/VatRates.h"

#include <gtest/gtest.h>

using namespace billing;

namespace {

TEST(VatRates, InForceOnEachSideOfTheChange)
{
    struct Case
    {
        QDate day;
        int reduced, standard;
    } const cases[] = {
        {QDate(2016, 1, 31), 9, 19},
        {QDate(2025, 7, 31), 9, 19},
        {QDate(2025, 8, 1), 11, 21},
        {QDate(2030, 1, 1), 11, 21},
        {QDate(), 9, 19}, // an invoice without a date takes the oldest rates
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(VatRatesOn(c.day).reduced, c.reduced);
        EXPECT_EQ(VatRatesOn(c.day).standard, c.standard);
    }
}

TEST(VatRates, AnInvoiceTakesTheReducedRateOfItsDateOnlyWithVat)
{
    frame::AdminSettings s;
    s.CuTVA = true;
    EXPECT_EQ(InvoiceVatPercent(s, QDate(2025, 7, 31)), 9);
    EXPECT_EQ(InvoiceVatPercent(s, QDate(2025, 8, 1)), 11);
    s.CuTVA = false;
    EXPECT_EQ(InvoiceVatPercent(s, QDate(2025, 8, 1)), 0);
}

TEST(VatRates, RatesOfAPeriodAndTheirText)
{
    struct Case
    {
        QDate from, to;
        std::vector<int> rates;
        const char *text;
    } const cases[] = {
        {QDate(2025, 7, 1), QDate(2025, 7, 31), {9}, "9"},
        {QDate(2025, 8, 1), QDate(2025, 8, 31), {11}, "11"},
        {QDate(2025, 7, 1), QDate(2025, 9, 30), {9, 11}, "9 si 11"},
        {QDate(2025, 7, 31), QDate(2025, 8, 1), {9, 11}, "9 si 11"},
        {QDate(2025, 9, 1), QDate(2025, 7, 1), {}, ""}, // an empty period
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReducedRatesBetween(c.from, c.to), c.rates);
        EXPECT_EQ(RatesText(c.rates), QString::fromLatin1(c.text));
    }
}

TEST(VatRates, SupplierRatesAndTheFirstDayOutsideAKnownSet)
{
    EXPECT_EQ(SupplierVatPercents(), (std::vector<int>{0, 9, 11, 19, 21}));
    EXPECT_EQ(FirstDayOutside({9, 19, 20, 5}), QDate(2025, 8, 1));
    EXPECT_FALSE(FirstDayOutside({9, 11, 19, 21}).isValid());
    // A set that misses an old rate is left from the start of the records.
    EXPECT_TRUE(FirstDayOutside({11, 21}).isValid());
    EXPECT_LT(FirstDayOutside({11, 21}), QDate(2000, 1, 1));
}

} // namespace
