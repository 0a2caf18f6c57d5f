// Reading the debt reports' tables.
#include "documents/reports/debts/DebtData.h"

#include "billing/Rounding.h"
#include "platform/sql/Database.h"

#include <algorithm>
#include <unordered_map>

namespace documents {

namespace {

QString text(const platform::Statement &st, int column)
{
    // Trimming here lets later code compare and join the fields directly, as the "X" test for
    // CSTOP does.
    return QString::fromStdString(st.toText(column)).trimmed();
}

QDate date(const platform::Statement &st, int column)
{
    // "YYYY-MM-DD", as the tables give dates, read straight from its digits: a report reads
    // every invoice's date, and Qt's parser of the same text costs more than the rest of the row.
    const std::string text = st.toText(column);
    // Reads count digits starting at from, or gives -1 at the first character that is not a digit.
    // On "2024-03-15", digits(5, 2) gives 3.
    const auto digits = [&text](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    // The length is tested first, which keeps every index used here and in digits inside the
    // string.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
        // Digits that name no real day, such as month 13, still go to QDate, which makes an
        // invalid date of them.
        if (year >= 0 && month >= 0 && day >= 0)
            return QDate(year, month, day);
    }
    // Text of any other shape goes to Qt's parser; empty text ends as an invalid date.
    return QDate::fromString(QString::fromStdString(text), Qt::ISODate);
}

std::string trimmed(std::string s)
{
    // Only the space character counts as blank here, while text() above drops all white space.
    const auto blank = [](char c) { return c == ' '; };
    while (!s.empty() && blank(s.back()))
        s.pop_back();
    // A string of spaces only is already empty by now, so first equals begin() and the erase
    // removes nothing.
    const auto first = std::find_if_not(s.begin(), s.end(), blank);
    s.erase(s.begin(), first);
    return s;
}

} // namespace

void ReadInvoiceNumbers(platform::Database &db, const std::vector<std::int64_t> &records,
                        const std::function<void(std::size_t, std::string, std::int64_t)> &each)
{
    platform::Statement st = db.prepare("SELECT SERIEF, NRF FROM Facturi WHERE rowid=?");
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The statement is prepared once for the whole list and must be reset before the next
        // record is bound.
        st.reset();
        st.bind(1, records[i]);
        if (st.step())
            each(i, trimmed(st.toText(0)), st.toInt(1));
    }
}

namespace {

std::string iso(QDate d)
{
    return d.toString(Qt::ISODate).toStdString();
}

} // namespace

std::span<const DebtAmount> DebtData::invoicesOf(std::int64_t idom) const
{
    const auto it = invoiceRange.find(idom);
    // Only consumers with at least one invoice have a range, so a missing entry means an empty
    // list and not an error.
    if (it == invoiceRange.end())
        return {};
    // The range is a half-open pair of positions, while subspan wants a length. The span looks
    // into amounts without owning it, so it must not outlive that list or a change to it.
    return std::span<const DebtAmount>(amounts).subspan(it->second.first,
                                                        it->second.second - it->second.first);
}

std::span<const DebtAmount> DebtData::invoicesOf(std::int64_t idom, QDate d) const
{
    const std::span<const DebtAmount> all = invoicesOf(idom);
    // Finds the first invoice dated after d, so those of day d itself are kept. It relies on the
    // ascending dates: for days 1, 5, 5, 9 and d = 5, end stands at the 9 and three invoices are
    // returned.
    const auto end =
        std::upper_bound(all.begin(), all.end(), d, [](QDate v, const DebtAmount &i) { return v < i.DATAF; });
    return all.first(static_cast<std::size_t>(end - all.begin()));
}

DebtInvoice DebtData::invoice(const DebtAmount &amount) const
{
    // The amounts were regrouped after reading but the other columns were not, so they are reached
    // by the row the amount carries, never by its position in amounts.
    const std::size_t at = amount.row;
    DebtInvoice i;
    i.DATAF = amount.DATAF;
    i.TOTAL = amount.TOTAL;
    // An empty column is one the load was not asked for; its fields then keep their defaults, for
    // example record at -1.
    if (!invoices.series.empty()) {
        i.SERIEF = invoices.seriesNames[invoices.series[at]];
        i.NRF = invoices.NRF[at];
    }
    if (!invoices.IDX0.empty()) {
        i.IDX0 = invoices.IDX0[at];
        i.IDX1 = invoices.IDX1[at];
    }
    if (!invoices.record.empty())
        i.record = invoices.record[at];
    return i;
}

DebtPayments DebtData::paymentsOf(std::int64_t idom) const
{
    const auto it = payments.find(idom);
    // A consumer without receipts gets default sums, so callers need no test of their own.
    return it == payments.end() ? DebtPayments{} : it->second;
}

DebtData LoadDebtData(platform::Database &db, const std::optional<QString> &locality, QDate paymentsDate,
                      unsigned invoiceColumns)
{
    // One state of the folder, read while other workstations go on committing (the reports
    // read it inside their own such read, which this one joins).
    return db.readConsistently([&] {
        DebtData data;
        {
            std::string sql =
                "SELECT IDOM, NUMEP, ROL, CNP, LOC, ADRESA, SERIEC, CANAL, TIP, IDX, COTA, REST, CSTOP, "
                "CDATASTOP FROM Oameni";
            if (locality)
                sql += " WHERE LOC=?";
            sql += " ORDER BY LOC, NUMEP";
            platform::Statement st = db.prepare(sql);
            // The placeholder exists only when the condition was added, so the bind must follow
            // the same test.
            if (locality)
                st.bind(1, locality->toStdString());
            while (st.step()) {
                DebtConsumer c;
                c.IDOM = st.toInt(0);
                c.NUMEP = text(st, 1);
                c.ROL = text(st, 2);
                c.CNP = text(st, 3);
                c.LOC = text(st, 4);
                c.ADRESA = text(st, 5);
                c.SERIEC = text(st, 6);
                c.CANAL = text(st, 7);
                // TIP stays empty for a NULL cell, which keeps it distinct from a stored 0.
                if (!st.isNull(8))
                    c.TIP = static_cast<int>(st.toInt(8));
                c.IDX = st.toInt(9);
                c.COTA = st.toDouble(10);
                c.REST = billing::storedAmount(st.toDouble(11));
                // Exactly "X", after trimming, switches the stop on; any other text leaves it off.
                c.stop.active = text(st, 12) == QLatin1String("X");
                c.stop.date = date(st, 13);
                data.consumers.push_back(std::move(c));
            }
        }
        {
            // Columns a report does not print are not read: the series above all costs its decoding.
            const bool numbers = invoiceColumns & InvoiceNumbers, indexes = invoiceColumns & InvoiceIndexes,
                       records = invoiceColumns & InvoiceRecords;
            // The column positions depend on which groups are asked for: IDOM, DATAF and TOTAL are
            // always 0 to 2, and the optional ones follow in this fixed order. A change here must
            // be matched in more and record below.
            platform::Statement st =
                db.prepare(std::string("SELECT IDOM, DATAF, TOTAL") + (numbers ? ", SERIEF, NRF" : "") +
                           (indexes ? ", IDX0, IDX1" : "") + (records ? ", rowid" : "") + " FROM Facturi");
            // Position of IDX0 when the indexes are read: after SERIEF and NRF (3 and 4) if they
            // are there, else directly after TOTAL.
            const int more = numbers ? 5 : 3;
            // rowid comes last: position 3 when only records are asked for, 7 when all three
            // groups are.
            const int record = more + (indexes ? 2 : 0);
            // Sized once for the whole table: grown as they fill, the lists would for a while be held
            // twice over.
            const auto expected =
                static_cast<std::size_t>(std::max<std::int64_t>(0, db.recordsHint("Facturi")));
            DebtInvoices &columns = data.invoices;
            // Each invoice's consumer, numbered in the order the consumers were met, until the
            // invoices are grouped.
            std::vector<std::uint32_t> owners;
            owners.reserve(expected);
            // met gives each IDOM a small running number, metIdoms leads back from the number to
            // the IDOM, and counts holds the invoices of each number.
            std::unordered_map<std::int64_t, std::uint32_t> met;
            std::vector<std::int64_t> metIdoms;
            std::vector<std::size_t> counts;
            data.amounts.reserve(expected);
            if (numbers) {
                columns.series.reserve(expected);
                columns.NRF.reserve(expected);
            }
            if (indexes) {
                columns.IDX0.reserve(expected);
                columns.IDX1.reserve(expected);
            }
            if (records)
                columns.record.reserve(expected);
            std::unordered_map<std::string, std::uint32_t> seriesIds;
            while (st.step()) {
                // The new number is stored only if the IDOM was not met before. For invoices of
                // IDOM 70, 12, 70 the owners become 0, 1, 0, metIdoms {70, 12} and counts {2, 1}.
                const auto [owner, fresh] =
                    met.try_emplace(st.toInt(0), static_cast<std::uint32_t>(metIdoms.size()));
                if (fresh) {
                    metIdoms.push_back(owner->first);
                    counts.push_back(0);
                }
                ++counts[owner->second];
                owners.push_back(owner->second);
                // The row is the list's size before this entry is added, so it equals the
                // invoice's index in owners and in every column read.
                data.amounts.push_back({date(st, 1), billing::storedAmount(st.toDouble(2)),
                                        static_cast<std::uint32_t>(data.amounts.size())});
                if (numbers) {
                    std::string series = trimmed(st.toText(3));
                    // The map keeps its own copy of the text as key, which leaves series free to
                    // be moved into seriesNames afterwards. Each invoice then holds only the small
                    // id.
                    const auto [id, fresh] =
                        seriesIds.try_emplace(series, static_cast<std::uint32_t>(columns.seriesNames.size()));
                    if (fresh)
                        columns.seriesNames.push_back(std::move(series));
                    columns.series.push_back(id->second);
                    columns.NRF.push_back(st.toInt(4));
                }
                if (indexes) {
                    columns.IDX0.push_back(st.toInt(more));
                    columns.IDX1.push_back(st.toInt(more + 1));
                }
                if (records)
                    columns.record.push_back(static_cast<std::uint32_t>(st.toInt(record)));
            }
            columns.count = data.amounts.size();
            // Grouped by consumer, ascending, in place: each invoice is moved straight to its
            // consumer's stretch of the list (a second list would hold them all twice). Then each
            // consumer's few invoices by date; invoices of one day keep their table order.
            std::vector<std::uint32_t> ascending(metIdoms.size());
            for (std::uint32_t i = 0; i < ascending.size(); ++i)
                ascending[i] = i;
            // Sorts the running numbers, not the invoices. With metIdoms {70, 12}, ascending
            // becomes {1, 0}.
            std::sort(ascending.begin(), ascending.end(),
                      [&](std::uint32_t a, std::uint32_t b) { return metIdoms[a] < metIdoms[b]; });
            std::vector<std::uint32_t> groupOf(metIdoms.size());
            std::vector<std::size_t> next, ends;
            next.reserve(ascending.size());
            ends.reserve(ascending.size());
            for (const std::uint32_t consumer : ascending) {
                // Each stretch begins where the one before ends. With counts {2, 1}, IDOM 12 gets
                // [0, 1) and IDOM 70 gets [1, 3).
                const std::size_t start = ends.empty() ? 0 : ends.back();
                data.invoiceRange.emplace(metIdoms[consumer],
                                          std::make_pair(start, start + counts[consumer]));
                // Turns a running number into the place of its stretch: in the example groupOf is
                // {1, 0}.
                groupOf[consumer] = static_cast<std::uint32_t>(next.size());
                // next is the first slot of the stretch not yet settled and moves forward; ends
                // stays fixed.
                next.push_back(start);
                ends.push_back(start + counts[consumer]);
            }
            // From here owners holds stretches instead of running numbers: 0, 1, 0 becomes 1, 0,
            // 1. It stays in table order while the amounts move.
            for (std::uint32_t &owner : owners)
                owner = groupOf[owner];
            // Millions of invoices take seconds to group: a read that lets writers in pauses as it
            // goes (Database::pausePoint).
            constexpr std::size_t movesPerPause = 1024;
            std::size_t moves = 0;
            // Slots of a stretch before its next already hold their final consumer. Each pass
            // settles one invoice, in place or by a swap into its home stretch, so the passes
            // equal the invoices. In the example row 0 is swapped from slot 0 to slot 1, row 1
            // lands in slot 0 and row 2 stays: rows 1, 0, 2.
            for (std::size_t group = 0; group < next.size(); ++group) {
                while (next[group] < ends[group]) {
                    if (++moves % movesPerPause == 0)
                        db.pausePoint(movesPerPause);
                    DebtAmount &amount = data.amounts[next[group]];
                    // Looked up by the row the entry carries, because its slot changes with the
                    // swaps.
                    const auto home = static_cast<std::size_t>(owners[amount.row]);
                    if (home == group)
                        ++next[group];
                    else
                        std::swap(amount, data.amounts[next[home]++]);
                }
            }
            // The map's order does not matter here, as the stretches do not overlap.
            for (const auto &[idom, range] : data.invoiceRange) {
                db.pausePoint(static_cast<int>(range.second - range.first));
                // The swaps above do not keep table order and std::sort is not stable, so the row
                // must decide between equal dates.
                std::sort(data.amounts.begin() + static_cast<std::ptrdiff_t>(range.first),
                          data.amounts.begin() + static_cast<std::ptrdiff_t>(range.second),
                          [](const DebtAmount &a, const DebtAmount &b) {
                              return a.DATAF < b.DATAF || (a.DATAF == b.DATAF && a.row < b.row);
                          });
            }
        }
        {
            // Summed here rather than grouped by the engine, which would sort every receipt.
            const std::string limit = iso(paymentsDate);
            platform::Statement st = db.prepare("SELECT IDOM, DATAC, SUMA, RESTANTA FROM Chitante");
            while (st.step()) {
                // Each part becomes Money before the addition, so the sums are not built up in
                // doubles.
                const Money paid =
                    billing::storedAmount(st.toDouble(2)) + billing::storedAmount(st.toDouble(3));
                // The first receipt of a consumer creates his entry, from which the sums grow.
                DebtPayments &p = data.payments[st.toInt(0)];
                p.all = p.all + paid;
                // Dates written as YYYY-MM-DD sort as text just as they do as dates, so no parsing
                // is needed: "2024-03-09" is within a limit of "2024-03-15", and a receipt of the
                // limit's own day counts too.
                if (st.toText(1) <= limit)
                    p.upToDate = p.upToDate + paid;
            }
        }
        return data;
    });
}

} // namespace documents
