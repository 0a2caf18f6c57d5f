// The one walk of a consumer's payments over his debts, oldest first: the opening balance,
// then his invoices. The unpaid-invoice list, the summary, the collection list and the
// detailed situation read their figures from it.
#pragma once

#include "billing/Balances.h"
#include "frame/core/AdminSettings.h"
#include "frame/core/Money.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace documents {

using frame::Money;

// An invoice as the debt reports read it.
struct DebtInvoice
{
    std::string SERIEF; // UTF-8: most series fit in the string itself
    std::int64_t NRF = 0;
    QDate DATAF;
    Money TOTAL;
    std::int64_t IDX0 = 0;
    std::int64_t IDX1 = 0;
    std::int64_t record = -1; // its place in the table, when read
};

// What the walk reads of an invoice: its date and total, and where the whole invoice is.
struct DebtAmount
{
    QDate DATAF;
    Money TOTAL;
    std::uint32_t row = 0; // into the invoices as read
};

struct DebtWalkInput
{
    Money REST;                           // the opening balance; negative when the consumer paid ahead
    Money paid;                           // SUMA + RESTANTA of his receipts, penalty parts left out
    std::span<const DebtAmount> invoices; // oldest first
    QDate reference;                      // the date the penalties are counted at
    billing::PenaltyStop stop;            // CSTOP, CDATASTOP
    QDate openingDate;                    // the date the opening balance is penalised as
};

// An invoice the payments did not cover in full.
struct OpenInvoice
{
    std::size_t index = 0; // into the input's invoices
    Money open;            // its uncovered part
    double penalty = 0;
};

struct DebtWalkResult
{
    Money openingOpen; // the part of a positive REST the payments did not cover
    double openingPenalty = 0;
    std::vector<OpenInvoice> open; // oldest first
    Money advance;                 // payments left over after every debt
    double penalties = 0;          // the sum of every penalty

    // What is owed (negative for an advance): REST + invoices - payments.
    Money owed() const;
};

// A negative REST is money paid ahead: it adds to the payments and makes no debt.
DebtWalkResult WalkDebts(const frame::AdminSettings &settings, const DebtWalkInput &input);

// The dating of the unpaid-invoice list, the same for every consumer: one month before the
// oldest invoice up to the date (before today when there is none).
QDate SharedOpeningDate(QDate oldestInvoice, QDate today);
// The dating of the collection list and the detailed situation: the day before the first
// invoice falls due (before today falls due when there is none).
QDate ConsumerOpeningDate(const frame::AdminSettings &settings, QDate firstInvoice, QDate today);

} // namespace documents
