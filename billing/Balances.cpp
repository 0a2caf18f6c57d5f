/*
 * Turns a consumer's debts into penalties and divides payments over them. ComputeBalance and
 * ConsumerPenalties both walk the invoices from newest to oldest, handing each unpaid part to
 * PenaltyForAmount. The list ComputeBalance collects on the way is what SplitPayment later
 * consumes from its far end, so the order of entries must be kept.
 */
#include "billing/Balances.h"

#include "billing/Tariffs.h"

namespace billing {

std::string formatUnpaidEntry(const UnpaidEntry &entry)
{
    return formatMoney(entry.amount) + ";" + formatMoney(entry.penalty);
}

double PenaltyForAmount(const AdminSettings &s, const PenaltyStop &stop, QDate date, QDate invoiceDate,
                        double amount, UnpaidList *unpaid)
{
    // The early returns add no entry, so amounts not yet due never reach the unpaid list.
    if (!s.Penal)
        return 0;
    const QDate reference = stop.active ? stop.date : date;
    if (!reference.isValid() || !invoiceDate.isValid())
        return 0;
    const QDate due = invoiceDate.addDays(s.ZiPen);
    if (due > reference)
        return 0;
    double periods = 0;
    // Counts calendar months touched, both ends included: due 31 January with reference 1 February
    // gives 2. The daily count is inclusive too, so the due day itself is one period.
    if (s.PenPe == frame::PenaltyPeriod::Luna)
        periods = (12 * reference.year() + reference.month()) - (12 * due.year() + due.month()) + 1;
    else if (s.PenPe == frame::PenaltyPeriod::Zi)
        periods = static_cast<double>(reference.toJulianDay() - due.toJulianDay() + 1);
    const double penalty = RoundPenalty(s, s.PenProc * periods / 100 * amount);
    if (unpaid)
        unpaid->push_back({amount, penalty});
    return penalty;
}

Balance ComputeBalance(const AdminSettings &s, Money opening, const std::vector<InvoiceAmount> &invoices,
                       Money collected, const PenaltyStop &stop, QDate date, QDate today)
{
    Balance b;
    b.opening = opening;
    b.collected = collected;
    for (const InvoiceAmount &invoice : invoices)
        b.invoiced = b.invoiced + invoice.total;
    // One day more than the grace period puts the opening balance's due date on the day before the
    // oldest invoice.
    const QDate openingDate = (invoices.empty() ? today : invoices.front().date).addDays(-s.ZiPen - 1);
    b.rest = opening + b.invoiced - collected;

    Money r = b.rest;
    // With a rest of 120 and invoices of 100 and then 50, the newest gives 50 and the older 70; r
    // then falls to -30 and ends the walk.
    for (auto it = invoices.rbegin(); it != invoices.rend() && r > Money(); ++it) {
        const Money part = r < it->total ? r : it->total;
        b.penalties += PenaltyForAmount(s, stop, date, it->date, toDouble(part), &b.unpaid);
        r = r - it->total;
    }
    if (r > Money())
        b.penalties += PenaltyForAmount(s, stop, date, openingDate, toDouble(r), &b.unpaid);

    b.restToPay = toDouble(b.rest) + b.penalties;
    b.enforcementAllowed = EnforcementAllowed(b.restToPay);
    return b;
}

bool EnforcementAllowed(double restToPay)
{
    // Compares the formatted amount, so the decision cannot differ from the figure shown; text
    // that does not parse counts as zero.
    return Money::fromText(QString::fromStdString(formatMoney(restToPay))).value_or(Money()) >=
           Money::fromLei(5);
}

double ConsumerPenalties(const AdminSettings &s, const std::vector<InvoiceAmount> &invoicesNewestFirst,
                         const PenaltyStop &stop, double unpaid, QDate today)
{
    if (!s.Penal)
        return 0;
    const QDate reference = stop.active ? stop.date : today;
    QDate openingDate = reference.addDays(-s.ZiPen - 1);
    UnpaidList ownList;
    double penalty = 0;
    double r = unpaid;
    for (const InvoiceAmount &invoice : invoicesNewestFirst) {
        if (r <= 0)
            break;
        const double total = toDouble(invoice.total);
        penalty += PenaltyForAmount(s, stop, today, invoice.date, r < total ? r : total, &ownList);
        r -= total;
        // Keeps the opening balance dated before the oldest invoice visited so far.
        openingDate = invoice.date.addDays(-s.ZiPen - 1);
    }
    if (r > 0)
        penalty += PenaltyForAmount(s, stop, today, openingDate, r, &ownList);
    return penalty;
}

PaymentSplit SplitPayment(const AdminSettings &s, const UnpaidList &unpaid, bool hasInvoices, double paid)
{
    double current = 0, arrears = 0, penalty = 0;
    double r = paid;
    for (std::size_t i = unpaid.size(); i-- > 0 && r > 0;) {
        const double a = unpaid[i].amount, p = unpaid[i].penalty;
        const double t = a + p;
        // A partial payment is shared in proportion: 55 against 100 plus 10 penalty gives 5 to
        // penalty and 50 to arrears.
        penalty += r >= t ? p : r / t * p;
        if (hasInvoices && i == 0) {
            // Takes all the money left, this entry's penalty included; the residual below takes
            // that penalty out again.
            if (current == 0)
                current = r;
        } else {
            arrears += r >= t ? a : r / t * a;
        }
        r -= t;
    }
    if (r > 0 && current == 0)
        current = r;

    PaymentSplit split;
    split.penalty = RoundPenalty(s, penalty);
    // Paying 110 on a sole invoice entry of 100 plus 10 leaves current at 110 and a residual of
    // -10, which brings current to 100. Differences from rounding the penalty are absorbed the
    // same way.
    const double residual = paid - current - arrears - split.penalty;
    if (residual != 0) {
        if (current > 0)
            current += residual;
        else
            arrears += residual;
    }
    split.current = trunc2(current);
    split.arrears = trunc2(arrears);
    return split;
}

} // namespace billing
