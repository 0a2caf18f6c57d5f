// Penalties of one amount, balances at a date with their unpaid list, and payment splits.
#include "billing/Balances.h"

#include <gtest/gtest.h>

using namespace billing;

namespace {

// Amounts are written as text so that they do not pass through a binary fraction on the way to
// `Money`.
Money c(const char *text)
{
    return Money::fromText(QString::fromLatin1(text)).value();
}

QDate d(const char *iso)
{
    return QDate::fromString(QLatin1String(iso), Qt::ISODate);
}

// The common terms of these tests: an invoice falls due 30 days after its date, and 1 percent is
// added per period begun, by calendar month unless a case asks for days.
AdminSettings penalties(frame::PenaltyPeriod period = frame::PenaltyPeriod::Luna)
{
    AdminSettings s;
    s.Penal = true;
    s.ZiPen = 30;
    s.PenProc = 1;
    s.PenPe = period;
    return s;
}

// Puts the whole list in one string, so order, amounts and penalties are compared together. An
// empty list gives an empty string.
std::string text(const UnpaidList &list)
{
    std::string out;
    for (const UnpaidEntry &e : list)
        out += (out.empty() ? "" : " | ") + formatUnpaidEntry(e);
    return out;
}

} // namespace

TEST(Penalties, ByMonthByDayAndStopDate)
{
    struct Case
    {
        const char *name;
        AdminSettings settings;
        PenaltyStop stop;
        const char *date, *invoiceDate;
        double amount;
        const char *expected; // the unpaid list after the call; empty when no entry
    };
    AdminSettings off = penalties();
    off.Penal = false;
    AdminSettings otherPeriod = penalties();
    // A value that the calculation does not know as a period: the entry is still listed, with a
    // penalty of 0.
    otherPeriod.PenPe = static_cast<frame::PenaltyPeriod>(2);
    AdminSettings wholeLei = penalties(frame::PenaltyPeriod::Zi);
    wholeLei.PenalRound = true;
    // The due date counts as the first period. An invoice of 2026-03-01 is due on 03-31, so on
    // 05-15 the months March, April and May give 3 percent, while by days it is 1 + 30 + 15 = 46.
    // For 33.30 on 04-03, four days make 1.332, which is kept as 1.33 or, in whole lei, as 1. A
    // stop date takes the place of a later calculation date.
    const Case cases[] = {
        {"penalties off", off, {}, "2026-12-31", "2026-01-01", 100, ""},
        {"due on the reference date, month", penalties(), {}, "2026-03-31", "2026-03-01", 100, "100.00;1.00"},
        {"due on the reference date, day",
         penalties(frame::PenaltyPeriod::Zi),
         {},
         "2026-03-31",
         "2026-03-01",
         100,
         "100.00;1.00"},
        {"not yet due", penalties(), {}, "2026-03-30", "2026-03-01", 100, ""},
        {"three calendar months", penalties(), {}, "2026-05-15", "2026-03-01", 100, "100.00;3.00"},
        {"46 days", penalties(frame::PenaltyPeriod::Zi), {}, "2026-05-15", "2026-03-01", 100, "100.00;46.00"},
        {"across a year", penalties(), {}, "2027-01-05", "2026-11-20", 50, "50.00;1.00"},
        {"stopped at a date",
         penalties(),
         {true, d("2026-04-10")},
         "2026-12-31",
         "2026-03-01",
         100,
         "100.00;2.00"},
        {"stopped before it was due",
         penalties(),
         {true, d("2026-03-20")},
         "2026-12-31",
         "2026-03-01",
         100,
         ""},
        {"stop mark without a date", penalties(), {true, QDate()}, "2026-12-31", "2026-03-01", 100, ""},
        {"unknown period kind", otherPeriod, {}, "2026-05-15", "2026-03-01", 100, "100.00;0.00"},
        {"whole lei", wholeLei, {}, "2026-04-03", "2026-03-01", 33.3, "33.30;1.00"},
        {"two decimals, trunc",
         penalties(frame::PenaltyPeriod::Zi),
         {},
         "2026-04-03",
         "2026-03-01",
         33.3,
         "33.30;1.33"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        UnpaidList list;
        const double penalty =
            PenaltyForAmount(t.settings, t.stop, d(t.date), d(t.invoiceDate), t.amount, &list);
        EXPECT_EQ(text(list), t.expected);
        // The returned penalty must agree with the entry added to the list, and must be 0 when
        // none was added.
        EXPECT_EQ(penalty, list.empty() ? 0.0 : list.front().penalty);
    }
}

TEST(Balances, UnpaidListNewestFirstAndOpeningBalanceLast)
{
    // Invoices go in oldest first, while the unpaid list comes out newest first.
    const std::vector<InvoiceAmount> three = {
        {d("2026-01-10"), c("100")}, {d("2026-02-10"), c("80")}, {d("2026-03-10"), c("60")}};
    const std::vector<InvoiceAmount> one = {{d("2026-03-10"), c("100")}};
    struct Case
    {
        const char *name;
        AdminSettings settings;
        const char *opening;
        std::vector<InvoiceAmount> invoices;
        const char *collected, *date;
        const char *rest, *penalties, *restToPay, *unpaid;
    };
    AdminSettings off = penalties();
    off.Penal = false;
    // Collections settle the oldest debt first. With 50 opening, 240 invoiced and 150 collected,
    // 140 stays unpaid: all of the 60 and all of the 80. By 2026-04-30 the 60 is in its first
    // month late and the 80 in its second, giving 0.60 + 1.60. An opening balance gets no 30 days
    // of grace: it is due the day before the oldest invoice, so beside an invoice of 03-10 its
    // remaining 30 already owes two months, 0.60.
    const Case cases[] = {
        {"two newest invoices unpaid", penalties(), "50", three, "150", "2026-04-30", "140.00", "2.20",
         "142.20", "60.00;0.60 | 80.00;1.60"},
        {"part of an invoice unpaid", penalties(), "50", three, "200", "2026-04-30", "90.00", "1.20", "91.20",
         "60.00;0.60 | 30.00;0.60"},
        {"opening balance unpaid", penalties(), "50", one, "20", "2026-04-30", "130.00", "1.60", "131.60",
         "100.00;1.00 | 30.00;0.60"},
        {"newest invoice not yet due", penalties(), "50", one, "20", "2026-04-01", "130.00", "0.60", "130.60",
         "30.00;0.60"},
        {"no invoices: due a day before today's opening date",
         penalties(),
         "100",
         {},
         "0",
         "2026-06-01",
         "100.00",
         "2.00",
         "102.00",
         "100.00;2.00"},
        {"paid in full", penalties(), "50", three, "290", "2026-04-30", "0.00", "0.00", "0.00", ""},
        {"overpaid", penalties(), "0", three, "300", "2026-04-30", "-60.00", "0.00", "-60.00", ""},
        {"penalties off", off, "50", three, "150", "2026-04-30", "140.00", "0.00", "140.00", ""},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        // The last date stands for today. It matters when there are no invoices: the opening
        // balance is then due on 2026-05-31, which makes two calendar months by 06-01.
        const Balance b = ComputeBalance(t.settings, c(t.opening), t.invoices, c(t.collected), {}, d(t.date),
                                         d("2026-06-01"));
        EXPECT_EQ(formatMoney(b.rest), t.rest);
        EXPECT_EQ(formatMoney(b.penalties), t.penalties);
        EXPECT_EQ(formatMoney(b.restToPay), t.restToPay);
        EXPECT_EQ(text(b.unpaid), t.unpaid);
    }
}

TEST(Balances, SumsStayExactAndEnforcementStartsAtFiveLei)
{
    // Ten invoices of 0.10 paid by one receipt of 1.00 leave exactly nothing.
    std::vector<InvoiceAmount> tenths(10, {QDate(2026, 1, 1), c("0.1")});
    // Adding 0.1 ten times in binary floating point does not give exactly 1, so a sum kept in
    // doubles would leave a tiny rest and perhaps an unpaid entry.
    Balance b = ComputeBalance(penalties(), {}, tenths, c("1"), {}, QDate(2026, 12, 1), QDate(2026, 12, 1));
    EXPECT_EQ(b.rest, Money());
    EXPECT_TRUE(b.unpaid.empty());

    struct Case
    {
        const char *opening;
        bool allowed;
    };
    // The limit is inclusive: 5 is enough, 4.99 is not, and a credit never allows enforcement.
    for (const Case &t : {Case{"5", true}, Case{"4.99", false}, Case{"5.01", true}, Case{"-10", false}}) {
        SCOPED_TRACE(t.opening);
        b = ComputeBalance(AdminSettings{}, c(t.opening), {}, {}, {}, QDate(2026, 1, 1), QDate(2026, 1, 1));
        EXPECT_EQ(b.enforcementAllowed, t.allowed);
    }
}

TEST(Balances, ConsumerPenaltiesForPrinting)
{
    // This function takes its invoices newest first, the reverse of `ComputeBalance`.
    const std::vector<InvoiceAmount> newestFirst = {{d("2026-03-10"), c("60")}, {d("2026-02-10"), c("80")}};
    // 60 one month late, 80 two months, 10 of the opening balance due the day before the older.
    EXPECT_EQ(formatMoney(ConsumerPenalties(penalties(), newestFirst, {}, 150, d("2026-04-30"))), "2.50");
    // An amount of 30 is covered by the newest invoice alone, one month late, so the older one
    // adds nothing.
    EXPECT_EQ(formatMoney(ConsumerPenalties(penalties(), newestFirst, {}, 30, d("2026-04-30"))), "0.30");
    // Both invoices fall due after the stop date, on 04-09 and 03-12. The amount is 140 and not
    // 150, because a part left for the opening balance would have been due before the stop.
    EXPECT_EQ(ConsumerPenalties(penalties(), newestFirst, {true, d("2026-03-01")}, 140, d("2026-04-30")),
              0.0);
    AdminSettings off = penalties();
    off.Penal = false;
    EXPECT_EQ(ConsumerPenalties(off, newestFirst, {}, 150, d("2026-04-30")), 0.0);
}

TEST(Payments, SplitOverUnpaidEntries)
{
    struct Case
    {
        const char *name;
        // Pairs of amount and penalty, newest first as in the balance.
        UnpaidList unpaid;
        // Decides where the first entry belongs: to the current invoice, or to arrears when only
        // an opening balance exists.
        bool hasInvoices;
        bool wholeLei;
        double paid;
        const char *penalty, *current, *arrears;
    };
    // Payment starts at the oldest entry, and a part payment is shared in proportion. Paying 50
    // against 80 + 1.60 gives 1.60 * 50 / 81.60 = 0.98 to the penalty and 49.02 to arrears,
    // leaving nothing for the newer 60. Paying 200 covers both penalties, 2.20, and the arrears of
    // 80, and the remaining 117.80 goes to current, beyond the 60 owed. In each case the three
    // parts add up to the sum paid.
    const Case cases[] = {
        {"50 against 100 + 10", {{100, 10}}, true, false, 50, "4.55", "45.45", "0.00"},
        {"50 against 100 + 10, whole lei", {{100, 10}}, true, true, 50, "5.00", "45.00", "0.00"},
        {"penalties off: all current", {}, true, false, 70, "0.00", "70.00", "0.00"},
        {"overpayment ends in current", {{60, 0.6}, {80, 1.6}}, true, false, 200, "2.20", "117.80", "80.00"},
        {"older entry paid in part", {{60, 0.6}, {80, 1.6}}, true, false, 50, "0.98", "0.00", "49.02"},
        {"opening balance only, in part", {{30, 0.6}}, false, false, 20, "0.39", "0.00", "19.61"},
        {"opening balance only, overpaid", {{30, 0.6}}, false, false, 50, "0.60", "19.40", "30.00"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        AdminSettings s = penalties();
        // Rounds the penalty share to whole lei and leaves the difference in the principal: 4.55
        // becomes 5.00, and current drops from 45.45 to 45.00.
        s.PenalRound = t.wholeLei;
        const PaymentSplit split = SplitPayment(s, t.unpaid, t.hasInvoices, t.paid);
        EXPECT_EQ(formatMoney(split.penalty), t.penalty);
        EXPECT_EQ(formatMoney(split.current), t.current);
        EXPECT_EQ(formatMoney(split.arrears), t.arrears);
    }
}
