// Balances: invoices and receipts summed per consumer in the engine, joined to
// the consumers here (a consumer without movement keeps his opening balance).
#include "documents/reports/BalanceRows.h"

#include "billing/RowsFit.h"
#include "documents/reports/ReportValues.h"
#include "platform/sql/Database.h"
#include "platform/sql/ReadAside.h"

#include <algorithm>
#include <unordered_map>

namespace documents {

namespace {

// With penalties off an invoice is due a month after its date.
constexpr int DueDaysWithoutPenalties = 31;

struct Sums
{
    Money due;
    Money current;
    Money collected;
};

} // namespace

QDate DueLimit(const frame::AdminSettings &settings, QDate date)
{
    return date.addDays(-(settings.Penal ? settings.ZiPen : DueDaysWithoutPenalties));
}

namespace {

// The balances as one read of the folder sees them.
std::vector<BalanceRow> readBalances(platform::Database &db, const frame::AdminSettings &settings, QDate date,
                                     BalanceMode mode)
{
    std::unordered_map<std::int64_t, Sums> sums;
    const QDate due = std::min(DueLimit(settings, date), date);
    // The receipts are summed on a connection of their own while this one sums the invoices:
    // each pass is mostly the decoding of its table's columns, and the two tables share nothing.
    // Inside a transaction the caller's pending changes must be seen, so both stay on its
    // connection.
    platform::ReadAside<std::vector<std::pair<std::int64_t, Money>>> receipts(
        db, [date](platform::Database &on) {
            std::vector<std::pair<std::int64_t, Money>> out;
            // Penalties collected never lower a balance.
            auto st = on.prepare("SELECT IDOM, SUM(COALESCE(SUMA,0)+COALESCE(RESTANTA,0)) "
                                 "FROM Chitante WHERE DATAC<=? GROUP BY IDOM");
            st.bind(1, isoDay(date));
            while (st.step())
                out.emplace_back(st.toInt(0), amountAt(st, 1));
            return out;
        });
    {
        // What fell due: most of the invoices, read once each in the consumers' order.
        auto st = db.prepare("SELECT IDOM, SUM(TOTAL) FROM Facturi WHERE DATAF<=? GROUP BY IDOM");
        st.bind(1, isoDay(due));
        while (st.step())
            sums[st.toInt(0)].due = amountAt(st, 1);
    }
    {
        // What is not due yet: the invoices of the last days, found by their dates.
        auto st = db.prepare("SELECT IDOM, SUM(TOTAL) FROM Facturi WHERE DATAF>? AND DATAF<=? GROUP BY IDOM");
        st.bind(1, isoDay(due));
        st.bind(2, isoDay(date));
        while (st.step())
            sums[st.toInt(0)].current = amountAt(st, 1);
    }
    for (const auto &[consumer, amount] : receipts.get())
        sums[consumer].collected = amount;

    std::vector<BalanceRow> rows;
    auto st = db.prepare("SELECT IDOM, LOC, ROL, ADRESA, NUMEP, REST FROM Oameni WHERE IDOM>=0 "
                         "ORDER BY LOC, NUMEP, IDOM");
    while (st.step()) {
        BalanceRow row;
        row.IDOM = st.toInt(0);
        row.LOC = textAt(st, 1);
        row.ROL = textAt(st, 2);
        row.ADRESA = textAt(st, 3);
        row.NUMEP = textAt(st, 4);
        row.REST = amountAt(st, 5);
        if (const auto found = sums.find(row.IDOM); found != sums.end()) {
            row.FR = found->second.due;
            row.FC = found->second.current;
            row.TC = found->second.collected;
        }
        row.SOLD = row.FR + row.FC + row.REST - row.TC;
        if ((mode == BalanceMode::Owing && row.SOLD <= Money()) ||
            (mode == BalanceMode::Advance && row.SOLD >= Money()))
            continue;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

std::vector<BalanceRow> ListBalances(platform::Database &db, const frame::AdminSettings &settings, QDate date,
                                     BalanceMode mode)
{
    return db.readConsistently([&] { return readBalances(db, settings, date, mode); });
}

QString BalancesTitle(BalanceMode mode, QDate date)
{
    QString title;
    switch (mode) {
    case BalanceMode::All: title = QStringLiteral("Lista soldurilor la data de "); break;
    case BalanceMode::Owing: title = QStringLiteral("Lista restantelor la data de "); break;
    case BalanceMode::Advance: title = QStringLiteral("Lista plusurilor la data de "); break;
    }
    return title + date.toString(QStringLiteral("dd.MM.yyyy"));
}

platform::Statement PrepareReceipts(platform::Database &db, QDate from, QDate to, ReceiptMode mode)
{
    // The last three columns only keep a rerun's order where date, series and number tie:
    // receipts before cash entries, then by consumer and id.
    std::string sql = "SELECT A.SUMA, A.PENAL, A.RESTANTA, A.SERIEC, A.NRC, A.DATAC, B.NUMEP, B.ADRESA, 0, "
                      "0 AS KIND, A.IDOM AS OWNER, A.IDCHIT AS ID "
                      "FROM Chitante A JOIN Oameni B ON A.IDOM=B.IDOM WHERE A.DATAC>=?1 AND A.DATAC<=?2";
    if (mode == ReceiptMode::Receipts)
        sql += " AND A.TIP=?3";
    else if (mode == ReceiptMode::Transfers)
        sql += " AND A.TIP<>?3";
    if (mode != ReceiptMode::Transfers)
        sql += " UNION ALL SELECT 0, 0, 0, SERIE, NR, DATAR, REPREZ, '', INCASAT, 1, 0, IDRC "
               "FROM Plati WHERE DATAR>=?1 AND DATAR<=?2 AND INCASAT>0";
    sql += " ORDER BY 6, 4, 5, KIND, OWNER, ID";
    auto st = db.prepare(sql);
    st.bind(1, isoDay(from));
    st.bind(2, isoDay(to));
    if (mode != ReceiptMode::All)
        st.bind(3, std::string("C"));
    return st;
}

CollectionRow ReceiptAt(const platform::Statement &st)
{
    CollectionRow row;
    row.SUMA = amountAt(st, 0);
    row.PENAL = amountAt(st, 1);
    row.RESTANTA = amountAt(st, 2);
    row.SERIEC = textAt(st, 3);
    row.NRC = st.isNull(4) ? 0 : st.toInt(4);
    row.DATAC = dateAt(st, 5);
    row.NUMEP = textAt(st, 6);
    row.ADRESA = textAt(st, 7);
    row.ALTEINC = amountAt(st, 8);
    return row;
}

std::vector<CollectionRow> ListReceipts(platform::Database &db, QDate from, QDate to, ReceiptMode mode)
{
    auto st = PrepareReceipts(db, from, to, mode);
    std::vector<CollectionRow> rows;
    while (st.step())
        rows.push_back(ReceiptAt(st));
    return rows;
}

std::int64_t CountReceipts(platform::Database &db, QDate from, QDate to, ReceiptMode mode, std::int64_t atMost)
{
    // The period's rows go by their dates; "+" keeps the engine from asking for them consumer by
    // consumer instead. Each part stops one row past atMost (LIMIT -1: no limit).
    std::string sql = "SELECT (SELECT COUNT(*) FROM (SELECT 1 FROM Chitante A WHERE A.DATAC>=?1 AND "
                      "A.DATAC<=?2 AND +A.IDOM IN (SELECT IDOM FROM Oameni)";
    if (mode == ReceiptMode::Receipts)
        sql += " AND A.TIP=?3";
    else if (mode == ReceiptMode::Transfers)
        sql += " AND A.TIP<>?3";
    sql += " LIMIT ?4))";
    if (mode != ReceiptMode::Transfers)
        sql += " + (SELECT COUNT(*) FROM (SELECT 1 FROM Plati WHERE DATAR>=?1 AND DATAR<=?2 AND INCASAT>0 "
               "LIMIT ?4))";
    auto st = db.prepare(sql);
    st.bind(1, isoDay(from));
    st.bind(2, isoDay(to));
    if (mode != ReceiptMode::All)
        st.bind(3, std::string("C"));
    st.bind(4, atMost < 0 ? std::int64_t{-1} : atMost + 1);
    return st.step() ? st.toInt(0) : 0;
}

bool ReceiptsFit(platform::Database &db, QDate from, QDate to, ReceiptMode mode, std::int64_t atMost)
{
    const auto count = [&](std::int64_t most) { return CountReceipts(db, from, to, mode, most); };
    if (mode == ReceiptMode::Transfers)
        return billing::PeriodRowsFit(db, {{"Chitante", "DATAC"}}, from, to, atMost, count);
    return billing::PeriodRowsFit(db, {{"Chitante", "DATAC"}, {"Plati", "DATAR"}}, from, to, atMost, count);
}

QString ReceiptsTitle(ReceiptMode mode)
{
    switch (mode) {
    case ReceiptMode::Receipts: return QStringLiteral("Lista chitantelor incasate");
    case ReceiptMode::Transfers: return QStringLiteral("Lista viramentelor incasate");
    case ReceiptMode::All: break;
    }
    return QStringLiteral("Lista incasarilor");
}

QString ReceiptsDocumentHead(ReceiptMode mode)
{
    switch (mode) {
    case ReceiptMode::Receipts: return QStringLiteral("Chitanta");
    case ReceiptMode::Transfers: return QStringLiteral("O.P.");
    case ReceiptMode::All: break;
    }
    return QStringLiteral("Doc.just.");
}

} // namespace documents
