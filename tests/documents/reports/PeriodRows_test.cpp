// The billed-water register and the two balances of a period.
#include "documents/reports/PeriodRows.h"

#include "DocumentsTest.h"
#include "reports_fixture.h"

#include <gtest/gtest.h>

using namespace documents;
using documents_test::money;
using reports_test::ReportsData;

namespace {

const QDate D0(2026, 3, 1);
const QDate D1(2026, 3, 31);

// Movement before, on the first day of, inside and after the period; a consumer with only an
// opening balance; one who is gone but left an invoice and a receipt.
class Period : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data.addConsumer(1, "Sibiu", "Popa Ion", 10, "", "111");
        data.addConsumer(2, "Arad", "Avram Ana", -40, "", "222");
        data.addConsumer(3, "Sânmartin", "Bratu Dan", 7.25, "", "333");
        data.addInvoice(1, "2026-02-28", 100, "A", 1, 8, 2, 4.5);
        data.addInvoice(1, "2026-03-01", 30, "A", 3, 5, 1, 4.5);
        data.addInvoice(2, "2026-03-01", 20, "A", 2, 4, 0, 5);
        data.addInvoice(2, "2026-03-20", 15, "B", 1, 3, 0, 5);
        data.addInvoice(1, "2026-04-01", 999, "A", 4);
        data.addReceipt(1, "2026-02-28", 50, 10, 3);
        data.addReceipt(1, "2026-03-01", 20, 5, 2);
        data.addReceipt(2, "2026-03-31", 5, 0, 0);
        data.addInvoice(9, "2026-02-01", 11, "Z", 1);
        data.addInvoice(9, "2026-03-02", 13, "Z", 2);
        data.addReceipt(9, "2026-03-03", 4, 0, 1);
        data.addCash("2026-03-31", "RC", 1, "Ionescu", 6.5);
        data.addCash("2026-02-28", "RC", 2, "Ionescu", 100);
    }

    ReportsData data;
};

TEST_F(Period, RegisterByDateAndNumberOfOneLocalityOrAll)
{
    const auto all = WaterBordereau(data.db(), D0, D1, {});
    ASSERT_EQ(all.size(), 3u);
    // The first day counts; same day by number.
    EXPECT_EQ(all[0].NRF, 2);
    EXPECT_EQ(all[1].NRF, 3);
    EXPECT_EQ(all[2].DATAF, QDate(2026, 3, 20));
    EXPECT_EQ(all[0].NUMEP, QStringLiteral("Avram Ana"));
    EXPECT_EQ(all[0].CNP, QStringLiteral("222"));
    // The water value: the price times consumption and losses.
    EXPECT_EQ(all[1].PRET, money("27"));
    EXPECT_EQ(all[1].CONSUMA, 5);
    EXPECT_EQ(all[1].PIERDERE, 1);
    EXPECT_EQ(all[1].NRLUNI, 1);

    const auto arad = WaterBordereau(data.db(), D0, D1, QStringLiteral("Arad"));
    ASSERT_EQ(arad.size(), 2u);
    EXPECT_EQ(arad[1].SERIEF, QStringLiteral("B"));
    EXPECT_TRUE(WaterBordereau(data.db(), D0, D1, QStringLiteral("Sânmartin")).empty());
    EXPECT_TRUE(WaterBordereau(data.db(), QDate(2025, 1, 1), QDate(2025, 1, 31), {}).empty());
}

TEST_F(Period, SyntheticCountsEveryDocumentOfThePeriod)
{
    const SyntheticFigures f = SyntheticBalance(data.db(), D0, D1);
    // Opening balances -22.75, invoices before 111, receipts before 60 (the penalty left out).
    EXPECT_EQ(f.SOLD0, money("28.25"));
    // The gone consumer's invoice and receipt count.
    EXPECT_EQ(f.TFACT, money("78"));
    EXPECT_EQ(f.TCHIT, money("34"));
    EXPECT_EQ(f.PENI, money("3"));
    EXPECT_EQ(f.TALTE, money("6.5"));
}

TEST_F(Period, SyntheticOpeningBalanceMayBeNegative)
{
    data.addReceipt(3, "2026-01-05", 500, 0, 0);
    EXPECT_EQ(SyntheticBalance(data.db(), D0, D1).SOLD0, money("-471.75"));
    const SyntheticFigures empty = SyntheticBalance(data.db(), QDate(2020, 1, 1), QDate(2020, 1, 31));
    EXPECT_EQ(empty.SOLD0, money("-22.75"));
    EXPECT_EQ(empty.TFACT + empty.TCHIT + empty.PENI + empty.TALTE, money("0"));
}

TEST_F(Period, AnalyticPerConsumerByName)
{
    const auto rows = AnalyticBalance(data.db(), D0, D1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].NUMEP, QStringLiteral("Avram Ana"));
    EXPECT_EQ(rows[0].SOLDI, money("-40"));
    EXPECT_EQ(rows[0].FACT1, money("35"));
    EXPECT_EQ(rows[0].CHIT1, money("5"));
    // Only an opening balance.
    EXPECT_EQ(rows[1].NUMEP, QStringLiteral("Bratu Dan"));
    EXPECT_EQ(rows[1].SOLDI, money("7.25"));
    EXPECT_EQ(rows[1].FACT1 + rows[1].CHIT1, money("0"));
    EXPECT_EQ(rows[2].CNP, QStringLiteral("111"));
    EXPECT_EQ(rows[2].SOLDI, money("50"));
    EXPECT_EQ(rows[2].FACT1, money("30"));
    EXPECT_EQ(rows[2].CHIT1, money("25"));
}

TEST(PeriodText, BothDaysInclusive)
{
    EXPECT_EQ(PeriodText(QDate(2026, 1, 2), QDate(2026, 12, 31)),
              QStringLiteral("perioada 02.01.2026 - 31.12.2026"));
}

} // namespace
