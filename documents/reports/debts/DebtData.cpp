// Reading the debt reports' tables.
#include "documents/reports/debts/DebtData.h"

#include "billing/Rounding.h"
#include "platform/sql/Database.h"

#include <algorithm>
#include <map>

namespace documents {

namespace {

QString text(const platform::Statement &st, int column)
{
    return QString::fromStdString(st.toText(column)).trimmed();
}

QDate date(const platform::Statement &st, int column)
{
    // "YYYY-MM-DD", as the tables give dates, read straight from its digits: a report reads
    // every invoice's date, and Qt's parser of the same text costs more than the rest of the row.
    const std::string text = st.toText(column);
    const auto digits = [&text](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
        if (year >= 0 && month >= 0 && day >= 0)
            return QDate(year, month, day);
    }
    return QDate::fromString(QString::fromStdString(text), Qt::ISODate);
}

std::string trimmed(std::string s)
{
    const auto blank = [](char c) { return c == ' '; };
    while (!s.empty() && blank(s.back()))
        s.pop_back();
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
    if (it == invoiceRange.end())
        return {};
    return std::span<const DebtAmount>(amounts).subspan(it->second.first,
                                                        it->second.second - it->second.first);
}

std::span<const DebtAmount> DebtData::invoicesOf(std::int64_t idom, QDate d) const
{
    const std::span<const DebtAmount> all = invoicesOf(idom);
    const auto end =
        std::upper_bound(all.begin(), all.end(), d, [](QDate v, const DebtAmount &i) { return v < i.DATAF; });
    return all.first(static_cast<std::size_t>(end - all.begin()));
}

DebtPayments DebtData::paymentsOf(std::int64_t idom) const
{
    const auto it = payments.find(idom);
    return it == payments.end() ? DebtPayments{} : it->second;
}

DebtData LoadDebtData(platform::Database &db, const std::optional<QString> &locality, QDate paymentsDate,
                      unsigned invoiceColumns)
{
    DebtData data;
    platform::ReadTransaction tx = db.readTransaction();
    {
        std::string sql =
            "SELECT IDOM, NUMEP, ROL, CNP, LOC, ADRESA, SERIEC, CANAL, TIP, IDX, COTA, REST, CSTOP, "
            "CDATASTOP FROM Oameni";
        if (locality)
            sql += " WHERE LOC=?";
        sql += " ORDER BY LOC, NUMEP";
        platform::Statement st = db.prepare(sql);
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
            if (!st.isNull(8))
                c.TIP = static_cast<int>(st.toInt(8));
            c.IDX = st.toInt(9);
            c.COTA = st.toDouble(10);
            c.REST = billing::storedAmount(st.toDouble(11));
            c.stop.active = text(st, 12) == QLatin1String("X");
            c.stop.date = date(st, 13);
            data.consumers.push_back(std::move(c));
        }
    }
    {
        // Columns a report does not print are not read: the series above all costs its decoding.
        const bool numbers = invoiceColumns & InvoiceNumbers, indexes = invoiceColumns & InvoiceIndexes,
                   records = invoiceColumns & InvoiceRecords;
        platform::Statement st =
            db.prepare(std::string("SELECT IDOM, DATAF, TOTAL") + (numbers ? ", SERIEF, NRF" : "") +
                       (indexes ? ", IDX0, IDX1" : "") + (records ? ", rowid" : "") + " FROM Facturi");
        const int more = numbers ? 5 : 3;
        const int record = more + (indexes ? 2 : 0);
        while (st.step())
            data.invoices.push_back({st.toInt(0), numbers ? trimmed(st.toText(3)) : std::string(),
                                     numbers ? st.toInt(4) : 0, date(st, 1),
                                     billing::storedAmount(st.toDouble(2)), indexes ? st.toInt(more) : 0,
                                     indexes ? st.toInt(more + 1) : 0, records ? st.toInt(record) : -1});
        // Grouped by consumer (a counting sort), then each consumer's few invoices by date;
        // invoices of one day keep their table order. Cheaper than the engine's sort over the
        // virtual table or a sort of the whole list.
        std::map<std::int64_t, std::size_t> next;
        for (const DebtInvoice &i : data.invoices)
            ++next[i.IDOM];
        std::size_t at = 0;
        for (auto &[idom, count] : next) {
            data.invoiceRange.emplace(idom, std::make_pair(at, at + count));
            const std::size_t start = at;
            at += count;
            count = start;
        }
        data.amounts.resize(data.invoices.size());
        for (std::size_t i = 0; i < data.invoices.size(); ++i) {
            const DebtInvoice &invoice = data.invoices[i];
            data.amounts[next[invoice.IDOM]++] = {invoice.DATAF, invoice.TOTAL,
                                                  static_cast<std::uint32_t>(i)};
        }
        for (const auto &[idom, range] : data.invoiceRange)
            std::stable_sort(data.amounts.begin() + static_cast<std::ptrdiff_t>(range.first),
                             data.amounts.begin() + static_cast<std::ptrdiff_t>(range.second),
                             [](const DebtAmount &a, const DebtAmount &b) { return a.DATAF < b.DATAF; });
    }
    {
        // Summed here rather than grouped by the engine, which would sort every receipt.
        const std::string limit = iso(paymentsDate);
        platform::Statement st = db.prepare("SELECT IDOM, DATAC, SUMA, RESTANTA FROM Chitante");
        while (st.step()) {
            const Money paid = billing::storedAmount(st.toDouble(2)) + billing::storedAmount(st.toDouble(3));
            DebtPayments &p = data.payments[st.toInt(0)];
            p.all = p.all + paid;
            if (st.toText(1) <= limit)
                p.upToDate = p.upToDate + paid;
        }
    }
    tx.commit();
    return data;
}

} // namespace documents
