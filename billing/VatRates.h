// The VAT rates by date: the reduced rate that covers water supply, sewerage and the
// subscription, and the standard rate. Every computation and every text that names a
// rate asks this table for the rate in force on the document's date.
#pragma once

#include "frame/core/AdminSettings.h"

#include <QDate>
#include <QString>

#include <vector>

namespace billing {

struct VatRates
{
    QDate from;       // first day in force; invalid for the row in force before every change
    int reduced = 0;  // percent: water, sewerage, subscription
    int standard = 0; // percent
};

// Every set of rates, oldest first.
const std::vector<VatRates> &VatRateTable();

// The rates in force on a day; an invalid day takes the oldest row.
const VatRates &VatRatesOn(QDate day);

// The rate, in percent, of an invoice's water, sewerage and subscription on its date:
// the reduced rate in force then, or 0 when the service charges no VAT (CuTVA off).
int InvoiceVatPercent(const frame::AdminSettings &settings, QDate invoiceDate);

// The reduced rates in force on some day from `from` through `to`, ascending and distinct.
std::vector<int> ReducedRatesBetween(QDate from, QDate to);

// "9", "9 si 11": rates as a document names them.
QString RatesText(const std::vector<int> &rates);

// Every rate a supplier invoice may carry: 0 and every reduced and standard rate of the
// table, ascending and distinct.
std::vector<int> SupplierVatPercents();

// The first day on which the table puts in force a rate outside `known`; invalid when
// every row keeps to them.
QDate FirstDayOutside(const std::vector<int> &known);

} // namespace billing
