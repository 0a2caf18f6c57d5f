// Late-payment penalties, a consumer's balance at a date with its unpaid list, and the split
// of a payment into penalty, arrears and current parts.
#pragma once

#include "billing/Tariffs.h"

#include <QDate>

#include <string>
#include <vector>

namespace billing {

// One past-due unpaid amount and its penalty.
struct UnpaidEntry
{
    double amount = 0;
    double penalty = 0;
    friend bool operator==(const UnpaidEntry &, const UnpaidEntry &) = default;
};

// Newest unpaid invoice first, the unpaid part of the opening balance last.
using UnpaidList = std::vector<UnpaidEntry>;

// "amount;penalty", as the records screen's list holds it.
std::string formatUnpaidEntry(const UnpaidEntry &entry);

// CSTOP / CDATASTOP of a consumer: penalties counted only up to the stop date.
struct PenaltyStop
{
    bool active = false; // CSTOP is "X"
    QDate date;          // CDATASTOP; a blank date with the mark stops every penalty
};

// The penalty of one amount invoiced at invoiceDate, at date (or at the stop date). When a
// penalty is due, appends the amount and the penalty to *unpaid.
double PenaltyForAmount(const AdminSettings &settings, const PenaltyStop &stop, QDate date, QDate invoiceDate,
                        double amount, UnpaidList *unpaid);

// An invoice as the balance reads it: DATAF and TOTAL.
struct InvoiceAmount
{
    QDate date;
    Money total;
};

// What the balance panel shows for one consumer at a date.
struct Balance
{
    Money opening;   // "Sold initial": REST
    Money invoiced;  // "Total facturat"
    Money collected; // "Total incasat": SUMA + RESTANTA
    Money rest;      // REST + invoiced - collected
    double penalties = 0;
    double restToPay = 0;            // "Rest de plata": rest + penalties
    bool enforcementAllowed = false; // "Executare silita": the shown rest to pay is at least 5.00
    UnpaidList unpaid;
};

// "Executare silita": the payment letters go to a consumer whose rest to pay, as the panel
// shows it ("0.00"), is at least 5.00. The records screen and quenta-report ask this one rule.
bool EnforcementAllowed(double restToPay);

// The balance at date. invoices are the consumer's invoices oldest first; today stands in for
// the oldest invoice date when there is none. Payments settle the oldest debts first, so the
// unpaid part is the newest invoices, walked newest first.
Balance ComputeBalance(const AdminSettings &settings, Money opening,
                       const std::vector<InvoiceAmount> &invoices, Money collected, const PenaltyStop &stop,
                       QDate date, QDate today);

// The penalty total of an unpaid amount at today, for invoice printing. invoices are the
// consumer's invoices newest first. The unpaid list it builds is its own and is dropped.
double ConsumerPenalties(const AdminSettings &settings, const std::vector<InvoiceAmount> &invoicesNewestFirst,
                         const PenaltyStop &stop, double unpaid, QDate today);

struct PaymentSplit
{
    double penalty = 0; // PENAL
    double current = 0; // SUMA
    double arrears = 0; // RESTANTA
};

// Splits a paid amount over the unpaid list of the balance at the payment date, oldest entry
// first; the newest invoice's entry takes the rest as current when the consumer has invoices.
PaymentSplit SplitPayment(const AdminSettings &settings, const UnpaidList &unpaid, bool hasInvoices,
                          double paid);

} // namespace billing
