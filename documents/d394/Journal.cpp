/*
 * Turns the journal rows of a period into the declaration's sales rows, one for one, adding to
 * each the VAT percent for its invoice date.
 */
#include "documents/d394/Journal.h"

#include "billing/VatRates.h"
#include "documents/reports/SalesJournal.h"

namespace d394 {

SalesSource JournalSales(platform::Database &db, const frame::AdminSettings &settings)
{
    // Captures by reference: the journal is read when the source is called.
    return [&db, &settings](const QDate &from, const QDate &to) {
        const std::vector<documents::LFactRow> journal = documents::SalesJournal(db, settings, from, to);
        std::vector<SalesRow> rows;
        rows.reserve(journal.size());
        for (const documents::LFactRow &r : journal)
            rows.push_back({r.SERIEF, r.NRF, r.DATAF, r.NUMEP, r.CNP, r.TOTAL, r.BAZA, r.TVA,
                            billing::InvoiceVatPercent(settings, r.DATAF)});
        return rows;
    };
}

} // namespace d394
