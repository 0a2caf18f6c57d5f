// Counters against their tables: the floors, the look at the settings file and its rebuild.
#include "frame/core/Counters.h"

#include "frame/core/AuditLog.h"
#include "frame/core/Schema.h"
#include "frame/core/SettingsStore.h"
#include "platform/ini/IniDocument.h"
#include "platform/sql/Database.h"

#include <QFile>
#include <QStringList>

#include <iterator>
#include <limits>

namespace frame {

namespace {

const QString Index = QStringLiteral("INDEX");
const QString Const = QStringLiteral("CONST");

// Where a counter's values end up.
struct Source
{
    const char *key;
    const char *table;
    const char *id;     // the table's id column, which orders its rows by age
    const char *number; // the document number the counter gives, when it is not the id
    const char *kind;   // the receipts' TIP of the documents it numbers
};

const Source Sources[] = {
    {"IDLOG", "Log", "IDLOG", nullptr, nullptr},        {"IDOM", "Oameni", "IDOM", nullptr, nullptr},
    {"IDDIS", "Distrib", "IDDIS", nullptr, nullptr},    {"IDFACT", "Facturi", "IDFACT", nullptr, nullptr},
    {"IDCHIT", "Chitante", "IDCHIT", nullptr, nullptr}, {"IDRC", "Plati", "IDRC", nullptr, nullptr},
    {"IDFF", "Furniz", "IDFF", nullptr, nullptr},       {"IDCONT", "Conturi", "IDCONT", nullptr, nullptr},
    {"NRF", "Facturi", "IDFACT", "NRF", nullptr},       {"NRC", "Chitante", "IDCHIT", "NRC", "C"},
    {"NRB", "Chitante", "IDCHIT", "NRC", "B"},
};

const Source *sourceOf(const QString &key)
{
    for (const Source &source : Sources)
        if (key.compare(QLatin1String(source.key), Qt::CaseInsensitive) == 0)
            return &source;
    return nullptr;
}

// The newest row's column (of the kind, when given), by the id column's index walked from its
// end: ORDER BY one numeric column is handed over by the index, and "+TIP" keeps the kind out of
// the plan, so that it is checked on the rows the walk meets rather than looked up by its own
// index. Empty for an empty table or a blank value.
std::optional<std::int64_t> newest(platform::Database &db, const Source &source, const char *column)
{
    std::string sql = std::string("SELECT ") + column + " FROM " + source.table;
    if (source.kind)
        sql += " WHERE +TIP=?";
    sql += std::string(" ORDER BY ") + source.id + " DESC LIMIT 1";
    platform::Statement st = db.prepare(sql);
    if (source.kind)
        st.bind(1, std::string(source.kind));
    if (!st.step() || st.isNull(0))
        return std::nullopt;
    return st.toInt(0);
}

std::optional<std::int64_t> stored(const SettingsStore &store, const QString &section, const QString &key)
{
    return platform::parseWholeNumber(store.ReadSharedIni(section, key));
}

} // namespace

std::optional<std::int64_t> CounterFloor(platform::Database &db, const QString &key)
{
    const Source *source = sourceOf(key);
    if (!source || !db.hasTable(source->table))
        return std::nullopt;
    const std::optional<std::int64_t> last =
        newest(db, *source, source->number ? source->number : source->id);
    if (!last || *last < 1)
        return 1;
    return *last == std::numeric_limits<std::int64_t>::max() ? *last : *last + 1;
}

QString SettingsDamage(platform::Database &db, const SettingsStore &store)
{
    // A folder whose tables hold nothing has nothing a counter could number twice.
    std::optional<std::int64_t> floors[std::size(Sources)];
    bool holdsRows = false;
    for (std::size_t i = 0; i < std::size(Sources); ++i) {
        floors[i] = CounterFloor(db, QLatin1String(Sources[i].key));
        holdsRows = holdsRows || floors[i].value_or(1) > 1;
    }
    if (!holdsRows)
        return {};

    const QString path = store.sharedPath();
    QFile file(path);
    if (!file.exists())
        return QStringLiteral("lipseste");
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("nu poate fi citit: ") + file.errorString();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("nu poate fi citit: ") + file.errorString();
    if (bytes.trimmed().isEmpty())
        return QStringLiteral("este gol");

    QStringList missing, behind;
    for (std::size_t i = 0; i < std::size(Sources); ++i) {
        const QString key = QLatin1String(Sources[i].key);
        if (floors[i].value_or(1) <= 1)
            continue;
        const std::optional<std::int64_t> value = stored(store, Index, key);
        if (!value)
            missing << key;
        else if (!Sources[i].number && *value < *floors[i])
            behind << key;
    }
    QStringList parts;
    if (!missing.isEmpty())
        parts << (missing.size() == 1 ? QStringLiteral("lipseste contorul ")
                                      : QStringLiteral("lipsesc contoarele ")) +
                     missing.join(QStringLiteral(", "));
    if (!behind.isEmpty())
        parts << (behind.size() == 1 ? QStringLiteral("contorul ") + behind.front() +
                                           QStringLiteral(" a ramas in urma tabelei sale")
                                     : QStringLiteral("contoarele ") + behind.join(QStringLiteral(", ")) +
                                           QStringLiteral(" au ramas in urma tabelelor lor"));
    return parts.join(QStringLiteral("; "));
}

QString SettingsDamageMessage(const QString &damage, bool rebuilt)
{
    return QStringLiteral("Fisierul Ixo.i lipseste sau este deteriorat (") + damage +
           (rebuilt ? QStringLiteral(
                          "): contoarele de numerotare au fost refacute din tabele, ca niciun numar sa "
                          "nu fie dat de doua ori.")
                    : QStringLiteral("): numerele noi vor continua dupa cele din tabele.")) +
           QStringLiteral(" Verificati in Administrare preturile, datele firmei si celelalte setari.");
}

QString RebuildCounters(platform::Database &db, SettingsStore &store, AuditLog &log)
{
    platform::Transaction tx = db.transaction();
    const QString damage = SettingsDamage(db, store);
    if (damage.isEmpty())
        return damage;
    for (const Source &source : Sources) {
        const QString key = QLatin1String(source.key);
        const std::optional<std::int64_t> floor = CounterFloor(db, key);
        const std::optional<std::int64_t> value = stored(store, Index, key);
        if (floor && (!value || *value < *floor))
            store.WriteIndex(key, *floor);
    }
    // The series the newest documents were given, for the forms to propose again.
    const struct
    {
        const char *key;
        const char *sql;
    } series[] = {
        {"SERIEFACTURA", "SELECT SERIEF FROM Facturi ORDER BY IDFACT DESC LIMIT 1"},
        {"SERIEC", "SELECT SERIEC FROM Chitante WHERE +TIP='C' ORDER BY IDCHIT DESC LIMIT 1"},
    };
    for (const auto &s : series) {
        const QString key = QLatin1String(s.key);
        if (!store.ReadSharedIni(Const, key).isEmpty())
            continue;
        platform::Statement st = db.prepare(s.sql);
        if (st.step() && !st.isNull(0) && !st.toText(0).empty())
            store.WriteSharedIni(Const, key, QString::fromStdString(st.toText(0)));
    }
    const QString version = QStringLiteral("UPGRADEV");
    if (!stored(store, Const, version) && HasCurrentLayout(db))
        store.WriteSharedIni(Const, version, QString::number(SchemaVersion));
    log.WriteLog((QStringLiteral("Contoare refacute din tabele: Ixo.i ") + damage).left(120));
    tx.commit();
    return damage;
}

} // namespace frame
