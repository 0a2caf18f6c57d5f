// What the debt reports read from the tables, each table once for all consumers: the
// consumers, every invoice grouped by consumer and oldest first, the payments per consumer.
#pragma once

#include "documents/reports/debts/DebtWalk.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {
class Database;
}

namespace documents {

struct DebtConsumer
{
    std::int64_t IDOM = 0;
    QString NUMEP;
    QString ROL;
    QString CNP;
    QString LOC;
    QString ADRESA;
    QString SERIEC;
    QString CANAL;
    std::optional<int> TIP; // empty when the cell is empty
    std::int64_t IDX = 0;
    double COTA = 0;
    Money REST;
    billing::PenaltyStop stop;
};

struct DebtPayments
{
    Money upToDate; // receipts dated up to the date asked for
    Money all;      // every receipt on record
};

// The invoices' columns besides their dates and totals (which the amounts hold), by each
// invoice's place among the invoices read; a column is held only when asked for
// (InvoiceColumns): at millions of invoices every byte an invoice holds counts.
struct DebtInvoices
{
    std::size_t count = 0;
    std::vector<std::string> seriesNames; // each series once: an office uses a handful
    std::vector<std::uint32_t> series;    // into seriesNames
    std::vector<std::int64_t> NRF;
    std::vector<std::int64_t> IDX0, IDX1;
    std::vector<std::uint32_t> record; // rowid

    std::size_t size() const { return count; }
};

struct DebtData
{
    std::vector<DebtConsumer> consumers;
    DebtInvoices invoices; // in table order
    // Every invoice's date and total, by IDOM then DATAF (same dates in table order): the
    // walk moves these small entries, not the invoices.
    std::vector<DebtAmount> amounts;
    std::unordered_map<std::int64_t, std::pair<std::size_t, std::size_t>> invoiceRange; // into amounts
    std::unordered_map<std::int64_t, DebtPayments> payments;

    std::span<const DebtAmount> invoicesOf(std::int64_t idom) const;
    // Of those, the ones dated up to date.
    std::span<const DebtAmount> invoicesOf(std::int64_t idom, QDate date) const;
    // The invoice, with the columns read (the others left at their defaults).
    DebtInvoice invoice(const DebtAmount &amount) const;
    DebtPayments paymentsOf(std::int64_t idom) const;
};

// The invoice columns read besides IDOM, DATAF and TOTAL.
enum InvoiceColumns : unsigned {
    InvoiceAmounts = 0,
    InvoiceNumbers = 1, // SERIEF, NRF
    InvoiceIndexes = 2, // IDX0, IDX1
    InvoiceRecords = 4, // where each invoice stands in the table, to read more of a few of them
};

// Reads the tables in one transaction. locality: only its consumers (invoices and payments
// are read for every consumer). Consumers come ordered by LOC, NUMEP in the Romanian
// collation; paymentsDate dates DebtPayments::upToDate.
DebtData LoadDebtData(platform::Database &db, const std::optional<QString> &locality, QDate paymentsDate,
                      unsigned invoiceColumns);

// The series and number of the invoices at these records (DebtInvoice::record), handed to each
// with the record's place in the list; a record no longer there is left out. Read in the
// transaction the records were read in.
void ReadInvoiceNumbers(platform::Database &db, const std::vector<std::int64_t> &records,
                        const std::function<void(std::size_t, std::string, std::int64_t)> &each);

} // namespace documents
