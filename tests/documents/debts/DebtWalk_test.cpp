// The debt walk: payments over the opening balance and the invoices, oldest first.
#include "documents/reports/debts/DebtWalk.h"

#include "debts_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using documents::DebtAmount;
using documents::DebtWalkResult;
using documents::WalkDebts;
using frame::Money;

namespace {

// The parsed amount is dereferenced without a check, so the text must be a valid amount.
Money lei(const char *text)
{
    return *Money::fromText(QString::fromLatin1(text));
}
// Takes yyyy-MM-dd; a text of another shape gives a null date instead of an error, and a null date
// has its own meaning in the opening date functions.
QDate day(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// "open/penalty" per open debt, the opening balance first as "LR open/penalty".
std::string describe(const DebtWalkResult &w)
{
    // The opening balance is printed even when settled. Penalties are doubles and std::to_string
    // gives them six decimals, hence "6/0.360000" in the table.
    std::string out = "LR " + w.openingOpen.toText().toStdString() + "/" + std::to_string(w.openingPenalty);
    // The index is the position in the list passed in, not among the open debts: with January
    // settled, February still prints as "#1".
    for (const auto &o : w.open)
        out += " #" + std::to_string(o.index) + " " + o.open.toText().toStdString() + "/" +
               std::to_string(o.penalty);
    return out;
}

TEST(DebtWalk, PaymentsSettleTheOldestDebtsFirst)
{
    // At 15.06.2026, 1% a month from 30 days after the invoice: the January invoice pays 5
    // months, the February one 4, an opening balance due the day before January's 6.
    const std::vector<DebtAmount> two{{day("2026-01-05"), lei("50")}, {day("2026-02-05"), lei("40")}};
    // Due only on 01.07, after the reference day, so it stays open without penalty.
    const std::vector<DebtAmount> notDue{{day("2026-06-01"), lei("30")}};
    const QDate reference = day("2026-06-15");
    frame::AdminSettings off = debtstest::PenaltySettings();
    off.Penal = false;
    // The months are counted up to this day instead of the reference: two for January (25 * 2% =
    // 0.50) and one for February (40 * 1% = 0.40). The debts themselves stay as open as without
    // the stop.
    const billing::PenaltyStop stopped{true, day("2026-03-31")};
    struct Case
    {
        const char *name;
        const char *rest, *paid;
        const std::vector<DebtAmount> *invoices;
        bool penalties;
        billing::PenaltyStop stop;
        const char *open;
        const char *owed, *advance;
        double total;
    } cases[] = {
        {"paid exactly", "10", "100", &two, true, {}, "LR 0/0.000000", "0", "0", 0},
        {"overpaid", "10", "120", &two, true, {}, "LR 0/0.000000", "-20", "20", 0},
        {"half an invoice covered",
         "10",
         "35",
         &two,
         true,
         {},
         "LR 0/0.000000 #0 25/1.250000 #1 40/1.600000",
         "65",
         "0",
         2.85},
        {"opening balance partly paid",
         "10",
         "4",
         &two,
         true,
         {},
         "LR 6/0.360000 #0 50/2.500000 #1 40/1.600000",
         "96",
         "0",
         4.46},
        {"negative REST adds to the payments",
         "-30",
         "20",
         &two,
         true,
         {},
         "LR 0/0.000000 #1 40/1.600000",
         "40",
         "0",
         1.6},
        {"an advance beyond the debts", "-45", "0", &notDue, true, {}, "LR 0/0.000000", "-15", "15", 0},
        {"penalties off",
         "10",
         "35",
         &two,
         false,
         {},
         "LR 0/0.000000 #0 25/0.000000 #1 40/0.000000",
         "65",
         "0",
         0},
        {"stopped at 31.03.2026", "10", "35", &two, true, stopped,
         "LR 0/0.000000 #0 25/0.500000 #1 40/0.400000", "65", "0", 0.9},
        {"not yet due", "0", "0", &notDue, true, {}, "LR 0/0.000000 #0 30/0.000000", "30", "0", 0},
    };
    for (const Case &c : cases) {
        const frame::AdminSettings settings = c.penalties ? debtstest::PenaltySettings() : off;
        // The opening balance is dated from the oldest invoice, so each list must be non-empty and
        // start with its oldest.
        const QDate first = c.invoices->front().DATAF;
        const DebtWalkResult w =
            WalkDebts(settings, {lei(c.rest), lei(c.paid), *c.invoices, reference, c.stop,
                                 documents::ConsumerOpeningDate(settings, first, reference)});
        EXPECT_EQ(describe(w), c.open) << c.name;
        // What is owed leaves penalties out and goes below zero when overpaid: 120 paid over 100
        // of debts gives -20 here and 20 as the advance.
        EXPECT_EQ(w.owed(), lei(c.owed)) << c.name;
        EXPECT_EQ(w.advance, lei(c.advance)) << c.name;
        // The total is a sum of doubles, so it is compared within a tolerance; the amounts above
        // are compared exactly.
        EXPECT_NEAR(w.penalties, c.total, 1e-9) << c.name;
    }
}

TEST(DebtWalk, NoInvoices)
{
    const QDate today = day("2026-06-15");
    const frame::AdminSettings s = debtstest::PenaltySettings();
    // Due since yesterday: one month of penalty.
    const DebtWalkResult w =
        WalkDebts(s, {lei("10"), Money(), {}, today, {}, documents::ConsumerOpeningDate(s, QDate(), today)});
    EXPECT_EQ(describe(w), "LR 10/0.100000");
    EXPECT_EQ(w.owed(), lei("10"));
    // With nothing owed the walk still gives its opening entry, at zero and without penalty.
    const DebtWalkResult none = WalkDebts(s, {Money(), Money(), {}, today, {}, today});
    EXPECT_EQ(describe(none), "LR 0/0.000000");
    EXPECT_EQ(none.owed(), Money());
}

TEST(DebtWalk, OpeningBalanceDates)
{
    // For a consumer the balance falls due one day before the date it is counted from: 05.12.2025
    // plus 30 days is 04.01.2026, the day before the first invoice. A null date stands for no
    // invoice and counts from today instead. The shared form takes no settings, and 31.03 gives
    // 28.02, the last day of the shorter month.
    const frame::AdminSettings s = debtstest::PenaltySettings();
    const QDate today = day("2026-06-15");
    struct Case
    {
        QDate got, expected;
    } cases[] = {
        {documents::SharedOpeningDate(day("2026-03-31"), today), day("2026-02-28")},
        {documents::SharedOpeningDate(QDate(), today), day("2026-05-15")},
        {documents::ConsumerOpeningDate(s, day("2026-01-05"), today), day("2025-12-05")},
        {documents::ConsumerOpeningDate(s, QDate(), today), day("2026-05-15")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected);
}

} // namespace
