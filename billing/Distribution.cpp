/*
 * Prices one reading, or each consumer's flat quantity, into a run of invoices, and takes such a
 * run back. A run loads the consumers, prices one row per listed consumer into a temporary table,
 * then moves the indexes and copies the rows into Facturi with one statement each. Run id, invoice
 * ids and next number come from and return to the settings store inside the same transaction, so
 * those writes must precede the commit. Undo relies on the IDX0 and IDX1 kept on every invoice.
 * The audited variants wrap the plain ones in an outer transaction.
 */
#include "billing/Distribution.h"

#include "billing/Tariffs.h"
#include "frame/core/AuditLog.h"
#include "frame/core/Checks.h"
#include "frame/core/SettingsStore.h"
#include "platform/sql/Database.h"

#include <cmath>
#include <unordered_map>

namespace billing {

namespace {

using frame::SewerMode;
using frame::TariffMode;

// ISO text sorts in date order, which the range comparisons on DATAF in the numbering checks
// depend on.
std::string isoDate(QDate date)
{
    return date.toString(Qt::ISODate).toStdString();
}

// A consumer as the run reads it inside its transaction.
struct Billed
{
    std::int64_t IDOM = 0;
    double IDX = 0;
    double COTA = 0;
    double NRPERS = 0;
    // False makes the sewer price 0 for this consumer, whatever the sewer mode.
    bool canal = false;
};

// One invoice row of the run, in the order of the run table's columns.
struct InvoiceRow
{
    double CONSUMA = 0, PIERDERE = 0, PRETUA = 0, PRETUC = 0, TOTAL = 0, NRLUNI = 1;
    // The index the consumer is moved to; undo subtracts IDX1 - IDX0.
    std::int64_t IDX1 = 0;
};

// Works in two steps: the type decides the quantity, water price and new index, then the sewer
// mode decides how PRETUC enters TOTAL. The abonament arrives already multiplied by the months and
// is added once per invoice in every mode.
InvoiceRow priceInvoice(const AdminSettings &s, const DistributionInput &in, const Billed &c, double oldIndex,
                        double shareSum, double abonament)
{
    InvoiceRow row;
    double q = 0; // the quantity the water price applies to
    double sewerQuantity = 0;
    const Money persons = round4(c.NRPERS);
    switch (in.type()) {
    case DistributionType::Pausal:
        row.CONSUMA = c.COTA;
        // The third argument is a fixed 1 and NRLUNI keeps its 1, so in.months reaches a flat
        // invoice only through the abonament.
        row.PRETUA = toDouble(WaterUnitPrice(s, round4(c.COTA), Money::fromLei(1), persons));
        q = c.COTA;
        sewerQuantity = c.COTA;
        // No meter was read, so the index advances by the whole part of COTA: IDX 120.7 with COTA
        // 5.9 gives 125.7, stored as 125.
        row.IDX1 = static_cast<std::int64_t>(c.IDX + std::trunc(c.COTA));
        break;
    case DistributionType::Individual: {
        row.CONSUMA = in.newIndex - oldIndex;
        row.PIERDERE = in.losses;
        // The same modes for which MonthsShown is true for this type; in the others the invoice
        // carries 1 month.
        const bool monthsRead = s.ModTarifApa == TariffMode::Variabil || s.ModTarifApa == TariffMode::DupaOm;
        row.NRLUNI = monthsRead ? in.months : 1;
        q = row.CONSUMA + row.PIERDERE;
        // WaterAmount gives the price of the whole quantity, so it is divided back to a unit price
        // that TOTAL can multiply by q again: 60 for 12 units gives 5. A zero quantity has no unit
        // price and would divide by zero.
        row.PRETUA = q == 0 ? 0 : toDouble(WaterAmount(s, round4(q), round4(row.NRLUNI), persons)) / q;
        sewerQuantity = row.CONSUMA;
        row.IDX1 = static_cast<std::int64_t>(std::trunc(in.newIndex));
        break;
    }
    case DistributionType::Comun:
        // Each consumer takes COTA / shareSum of the meter's move: 100 units with COTA 2 out of 8
        // gives 25. The losses are split by the same key.
        row.CONSUMA = round2((in.newIndex - oldIndex) * c.COTA / shareSum);
        row.PIERDERE = round2(in.losses * c.COTA / shareSum);
        row.PRETUA = toDouble(s.PretUApa);
        q = row.CONSUMA + row.PIERDERE;
        sewerQuantity = row.CONSUMA;
        // Every consumer of the run is set to the common meter's reading, while IDX0 keeps each
        // one's own earlier index, so undo can restore them separately.
        row.IDX1 = static_cast<std::int64_t>(std::trunc(in.newIndex));
        break;
    }
    row.PRETUC = c.canal ? toDouble(s.PretUC) : 0;
    // The modes differ in what PRETUC multiplies: the invoice once, q, the persons, or ProcVal
    // percent of a quantity that leaves the losses out. With q 10 and no losses, PRETUA 5, PRETUC
    // 2 and no abonament, Fix gives 52, Mc 70, Pers with 3 persons 56 and Proc at 80 percent 66.
    switch (s.Canal) {
    case SewerMode::Fix: row.TOTAL = q * row.PRETUA + row.PRETUC + abonament; break;
    case SewerMode::Mc: row.TOTAL = q * (row.PRETUA + row.PRETUC) + abonament; break;
    case SewerMode::Pers: row.TOTAL = q * row.PRETUA + c.NRPERS * row.PRETUC + abonament; break;
    case SewerMode::Proc:
        row.TOTAL = q * row.PRETUA + s.ProcVal * sewerQuantity / 100 * row.PRETUC + abonament;
        break;
    }
    return row;
}

// Used for filling the temporary table and for both sides of the copy into Facturi, so its order
// must match the values bound for each row.
const char *runColumns =
    "IDOM, IDFACT, IDDIS, CONSUMA, PIERDERE, PRETUA, PRETUC, TOTAL, NRLUNI, ABONAMENT, SERIEF, NRF, DATAF, "
    "IDX0, IDX1, OBS1, OBS2";
// The same with their types: a consumer's id compared with an untyped column is compared as
// it stands, which no index of the temporary table can answer.
const char *runTable =
    "IDOM INTEGER, IDFACT INTEGER, IDDIS INTEGER, CONSUMA REAL, PIERDERE REAL, PRETUA REAL, "
    "PRETUC REAL, TOTAL REAL, NRLUNI REAL, ABONAMENT REAL, SERIEF TEXT, NRF INTEGER, DATAF TEXT, "
    "IDX0 INTEGER, IDX1 INTEGER, OBS1 TEXT, OBS2 TEXT";

} // namespace

bool MonthsShown(DistributionType type, frame::TariffMode mode)
{
    // Variabil reads the months for an individual meter only, DupaOm for every type.
    return (type == DistributionType::Individual && mode == TariffMode::Variabil) ||
           mode == TariffMode::DupaOm;
}

// A refusal is thrown before the commit, which leaves the database and counters unchanged.
// Progress is reported inside the transaction, so a full count does not yet mean a saved run.
RunResult DistributeConsumption(platform::Database &db, frame::SettingsStore &store, const AdminSettings &s,
                                const DistributionInput &in, const std::vector<std::int64_t> &ids,
                                std::int64_t cursor, const RunProgress &progress)
{
    if (ids.empty())
        throw BillingError("Nu aveti nici un platitor in lista!");

    // The run's records, its ids and invoice numbers in the settings file and the series it used
    // land in one commit: a failure or a crash anywhere leaves all of them as they were, so the
    // next run proposes the same numbers and no number is skipped or given twice.
    RunResult result;
    {
        platform::Transaction tx = db.transaction();
        result.IDDIS = store.NextID(QStringLiteral("IDDIS"));

        const std::string any = anyValue;
        const ConsumerFilter &f = in.filter;
        db.execute(
            "INSERT INTO Distrib (IDDIS, LOC, NUMEP, ROL, SERIEC, TIP, CONSUM, PIERDERE, NRLUNI, DATAF, "
            "SERIEF, NRF) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {result.IDDIS, f.LOC.empty() ? any : f.LOC, f.NUMEP.empty() ? any : f.NUMEP,
             f.ROL.empty() ? any : f.ROL, f.SERIEC.empty() ? std::string(anyMeter) : f.SERIEC,
             std::int64_t(f.TIP), in.newIndex, in.losses, in.months, isoDate(in.date), in.series,
             in.firstNumber});

        // One pass over the consumers beats a lookup per listed id on large runs.
        std::unordered_map<std::int64_t, Billed> consumers;
        {
            platform::Statement all = db.prepare("SELECT IDOM, IDX, COTA, NRPERS, CANAL FROM Oameni");
            while (all.step()) {
                Billed b;
                b.IDOM = all.toInt(0);
                b.IDX = all.toDouble(1);
                b.COTA = all.toDouble(2);
                b.NRPERS = all.toDouble(3);
                // CANAL is free of stray blanks before the comparison; a text other than DA means
                // no sewer charge.
                b.canal = frame::CollapseSpaces(QString::fromStdString(all.toText(4))) == QLatin1String("DA");
                consumers.emplace(b.IDOM, b);
            }
        }
        std::vector<Billed> billed;
        billed.reserve(ids.size());
        double shareSum = 0;
        for (std::int64_t id : ids) {
            // A consumer another workstation deleted since the list was shown is not billed.
            const auto found = consumers.find(id);
            if (found != consumers.end()) {
                // Only consumers still present enter the sum, so the common meter is shared among
                // those really billed: with COTA 2, 3 and 5 and the last one deleted, the first
                // takes 2/5, not 2/10.
                shareSum += found->second.COTA;
                billed.push_back(found->second);
            }
        }
        double oldIndex = 0;
        // A flat run has no old reading, so only the metered types need the cursor's consumer to
        // exist. It is looked up among all consumers, not just the listed ones.
        if (in.type() != DistributionType::Pausal) {
            const auto current = consumers.find(cursor);
            if (current == consumers.end())
                throw BillingError("Consumatorul ales nu mai exista!");
            oldIndex = current->second.IDX;
        }
        // With every COTA at 0 the divisor would be 0; dividing by 1 gives each consumer a share
        // of 0 instead.
        if (shareSum == 0)
            shareSum = 1;
        // The same sum for each invoice: AbVal 4 over 3 months gives 12.
        const double abonament = s.AbDA ? toDouble(s.AbVal) * in.months : 0;

        // The ids of the run in one take.
        const auto count = static_cast<std::int64_t>(billed.size());
        // Reserves firstId to firstId + count - 1 with one counter move, and none when no listed
        // consumer is left.
        const std::int64_t firstId = count ? store.NextID(QStringLiteral("IDFACT"), count) : 0;

        // A temporary table lives as long as its connection, and one left there would make the
        // CREATE fail.
        db.execute("DROP TABLE IF EXISTS temp.RunFacturi");
        db.execute(std::string("CREATE TEMP TABLE RunFacturi (") + runTable + ")");
        {
            platform::Statement insert =
                db.prepare(std::string("INSERT INTO temp.RunFacturi (") + runColumns +
                           ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            const std::string date = isoDate(in.date);
            for (std::int64_t i = 0; i < count; ++i) {
                const Billed &c = billed[static_cast<std::size_t>(i)];
                const InvoiceRow row = priceInvoice(s, in, c, oldIndex, shareSum, abonament);
                // A statement that has run must be reset before new values can be bound to it.
                insert.reset();
                // The invoices take the numbers first, first + 1, ... in list order.
                const platform::Value values[] = {
                    c.IDOM,       firstId + i,         result.IDDIS, row.CONSUMA,
                    row.PIERDERE, row.PRETUA,          row.PRETUC,   row.TOTAL,
                    row.NRLUNI,   abonament,           in.series,    in.firstNumber + i,
                    date,         std::int64_t(c.IDX), row.IDX1,     in.obs1,
                    in.obs2};
                // Parameters count from 1, the array from 0. The 17 has to change together with
                // runColumns, runTable, the placeholders and the array.
                for (int v = 0; v < 17; ++v)
                    insert.bind(v + 1, values[v]);
                insert.execute();
                ++result.invoices;
                // The callback may be empty, and calling an empty std::function throws.
                if (progress)
                    progress(result.invoices, static_cast<int>(count));
            }
        }
        // Every index moves in one pass over the consumers.
        db.execute("CREATE INDEX temp.RunFacturiIdom ON RunFacturi (IDOM)");
        // Without the WHERE, consumers outside the run would get the subquery's NULL as their
        // index.
        db.execute("UPDATE Oameni SET IDX=(SELECT R.IDX1 FROM temp.RunFacturi R WHERE R.IDOM=Oameni.IDOM) "
                   "WHERE IDOM IN (SELECT IDOM FROM temp.RunFacturi)");
        db.execute(std::string("INSERT INTO Facturi (") + runColumns + ") SELECT " + runColumns +
                   " FROM temp.RunFacturi");
        db.execute("DROP TABLE temp.RunFacturi");
        // First number 101 with 3 invoices leaves 104 as the next one.
        store.WriteIndex(QStringLiteral("NRF"), in.firstNumber + count);
        // The series is proposed again next time only once it has really been used.
        store.WriteSharedIni(QStringLiteral("CONST"), QStringLiteral("SERIEFACTURA"),
                             QString::fromStdString(in.series));
        tx.commit();
    }
    result.nextNumber = store.ReadIndex(QStringLiteral("NRF"));
    return result;
}

int UndoDistribution(platform::Database &db, std::int64_t IDDIS)
{
    platform::Transaction tx = db.transaction();
    {
        platform::Statement run = db.prepare("SELECT IDDIS FROM Distrib WHERE IDDIS=?");
        run.bind(1, IDDIS);
        if (!run.step())
            throw BillingError("Consumul " + std::to_string(IDDIS) + " nu exista!");
    }
    // Each consumer goes back by its own invoice's move, in one pass over the consumers.
    db.execute("DROP TABLE IF EXISTS temp.UndoMoves");
    db.execute("CREATE TEMP TABLE UndoMoves (IDOM INTEGER PRIMARY KEY, MOVED)");
    // Read before the invoices are deleted below. SUM gives one row per consumer even with several
    // invoices in the run, as the primary key requires.
    db.execute("INSERT INTO temp.UndoMoves (IDOM, MOVED) SELECT IDOM, SUM(IDX1 - IDX0) FROM "
               "Facturi WHERE IDDIS=? GROUP BY IDOM",
               {IDDIS});
    // Subtracts the move instead of restoring IDX0, so later runs keep theirs: a run from 120 to
    // 125, with the index now at 140, goes back to 135.
    db.execute("UPDATE Oameni SET IDX=IDX-(SELECT U.MOVED FROM temp.UndoMoves U WHERE U.IDOM=Oameni.IDOM) "
               "WHERE IDX>0 AND IDOM IN (SELECT IDOM FROM temp.UndoMoves)");
    db.execute("DROP TABLE temp.UndoMoves");
    const int deleted = db.execute("DELETE FROM Facturi WHERE IDDIS=?", {IDDIS});
    db.execute("DELETE FROM Distrib WHERE IDDIS=?", {IDDIS});
    tx.commit();
    return deleted;
}

RunResult AddRun(platform::Database &db, frame::SettingsStore &store, frame::AuditLog &log,
                 const AdminSettings &settings, const DistributionInput &input,
                 const std::vector<std::int64_t> &ids, std::int64_t cursor, const RunProgress &progress)
{
    // Opened before the call, so the run's own transaction lies inside this one and the audit row
    // shares its outcome.
    platform::Transaction tx = db.transaction();
    const RunResult run = DistributeConsumption(db, store, settings, input, ids, cursor, progress);
    log.WriteLog(QLatin1String(AddRunAction));
    tx.commit();
    return run;
}

int RemoveRun(platform::Database &db, frame::AuditLog &log, std::int64_t IDDIS)
{
    platform::Transaction tx = db.transaction();
    // Throws for an unknown run before the log is written, so a refused undo leaves no audit row.
    const int deleted = UndoDistribution(db, IDDIS);
    log.WriteLog(QLatin1String(UndoRunAction));
    tx.commit();
    return deleted;
}

} // namespace billing
