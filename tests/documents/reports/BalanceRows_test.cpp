// The balances at a date and the collections of a period, on small hand-made folders.
#include "documents/reports/BalanceRows.h"

#include "DocumentsTest.h"
#include "reports_fixture.h"

#include <gtest/gtest.h>

using namespace documents;
using documents_test::money;
using reports_test::ReportsData;

namespace {

// The 31st puts the 30-day mark on 1 March and the 31-day mark on 28 February, the two invoice
// dates either side of the limit.
const QDate Day(2026, 3, 31);

// Two consumers in two localities, one without movement, and the invoices of a consumer
// who is no longer on record.
class Balances : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data.addConsumer(1, "Sibiu", "Popa Ion", 10);
        data.addConsumer(2, "Arad", "Zaharia Ana", 0);
        data.addConsumer(3, "Sibiu", "Avram Dan", 25.5);
        // 31 days before the date, 30 days before, on the date, after it.
        data.addInvoice(1, "2026-02-28", 100);
        // One day newer than the invoice above, so it still counts as current: FC is 40 + 5 = 45,
        // while FR is the 100 alone.
        data.addInvoice(1, "2026-03-01", 40);
        data.addInvoice(1, "2026-03-31", 5);
        data.addInvoice(1, "2026-04-01", 1000);
        data.addInvoice(2, "2026-01-10", 50);
        // The last three numbers are the current part, the arrears and the penalties. Only the
        // first two are credited: 30 + 20 = 50 in TC, and the 7 is left out.
        data.addReceipt(1, "2026-03-10", 30, 20, 7);
        // Pays 50 + 30 = 80 against a single invoice of 50 and an opening balance of 0, which
        // leaves -30, an advance.
        data.addReceipt(2, "2026-02-10", 50, 30, 0);
        // Later than the date asked for, like the invoice of 1000 above. The amounts are large so
        // that a wrongly included one is plain to see.
        data.addReceipt(1, "2026-04-01", 999);
        // No consumer 9 is added, so this invoice must not produce a row: the full list has three.
        data.addInvoice(9, "2026-01-10", 70);
    }

    ReportsData data;
    frame::AdminSettings settings;
};

TEST_F(Balances, DueAndCurrentAtTheDateInEveryMode)
{
    const auto rows = ListBalances(data.db(), settings, Day, BalanceMode::All);
    ASSERT_EQ(rows.size(), 3u);
    // Arad before Sibiu; within Sibiu by name.
    EXPECT_EQ(rows[0].NUMEP, QStringLiteral("Zaharia Ana"));
    EXPECT_EQ(rows[1].NUMEP, QStringLiteral("Avram Dan"));
    EXPECT_EQ(rows[2].NUMEP, QStringLiteral("Popa Ion"));

    // Without penalties an invoice is due 31 days after its date; the penalty part of a
    // receipt does not lower the balance.
    const BalanceRow &popa = rows[2];
    // The balance is opening plus due plus current less collected: 10 + 100 + 45 - 50 = 105.
    EXPECT_EQ(popa.REST, money("10"));
    EXPECT_EQ(popa.FR, money("100"));
    EXPECT_EQ(popa.FC, money("45"));
    EXPECT_EQ(popa.TC, money("50"));
    EXPECT_EQ(popa.SOLD, money("105"));
    // No movement: the opening balance is the balance.
    EXPECT_EQ(rows[1].SOLD, money("25.5"));
    EXPECT_EQ(rows[1].FR + rows[1].FC + rows[1].TC, money("0"));
    // Paid in advance.
    EXPECT_EQ(rows[0].SOLD, money("-30"));

    // Positive balances only, in the order of the full list: Avram with 25.5, then Popa with 105.
    // The negative one appears only under Advance, so the two modes share no consumer.
    const auto owing = ListBalances(data.db(), settings, Day, BalanceMode::Owing);
    ASSERT_EQ(owing.size(), 2u);
    EXPECT_EQ(owing[0].IDOM, 3);
    EXPECT_EQ(owing[1].IDOM, 1);
    const auto advance = ListBalances(data.db(), settings, Day, BalanceMode::Advance);
    ASSERT_EQ(advance.size(), 1u);
    EXPECT_EQ(advance[0].IDOM, 2);
}

// With penalties on, the delay is ZiPen days instead of 31, and the limit day itself counts as
// due.
TEST_F(Balances, PenaltiesOnTakeTheirOwnDelay)
{
    settings.Penal = true;
    settings.ZiPen = 15;
    // 31 March less 15 days is 16 March.
    EXPECT_EQ(DueLimit(settings, Day), QDate(2026, 3, 16));
    // One invoice on the limit and one a day later: the 2 is due, the 3 is current.
    data.addInvoice(3, "2026-03-16", 2);
    data.addInvoice(3, "2026-03-17", 3);
    const auto rows = ListBalances(data.db(), settings, Day, BalanceMode::All);
    EXPECT_EQ(rows[1].FR, money("2"));
    EXPECT_EQ(rows[1].FC, money("3"));
    // The invoice of 1 March, current under the 31-day rule, is now due as well: 100 + 40 = 140.
    // Only the 5 of 31 March stays current.
    EXPECT_EQ(rows[2].FR, money("140"));
    EXPECT_EQ(rows[2].FC, money("5"));
}

TEST_F(Balances, ZeroBalanceOnlyInTheFullListAndTiesByIdom)
{
    // Same locality and name as consumer 1, so only IDOM can decide the order between them.
    data.addConsumer(4, "Sibiu", "Popa Ion", 0);
    // An empty locality sorts ahead of the named ones, which puts this consumer first.
    data.addConsumer(5, "", "Fara Loc", 0);
    const auto all = ListBalances(data.db(), settings, Day, BalanceMode::All);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].IDOM, 5);
    EXPECT_EQ(all[3].IDOM, 1);
    EXPECT_EQ(all[4].IDOM, 4);
    // Consumers 4 and 5 have neither an opening balance nor movement, so they are the zeros both
    // shorter lists must leave out.
    for (BalanceMode mode : {BalanceMode::Owing, BalanceMode::Advance})
        for (const BalanceRow &row : ListBalances(data.db(), settings, Day, mode))
            EXPECT_NE(row.SOLD, money("0"));
}

TEST(BalancesTitle, OnePerMode)
{
    // A day and month of one digit show that the date is padded with zeros.
    const QDate day(2026, 1, 5);
    EXPECT_EQ(BalancesTitle(BalanceMode::All, day), QStringLiteral("Lista soldurilor la data de 05.01.2026"));
    EXPECT_EQ(BalancesTitle(BalanceMode::Owing, day),
              QStringLiteral("Lista restantelor la data de 05.01.2026"));
    EXPECT_EQ(BalancesTitle(BalanceMode::Advance, day),
              QStringLiteral("Lista plusurilor la data de 05.01.2026"));
}

// Receipts and cash entries come from separate tables and are merged into one list. The data holds
// one document for each reason to be listed or left out.
class Collections : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data.addConsumer(1, "Sibiu", "Popa Ion", 0, "Str. Mare 1");
        data.addConsumer(2, "Sibiu", "Ştefan Ana", 0, "Str. Mica 2");
        // Dated on the first day of the period, while the CARD entry falls on the last: both ends
        // are included.
        data.addReceipt(1, "2026-03-01", 10, 5, 1, "C", "CH", 7);
        data.addReceipt(2, "2026-03-05", 20, 0, 0, "O", "OP", 3);
        // Type B is listed with the transfers, together with type O; only type C counts as a
        // receipt.
        data.addReceipt(2, "2026-03-31", 30, 0, 0, "B", "CARD", 4);
        data.addReceipt(1, "2026-04-01", 40, 0, 0, "C", "CH", 8); // after the period
        // Its date and type would qualify, so the missing consumer is the only reason it is left
        // out.
        data.addReceipt(8, "2026-03-02", 50, 0, 0, "C", "CH", 9); // consumer gone
        data.addCash("2026-03-01", "RC", 2, "Ionescu Vasile", 12.5);
        data.addCash("2026-03-02", "RC", 3, "Furnizor", 0, 99); // an expense
    }

    // Reduces each row to series and number, so a single comparison checks both which documents
    // are listed and in what order.
    QStringList numbers(ReceiptMode mode)
    {
        QStringList out;
        for (const CollectionRow &row : ListReceipts(data.db(), QDate(2026, 3, 1), QDate(2026, 3, 31), mode))
            out << row.SERIEC + QString::number(row.NRC);
        return out;
    }

    ReportsData data;
};

TEST_F(Collections, EachModeItsDocuments)
{
    // By date, then series and number: the cash entry of the first day after the receipt
    // of the same day ("CH" before "RC").
    EXPECT_EQ(numbers(ReceiptMode::Receipts), (QStringList{"CH7", "RC2"}));
    EXPECT_EQ(numbers(ReceiptMode::Transfers), (QStringList{"OP3", "CARD4"}));
    // The date ranks above the series: OP3 of 5 March precedes CARD4 of 31 March, though "CARD"
    // sorts before "OP".
    EXPECT_EQ(numbers(ReceiptMode::All), (QStringList{"CH7", "RC2", "OP3", "CARD4"}));
}

TEST_F(Collections, ReceiptPartsAndCashIncome)
{
    const auto rows = ListReceipts(data.db(), QDate(2026, 3, 1), QDate(2026, 3, 31), ReceiptMode::All);
    ASSERT_EQ(rows.size(), 4u);
    // Rows are picked by position, relying on the order checked in the previous test: CH7, RC2,
    // OP3, CARD4.
    const CollectionRow &receipt = rows[0];
    EXPECT_EQ(receipt.SUMA, money("10"));
    EXPECT_EQ(receipt.RESTANTA, money("5"));
    EXPECT_EQ(receipt.PENAL, money("1"));
    EXPECT_EQ(receipt.ALTEINC, money("0"));
    EXPECT_EQ(receipt.NUMEP, QStringLiteral("Popa Ion"));
    EXPECT_EQ(receipt.ADRESA, QStringLiteral("Str. Mare 1"));
    EXPECT_EQ(receipt.DATAC, QDate(2026, 3, 1));

    // A cash entry belongs to no consumer. Its 12.5 goes to ALTEINC, leaving the three receipt
    // parts at zero, its name comes from the entry itself, and there is no address to show.
    const CollectionRow &cash = rows[1];
    EXPECT_EQ(cash.SUMA + cash.RESTANTA + cash.PENAL, money("0"));
    EXPECT_EQ(cash.ALTEINC, money("12.5"));
    EXPECT_EQ(cash.NUMEP, QStringLiteral("Ionescu Vasile"));
    EXPECT_TRUE(cash.ADRESA.isEmpty());
    EXPECT_EQ(rows[3].NUMEP, QStringLiteral("Ştefan Ana"));
}

// The title and the heading of the document column both depend on the mode, so a new mode needs a
// text in each.
TEST(ReceiptsTexts, TitleAndHeadByMode)
{
    EXPECT_EQ(ReceiptsTitle(ReceiptMode::Receipts), QStringLiteral("Lista chitantelor incasate"));
    EXPECT_EQ(ReceiptsTitle(ReceiptMode::Transfers), QStringLiteral("Lista viramentelor incasate"));
    EXPECT_EQ(ReceiptsTitle(ReceiptMode::All), QStringLiteral("Lista incasarilor"));
    EXPECT_EQ(ReceiptsDocumentHead(ReceiptMode::Receipts), QStringLiteral("Chitanta"));
    EXPECT_EQ(ReceiptsDocumentHead(ReceiptMode::Transfers), QStringLiteral("O.P."));
    EXPECT_EQ(ReceiptsDocumentHead(ReceiptMode::All), QStringLiteral("Doc.just."));
}

} // namespace
