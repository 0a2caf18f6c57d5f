// The register and the two balances: one statement each over the invoices and
// the receipts, the per-consumer sums joined to the consumers here.
#include "documents/reports/PeriodRows.h"

#include "billing/RowsFit.h"
#include "documents/reports/ReportValues.h"
#include "platform/sql/Database.h"

#include <unordered_map>

namespace documents {

namespace {

// The receipts' part that pays debts; penalties collected never lower a balance.
constexpr const char *Collected = "COALESCE(SUMA,0)+COALESCE(RESTANTA,0)";

// Binds the values in list order, the first to parameter 1, so the list must follow the order of
// the ? marks in the SQL. Reads just the first column of the first row; a SUM over no rows is null
// there and comes back as 0.
Money sumOf(platform::Database &db, const std::string &sql, std::initializer_list<platform::Value> values)
{
    auto st = db.prepare(sql);
    int index = 0;
    for (const platform::Value &value : values)
        st.bind(++index, value);
    return st.step() ? amountAt(st, 0) : Money();
}

} // namespace

QString PeriodText(QDate from, QDate to)
{
    const QString format = QStringLiteral("dd.MM.yyyy");
    return QStringLiteral("perioada ") + from.toString(format) + QStringLiteral(" - ") + to.toString(format);
}

WaterBordereauReader::WaterBordereauReader(platform::Database &db, QDate from, QDate to, const QString &locality)
{
    // The join leaves out invoices whose IDOM has no row in Oameni. Both period ends are included:
    // the days are bound as ISO text, whose text order is also date order.
    std::string sql = "SELECT A.CONSUMA, A.PIERDERE, A.PRETUA, A.NRLUNI, A.SERIEF, A.NRF, A.DATAF, "
                      "B.NUMEP, B.CNP, B.CANAL FROM Facturi A JOIN Oameni B ON A.IDOM=B.IDOM "
                      "WHERE A.DATAF>=? AND A.DATAF<=?";
    // The same test decides here and at the binding below whether there is a third parameter; the
    // two must change together.
    if (!locality.isEmpty())
        sql += " AND B.LOC=?";
    // Invoices may share a date and number; IDOM and IDFACT then settle their order.
    sql += " ORDER BY A.DATAF, A.NRF, A.IDOM, A.IDFACT";
    m_st = std::make_unique<platform::Statement>(db.prepare(sql));
    m_st->bind(1, isoDay(from));
    m_st->bind(2, isoDay(to));
    if (!locality.isEmpty())
        m_st->bind(3, locality.toStdString());
}

// Defined here because the header only forward-declares platform::Statement, and unique_ptr needs
// the whole type to delete it.
WaterBordereauReader::~WaterBordereauReader() = default;

bool WaterBordereauReader::next(BordereauRow &row)
{
    if (!m_st)
        return false;
    platform::Statement &st = *m_st;
    if (!st.step()) {
        // With the statement dropped at the end, later calls stop at the check above instead of
        // stepping a finished statement again.
        m_st.reset();
        return false;
    }
    row = BordereauRow();
    row.CONSUMA = numberAt(st, 0);
    row.PIERDERE = numberAt(st, 1);
    // The quantities are read again as Money, so the sum and product are worked in ten-thousandths
    // and not in doubles: 5.25 x (10 + 0.5) gives 55.1250, not rounded to 0.01.
    row.PRET = times(amountAt(st, 2), amountAt(st, 0) + amountAt(st, 1));
    row.NRLUNI = numberAt(st, 3);
    row.SERIEF = textAt(st, 4);
    row.NRF = st.isNull(5) ? 0 : st.toInt(5);
    row.DATAF = dateAt(st, 6);
    row.NUMEP = textAt(st, 7);
    row.CNP = textAt(st, 8);
    row.CANAL = textAt(st, 9);
    return true;
}

std::vector<BordereauRow> WaterBordereau(platform::Database &db, QDate from, QDate to,
                                         const QString &locality)
{
    std::vector<BordereauRow> rows;
    WaterBordereauReader reader(db, from, to, locality);
    for (BordereauRow row; reader.next(row);)
        rows.push_back(std::move(row));
    return rows;
}

std::int64_t CountWaterBordereau(platform::Database &db, QDate from, QDate to, const QString &locality,
                                 std::int64_t atMost)
{
    // The period's rows go by their dates; "+" keeps the engine from asking for them consumer by
    // consumer instead. It stops one row past atMost (LIMIT -1: no limit).
    std::string sql = "SELECT COUNT(*) FROM (SELECT 1 FROM Facturi A WHERE A.DATAF>=?1 AND A.DATAF<=?2 AND "
                      "+A.IDOM IN (SELECT IDOM FROM Oameni";
    sql += locality.isEmpty() ? ")" : " WHERE LOC=?3)";
    sql += " LIMIT ?4)";
    auto st = db.prepare(sql);
    st.bind(1, isoDay(from));
    st.bind(2, isoDay(to));
    if (!locality.isEmpty())
        st.bind(3, locality.toStdString());
    // One more than atMost is enough to tell "too many": with atMost 100 the limit is 101, and a
    // result of 101 means more than 100. The parameters are numbered, so this one stays 4 even
    // when there is no locality and 3 is not bound.
    st.bind(4, atMost < 0 ? std::int64_t{-1} : atMost + 1);
    return st.step() ? st.toInt(0) : 0;
}

bool WaterBordereauFits(platform::Database &db, QDate from, QDate to, const QString &locality,
                        std::int64_t atMost)
{
    // PeriodRowsFit gets the table with its date column, and a count that also respects the
    // locality, to be called with the limit it chooses.
    return billing::PeriodRowsFit(db, {{"Facturi", "DATAF"}}, from, to, atMost, [&](std::int64_t most) {
        return CountWaterBordereau(db, from, to, locality, most);
    });
}

namespace {

// The figures as one read of the folder sees them.
SyntheticFigures readSynthetic(platform::Database &db, QDate from, QDate to)
{
    const std::string d0 = isoDay(from);
    const std::string d1 = isoDay(to);
    SyntheticFigures f;
    // One pass splits the invoices at the period's start. WHERE already sets the upper end, so the
    // second CASE tests just the lower one: for 1 to 31 March, an invoice of 28 February goes to
    // the first sum, one of 1 March to the second, one of 1 April to neither.
    auto invoices = db.prepare("SELECT SUM(CASE WHEN DATAF<?1 THEN TOTAL ELSE 0 END), "
                               "SUM(CASE WHEN DATAF>=?1 THEN TOTAL ELSE 0 END) FROM Facturi WHERE DATAF<=?2");
    invoices.bind(1, d0);
    invoices.bind(2, d1);
    // The result needs no check for a missing row: an aggregate without GROUP BY gives one row
    // even over an empty table, with null sums that amountAt reads as 0.
    invoices.step();
    // Split as the invoices are. Penalties are summed apart and for the period alone, so those
    // collected earlier do not enter SOLD0.
    auto receipts = db.prepare(std::string("SELECT SUM(CASE WHEN DATAC<?1 THEN ") + Collected +
                               " ELSE 0 END), SUM(CASE WHEN DATAC>=?1 THEN " + Collected +
                               " ELSE 0 END), SUM(CASE WHEN DATAC>=?1 THEN PENAL ELSE 0 END) "
                               "FROM Chitante WHERE DATAC<=?2");
    receipts.bind(1, d0);
    receipts.bind(2, d1);
    receipts.step();
    // For example, opening balances of 1000, earlier invoices of 5000 and earlier receipts of 4200
    // give 1800.
    f.SOLD0 = sumOf(db, "SELECT SUM(REST) FROM Oameni", {}) + amountAt(invoices, 0) - amountAt(receipts, 0);
    f.TFACT = amountAt(invoices, 1);
    f.TCHIT = amountAt(receipts, 1);
    f.PENI = amountAt(receipts, 2);
    f.TALTE = sumOf(db, "SELECT SUM(INCASAT) FROM Plati WHERE DATAR>=? AND DATAR<=?", {d0, d1});
    // Rounding comes last, after SOLD0 is put together from unrounded sums, so its parts do not
    // each add a rounding error.
    for (Money *value : {&f.SOLD0, &f.TFACT, &f.TCHIT, &f.PENI, &f.TALTE})
        *value = roundCents(*value);
    return f;
}

// The rows as one read of the folder sees them.
std::vector<AnalyticRow> readAnalytic(platform::Database &db, QDate from, QDate to)
{
    struct Sums
    {
        Money before; // invoiced minus collected before the period
        Money invoiced;
        Money collected;
    };
    // Keyed by IDOM. Indexing creates a zeroed entry, so a consumer with receipts but no invoices
    // gets one too.
    std::unordered_map<std::int64_t, Sums> sums;
    const std::string d0 = isoDay(from);
    const std::string d1 = isoDay(to);
    {
        auto st = db.prepare("SELECT IDOM, SUM(CASE WHEN DATAF<?1 THEN TOTAL ELSE 0 END), "
                             "SUM(CASE WHEN DATAF>=?1 THEN TOTAL ELSE 0 END) FROM Facturi "
                             "WHERE DATAF<=?2 GROUP BY IDOM");
        st.bind(1, d0);
        st.bind(2, d1);
        while (st.step()) {
            Sums &s = sums[st.toInt(0)];
            // Invoices add to the shared balance and the receipts below subtract from it, while
            // each period sum has a single source and is simply assigned, GROUP BY giving one row
            // per IDOM.
            s.before = s.before + amountAt(st, 1);
            s.invoiced = amountAt(st, 2);
        }
    }
    {
        auto st = db.prepare(std::string("SELECT IDOM, SUM(CASE WHEN DATAC<?1 THEN ") + Collected +
                             " ELSE 0 END), SUM(CASE WHEN DATAC>=?1 THEN " + Collected +
                             " ELSE 0 END) FROM Chitante WHERE DATAC<=?2 GROUP BY IDOM");
        st.bind(1, d0);
        st.bind(2, d1);
        while (st.step()) {
            Sums &s = sums[st.toInt(0)];
            s.before = s.before - amountAt(st, 1);
            s.collected = amountAt(st, 2);
        }
    }

    std::vector<AnalyticRow> rows;
    // The consumers lead, not the sums: one without invoices or receipts still gets a row, and
    // sums of an IDOM not in Oameni are never looked up.
    auto st = db.prepare("SELECT IDOM, NUMEP, CNP, REST FROM Oameni ORDER BY NUMEP, IDOM");
    while (st.step()) {
        AnalyticRow row;
        row.IDOM = st.toInt(0);
        row.NUMEP = textAt(st, 1);
        row.CNP = textAt(st, 2);
        row.SOLDI = amountAt(st, 3);
        if (const auto found = sums.find(row.IDOM); found != sums.end()) {
            // REST plus the movements before the period: 100 with 300 invoiced and 250 collected
            // gives 150.
            row.SOLDI = row.SOLDI + found->second.before;
            row.FACT1 = found->second.invoiced;
            row.CHIT1 = found->second.collected;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

SyntheticFigures SyntheticBalance(platform::Database &db, QDate from, QDate to)
{
    // The figures come from several statements, which must see the same state of the tables or
    // SOLD0 could mix two of them. The read may be run again from the start, so readSynthetic
    // keeps its work in local variables.
    return db.readConsistently([&] { return readSynthetic(db, from, to); });
}

std::vector<AnalyticRow> AnalyticBalance(platform::Database &db, QDate from, QDate to)
{
    // As above: the sums and the consumer list must belong to one state, and each run starts with
    // an empty map.
    return db.readConsistently([&] { return readAnalytic(db, from, to); });
}

} // namespace documents
