// The unpaid-invoice list and the summary situation.
#include "documents/reports/debts/UnpaidReports.h"

#include "billing/Rounding.h"
#include "documents/xls/TExportXLSModel.h"
#include "platform/sql/Database.h"
#include "platform/sql/RomanianCollation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>

namespace documents {

namespace {

// The result stays an invalid date when no dated invoice falls on or before the given date;
// invoices without a valid date are passed over.
QDate oldestInvoiceUpTo(const DebtData &data, QDate date)
{
    QDate oldest;
    for (const DebtAmount &i : data.amounts)
        if (i.DATAF.isValid() && i.DATAF <= date && (!oldest.isValid() || i.DATAF < oldest))
            oldest = i.DATAF;
    return oldest;
}

} // namespace

// Walks the consumers in IDOM order and gives each one his opening-balance row first, if any of it
// is open, then his open invoices in the order the walk returns them.
std::vector<UnpaidInvoiceRow> BuildUnpaidInvoices(const frame::AdminSettings &settings, const DebtData &data,
                                                  QDate date, QDate today,
                                                  const std::function<void()> &every100)
{
    // One opening date serves all consumers, taken from the oldest invoice of the whole data, so
    // data has to hold every consumer for the penalties to be comparable between reports.
    const QDate openingDate = SharedOpeningDate(oldestInvoiceUpTo(data, date), today);
    // Pointers into data are sorted instead of copies; they hold because data is const here and
    // outlives the function.
    std::vector<const DebtConsumer *> consumers;
    consumers.reserve(data.consumers.size());
    for (const DebtConsumer &c : data.consumers)
        consumers.push_back(&c);
    std::stable_sort(consumers.begin(), consumers.end(),
                     [](const DebtConsumer *a, const DebtConsumer *b) { return a->IDOM < b->IDOM; });

    std::vector<UnpaidInvoiceRow> rows;
    std::size_t walked = 0;
    for (const DebtConsumer *c : consumers) {
        // Called just before the 100th, 200th and so on consumer is walked: 250 consumers give two
        // calls.
        if (every100 && ++walked % 100 == 0)
            every100();
        const std::span<const DebtAmount> invoices = data.invoicesOf(c->IDOM, date);
        const DebtWalkResult walk = WalkDebts(
            settings, {c->REST, data.paymentsOf(c->IDOM).upToDate, invoices, date, c->stop, openingDate});
        // The record of -1 marks a row that stands for no invoice, so ListUnpaidPenaltiesRows does
        // not look up a series and number for it.
        if (walk.openingOpen > Money())
            rows.push_back({c->IDOM, QStringLiteral("L.R."), 0, openingDate, walk.openingOpen,
                            walk.openingPenalty, c->ADRESA, c->NUMEP, -1});
        for (const OpenInvoice &o : walk.open) {
            // o.index counts within the span handed to WalkDebts, not within data.amounts, so it
            // must be resolved through that same span.
            const DebtInvoice &i = data.invoice(invoices[o.index]);
            rows.push_back({c->IDOM, QString::fromStdString(i.SERIEF), i.NRF, i.DATAF, o.open, o.penalty,
                            c->ADRESA, c->NUMEP, i.record});
        }
    }
    return rows;
}

std::vector<UnpaidInvoiceRow>
ListUnpaidPenaltiesRows(platform::Database &db, const frame::AdminSettings &settings, QDate date, QDate today,
                        const std::function<void(int maximum)> &start, const std::function<void()> &step)
{
    if (start) {
        // A step for the tables read, one per 100 consumers walked and one for the list written.
        platform::Statement count = db.prepare("SELECT COUNT(*) FROM Oameni");
        // With 250 consumers the maximum is 4: one step after the load, two during the walk, and
        // the last left to the caller for writing the list.
        start(2 + int((count.step() ? count.toInt(0) : 0) / 100));
    }
    // The series and numbers are read for the unpaid invoices only, by their records, in the
    // read that found them: decoding them for every invoice took longer than the rest.
    std::vector<UnpaidInvoiceRow> rows = db.readConsistently([&] {
        const DebtData data = LoadDebtData(db, std::nullopt, date, InvoiceRecords);
        if (step)
            step();
        std::vector<UnpaidInvoiceRow> unpaid = BuildUnpaidInvoices(settings, data, date, today, [&] {
            if (step)
                step();
            db.pausePoint(100);
        });
        // records and at run in parallel: rows with records -1, 7 and 9 give records {7, 9} and at
        // {1, 2}, so the reader's answer number 1 belongs to unpaid[2].
        std::vector<std::int64_t> records;
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < unpaid.size(); ++i)
            if (unpaid[i].record >= 0) {
                records.push_back(unpaid[i].record);
                at.push_back(i);
            }
        ReadInvoiceNumbers(db, records, [&](std::size_t i, std::string series, std::int64_t number) {
            unpaid[at[i]].SERIEF = QString::fromStdString(series);
            unpaid[at[i]].NRF = number;
        });
        return unpaid;
    });
    struct Key
    {
        std::string name, address;
    };
    // The names are converted once per row rather than at every comparison. Each key carries its
    // row's index, so rows must stay unmoved until the sort is done.
    std::vector<std::pair<Key, std::size_t>> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keys.push_back({{rows[i].NUMEP.toStdString(), rows[i].ADRESA.toStdString()}, i});
    std::stable_sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
        if (const int n = platform::compareRomanian(a.first.name, b.first.name))
            return n < 0;
        if (const int n = platform::compareRomanian(a.first.address, b.first.address))
            return n < 0;
        // Dates order the rows of one name and address; full ties keep the IDOM and walk order
        // they were built in.
        return rows[a.second].DATAF < rows[b.second].DATAF;
    });
    std::vector<UnpaidInvoiceRow> sorted;
    sorted.reserve(rows.size());
    // Every index occurs once among the keys, so no row is moved from twice.
    for (const auto &k : keys)
        sorted.push_back(std::move(rows[k.second]));
    return sorted;
}

// "12A" gives 12, while "A12" and an empty text give 0. A number too large for a double comes back
// as infinity and also counts as 0.
double RollNumber(const QString &rol)
{
    // As the engine casts text to a number: the longest leading number, else 0.
    const QByteArray bytes = rol.trimmed().toLatin1();
    char *end = nullptr;
    const double value = std::strtod(bytes.constData(), &end);
    return end == bytes.constData() || !std::isfinite(value) ? 0 : value;
}

std::vector<SummaryRow> SummarySituationRows(platform::Database &db, const frame::AdminSettings &settings,
                                             const std::optional<QString> &locality, SummaryOrder order,
                                             QDate today)
{
    // The penalties are those of every consumer at today; the filter applies to the rows.
    const DebtData data =
        db.readConsistently([&] { return LoadDebtData(db, std::nullopt, today, InvoiceAmounts); });
    std::unordered_map<std::int64_t, double> penalties;
    // Adds up the penalties of all of a consumer's rows, his opening balance included.
    for (const UnpaidInvoiceRow &r : BuildUnpaidInvoices(settings, data, today, today))
        penalties[r.IDOM] += r.PENAL;

    // Ordered by IDOM, so that rows equal under the final sort come out in a fixed order.
    std::map<std::int64_t, SummaryRow> byId;
    for (const DebtConsumer &c : data.consumers) {
        // The first entry of an IDOM supplies the identity columns; a repeated one only adds its
        // REST to the debt.
        const auto [it, fresh] = byId.try_emplace(c.IDOM);
        if (fresh)
            it->second = {
                c.IDOM,   c.NUMEP, c.ROL, c.CNP, c.LOC, c.ADRESA, c.TIP ? MeterKindText(*c.TIP) : QString(),
                c.SERIEC, c.IDX,   {},    {}};
        it->second.DATORIE = it->second.DATORIE + c.REST;
    }
    // The debt is REST plus all invoices less all payments, so 50, 100 and 120 leave 30. The index
    // brackets create a row for an IDOM that has invoices but no consumer entry, and the end of
    // the range is exclusive.
    for (const auto &[idom, range] : data.invoiceRange) {
        SummaryRow &row = byId[idom];
        for (std::size_t i = range.first; i < range.second; ++i)
            row.DATORIE = row.DATORIE + data.amounts[i].TOTAL;
    }
    for (const auto &[idom, paid] : data.payments)
        byId[idom].DATORIE = byId[idom].DATORIE - paid.all;

    struct Keyed
    {
        SummaryRow row;
        std::string loc, rol, name;
        double roln;
    };
    std::vector<Keyed> rows;
    for (auto &[idom, row] : byId) {
        // Rows created by the invoice or payment loops have no IDOM yet, so it is set from the
        // map's key.
        row.IDOM = idom;
        // The match is exact, and a row without a consumer entry has an empty LOC, so it drops out
        // under any named locality.
        if (locality && row.LOC != *locality)
            continue;
        if (const auto p = penalties.find(idom); p != penalties.end())
            row.PENAL = p->second;
        rows.push_back({row, row.LOC.toStdString(), row.ROL.toStdString(), row.NUMEP.toStdString(),
                        RollNumber(row.ROL)});
    }
    std::stable_sort(rows.begin(), rows.end(), [order](const Keyed &a, const Keyed &b) {
        if (const int n = platform::compareRomanian(a.loc, b.loc))
            return n < 0;
        // Roll numbers compare as numbers first, which puts 9 before 10; "12" and "12A" tie at 12
        // and are then settled by their text. In any other order only the name decides within a
        // locality.
        if (order == SummaryOrder::Roll) {
            if (a.roln != b.roln)
                return a.roln < b.roln;
            if (const int n = platform::compareRomanian(a.rol, b.rol))
                return n < 0;
        }
        return platform::compareRomanian(a.name, b.name) < 0;
    });
    std::vector<SummaryRow> out;
    out.reserve(rows.size());
    for (Keyed &k : rows)
        out.push_back(std::move(k.row));
    return out;
}

} // namespace documents
