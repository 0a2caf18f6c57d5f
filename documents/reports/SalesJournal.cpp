// The journal's VAT is worked out again from each invoice: the tables keep only
// the total.
#include "documents/reports/SalesJournal.h"

#include "billing/VatRates.h"
#include "documents/lines/InvoiceLines.h"
#include "documents/reports/ReportValues.h"
#include "platform/sql/Database.h"

#include <cmath>

namespace documents {

namespace {

// Quantities and prices enter the arithmetic as currency.
Money currency(double value)
{
    return Money::fromUnits(std::llround(value * Money::Scale));
}

} // namespace

Money VatPart(Money quantity, Money price, Money ratePercent)
{
    const Money net = dividedBy(price, Money::fromLei(1) + dividedBy(ratePercent, Money::fromLei(100)));
    return roundCents(times(quantity, price) - times(net, quantity));
}

Money JournalVat(const InvoiceRowForLines &invoice, const frame::AdminSettings &settings, QDate invoiceDate)
{
    const int percent = billing::InvoiceVatPercent(settings, invoiceDate);
    if (percent == 0)
        return Money();
    const Money rate = Money::fromLei(percent);
    // Invoices from before the months column count as one month.
    const double months = invoice.NRLUNI == 0 ? 1.0 : invoice.NRLUNI;
    InvoiceRowForLines row = invoice;
    row.NRLUNI = months;
    // The water as it was billed: its stored unit price is what the steps came to then,
    // whatever the steps are today.
    Money vat = VatPart(currency(invoice.CONSUMA + invoice.PIERDERE), currency(invoice.PRETUA), rate);
    if (const auto sewerage = SewerageLine(row, settings))
        vat = vat + VatPart(sewerage->Quantity, sewerage->UnitPriceWithVAT, rate);
    if (invoice.ABONAMENT > 0)
        vat = vat + VatPart(currency(months), currency(invoice.ABONAMENT / months), rate);
    return vat;
}

std::vector<LFactRow> SalesJournal(platform::Database &db, const frame::AdminSettings &settings, QDate from,
                                   QDate to)
{
    auto st = db.prepare("SELECT F.SERIEF, F.NRF, F.DATAF, O.NUMEP, O.CNP, F.TOTAL, F.CONSUMA, F.PIERDERE, "
                         "F.PRETUA, F.PRETUC, F.ABONAMENT, F.NRLUNI, O.NRPERS "
                         "FROM Facturi F JOIN Oameni O ON F.IDOM=O.IDOM "
                         "WHERE F.DATAF>=? AND F.DATAF<=? ORDER BY F.SERIEF, F.NRF, F.IDOM, F.IDFACT");
    st.bind(1, isoDay(from));
    st.bind(2, isoDay(to));
    std::vector<LFactRow> rows;
    while (st.step()) {
        LFactRow row;
        row.SERIEF = textAt(st, 0);
        row.NRF = st.isNull(1) ? 0 : st.toInt(1);
        row.DATAF = dateAt(st, 2);
        row.NUMEP = textAt(st, 3);
        row.CNP = textAt(st, 4);
        row.TOTAL = amountAt(st, 5);
        const InvoiceRowForLines invoice{numberAt(st, 6),  numberAt(st, 7),  numberAt(st, 8), numberAt(st, 9),
                                         numberAt(st, 10), numberAt(st, 11), numberAt(st, 12)};
        row.TVA = JournalVat(invoice, settings, row.DATAF);
        row.BAZA = row.TOTAL - row.TVA;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace documents
