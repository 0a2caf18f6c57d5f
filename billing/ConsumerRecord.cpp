// The consumer record's checks and writes. Every text reaches the statements as a bound value.
#include "billing/ConsumerRecord.h"

#include "billing/TextChecks.h"
#include "controls/CnpRules.h"
#include "frame/core/AuditLog.h"
#include "frame/core/Checks.h"
#include "frame/core/SettingsStore.h"
#include "platform/sql/Database.h"

namespace billing {

namespace {

// An invalid date becomes an empty text, which dateOf turns back into an invalid date.
std::string iso(QDate date)
{
    return date.toString(Qt::ISODate).toStdString();
}

QDate dateOf(const std::string &text)
{
    return QDate::fromString(QString::fromStdString(text), Qt::ISODate);
}

// The values of every column but IDOM, in the order of ValueColumns.
const char *const ValueColumns =
    "LOC, ROL, NRPERS, ADRESA, NUMEP, CNP, CISERIA, CINR, CONNR, CONDATA, CSTOP, "
    "CDATASTOP, TIP, SERIEC, IDX, COTA, CANAL, REST";

// The order is a contract with ValueColumns, with the positions read in LoadConsumer and with the
// count of marks in AddConsumer: a new column must be added in all of them. IDOM is left to the
// callers, which need it at opposite ends of the list. The stop date is a separate argument
// because an add and a change store different dates when there is no stop.
std::vector<platform::Value> values(const ConsumerRecord &c, QDate stopDate)
{
    return {c.LOC,
            c.ROL,
            c.NRPERS,
            c.ADRESA,
            c.NUMEP,
            c.CNP,
            c.CISERIA,
            c.CINR,
            c.CONNR,
            iso(c.CONDATA),
            std::string(c.CSTOP ? "X" : ""),
            iso(stopDate),
            std::int64_t(c.TIP),
            c.SERIEC,
            c.IDX,
            toDouble(c.COTA),
            std::string(c.CANAL ? "DA" : "NU"),
            toDouble(c.REST)};
}

} // namespace

// Fields that are not texts, such as the index and the share, give 0.
int ConsumerFieldWidth(ConsumerField field)
{
    switch (field) {
    case ConsumerField::NumeL:
    case ConsumerField::AdresaL:
    case ConsumerField::SerieCL: return 40;
    case ConsumerField::CNPL: return 13;
    case ConsumerField::CISeria: return 4;
    case ConsumerField::CINr: return 10;
    case ConsumerField::LocL: return 32;
    case ConsumerField::ROLL: return 9;
    case ConsumerField::ConNr: return 16;
    default: return 0;
    }
}

MeterFieldsShown DialogMeterFields(int tip)
{
    const bool metered = tip != 0;
    return {metered, !metered};
}

// Every type other than 0 and 1 gives nothing, so the caller must treat an empty result as "change
// nothing" and not as "hide both".
std::optional<MeterFieldsShown> PanelMeterFields(int tip)
{
    switch (tip) {
    case 0: return MeterFieldsShown{false, true};
    case 1: return MeterFieldsShown{true, false};
    default: return std::nullopt;
    }
}

// The base class is initialised before the member, so the message is read from problem before
// problem is moved away.
ConsumerRefused::ConsumerRefused(ConsumerProblem problem)
    : std::runtime_error(problem.text), m_problem(std::move(problem))
{
}

// Stops at the first failure, so the texts after that field stay as typed. AddConsumer and
// ChangeConsumer run it on their own copy of the record: the cleaned texts are what they store,
// while their caller's record keeps its original ones.
std::optional<ConsumerProblem> CheckConsumer(platform::Database &db, ConsumerRecord &c)
{
    // Each text collapsed where the dialog collapses it, then checked against its column.
    auto text = [](std::string &value, ConsumerField field,
                   bool collapsed) -> std::optional<ConsumerProblem> {
        if (collapsed)
            CollapseInPlace(value);
        // The width is checked after the collapse, on the text as it will be stored.
        if (auto problem = TextProblem(value, ConsumerFieldWidth(field)))
            return ConsumerProblem{field, *problem};
        return std::nullopt;
    };
    if (auto p = text(c.CONNR, ConsumerField::ConNr, true))
        return p;
    // Only a flat rate depends on the share here; a metered consumer may have a share of 0.
    if (c.TIP == 0 && c.COTA == Money())
        return ConsumerProblem{ConsumerField::CotaL, "Cota nu poate fi 0 !"};
    if (auto p = text(c.NUMEP, ConsumerField::NumeL, true))
        return p;
    if (c.NUMEP.empty())
        return ConsumerProblem{ConsumerField::NumeL, "Lipseste numele!"};
    if (auto p = text(c.LOC, ConsumerField::LocL, true))
        return p;
    if (c.LOC.empty())
        return ConsumerProblem{ConsumerField::LocL, "Lipseste localitatea!"};
    if (auto p = text(c.ROL, ConsumerField::ROLL, true))
        return p;
    if (auto p = text(c.ADRESA, ConsumerField::AdresaL, true))
        return p;
    if (c.ADRESA.empty())
        return ConsumerProblem{ConsumerField::AdresaL, "Lipseste Adresa!"};
    if (auto p = text(c.SERIEC, ConsumerField::SerieCL, true))
        return p;
    if (c.TIP != 0 && c.SERIEC.empty())
        return ConsumerProblem{ConsumerField::SerieCL, "Lipseste Seria apometrului!"};
    // Blanks go from inside the code too, so "123 456" becomes "123456"; that is why the collapse
    // is switched off for this text.
    c.CNP.erase(std::remove(c.CNP.begin(), c.CNP.end(), ' '), c.CNP.end());
    if (auto p = text(c.CNP, ConsumerField::CNPL, false))
        return p;
    const QString code = QString::fromStdString(c.CNP);
    // The length picks the rule: a code of full personal-code length is checked here, a shorter
    // one is checked as a fiscal code further down, and an empty one passes both.
    if (code.size() == controls::kCnpLength && !controls::cnpCorect(code, false))
        return ConsumerProblem{ConsumerField::CNPL, "CNP incorect!"};
    if (auto p = text(c.CISERIA, ConsumerField::CISeria, true))
        return p;
    if (auto p = text(c.CINR, ConsumerField::CINr, true))
        return p;
    if (!code.isEmpty() && code.size() < controls::kCnpLength) {
        // CheckCUI gets a copy, so nothing it does to its argument can alter the code to be
        // stored.
        QString cui = code;
        if (!frame::CheckCUI(cui))
            return ConsumerProblem{ConsumerField::CNPL, "Cod Fiscal incorect!"};
    }
    // A stop on the contract day itself is refused too. An unset stop date sorts before any real
    // one, so it is refused once the contract date is set.
    if (c.CSTOP && c.CDATASTOP <= c.CONDATA)
        return ConsumerProblem{ConsumerField::CDataStop, "Data expirarii mai mica decat data contractului !"};
    if (c.TIP == 1 || c.TIP == 2) {
        // Consumers on one common meter share its series and index; an individual meter's
        // series belongs to one consumer.
        platform::Statement other =
            db.prepare("SELECT NUMEP, IDX FROM Oameni WHERE TIP=? AND IDX>0 AND IDX<>? "
                       "AND SERIEC=? AND IDOM<>?");
        // With index 120 here, another consumer of the same type and series at 125 is reported,
        // while one at 120 or 0 is not. Leaving out the record's own IDOM lets a consumer move to
        // a new index without clashing with its stored row.
        other.bind(1, std::int64_t(c.TIP)).bind(2, c.IDX).bind(3, c.SERIEC).bind(4, c.IDOM);
        if (other.step())
            return ConsumerProblem{ConsumerField::IdxL, "La apometrul cu aceasta serie, ati trecut la\n" +
                                                            other.toText(0) + " indexul " +
                                                            std::to_string(other.toInt(1)) + " !"};
        // The query above lets through a second individual meter with the same series when its
        // index is equal or 0, so the series alone is tested here.
        if (c.TIP == 1) {
            platform::Statement same =
                db.prepare("SELECT NUMEP FROM Oameni WHERE TIP=1 AND SERIEC=? AND IDOM<>?");
            same.bind(1, c.SERIEC).bind(2, c.IDOM);
            if (same.step())
                return ConsumerProblem{ConsumerField::SerieCL,
                                       "Mai exista un apometru individual cu aceeasi serie la " +
                                           same.toText(0) + " !"};
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> KnownMeterIndex(platform::Database &db, const std::string &series)
{
    std::string trimmed = series;
    CollapseInPlace(trimmed);
    if (trimmed.empty())
        return std::nullopt;
    platform::Statement st = db.prepare("SELECT IDX FROM Oameni WHERE SERIEC=? GROUP BY SERIEC, IDX LIMIT 1");
    st.bind(1, series);
    // Nothing means that no consumer has this series, which the caller can tell from a known meter
    // standing at 0.
    if (!st.step())
        return std::nullopt;
    return st.toInt(0);
}

std::optional<ConsumerRecord> LoadConsumer(platform::Database &db, std::int64_t idom)
{
    // The columns are read back by position, 0 to 17, in the order of ValueColumns.
    platform::Statement st = db.prepare(std::string("SELECT ") + ValueColumns + " FROM Oameni WHERE IDOM=?");
    st.bind(1, idom);
    if (!st.step())
        return std::nullopt;
    ConsumerRecord c;
    c.IDOM = idom;
    c.LOC = st.toText(0);
    c.ROL = st.toText(1);
    c.NRPERS = st.toInt(2);
    c.ADRESA = st.toText(3);
    c.NUMEP = st.toText(4);
    c.CNP = st.toText(5);
    c.CISERIA = st.toText(6);
    c.CINR = st.toText(7);
    c.CONNR = st.toText(8);
    c.CONDATA = dateOf(st.toText(9));
    // Just the exact mark "X" counts as a stop, and just "DA" as sewerage; whatever else the
    // columns hold reads as false.
    c.CSTOP = st.toText(10) == "X";
    c.CDATASTOP = dateOf(st.toText(11));
    c.TIP = static_cast<int>(st.toInt(12));
    c.SERIEC = st.toText(13);
    c.IDX = st.toInt(14);
    c.COTA = storedAmount(st.toDouble(15));
    c.CANAL = st.toText(16) == "DA";
    c.REST = storedAmount(st.toDouble(17));
    return c;
}

std::int64_t AddConsumer(platform::Database &db, frame::SettingsStore &store, frame::AuditLog &log,
                         ConsumerRecord c)
{
    // The check runs before the transaction, so a refused record uses up no id.
    if (auto problem = CheckConsumer(db, c))
        throw ConsumerRefused(*problem);
    // The record, its id in the settings file and the audit row in one commit.
    platform::Transaction tx = db.transaction();
    c.IDOM = store.NextID(QStringLiteral("IDOM"));
    // Without a stop, whatever c.CDATASTOP holds is ignored. If the contract date is unset, the
    // day before it is invalid as well and is stored as an empty text.
    std::vector<platform::Value> row = values(c, c.CSTOP ? c.CDATASTOP : c.CONDATA.addDays(-1));
    // IDOM goes to the front because the INSERT names it first: 19 values for 19 marks.
    row.insert(row.begin(), c.IDOM);
    db.execute(std::string("INSERT INTO Oameni (IDOM, ") + ValueColumns +
                   ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               row);
    log.WriteLog(QStringLiteral("Adaugare Consumator: ") + QString::fromStdString(c.NUMEP));
    tx.commit();
    return c.IDOM;
}

void ChangeConsumer(platform::Database &db, frame::AuditLog &log, ConsumerRecord c)
{
    if (auto problem = CheckConsumer(db, c))
        throw ConsumerRefused(*problem);
    std::vector<platform::Value> row = values(c, c.CSTOP ? c.CDATASTOP : c.CONDATA);
    // IDOM goes last here, to fill the mark in the WHERE after the 18 column values.
    row.push_back(c.IDOM);
    std::string sets = ValueColumns;
    // Rewrites the column list as assignments: "LOC, ROL" becomes "LOC=?, ROL". The step of 4
    // passes the three characters put in and the blank, landing on the next name; a step of 1 or 2
    // would find the same comma again and never end. The last column has no comma, so its "=?" is
    // added in the statement below.
    for (std::size_t at = 0; (at = sets.find(',', at)) != std::string::npos; at += 4)
        sets.replace(at, 1, "=?,");
    platform::Transaction tx = db.transaction();
    db.execute("UPDATE Oameni SET " + sets + "=? WHERE IDOM=?", row);
    log.WriteLog(QStringLiteral("Modificare Consumator: ") + QString::fromStdString(c.NUMEP));
    tx.commit();
}

void DeleteConsumer(platform::Database &db, frame::AuditLog &log, std::int64_t idom)
{
    // The record is loaded for the name in the audit row, which must be read before the row is
    // deleted. An unknown id ends here, with no audit row written.
    const std::optional<ConsumerRecord> c = LoadConsumer(db, idom);
    if (!c)
        return;
    platform::Transaction tx = db.transaction();
    log.WriteLog(QStringLiteral("Stergere Consumator: ") + QString::fromStdString(c->NUMEP));
    // The table names are fixed words of this list, so joining them into the SQL brings in no
    // outside text; the id is still bound.
    for (const char *table : {"Oameni", "Facturi", "Chitante"})
        db.execute(std::string("DELETE FROM ") + table + " WHERE IDOM=?", {idom});
    tx.commit();
}

} // namespace billing
