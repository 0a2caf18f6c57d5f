// The balances of every consumer at a date, and the collections of a period:
// the rows of the two reports, read with bound values and joined to the
// consumers here, in Romanian order.
#pragma once

#include "frame/core/AdminSettings.h"
#include "frame/core/Money.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <vector>

namespace platform {
class Database;
class Statement;
}

namespace documents {

// 1 every consumer, 2 those who owe, 3 those who paid in advance.
enum class BalanceMode { All = 1, Owing = 2, Advance = 3 };

struct BalanceRow
{
    std::int64_t IDOM = 0;
    QString LOC;
    QString ROL;
    QString ADRESA;
    QString NUMEP;
    frame::Money REST; // opening balance
    frame::Money FR;   // invoiced and due at the date ("Restanta")
    frame::Money FC;   // invoiced, not yet due ("Curent")
    frame::Money TC;   // collected up to the date, penalties left out
    frame::Money SOLD; // FR + FC + REST - TC
};

// Invoices dated on or before the due limit are due: the date minus ZiPen days
// with penalties on, else minus 31.
QDate DueLimit(const frame::AdminSettings &settings, QDate date);

// The consumers' balances at `date`, by locality and name (then IDOM). Invoices
// and receipts of consumers no longer on record are left out.
std::vector<BalanceRow> ListBalances(platform::Database &db, const frame::AdminSettings &settings, QDate date,
                                     BalanceMode mode);

// "Lista soldurilor la data de dd.MM.yyyy" and its two siblings.
QString BalancesTitle(BalanceMode mode, QDate date);

// 1 receipts (with the other cash income), 2 payment orders and card payments, 3 all.
enum class ReceiptMode { Receipts = 1, Transfers = 2, All = 3 };

struct CollectionRow
{
    frame::Money SUMA;
    frame::Money PENAL;
    frame::Money RESTANTA;
    QString SERIEC;
    std::int64_t NRC = 0;
    QDate DATAC;
    QString NUMEP;        // the consumer, or the person of a cash entry
    QString ADRESA;       // empty for a cash entry
    frame::Money ALTEINC; // the cash entry's INCASAT; 0 for a receipt
};

// The collections from `from` through `to`, by date, series and number.
std::vector<CollectionRow> ListReceipts(platform::Database &db, QDate from, QDate to, ReceiptMode mode);
// The same rows one at a time: the statement ListReceipts steps, and the row it stands on.
platform::Statement PrepareReceipts(platform::Database &db, QDate from, QDate to, ReceiptMode mode);
CollectionRow ReceiptAt(const platform::Statement &st);
// How many rows ListReceipts gives, counted without reading them (a receipt whose consumer is on
// record more than once counts once). With atMost given, counting stops past it: a count above
// atMost says only that there are more.
std::int64_t CountReceipts(platform::Database &db, QDate from, QDate to, ReceiptMode mode,
                           std::int64_t atMost = -1);
// Whether those rows are no more than atMost, told at once whenever they are (see
// billing::PeriodRowsFit).
bool ReceiptsFit(platform::Database &db, QDate from, QDate to, ReceiptMode mode, std::int64_t atMost);

// The report's "[TITLU]" and the head of its document column "[Chitanta]".
QString ReceiptsTitle(ReceiptMode mode);
QString ReceiptsDocumentHead(ReceiptMode mode);

} // namespace documents
