// The debt walk.
#include "documents/reports/debts/DebtWalk.h"

#include "billing/Rounding.h"

namespace documents {

Money DebtWalkResult::owed() const
{
    // The advance is taken off the open parts, so a consumer who owes nothing and has 30 left over
    // gets -30.
    Money sum = openingOpen;
    for (const OpenInvoice &o : open)
        sum = sum + o.open;
    return sum - advance;
}

DebtWalkResult WalkDebts(const frame::AdminSettings &settings, const DebtWalkInput &in)
{
    DebtWalkResult out;
    Money paid = in.paid;
    Money rest = in.REST;
    // With REST -30 and 50 paid, the walk goes on with 80 paid and nothing to open with.
    if (rest < Money()) {
        paid = paid - rest;
        rest = Money();
    }
    // With rest 100 and 60 paid, 40 stays open and nothing is left for the invoices.
    if (paid <= rest) {
        out.openingOpen = rest - paid;
        paid = Money();
    } else
        paid = paid - rest;

    for (std::size_t i = 0; i < in.invoices.size(); ++i) {
        const DebtAmount &invoice = in.invoices[i];
        // A fully covered invoice is not listed, nor is one of total 0. A negative total raises
        // what is left for later invoices.
        if (paid >= invoice.TOTAL) {
            paid = paid - invoice.TOTAL;
            continue;
        }
        // An invoice of 50 with 20 left opens 30; the index still counts the covered invoices
        // skipped before it.
        OpenInvoice o{i, invoice.TOTAL - paid, 0};
        paid = Money();
        o.penalty = billing::PenaltyForAmount(settings, in.stop, in.reference, invoice.DATAF,
                                              billing::toDouble(o.open), nullptr);
        out.penalties += o.penalty;
        out.open.push_back(o);
    }
    if (out.openingOpen > Money()) {
        out.openingPenalty = billing::PenaltyForAmount(settings, in.stop, in.reference, in.openingDate,
                                                       billing::toDouble(out.openingOpen), nullptr);
        out.penalties += out.openingPenalty;
    }
    out.advance = paid;
    return out;
}

QDate SharedOpeningDate(QDate oldestInvoice, QDate today)
{
    return (oldestInvoice.isValid() ? oldestInvoice : today).addMonths(-1);
}

QDate ConsumerOpeningDate(const frame::AdminSettings &settings, QDate firstInvoice, QDate today)
{
    // With ZiPen 30 and a first invoice of 15 May, the opening balance is dated 14 April, 31 days
    // earlier.
    return (firstInvoice.isValid() ? firstInvoice : today).addDays(-settings.ZiPen - 1);
}

} // namespace documents
