// The sales journal's VAT worked out by hand for each tariff and sewerage mode, and the
// rows of LFact as the declaration 394 reads them.
#include "documents/reports/SalesJournal.h"

#include "DocumentsTest.h"
#include "reports_fixture.h"

#include <gtest/gtest.h>

using namespace documents;
using documents_test::money;
using reports_test::ReportsData;

namespace {

frame::AdminSettings withVat(frame::TariffMode tariff, frame::SewerMode sewer)
{
    frame::AdminSettings s;
    s.CuTVA = true;
    s.ModTarifApa = tariff;
    s.Canal = sewer;
    s.ProcVal = 50;
    s.Prag = {money("5"), money("10"), money("20")};
    s.Pret = {money("1.09"), money("2.18"), money("3.27"), money("4.36")};
    return s;
}

struct VatCase
{
    const char *what;
    frame::TariffMode tariff;
    frame::SewerMode sewer;
    InvoiceRowForLines invoice; // CONSUMA, PIERDERE, PRETUA, PRETUC, ABONAMENT, NRLUNI, NRPERS
    const char *vat;
};

using T = frame::TariffMode;
using S = frame::SewerMode;

// The last day of the 9 % rate.
const QDate Before(2025, 7, 31);

// Prices with VAT of 1.09 x a round net make every part's VAT read off: 9 % of the net.
const VatCase vatCases[] = {
    // Water 10 m3 at 5.45: 4.50; sewerage 10 m3 at 2.18: 1.80; subscription 3.27: 0.27.
    {"fixed, sewerage per m3", T::Fix, S::Mc, {10, 0, 5.45, 2.18, 3.27, 1, 1}, "6.57"},
    // Losses are billed water and sewered water alike: 12 m3.
    {"fixed, losses", T::Fix, S::Mc, {10, 2, 5.45, 2.18, 0, 1, 1}, "7.56"},
    // The stored PRETUC is the whole sewerage of the invoice: 2 months at 10.90.
    {"fixed, fixed sewerage", T::Fix, S::Fix, {10, 0, 5.45, 21.80, 0, 2, 1}, "6.30"},
    // Three persons at 2.18: 0.54.
    {"fixed, sewerage per person", T::Fix, S::Pers, {10, 0, 5.45, 2.18, 0, 1, 3}, "5.04"},
    // Half of the consumption without losses: 5 m3 at 2.18, 0.90.
    {"fixed, sewerage by percent", T::Fix, S::Proc, {10, 2, 5.45, 2.18, 0, 1, 1}, "6.30"},
    // Per person the water is one part at the invoice's price.
    {"per person", T::DupaOm, S::Mc, {10, 0, 5.45, 0, 0, 1, 2}, "4.50"},
    // Stepped: the water at the unit price the steps came to when it was billed, 30 m3 at
    // 2.18 (whatever the steps say today).
    {"stepped, stored price", T::Variabil, S::Mc, {30, 0, 2.18, 0, 0, 1, 1}, "5.40"},
    {"stepped, two months", T::Variabil, S::Mc, {25, 5, 2.18, 0, 0, 2, 1}, "5.40"},
    // No months counts as one for a fixed sewerage: 10.90 gives 0.90.
    {"stepped, no months", T::Variabil, S::Fix, {30, 0, 2.18, 10.90, 0, 0, 1}, "6.30"},
    // A sewerage price of a tenth of a leu is none; above it, 10 m3 at 0.11 give 0.09.
    {"sewerage 0.10", T::Fix, S::Mc, {10, 0, 5.45, 0.10, 0, 1, 1}, "4.50"},
    {"sewerage 0.11", T::Fix, S::Mc, {10, 0, 5.45, 0.11, 0, 1, 1}, "4.59"},
    {"no subscription", T::Fix, S::Mc, {0, 0, 5.45, 0, 0, 1, 1}, "0.00"},
    // 1 m3 at 0.06: net 0.0550, VAT exactly half a ban, up to the next ban.
    {"half a ban", T::Fix, S::Mc, {1, 0, 0.06, 0, 0, 1, 1}, "0.01"},
    // A credit invoice rounds as its positive counterpart.
    {"half a ban credited", T::Fix, S::Mc, {-1, 0, 0.06, 0, 0, 1, 1}, "-0.01"},
    {"credited water and sewerage", T::Fix, S::Mc, {-10, 0, 5.45, 2.18, 0, 1, 1}, "-6.30"},
};

TEST(JournalVat, HandWorkedParts)
{
    for (const VatCase &c : vatCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(JournalVat(c.invoice, withVat(c.tariff, c.sewer), Before), money(c.vat));
        frame::AdminSettings off = withVat(c.tariff, c.sewer);
        off.CuTVA = false;
        EXPECT_EQ(JournalVat(c.invoice, off, Before), money("0"));
    }
}

TEST(JournalVat, RateOfTheInvoiceDate)
{
    // The same invoice priced 1.09 x a round net on the last day of 9 % and 1.11 x it on the
    // first day of 11 %: water 10 m3 at net 5, sewerage 10 m3 at net 2, subscription net 3.
    struct Case
    {
        QDate date;
        InvoiceRowForLines invoice;
        const char *vat;
    } const cases[] = {
        {QDate(2025, 7, 31), {10, 0, 5.45, 2.18, 3.27, 1, 1}, "6.57"},
        {QDate(2025, 8, 1), {10, 0, 5.55, 2.22, 3.33, 1, 1}, "8.03"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(JournalVat(c.invoice, withVat(T::Fix, S::Mc), c.date), money(c.vat));
    }
}

TEST(JournalVat, PartRoundsTheDifferenceNotTheFactors)
{
    EXPECT_EQ(VatPart(money("3"), money("10"), money("9")), money("2.48"));
    EXPECT_EQ(VatPart(money("3"), money("10"), money("0")), money("0"));
    EXPECT_EQ(VatPart(money("-3"), money("10"), money("9")), money("-2.48"));
}

TEST(JournalVat, TodaysStepsLeaveOldInvoicesAlone)
{
    const InvoiceRowForLines invoice{30, 0, 2.18, 0, 0, 1, 1};
    frame::AdminSettings s = withVat(T::Variabil, S::Mc);
    const frame::Money before = JournalVat(invoice, s, Before);
    s.Pret[3] = money("8.72");
    s.Prag = {money("1"), money("2"), money("3")};
    EXPECT_EQ(JournalVat(invoice, s, Before), before);
}

class Journal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data.addConsumer(1, "Sibiu", "Ion \"Nea\" Ştefănescu", 0, "", "1800101123456");
        data.addConsumer(2, "Sibiu", "Ana", 0, "", "RO123");
        data.addInvoice(1, "2025-03-01", 79.57, "B", 1, 10, 0, 5.45, 2.18, 3.27, 1);
        data.addInvoice(2, "2025-03-31", 54.5, "A\"X", 10, 10, 0, 5.45, 0, 0, 1);
        data.addInvoice(2, "2025-03-15", 0.06, "A\"X", 2, 1, 0, 0.06, 0, 0, 0);
        data.addInvoice(2, "2025-04-01", 10, "A", 1, 1, 0, 10, 0, 0, 1); // after the period
        data.addInvoice(7, "2025-03-10", 10, "A", 5, 1, 0, 10, 0, 0, 1); // consumer gone
    }

    ReportsData data;
};

TEST_F(Journal, RowsBySeriesAndNumberWithTheirVat)
{
    const auto rows = SalesJournal(data.db(), withVat(T::Fix, S::Mc), QDate(2025, 3, 1), QDate(2025, 3, 31));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].SERIEF, QStringLiteral("A\"X"));
    EXPECT_EQ(rows[0].NRF, 2);
    EXPECT_EQ(rows[0].DATAF, QDate(2025, 3, 15));
    EXPECT_EQ(rows[0].TVA, money("0.01"));
    EXPECT_EQ(rows[0].BAZA, money("0.05"));
    EXPECT_EQ(rows[1].NRF, 10);
    EXPECT_EQ(rows[1].TVA, money("4.5"));
    const LFactRow &named = rows[2];
    EXPECT_EQ(named.SERIEF, QStringLiteral("B"));
    EXPECT_EQ(named.NUMEP, QStringLiteral("Ion \"Nea\" Ştefănescu"));
    EXPECT_EQ(named.CNP, QStringLiteral("1800101123456"));
    EXPECT_EQ(named.TOTAL, money("79.57"));
    EXPECT_EQ(named.TVA, money("6.57"));
    EXPECT_EQ(named.BAZA, money("73"));
    for (const LFactRow &row : rows)
        EXPECT_EQ(row.BAZA + row.TVA, row.TOTAL);
}

TEST_F(Journal, WithoutVatBaseIsTotalAndAnEmptyPeriodIsEmpty)
{
    frame::AdminSettings s = withVat(T::Fix, S::Mc);
    s.CuTVA = false;
    for (const LFactRow &row : SalesJournal(data.db(), s, QDate(2025, 3, 1), QDate(2025, 3, 31))) {
        EXPECT_EQ(row.TVA, money("0"));
        EXPECT_EQ(row.BAZA, row.TOTAL);
    }
    EXPECT_TRUE(SalesJournal(data.db(), s, QDate(2024, 1, 1), QDate(2024, 12, 31)).empty());
}

// Two invoices on each side of the change, journaled in one period: 9 % and 11 % of the
// same net amounts.
TEST(JournalAcrossTheChange, EachInvoiceAtTheRateOfItsDate)
{
    ReportsData data;
    data.addConsumer(1, "Sibiu", "Ion", 0, "", "1800101123456");
    data.addInvoice(1, "2025-07-31", 54.5, "A", 1, 10, 0, 5.45, 0, 0, 1);
    data.addInvoice(1, "2025-08-01", 55.5, "A", 2, 10, 0, 5.55, 0, 0, 1);
    const auto rows = SalesJournal(data.db(), withVat(T::Fix, S::Mc), QDate(2025, 7, 1), QDate(2025, 8, 31));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].TVA, money("4.50"));
    EXPECT_EQ(rows[0].BAZA, money("50"));
    EXPECT_EQ(rows[1].TVA, money("5.50"));
    EXPECT_EQ(rows[1].BAZA, money("50"));
}

} // namespace
