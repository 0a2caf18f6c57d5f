// The collection list's rows.
#include "documents/reports/debts/CollectionList.h"

#include "billing/Rounding.h"
#include "frame/core/Checks.h"
#include "platform/sql/Database.h"
#include "platform/sql/RomanianCollation.h"

#include <QStringList>

#include <algorithm>

namespace documents {

QString CollectionAddress(const DebtConsumer &c, bool oneLocality)
{
    QStringList parts{c.ADRESA.trimmed()};
    if (!oneLocality)
        parts << c.LOC.trimmed();
    // An empty QString matches any empty part, so a blank ADRESA disappears as well as a blank
    // LOC: with ADRESA blank and LOC "Iasi" the result is "Iasi", with no comma in front.
    parts.removeAll(QString());
    // The cut comes after the join, so an over-long address loses the end of its locality first.
    return parts.join(QStringLiteral(", ")).left(CollectionAddressWidth);
}

CollectionListRow CollectionListRowOf(const frame::AdminSettings &settings, const DebtData &data,
                                      const DebtConsumer &c, bool oneLocality, QDate today,
                                      std::pair<std::int64_t, std::int64_t> lastIndexes)
{
    CollectionListRow row;
    row.IDOM = c.IDOM;
    row.NUMEP = c.NUMEP;
    row.ADRESA = CollectionAddress(c, oneLocality);
    const std::span<const DebtAmount> invoices = data.invoicesOf(c.IDOM);
    const Money paid = data.paymentsOf(c.IDOM).all;
    // Without invoices there is no pair of indexes to show: the consumer's own IDX stands as the
    // new index and IDX0 stays 0.
    if (invoices.empty())
        row.IDX1 = c.IDX;
    else {
        row.IDX0 = lastIndexes.first;
        row.IDX1 = lastIndexes.second;
    }
    // An invalid date tells ConsumerOpeningDate that there is no invoice, and it then counts from
    // today.
    const QDate first = invoices.empty() ? QDate() : invoices.front().DATAF;
    const DebtWalkResult walk = WalkDebts(
        settings, {c.REST, paid, invoices, today, c.stop, ConsumerOpeningDate(settings, first, today)});
    // TOTAL leaves the penalties out; they are rounded on their own into PENAL, so the two columns
    // can be added without counting anything twice.
    row.TOTAL = frame::RoundHalfUp(billing::toDouble(walk.owed()));
    row.PENAL = frame::RoundHalfUp(walk.penalties);
    return row;
}

std::vector<CollectionListRow> ListToCollectRows(platform::Database &db, const frame::AdminSettings &settings,
                                                 const std::optional<QString> &locality, QDate today)
{
    // The indexes are read for each consumer's last invoice only, by its record, in the read
    // that found it: held for every invoice they took more memory than the rest.
    DebtData data;
    // Runs parallel to data.consumers: entry i belongs to consumer i, and stays {0, 0} when he has
    // no invoice.
    std::vector<std::pair<std::int64_t, std::int64_t>> lastIndexes;
    db.readConsistently([&] {
        data = LoadDebtData(db, locality, today, InvoiceRecords);
        lastIndexes.assign(data.consumers.size(), {});
        platform::Statement st = db.prepare("SELECT IDX0, IDX1 FROM Facturi WHERE rowid=?");
        for (std::size_t i = 0; i < data.consumers.size(); ++i) {
            const std::span<const DebtAmount> invoices = data.invoicesOf(data.consumers[i].IDOM);
            if (invoices.empty())
                continue;
            // The one prepared statement serves every consumer, so it is reset before its next
            // record is bound.
            st.reset();
            // The invoices are in ascending date order, so back() is the newest; among several of
            // one day it is the last in table order. Its record is filled because the load asked
            // for InvoiceRecords.
            st.bind(1, data.invoice(invoices.back()).record);
            if (st.step())
                lastIndexes[i] = {st.toInt(0), st.toInt(1)};
        }
    });
    // Each name is converted to UTF-8 once here, not again at every comparison of the sort.
    std::vector<std::pair<std::string, CollectionListRow>> keyed;
    keyed.reserve(data.consumers.size());
    for (std::size_t i = 0; i < data.consumers.size(); ++i)
        keyed.emplace_back(data.consumers[i].NUMEP.toStdString(),
                           CollectionListRowOf(settings, data, data.consumers[i], locality.has_value(), today,
                                               lastIndexes[i]));
    // A stable sort keeps consumers whose names compare equal in the order they were loaded, by
    // LOC.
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
