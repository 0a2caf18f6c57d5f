// The sales journal: every invoice of a period with its total, taxable base and
// VAT. Its rows (LFact) also feed the declaration 394.
#pragma once

#include "documents/lines/InvoiceLines.h"
#include "frame/core/AdminSettings.h"
#include "frame/core/Money.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class Database;
}

namespace documents {

// One row of LFact, in its column order.
struct LFactRow
{
    QString SERIEF;
    std::int64_t NRF = 0;
    QDate DATAF;
    QString NUMEP;
    QString CNP;
    frame::Money TOTAL; // as stored
    frame::Money BAZA;  // TOTAL - TVA
    frame::Money TVA;
};

// The VAT of one invoice at the rate in force on its date, split by its own stored
// prices: the water billed at PRETUA, the sewerage line of the VAT invoice and the
// subscription, each part rounded to 0.01. 0 with VAT off.
frame::Money JournalVat(const InvoiceRowForLines &invoice, const frame::AdminSettings &settings,
                        QDate invoiceDate);

// The VAT part of a gross amount quantity x price at rate percent, to 0.01.
frame::Money VatPart(frame::Money quantity, frame::Money price, frame::Money ratePercent);

// LFact of the period from `from` through `to`: the invoices of consumers on
// record, by series, then number. The declaration 394 reads it as it is; the
// journal's workbook is filled from it.
std::vector<LFactRow> SalesJournal(platform::Database &db, const frame::AdminSettings &settings, QDate from,
                                   QDate to);
// The same rows one at a time, for a period too long to hold them all (ten years of a large
// office). The tables are read as one commit left them until the last row or the reader's end.
class SalesJournalReader
{
public:
    SalesJournalReader(platform::Database &db, const frame::AdminSettings &settings, QDate from, QDate to);
    ~SalesJournalReader();
    SalesJournalReader(const SalesJournalReader &) = delete;
    SalesJournalReader &operator=(const SalesJournalReader &) = delete;
    // The next row; false past the last.
    bool next(LFactRow &row);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
// How many rows SalesJournal gives, counted without reading them; past atMost, when given, the
// count stops (as CountReceipts).
std::int64_t CountSalesJournal(platform::Database &db, QDate from, QDate to, std::int64_t atMost = -1);
// Whether those rows are no more than atMost, told at once whenever they are (as ReceiptsFit).
bool SalesJournalFits(platform::Database &db, QDate from, QDate to, std::int64_t atMost);

} // namespace documents
