// The financial statement's rows.
#include "documents/reports/debts/Statement.h"

#include "billing/Receipts.h"
#include "billing/Rounding.h"
#include "platform/sql/Database.h"

#include <algorithm>

namespace documents {

// Gathers the entries, sorts them by date and then runs the balance over them. An opening balance
// of 50, an invoice of 100 and a later payment of 120 give SOLD values of 50, 150 and 30.
std::vector<StatementRow> StatementRows(frame::Money REST, const std::vector<StatementInvoice> &invoices,
                                        const std::vector<StatementReceipt> &receipts)
{
    std::vector<StatementRow> rows;
    // A zero opening balance gets no row, which leaves the running balance unchanged; a negative
    // one, money in the consumer's favour, is listed.
    if (REST != frame::Money())
        rows.push_back({QDate(), QStringLiteral("L.R."), {}, REST, {}});
    for (const StatementInvoice &i : invoices)
        rows.push_back({i.DATAF,
                        QStringLiteral("Fact.") + i.SERIEF + QStringLiteral(" nr.") + QString::number(i.NRF),
                        {},
                        i.TOTAL,
                        {}});
    for (const StatementReceipt &r : receipts) {
        const QString number = r.SERIEC + QStringLiteral(" nr.") + QString::number(r.NRC);
        QString doc;
        if (r.TIP == QLatin1String("B"))
            doc = QStringLiteral("Plata cu ") + number;
        else {
            // An empty TIP is read as 'C', which also keeps at(0) off an empty string, and a code
            // that is not recognised is named as a Chitanta. "B" never gets here.
            const auto kind = billing::ReceiptKindOfCode(r.TIP.isEmpty() ? 'C' : r.TIP.at(0).toLatin1());
            doc =
                QString::fromLatin1(billing::ReceiptDocument(kind.value_or(billing::ReceiptKind::Chitanta))) +
                u' ' + number;
        }
        // Both parts of a receipt go into one DEBIT, so a payment of 30 in SUMA and 20 in RESTANTA
        // lowers the balance by 50 in a single row.
        rows.push_back({r.DATAC, doc, r.SUMA + r.RESTANTA, {}, {}});
    }
    // The opening balance has no date and sorts before every dated entry.
    std::stable_sort(rows.begin(), rows.end(), [](const StatementRow &a, const StatementRow &b) {
        // An invoice or receipt whose stored date does not parse is also undated and lands in this
        // first group; the stable sort keeps it behind the opening balance, which was gathered
        // before it.
        if (a.DATAX.isValid() != b.DATAX.isValid())
            return !a.DATAX.isValid();
        return a.DATAX < b.DATAX;
    });
    // Must follow the sort, since each SOLD builds on the row above it. A value below zero means
    // he has paid more than he was charged.
    frame::Money sold;
    for (StatementRow &row : rows) {
        sold = sold - row.DEBIT + row.CREDIT;
        row.SOLD = sold;
    }
    return rows;
}

StatementData LoadStatement(platform::Database &db, std::int64_t idom)
{
    StatementData out;
    frame::Money rest;
    std::vector<StatementInvoice> invoices;
    std::vector<StatementReceipt> receipts;
    const auto date = [](const platform::Statement &st, int c) {
        return QDate::fromString(QString::fromStdString(st.toText(c)), Qt::ISODate);
    };
    const auto text = [](const platform::Statement &st, int c) {
        return QString::fromStdString(st.toText(c)).trimmed();
    };
    // One state of the folder, read while other workstations go on committing.
    db.readConsistently([&] {
        // Clears what an earlier run of the callback may have left, so that no invoice or receipt
        // is listed twice.
        out = {};
        rest = {};
        invoices.clear();
        receipts.clear();
        {
            platform::Statement st = db.prepare("SELECT NUMEP, ADRESA, REST FROM Oameni WHERE IDOM=?");
            st.bind(1, idom);
            if (st.step()) {
                out.NUMEP = text(st, 0);
                out.ADRESA = text(st, 1);
                rest = billing::storedAmount(st.toDouble(2));
            }
        }
        {
            // The records screen's invoice list order.
            platform::Statement st =
                db.prepare("SELECT DATAF, SERIEF, NRF, TOTAL FROM Facturi WHERE IDOM=? ORDER BY DATAF, NRF");
            st.bind(1, idom);
            while (st.step())
                invoices.push_back(
                    {date(st, 0), text(st, 1), st.toInt(2), billing::storedAmount(st.toDouble(3))});
        }
        {
            // IDCHIT settles the order of receipts of one day, and the stable sort in
            // StatementRows preserves it, so the statement comes out the same each time.
            platform::Statement st =
                db.prepare("SELECT DATAC, TIP, SERIEC, NRC, SUMA, RESTANTA FROM Chitante "
                           "WHERE IDOM=? ORDER BY DATAC, IDCHIT");
            st.bind(1, idom);
            while (st.step())
                receipts.push_back({date(st, 0), text(st, 1), text(st, 2), st.toInt(3),
                                    billing::storedAmount(st.toDouble(4)),
                                    billing::storedAmount(st.toDouble(5))});
        }
    });
    // Works only on the copies in memory, so the sorting is done after the consistent read has
    // ended.
    out.rows = StatementRows(rest, invoices, receipts);
    return out;
}

} // namespace documents
