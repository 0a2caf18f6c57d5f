// The cash register's list, figures and documents.
#include "billing/CashRegister.h"

#include "billing/ListParameters.h"
#include "billing/Receipts.h"
#include "billing/RowsFit.h"
#include "billing/TextChecks.h"
#include "controls/DateTyping.h"
#include "frame/core/AuditLog.h"
#include "frame/core/Checks.h"
#include "frame/core/SettingsStore.h"
#include "platform/sql/Database.h"

#include <algorithm>

namespace billing {

namespace {

std::string iso(QDate date)
{
    return date.toString(Qt::ISODate).toStdString();
}

bool tableExists(platform::Database &db, const char *name)
{
    platform::Statement st = db.prepare("SELECT 1 FROM temp.sqlite_master WHERE name=?");
    st.bind(1, std::string(name));
    return st.step();
}

std::int64_t insertIncomeOrPayment(platform::Database &db, frame::SettingsStore &store,
                                   const CashDocument &doc, const std::string &reprez, bool isPayment)
{
    // The entry, its id and the receipt counters in one commit.
    platform::Transaction tx = db.transaction();
    const std::int64_t id = store.NextID(QStringLiteral("IDRC"));
    const double amount = toDouble(doc.amount);
    const std::vector<platform::Value> row = {id,
                                              iso(doc.DATAR),
                                              doc.DOCJUS,
                                              doc.SERIE,
                                              doc.NR,
                                              reprez,
                                              isPayment ? 0.0 : amount,
                                              isPayment ? amount : 0.0};
    db.execute("INSERT INTO Plati (IDRC, DATAR, DOCJUS, SERIE, NR, REPREZ, INCASAT, PLATIT) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
               row);
    if (tableExists(db, CashTable))
        db.execute(
            std::string("INSERT INTO temp.") + CashTable +
                " (IDTMP, DATAR, DOCJUS, SERIE, NR, REPREZ, INCASAT, PLATIT) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            row);
    if (!isPayment)
        AdvanceReceiptCounters(store, ReceiptKind::Chitanta, doc.SERIE, doc.NR);
    tx.commit();
    return id;
}

} // namespace

const char *const CashTable = "RC";

const char *const CashPeriodSql =
    "SELECT IDTMP, DATAR, DOCJUS, SERIE, NR, REPREZ, INCASAT, PLATIT FROM temp.RC "
    "WHERE DATAR>=? AND DATAR<=? ORDER BY DATAR, PLATIT, DOCJUS, SERIE, NR";

namespace {

// A cash receipt's amount as the working list holds it.
constexpr const char *ReceiptAmount = "ROUND(COALESCE(SUMA, 0) + COALESCE(RESTANTA, 0) + COALESCE(PENAL, 0), 2)";

// The working list anew, empty.
void CreateCashTable(platform::Database &db)
{
    db.execute("DROP TABLE IF EXISTS temp.RC");
    // Declared as the register's columns, so the list shows amounts with two decimals and dates
    // as dates.
    db.execute("CREATE TEMP TABLE RC (IDTMP DECIMAL(10,0), DATAR DATE, DOCJUS CHAR(24), SERIE CHAR(24), "
               "NR DECIMAL(12,0), REPREZ CHAR(60), INCASAT DECIMAL(10,2), PLATIT DECIMAL(10,2))");
    db.execute("CREATE INDEX temp.RC_DATAR ON RC (DATAR)");
}

// Fills the working list from the receipts and the register's own documents; `where` (with
// the values of its parameters) keeps the rows of a period. Rows go in as the tables hold
// them, receipts first.
void FillCashTable(platform::Database &db, const std::string &receipts, const std::string &documents,
                   const std::vector<platform::Value> &values, const std::function<void(int)> &step)
{
    db.execute("INSERT INTO temp.RC (IDTMP, DATAR, DOCJUS, SERIE, NR, REPREZ, INCASAT, PLATIT) "
               "SELECT -1, DATAC, 'CHITANTA', SERIEC, NRC, substr('incasare ' || COALESCE(PLATITOR, ''), 1, 60), " +
                   std::string(ReceiptAmount) + ", 0 FROM Chitante WHERE TIP='C'" + receipts,
               values);
    step(2);
    db.execute("INSERT INTO temp.RC (IDTMP, DATAR, DOCJUS, SERIE, NR, REPREZ, INCASAT, PLATIT) "
               "SELECT IDRC, DATAR, DOCJUS, SERIE, NR, REPREZ, COALESCE(INCASAT, 0), COALESCE(PLATIT, 0) "
               "FROM Plati" +
                   documents,
               values);
}

} // namespace

void BuildCashTable(platform::Database &db, const std::function<void(int done, int maximum)> &progress)
{
    auto step = [&progress](int done) {
        if (progress)
            progress(done, CashTableSteps);
    };
    // Every receipt of the folder goes into the list: other workstations commit meanwhile, and
    // a commit that changed what was read has the list filled again.
    db.readConsistently([&] {
        CreateCashTable(db);
        step(1);
        FillCashTable(db, {}, {}, {}, step);
    });
    step(3);
}

CashFigures BuildCashPeriod(platform::Database &db, QDate first, QDate last)
{
    // Ten years of a large office take a while: other workstations write meanwhile.
    CashFigures f = db.readConsistently([&] {
        CreateCashTable(db);
        // In the tables' order, as the whole list takes them: a lookup by date would hand them in
        // date order, and rows the list's order leaves tied would come out otherwise. A month at a
        // time: rows tie only on one day, and the engine's ordering of ten years' rows would go on
        // with no pause for a writer.
        for (QDate from = first; from.isValid() && from <= last;) {
            const QDate to = std::min(QDate(from.year(), from.month(), 1).addMonths(1).addDays(-1), last);
            FillCashTable(db, " AND DATAC>=?1 AND DATAC<=?2 ORDER BY rowid",
                          " WHERE DATAR>=?1 AND DATAR<=?2 ORDER BY rowid", {iso(from), iso(to)}, [](int) {});
            from = to.addDays(1);
        }
        CashFigures before;
        // The rows the whole list would hold before the period, summed as CashPeriod sums them.
        platform::Statement st =
            db.prepare(std::string("SELECT ") + ReceiptAmount + " FROM Chitante WHERE TIP='C' AND DATAC<?");
        st.bind(1, iso(first));
        while (st.step())
            before.previous = before.previous + storedAmount(st.toDouble(0));
        st = db.prepare("SELECT COALESCE(INCASAT, 0), COALESCE(PLATIT, 0) FROM Plati WHERE DATAR<?");
        st.bind(1, iso(first));
        while (st.step())
            before.previous = before.previous + storedAmount(st.toDouble(0)) - storedAmount(st.toDouble(1));
        return before;
    });
    const CashFigures period = CashPeriod(db, first, last);
    f.received = period.received;
    f.paid = period.paid;
    f.final = f.previous + f.received - f.paid;
    return f;
}

std::int64_t CashRowsInPeriod(platform::Database &db, QDate first, QDate last, std::int64_t atMost)
{
    // The receipts and the register's own documents, as BuildCashTable takes them; each part
    // stops one row past atMost (LIMIT -1: no limit).
    platform::Statement st = db.prepare(
        "SELECT (SELECT COUNT(*) FROM (SELECT 1 FROM Chitante WHERE TIP='C' AND DATAC>=?1 AND DATAC<=?2 "
        "LIMIT ?3)) + (SELECT COUNT(*) FROM (SELECT 1 FROM Plati WHERE DATAR>=?1 AND DATAR<=?2 LIMIT ?3))");
    st.bind(1, iso(first)).bind(2, iso(last)).bind(3, atMost < 0 ? std::int64_t{-1} : atMost + 1);
    return st.step() ? st.toInt(0) : 0;
}

bool CashRowsFit(platform::Database &db, QDate first, QDate last, std::int64_t atMost)
{
    return PeriodRowsFit(db, {{"Chitante", "DATAC"}, {"Plati", "DATAR"}}, first, last, atMost,
                         [&](std::int64_t most) { return CashRowsInPeriod(db, first, last, most); });
}

void SetCashPeriod(platform::Database &db, QDate first, QDate last)
{
    SetListParameter(db, "CASH0", iso(first));
    SetListParameter(db, "CASH1", iso(last));
}

std::string CashListSql()
{
    return "SELECT IDTMP, DATAR, DOCJUS, SERIE, NR, REPREZ, INCASAT, PLATIT FROM temp.RC WHERE DATAR>=" +
           ListParameter("CASH0") + " AND DATAR<=" + ListParameter("CASH1") +
           " ORDER BY DATAR, PLATIT, DOCJUS, SERIE, NR";
}

CashFigures CashPeriod(platform::Database &db, QDate first, QDate last)
{
    CashFigures f;
    // Summed row by row as stored amounts, so the totals are exact to the ban.
    {
        platform::Statement st = db.prepare("SELECT INCASAT, PLATIT FROM temp.RC WHERE DATAR<?");
        st.bind(1, iso(first));
        while (st.step())
            f.previous = f.previous + storedAmount(st.toDouble(0)) - storedAmount(st.toDouble(1));
    }
    platform::Statement st = db.prepare("SELECT INCASAT, PLATIT FROM temp.RC WHERE DATAR>=? AND DATAR<=?");
    st.bind(1, iso(first)).bind(2, iso(last));
    while (st.step()) {
        f.received = f.received + storedAmount(st.toDouble(0));
        f.paid = f.paid + storedAmount(st.toDouble(1));
    }
    f.final = f.previous + f.received - f.paid;
    return f;
}

CashRefused::CashRefused(CashProblem problem)
    : std::runtime_error(problem.text), m_problem(std::move(problem))
{
}

std::optional<CashProblem> CheckCashDocument(CashDocument &doc, int reprezWidth)
{
    CollapseInPlace(doc.DOCJUS);
    CollapseInPlace(doc.SERIE);
    CollapseInPlace(doc.REPREZ);
    if (auto p = TextProblem(doc.DOCJUS, 24))
        return CashProblem{CashField::DocJus, *p};
    if (auto p = TextProblem(doc.SERIE, 24))
        return CashProblem{CashField::Serie, *p};
    if (auto p = TextProblem(doc.REPREZ, reprezWidth))
        return CashProblem{CashField::Reprez, *p};
    if (doc.DOCJUS.empty())
        return CashProblem{CashField::DocJus, "Lipseste Documentul justificativ!"};
    if (!controls::dateInRange(doc.DATAR))
        return CashProblem{CashField::DataR, controls::dateRangeProblem().toStdString()};
    if (doc.amount <= Money())
        return CashProblem{CashField::Suma, "Lipseste Suma!"};
    return std::nullopt;
}

std::int64_t AddCashDocument(platform::Database &db, frame::SettingsStore &store, CashDocument doc,
                             bool isPayment)
{
    if (auto p = CheckCashDocument(doc))
        throw CashRefused(*p);
    return insertIncomeOrPayment(db, store, doc, doc.REPREZ, isPayment);
}

void DeleteCashDocument(platform::Database &db, std::int64_t idtmp)
{
    if (idtmp < 0)
        throw CashRefused({CashField::DocJus,
                           "Aceasta este o incasare la o factura!\nStergeti-o de la butonul "
                           "Incasari!"});
    platform::Transaction tx = db.transaction();
    db.execute("DELETE FROM Plati WHERE IDRC=?", {idtmp});
    if (tableExists(db, CashTable))
        db.execute("DELETE FROM temp.RC WHERE IDTMP=?", {idtmp});
    tx.commit();
}

std::int64_t AddOtherIncome(platform::Database &db, frame::SettingsStore &store, frame::AuditLog &log,
                            std::int64_t idom, CashDocument doc)
{
    std::string name;
    {
        platform::Statement st = db.prepare("SELECT NUMEP FROM Oameni WHERE IDOM=?");
        st.bind(1, idom);
        if (!st.step())
            throw CashRefused({CashField::DocJus, "Nu exista consumatorul " + std::to_string(idom) + "!"});
        name = st.toText(0);
    }
    // The purpose and the name must both fit REPREZ.
    const int room = std::max<int>(0, 60 - 3 - QString::fromStdString(name).size());
    if (auto p = CheckCashDocument(doc, room))
        throw CashRefused(*p);
    // The audit row lands with the entry.
    platform::Transaction tx = db.transaction();
    log.WriteLog(QString::fromStdString("Adaugare Incasari diverse: " + name + ": " + doc.DOCJUS + " nr." +
                                        std::to_string(doc.NR) + "/" +
                                        doc.DATAR.toString(QStringLiteral("dd.MM.yyyy")).toStdString() +
                                        "=") +
                 doc.amount.toText() + QStringLiteral(" lei."));
    const std::int64_t id = insertIncomeOrPayment(db, store, doc, doc.REPREZ + " - " + name, false);
    tx.commit();
    return id;
}

} // namespace billing
