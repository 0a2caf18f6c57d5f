// Reading the debt reports' tables.
#include "documents/reports/debts/DebtData.h"

#include "billing/Rounding.h"
#include "platform/sql/Database.h"

#include <algorithm>

namespace documents {

namespace {

QString text(const platform::Statement &st, int column)
{
    return QString::fromStdString(st.toText(column)).trimmed();
}

QDate date(const platform::Statement &st, int column)
{
    return QDate::fromString(QString::fromStdString(st.toText(column)), Qt::ISODate);
}

std::string iso(QDate d)
{
    return d.toString(Qt::ISODate).toStdString();
}

} // namespace

std::span<const DebtInvoice> DebtData::invoicesOf(std::int64_t idom) const
{
    const auto it = invoiceRange.find(idom);
    if (it == invoiceRange.end())
        return {};
    return std::span<const DebtInvoice>(invoices).subspan(it->second.first,
                                                          it->second.second - it->second.first);
}

std::span<const DebtInvoice> DebtData::invoicesOf(std::int64_t idom, QDate d) const
{
    const std::span<const DebtInvoice> all = invoicesOf(idom);
    const auto end = std::upper_bound(all.begin(), all.end(), d,
                                      [](QDate v, const DebtInvoice &i) { return v < i.DATAF; });
    return all.first(static_cast<std::size_t>(end - all.begin()));
}

DebtPayments DebtData::paymentsOf(std::int64_t idom) const
{
    const auto it = payments.find(idom);
    return it == payments.end() ? DebtPayments{} : it->second;
}

DebtData LoadDebtData(platform::Database &db, const std::optional<QString> &locality, QDate paymentsDate)
{
    DebtData data;
    platform::Transaction tx = db.transaction();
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
        platform::Statement st =
            db.prepare("SELECT IDOM, SERIEF, NRF, DATAF, TOTAL, IDX0, IDX1 FROM Facturi");
        while (st.step())
            data.invoices.push_back({st.toInt(0), text(st, 1), st.toInt(2), date(st, 3),
                                     billing::storedAmount(st.toDouble(4)), st.toInt(5), st.toInt(6)});
        // Sorting here costs less than the engine's sort over the virtual table, and keeps
        // invoices of one day in table order.
        std::stable_sort(data.invoices.begin(), data.invoices.end(),
                         [](const DebtInvoice &a, const DebtInvoice &b) {
                             return a.IDOM != b.IDOM ? a.IDOM < b.IDOM : a.DATAF < b.DATAF;
                         });
        for (std::size_t i = 0; i < data.invoices.size();) {
            std::size_t j = i;
            while (j < data.invoices.size() && data.invoices[j].IDOM == data.invoices[i].IDOM)
                ++j;
            data.invoiceRange.emplace(data.invoices[i].IDOM, std::make_pair(i, j));
            i = j;
        }
    }
    {
        platform::Statement st = db.prepare(
            "SELECT IDOM, SUM(CASE WHEN DATAC<=? THEN SUMA+RESTANTA ELSE 0 END), SUM(SUMA+RESTANTA) "
            "FROM Chitante GROUP BY IDOM");
        st.bind(1, iso(paymentsDate));
        while (st.step())
            data.payments.emplace(
                st.toInt(0), DebtPayments{billing::round4(st.toDouble(1)), billing::round4(st.toDouble(2))});
    }
    tx.commit();
    return data;
}

} // namespace documents
