// The rates are law, not settings: a change of the law is a new row here.
#include "billing/VatRates.h"

#include <algorithm>

namespace billing {

namespace {

void addDistinct(std::vector<int> &rates, int rate)
{
    if (std::find(rates.begin(), rates.end(), rate) == rates.end())
        rates.push_back(rate);
}

bool known(const std::vector<int> &rates, int rate)
{
    return std::find(rates.begin(), rates.end(), rate) != rates.end();
}

} // namespace

// The table is built on the first call and lives until the program ends, so references into it,
// such as those VatRatesOn returns, stay valid.
const std::vector<VatRates> &VatRateTable()
{
    // From 1 August 2025 the reduced rate that covers water and sewerage is 11 % (the 9 %
    // and 5 % rates are gone) and the standard rate 21 %.
    static const std::vector<VatRates> table{
        {QDate(), 9, 19},
        {QDate(2025, 8, 1), 11, 21},
    };
    return table;
}

const VatRates &VatRatesOn(QDate day)
{
    const std::vector<VatRates> &table = VatRateTable();
    const VatRates *found = &table.front();
    if (!day.isValid())
        return *found;
    // The rows run oldest first, so the last one begun by the day wins: 31 July 2025 gets 9 and
    // 19, 1 August 2025 gets 11 and 21.
    for (const VatRates &row : table)
        if (!row.from.isValid() || row.from <= day)
            found = &row;
    return *found;
}

int InvoiceVatPercent(const frame::AdminSettings &settings, QDate invoiceDate)
{
    return settings.CuTVA ? VatRatesOn(invoiceDate).reduced : 0;
}

std::vector<int> ReducedRatesBetween(QDate from, QDate to)
{
    std::vector<int> rates;
    if (!from.isValid() || !to.isValid() || to < from)
        return rates;
    // The rate at the start may come from a row begun before the period; the loop adds the rows
    // that begin inside it. July through August 2025 gives 9 and 11.
    addDistinct(rates, VatRatesOn(from).reduced);
    for (const VatRates &row : VatRateTable())
        if (row.from.isValid() && row.from > from && row.from <= to)
            addDistinct(rates, row.reduced);
    std::sort(rates.begin(), rates.end());
    return rates;
}

QString RatesText(const std::vector<int> &rates)
{
    QStringList parts;
    for (int rate : rates)
        parts << QString::number(rate);
    return parts.join(QStringLiteral(" si "));
}

std::vector<int> SupplierVatPercents()
{
    std::vector<int> rates{0};
    for (const VatRates &row : VatRateTable()) {
        addDistinct(rates, row.reduced);
        addDistinct(rates, row.standard);
    }
    std::sort(rates.begin(), rates.end());
    return rates;
}

QDate FirstDayOutside(const std::vector<int> &knownRates)
{
    // One missing rate of a row is enough: known rates 0, 9 and 19 give 1 August 2025. An invalid
    // date already means that nothing is missing, so the undated row answers with the first day of
    // year 1.
    for (const VatRates &row : VatRateTable())
        if (!known(knownRates, row.reduced) || !known(knownRates, row.standard))
            return row.from.isValid() ? row.from : QDate(1, 1, 1);
    return {};
}

} // namespace billing
