// The collection list's rows.
#include "documents/reports/debts/CollectionList.h"

#include "billing/Rounding.h"
#include "frame/core/Checks.h"
#include "platform/sql/RomanianCollation.h"

#include <algorithm>

namespace documents {

QString CollectionAddress(const DebtConsumer &c, bool oneLocality)
{
    const QString text = oneLocality
                             ? c.ADRESA.trimmed()
                             : (c.ADRESA.trimmed() + QStringLiteral(", ") + c.LOC.trimmed()).trimmed();
    return text.left(CollectionAddressWidth);
}

CollectionListRow CollectionListRowOf(const frame::AdminSettings &settings, const DebtData &data,
                                      const DebtConsumer &c, bool oneLocality, QDate today)
{
    CollectionListRow row;
    row.IDOM = c.IDOM;
    row.NUMEP = c.NUMEP;
    row.ADRESA = CollectionAddress(c, oneLocality);
    const std::span<const DebtAmount> invoices = data.invoicesOf(c.IDOM);
    const Money paid = data.paymentsOf(c.IDOM).all;
    if (invoices.empty())
        row.IDX1 = c.IDX;
    else {
        row.IDX0 = data.invoice(invoices.back()).IDX0;
        row.IDX1 = data.invoice(invoices.back()).IDX1;
    }
    const QDate first = invoices.empty() ? QDate() : invoices.front().DATAF;
    const DebtWalkResult walk = WalkDebts(
        settings, {c.REST, paid, invoices, today, c.stop, ConsumerOpeningDate(settings, first, today)});
    row.TOTAL = frame::RoundHalfUp(billing::toDouble(walk.owed()));
    row.PENAL = frame::RoundHalfUp(walk.penalties);
    return row;
}

std::vector<CollectionListRow> ListToCollectRows(platform::Database &db, const frame::AdminSettings &settings,
                                                 const std::optional<QString> &locality, QDate today)
{
    const DebtData data = LoadDebtData(db, locality, today, InvoiceIndexes);
    std::vector<std::pair<std::string, CollectionListRow>> keyed;
    keyed.reserve(data.consumers.size());
    for (const DebtConsumer &c : data.consumers)
        keyed.emplace_back(c.NUMEP.toStdString(),
                           CollectionListRowOf(settings, data, c, locality.has_value(), today));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return platform::compareRomanian(a.first, b.first) < 0;
    });
    std::vector<CollectionListRow> rows;
    rows.reserve(keyed.size());
    for (auto &k : keyed)
        rows.push_back(std::move(k.second));
    return rows;
}

} // namespace documents
