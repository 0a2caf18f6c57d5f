#include "billing/Balances.h"

#include "billing/Tariffs.h"

namespace billing {

std::string formatUnpaidEntry(const UnpaidEntry &entry)
{
    return formatMoney(entry.amount) + ";" + formatMoney(entry.penalty);
}

double PenaltyForAmount(const TariffSettings &s, const PenaltyStop &stop, QDate date, QDate invoiceDate,
                        double amount, UnpaidList *unpaid)
{
    if (!s.PENAL)
        return 0;
    const QDate reference = stop.active ? stop.date : date;
    if (!reference.isValid() || !invoiceDate.isValid())
        return 0;
    const QDate due = invoiceDate.addDays(s.ZIPEN);
    if (due > reference)
        return 0;
    double periods = 0;
    if (s.PENPE == static_cast<int>(PenaltyPeriod::Luna))
        periods = (12 * reference.year() + reference.month()) - (12 * due.year() + due.month()) + 1;
    else if (s.PENPE == static_cast<int>(PenaltyPeriod::Zi))
        periods = static_cast<double>(reference.toJulianDay() - due.toJulianDay() + 1);
    const double penalty = RoundPenalty(s, s.PENPROC * periods / 100 * amount);
    if (unpaid)
        unpaid->push_back({amount, penalty});
    return penalty;
}

Balance ComputeBalance(const TariffSettings &s, Currency opening, const std::vector<InvoiceAmount> &invoices,
                       Currency collected, const PenaltyStop &stop, QDate date, QDate today)
{
    Balance b;
    b.opening = opening;
    b.collected = collected;
    for (const InvoiceAmount &invoice : invoices)
        b.invoiced += invoice.total;
    const QDate openingDate = (invoices.empty() ? today : invoices.front().date).addDays(-s.ZIPEN - 1);
    b.rest = opening + b.invoiced - collected;

    Currency r = b.rest;
    for (auto it = invoices.rbegin(); it != invoices.rend() && r > Currency(); ++it) {
        const Currency part = r < it->total ? r : it->total;
        b.penalties += PenaltyForAmount(s, stop, date, it->date, part.toDouble(), &b.unpaid);
        r -= it->total;
    }
    if (r > Currency())
        b.penalties += PenaltyForAmount(s, stop, date, openingDate, r.toDouble(), &b.unpaid);

    b.restToPay = b.rest.toDouble() + b.penalties;
    b.enforcementAllowed = Currency::fromText(formatMoney(b.restToPay)) >= Currency::fromWhole(5);
    return b;
}

double ConsumerPenalties(const TariffSettings &s, const std::vector<InvoiceAmount> &invoicesNewestFirst,
                         const PenaltyStop &stop, double unpaid, QDate today)
{
    if (!s.PENAL)
        return 0;
    const QDate reference = stop.active ? stop.date : today;
    QDate openingDate = reference.addDays(-s.ZIPEN - 1);
    UnpaidList ownList;
    double penalty = 0;
    double r = unpaid;
    for (const InvoiceAmount &invoice : invoicesNewestFirst) {
        if (r <= 0)
            break;
        const double total = invoice.total.toDouble();
        penalty += PenaltyForAmount(s, stop, today, invoice.date, r < total ? r : total, &ownList);
        r -= total;
        openingDate = invoice.date.addDays(-s.ZIPEN - 1);
    }
    if (r > 0)
        penalty += PenaltyForAmount(s, stop, today, openingDate, r, &ownList);
    return penalty;
}

PaymentSplit SplitPayment(const TariffSettings &s, const UnpaidList &unpaid, bool hasInvoices, double paid)
{
    double current = 0, arrears = 0, penalty = 0;
    double r = paid;
    for (std::size_t i = unpaid.size(); i-- > 0 && r > 0;) {
        const double a = unpaid[i].amount, p = unpaid[i].penalty;
        const double t = a + p;
        penalty += r >= t ? p : r / t * p;
        if (hasInvoices && i == 0) {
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
