// The unpaid invoices with their penalties at a date, and the consumers' summary situation
// built on them.
#pragma once

#include "documents/reports/debts/DebtData.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace documents {

// The unpaid part of one debt at the date: an invoice, or the opening balance as the
// pseudo-invoice "L.R." number 0.
struct UnpaidInvoiceRow
{
    std::int64_t IDOM = 0;
    QString SERIEF;
    std::int64_t NRF = 0;
    QDate DATAF;
    Money TOTAL; // unpaid
    double PENAL = 0;
    QString ADRESA;
    QString NUMEP;
    std::int64_t record = -1; // the invoice's place in its table, when the data read it
};

// Every unpaid debt at date, by consumer and oldest first. Invoices and receipts dated after
// the date do not count, nor invoices of consumers no longer on record. every100, when set, is
// called after each 100th consumer.
std::vector<UnpaidInvoiceRow> BuildUnpaidInvoices(const frame::AdminSettings &settings, const DebtData &data,
                                                  QDate date, QDate today,
                                                  const std::function<void()> &every100 = {});

// The rows of "Lista Facturi neincasate - Penalitati": ordered by NUMEP, ADRESA, DATAF. The
// progress, when set, is started with a maximum and stepped as the tables are read and the
// consumers' debts walked, the last step left to the caller once the list is written.
std::vector<UnpaidInvoiceRow> ListUnpaidPenaltiesRows(platform::Database &db,
                                                      const frame::AdminSettings &settings, QDate date,
                                                      QDate today,
                                                      const std::function<void(int maximum)> &start = {},
                                                      const std::function<void()> &step = {});

struct SummaryRow
{
    std::int64_t IDOM = 0;
    QString NUMEP;
    QString ROL;
    QString CNP;
    QString LOC;
    QString ADRESA;
    QString TIPAP; // "PAUSAL", "INDIVIDUAL", "COMUN"
    QString SERIEC;
    std::int64_t IDX = 0;
    Money DATORIE;               // REST + every invoice - every receipt, whatever their dates
    std::optional<double> PENAL; // the penalties at today; empty without an unpaid debt
};

enum class SummaryOrder { Name, Roll };

// The rows of "Situatie Sumara". locality empty: every consumer, and the invoices and
// receipts of consumers no longer on record, with blank names.
std::vector<SummaryRow> SummarySituationRows(platform::Database &db, const frame::AdminSettings &settings,
                                             const std::optional<QString> &locality, SummaryOrder order,
                                             QDate today);

// The roll number as a number: its leading number, else 0.
double RollNumber(const QString &rol);

} // namespace documents
