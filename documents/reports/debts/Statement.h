// The consumer's financial statement: his opening balance, invoices and payments in date
// order, with what he owes after each.
#pragma once

#include "frame/core/Money.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <vector>

namespace platform {
class Database;
}

namespace documents {

struct StatementRow
{
    QDate DATAX; // empty for the opening balance, which comes first
    QString DOCJUS;
    frame::Money DEBIT;  // what he paid
    frame::Money CREDIT; // what he was charged
    frame::Money SOLD;   // what he owes after the entry
};

struct StatementInvoice
{
    QDate DATAF;
    QString SERIEF;
    std::int64_t NRF = 0;
    frame::Money TOTAL;
};

struct StatementReceipt
{
    QDate DATAC;
    QString TIP; // "C", "O" or "B"
    QString SERIEC;
    std::int64_t NRC = 0;
    frame::Money SUMA;
    frame::Money RESTANTA;
};

// The rows in date order; rows of one date keep their gathering order (the opening balance,
// the invoices, the payments, each in list order).
std::vector<StatementRow> StatementRows(frame::Money REST, const std::vector<StatementInvoice> &invoices,
                                        const std::vector<StatementReceipt> &receipts);

struct StatementData
{
    QString NUMEP;
    QString ADRESA;
    std::vector<StatementRow> rows;
};

// The statement of one consumer as the records screen lists him; empty rows and names for
// a consumer not on record.
StatementData LoadStatement(platform::Database &db, std::int64_t idom);

} // namespace documents
