#include "billing/Distribution.h"

#include "billing/Tariffs.h"
#include "frame/core/Checks.h"
#include "frame/core/SettingsStore.h"
#include "platform/sql/Database.h"

#include <cmath>
#include <optional>

namespace billing {

namespace {

using frame::SewerMode;
using frame::TariffMode;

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
    bool canal = false;
};

std::optional<Billed> readConsumer(platform::Statement &st, std::int64_t idom)
{
    st.reset();
    st.bind(1, idom);
    if (!st.step())
        return std::nullopt;
    Billed b;
    b.IDOM = idom;
    b.IDX = st.toDouble(0);
    b.COTA = st.toDouble(1);
    b.NRPERS = st.toDouble(2);
    b.canal = frame::CollapseSpaces(QString::fromStdString(st.toText(3))) == QLatin1String("DA");
    // A statement left on a row keeps the connection busy, and the run table could not be dropped.
    st.reset();
    return b;
}

// One invoice row of the run, in the order of the run table's columns.
struct InvoiceRow
{
    double CONSUMA = 0, PIERDERE = 0, PRETUA = 0, PRETUC = 0, TOTAL = 0, NRLUNI = 1;
    std::int64_t IDX1 = 0;
};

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
        row.PRETUA = toDouble(WaterUnitPrice(s, round4(c.COTA), Money::fromLei(1), persons));
        q = c.COTA;
        sewerQuantity = c.COTA;
        row.IDX1 = static_cast<std::int64_t>(c.IDX + std::trunc(c.COTA));
        break;
    case DistributionType::Individual: {
        row.CONSUMA = in.newIndex - oldIndex;
        row.PIERDERE = in.losses;
        const bool monthsRead = s.ModTarifApa == TariffMode::Variabil || s.ModTarifApa == TariffMode::DupaOm;
        row.NRLUNI = monthsRead ? in.months : 1;
        q = row.CONSUMA + row.PIERDERE;
        row.PRETUA = q == 0 ? 0 : toDouble(WaterAmount(s, round4(q), round4(row.NRLUNI), persons)) / q;
        sewerQuantity = row.CONSUMA;
        row.IDX1 = static_cast<std::int64_t>(std::trunc(in.newIndex));
        break;
    }
    case DistributionType::Comun:
        row.CONSUMA = round2((in.newIndex - oldIndex) * c.COTA / shareSum);
        row.PIERDERE = round2(in.losses * c.COTA / shareSum);
        row.PRETUA = toDouble(s.PretUApa);
        q = row.CONSUMA + row.PIERDERE;
        sewerQuantity = row.CONSUMA;
        row.IDX1 = static_cast<std::int64_t>(std::trunc(in.newIndex));
        break;
    }
    row.PRETUC = c.canal ? toDouble(s.PretUC) : 0;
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

const char *runColumns =
    "IDOM, IDFACT, IDDIS, CONSUMA, PIERDERE, PRETUA, PRETUC, TOTAL, NRLUNI, ABONAMENT, SERIEF, NRF, DATAF, "
    "IDX0, IDX1, OBS1, OBS2";

} // namespace

bool MonthsShown(DistributionType type, frame::TariffMode mode)
{
    return (type == DistributionType::Individual && mode == TariffMode::Variabil) ||
           mode == TariffMode::DupaOm;
}

RunResult DistributeConsumption(platform::Database &db, frame::SettingsStore &store, const AdminSettings &s,
                                const DistributionInput &in, const std::vector<std::int64_t> &ids,
                                std::int64_t cursor, const RunProgress &progress)
{
    if (ids.empty())
        throw BillingError("Nu aveti nici un platitor in lista!");
    store.WriteIndex(QStringLiteral("NRF"), in.firstNumber);

    RunResult result;
    try {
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

        platform::Statement read = db.prepare("SELECT IDX, COTA, NRPERS, CANAL FROM Oameni WHERE IDOM=?");
        std::vector<Billed> billed;
        billed.reserve(ids.size());
        double shareSum = 0;
        for (std::int64_t id : ids) {
            // A consumer another workstation deleted since the list was shown is not billed.
            if (std::optional<Billed> c = readConsumer(read, id)) {
                shareSum += c->COTA;
                billed.push_back(*c);
            }
        }
        double oldIndex = 0;
        if (in.type() != DistributionType::Pausal) {
            const std::optional<Billed> current = readConsumer(read, cursor);
            if (!current)
                throw BillingError("Consumatorul ales nu mai exista!");
            oldIndex = current->IDX;
        }
        if (shareSum == 0)
            shareSum = 1;
        const double abonament = s.AbDA ? toDouble(s.AbVal) * in.months : 0;

        db.execute("DROP TABLE IF EXISTS temp.RunFacturi");
        db.execute(std::string("CREATE TEMP TABLE RunFacturi (") + runColumns + ")");
        {
            platform::Statement update = db.prepare("UPDATE Oameni SET IDX=? WHERE IDOM=?");
            platform::Statement insert =
                db.prepare(std::string("INSERT INTO temp.RunFacturi (") + runColumns +
                           ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            const std::string date = isoDate(in.date);
            int done = 0;
            for (const Billed &c : billed) {
                const std::int64_t idfact = store.NextID(QStringLiteral("IDFACT"));
                const std::int64_t nrf = store.NextID(QStringLiteral("NRF"));
                const InvoiceRow row = priceInvoice(s, in, c, oldIndex, shareSum, abonament);

                update.reset();
                update.bind(1, row.IDX1).bind(2, c.IDOM).execute();

                insert.reset();
                const platform::Value values[] = {
                    c.IDOM,     idfact,     result.IDDIS, row.CONSUMA,         row.PIERDERE,
                    row.PRETUA, row.PRETUC, row.TOTAL,    row.NRLUNI,          abonament,
                    in.series,  nrf,        date,         std::int64_t(c.IDX), row.IDX1,
                    in.obs1,    in.obs2};
                for (int i = 0; i < 17; ++i)
                    insert.bind(i + 1, values[i]);
                insert.execute();
                ++result.invoices;
                if (progress)
                    progress(++done, static_cast<int>(billed.size()));
            }
        }
        db.execute(std::string("INSERT INTO Facturi (") + runColumns + ") SELECT " + runColumns +
                   " FROM temp.RunFacturi");
        db.execute("DROP TABLE temp.RunFacturi");
        tx.commit();
    } catch (...) {
        // The ids already taken stay taken: handing them back could give one id to two
        // workstations. Only the next invoice number goes back, so the next run proposes it.
        store.WriteIndex(QStringLiteral("NRF"), in.firstNumber);
        throw;
    }
    // The series is proposed again next time only once it has really been used.
    store.WriteSharedIni(QStringLiteral("CONST"), QStringLiteral("SERIEFACTURA"),
                         QString::fromStdString(in.series));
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
    std::vector<std::pair<std::int64_t, std::int64_t>> moves; // IDOM, IDX1 - IDX0
    {
        platform::Statement invoices = db.prepare("SELECT IDOM, IDX0, IDX1 FROM Facturi WHERE IDDIS=?");
        invoices.bind(1, IDDIS);
        while (invoices.step())
            moves.emplace_back(invoices.toInt(0), invoices.toInt(2) - invoices.toInt(1));
    }
    platform::Statement update = db.prepare("UPDATE Oameni SET IDX=IDX-? WHERE IDOM=? AND IDX>0");
    for (const auto &[idom, moved] : moves) {
        update.reset();
        update.bind(1, moved).bind(2, idom).execute();
    }
    db.execute("DELETE FROM Facturi WHERE IDDIS=?", {IDDIS});
    db.execute("DELETE FROM Distrib WHERE IDDIS=?", {IDDIS});
    tx.commit();
    return static_cast<int>(moves.size());
}

} // namespace billing
