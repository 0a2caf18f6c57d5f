// Table layouts and their creation.
#include "frame/core/Schema.h"

#include "frame/core/Services.h"
#include "frame/core/Templates.h"
#include "platform/dbase/DbfTable.h"
#include "platform/sql/Database.h"
#include "platform/system/FileCase.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cctype>
#include <set>
#include <string>

namespace frame {

namespace {

using platform::DbfField;

DbfField num(const char *name, int length, int decimals = 0)
{
    return DbfField{name, 'N', length, decimals};
}
DbfField chr(const char *name, int length)
{
    return DbfField{name, 'C', length, 0};
}
DbfField date(const char *name)
{
    return DbfField{name, 'D', 8, 0};
}

void createIfMissing(const QString &path, const std::vector<DbfField> &fields)
{
    if (!QFileInfo::exists(path))
        platform::DbfTable::create(path.toStdString(), fields);
}

} // namespace

const std::vector<TableLayout> &TableLayouts()
{
    static const std::vector<TableLayout> layouts{
        {"Log.dbf",
         {num("IDLOG", 10), date("DATAL"), chr("ORA", 12), chr("ACTIUNE", 120), chr("UTILIZATOR", 16)}},
        {"Oameni.dbf",
         {num("IDOM", 10), chr("LOC", 32), chr("ROL", 9), chr("ADRESA", 40), chr("NUMEP", 40), chr("CNP", 13),
          chr("CISERIA", 4), chr("CINR", 10), num("TIP", 6), chr("SERIEC", 40), num("IDX", 10),
          num("COTA", 10, 2), num("NRPERS", 6), chr("CANAL", 2), num("REST", 10, 2), chr("CONNR", 16),
          date("CONDATA"), chr("CSTOP", 1), date("CDATASTOP")}},
        {"Facturi.dbf",
         {num("IDOM", 10), num("IDFACT", 10), num("IDDIS", 10), num("CONSUMA", 10, 2), num("PIERDERE", 10, 2),
          num("PRETUA", 10, 2), num("PRETUC", 10, 2), num("ABONAMENT", 10, 2), num("TOTAL", 10, 2),
          num("NRLUNI", 6, 2), chr("SERIEF", 24), num("NRF", 12), date("DATAF"), num("IDX0", 10),
          num("IDX1", 10), chr("OBS1", 160), chr("OBS2", 160)}},
        {"Furniz.dbf",
         {num("IDFF", 10), chr("SERIEF", 24), num("NRF", 12), date("DATAF"), chr("NUME", 60), chr("CUI", 16),
          chr("ADRESA", 100), num("BAZA", 10, 2), num("TVA", 10, 2), num("TVAP", 6), num("TOTAL", 10, 2),
          chr("OBS", 120)}},
        {"Plati.dbf",
         {num("IDRC", 10), date("DATAR"), chr("DOCJUS", 24), chr("SERIE", 24), num("NR", 12),
          chr("REPREZ", 60), num("INCASAT", 10, 2), num("PLATIT", 10, 2)}},
        {"Chitante.dbf",
         {num("IDOM", 10), num("IDCHIT", 10), chr("TIP", 1), num("NRC", 12), chr("SERIEC", 24), date("DATAC"),
          chr("PLATITOR", 24), num("PENAL", 10, 2), num("SUMA", 10, 2), num("RESTANTA", 10, 2)}},
        {"Distrib.dbf",
         {num("IDDIS", 10), chr("LOC", 32), chr("NUMEP", 40), chr("ROL", 9), chr("SERIEC", 40), num("TIP", 6),
          num("CONSUM", 10, 2), num("PIERDERE", 10, 2), num("NRLUNI", 6, 2), date("DATAF"), chr("SERIEF", 24),
          num("NRF", 12)}},
        // Written with an upper-case extension, as the program has always named it.
        {"Conturi.DBF", {num("IDCONT", 10), chr("CONT", 24), chr("BANCA", 80)}},
    };
    return layouts;
}

const TableLayout &TableLayoutOf(const QString &tableName)
{
    for (const TableLayout &layout : TableLayouts())
        if (QFileInfo(layout.file).baseName().compare(tableName, Qt::CaseInsensitive) == 0)
            return layout;
    throw std::invalid_argument("no table layout named " + tableName.toStdString());
}

void CreateDatabase(platform::Database &db)
{
    const std::string folder = db.folder();
    for (const TableLayout &layout : TableLayouts()) {
        const std::string name = QFileInfo(layout.file).baseName().toStdString();
        if (db.hasTable(name) || !platform::DbfTable::findTableFile(folder, name).empty())
            continue;
        if (layout.file.endsWith(QLatin1String(".dbf"))) {
            db.createTable(name, layout.fields);
        } else {
            // createTable names its files "<name>.dbf"; this one keeps its own spelling.
            const std::string path = folder + "/" + layout.file.toStdString();
            try {
                platform::DbfTable::create(path, layout.fields);
            } catch (const platform::DbfError &e) {
                throw platform::SqlError(e.what(), "create table " + name);
            }
            db.attachTable(path, name);
        }
    }
}

namespace {

const QString Const = QStringLiteral("CONST");
const QString VersionKey = QStringLiteral("UPGRADEV");
// The last step of an unfinished upgrade that was done; empty once "UPGRADEV" is written.
const QString PassKey = QStringLiteral("UPGRADEPAS");

// The upper-case column names of a table as the connection sees it now.
std::set<std::string> columnsOf(platform::Database &db, const std::string &table)
{
    platform::Statement probe = db.prepare("SELECT * FROM " + table + " LIMIT 0");
    std::set<std::string> names;
    for (int i = 0; i < probe.columnCount(); ++i) {
        std::string name = probe.columnName(i);
        for (char &c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        names.insert(name);
    }
    return names;
}

bool hasColumn(platform::Database &db, const std::string &table, const std::string &column)
{
    return columnsOf(db, table).count(column) > 0;
}

// Adds the column when it is missing; true when it was added now.
bool addMissing(platform::Database &db, const std::string &table, const DbfField &field)
{
    if (hasColumn(db, table, field.name))
        return false;
    db.addColumns(table, {field});
    QCoreApplication::processEvents();
    return true;
}

void run(platform::Database &db, const std::string &sql)
{
    db.execute(sql);
    QCoreApplication::processEvents();
}

// A column of a column step and the value its existing rows get (none: left blank).
struct ColumnChange
{
    const char *table;
    DbfField field;
    const char *fill;
};

// Deletes a template so that the extraction writes it again; a template the
// build does not carry is kept, since nothing would replace it.
void refreshTemplate(const QString &dataFolder, const QString &file, const QString &type)
{
    if (!HasTemplateResource(type, QStringLiteral("Incluse")))
        return;
    const QString found = platform::findFileAnyCase(dataFolder, file);
    if (!found.isEmpty())
        FileCanBeReplaced(found);
    ExtractTemplates(dataFolder);
}

} // namespace

SaveOutcome UpgradeSchema(Services &services, const QString &homeFolder)
{
    SaveOutcome companySave;
    platform::Database &db = services.db();
    SettingsStore &store = services.settings();
    const QString dataFolder = services.folders().DataFolder;

    bool numberOk = false;
    int version = store.ReadSharedIni(Const, VersionKey).toInt(&numberOk);
    if (!numberOk)
        version = 0;
    int done = store.ReadSharedIni(Const, PassKey).toInt(&numberOk);
    if (!numberOk || version >= SchemaVersion)
        done = 0;
    bool ranAny = false;
    const auto finished = [&](int step) {
        store.WriteSharedIni(Const, PassKey, QString::number(step));
        ranAny = true;
    };
    // A version step runs once per upgrade: not again after an interrupted run did it.
    const auto versionStep = [&](int step, int olderThan) { return version < olderThan && step > done; };

    // Column steps run while any of their columns is missing, each table
    // looked at on its own, so a run interrupted between two tables completes.
    const auto columnStep = [&](int step, std::initializer_list<ColumnChange> changes) {
        bool missing = false;
        for (const ColumnChange &change : changes)
            missing = missing || !hasColumn(db, change.table, change.field.name);
        if (!missing)
            return;
        for (const ColumnChange &change : changes)
            if (addMissing(db, change.table, change.field) && change.fill)
                run(db, std::string("UPDATE ") + change.table + " SET " + change.field.name + " = " +
                            change.fill);
        finished(step);
    };

    columnStep(1, {{"Facturi", num("NRLUNI", 6, 2), "0"}, {"Distrib", num("NRLUNI", 6, 2), "0"}});
    columnStep(2, {{"Oameni", chr("CANAL", 2), "'DA'"}});
    columnStep(3, {{"Chitante", num("PENAL", 10, 2), "0"}});
    columnStep(4, {{"Facturi", num("ABONAMENT", 10, 2), "0"}});
    columnStep(5, {{"Chitante", chr("TIP", 1), "'C'"}});
    columnStep(6, {{"Chitante", num("RESTANTA", 10, 2), "0"}});
    if (versionStep(7, 185)) {
        // Consumer ids move up by one everywhere at once, with the counter and the step's
        // mark in the same commit: a shift is never made twice nor left half counted.
        platform::Transaction shift = db.transaction();
        // The id dropped is the one the shift fills: taken first, as the table stood before it.
        store.NextID(QStringLiteral("IDOM"));
        for (const char *table : {"Oameni", "Facturi", "Chitante"})
            db.execute(std::string("UPDATE ") + table + " SET IDOM = IDOM + 1");
        finished(7);
        shift.commit();
    }
    // 8: the cash register's amount split into received and paid; the old
    // amount is copied while its column is still there.
    {
        const std::set<std::string> plati = columnsOf(db, "Plati");
        if (!plati.count("INCASAT") || !plati.count("PLATIT") || plati.count("SUMA")) {
            std::vector<DbfField> missing;
            if (!plati.count("INCASAT"))
                missing.push_back(num("INCASAT", 10, 2));
            if (!plati.count("PLATIT"))
                missing.push_back(num("PLATIT", 10, 2));
            if (!missing.empty())
                db.addColumns("Plati", missing);
            if (plati.count("SUMA")) {
                run(db, "UPDATE Plati SET PLATIT = SUMA, INCASAT = 0 WHERE SUMA IS NOT NULL");
                db.dropColumns("Plati", {"SUMA"});
            }
            finished(8);
        }
    }
    columnStep(9, {{"Oameni", chr("CISERIA", 4), nullptr}, {"Oameni", chr("CINR", 10), nullptr}});
    columnStep(10, {{"Oameni", chr("CONNR", 16), "''"}, {"Oameni", date("CONDATA"), "'1900-01-01'"}});
    if (versionStep(11, 200)) {
        refreshTemplate(dataFolder, QStringLiteral("JurnalV.xls"), QStringLiteral("JurnalV"));
        finished(11);
    }
    if (versionStep(12, 208)) {
        refreshTemplate(dataFolder, QStringLiteral("BordApaF2.xls"), QStringLiteral("BordApaF"));
        finished(12);
    }
    if (versionStep(13, 211)) {
        refreshTemplate(dataFolder, QStringLiteral("BordApaF2.xls"), QStringLiteral("BordApaF"));
        finished(13);
    }
    if (versionStep(14, 227)) {
        // Sewerage used to be fixed or per m3 only: the old fixed flag decides.
        AdminSettings &admin = services.admin();
        LoadSettings(admin, store, homeFolder);
        admin.Canal = store.ReadSharedIni(Const, QStringLiteral("CANALFIX")) == QLatin1String("DA")
                          ? SewerMode::Fix
                          : SewerMode::Mc;
        companySave = SaveIni(admin, store);
        finished(14);
    }
    if (!hasColumn(db, "Oameni", "NRPERS")) {
        // A metered consumer's share stands for the persons; the whole-number
        // column stores it rounded half away from zero.
        addMissing(db, "Oameni", num("NRPERS", 6));
        run(db,
            "UPDATE Oameni SET NRPERS = CASE WHEN COALESCE(TIP, 0) <= 0 THEN 1 ELSE COALESCE(COTA, 0) END");
        finished(15);
    }
    if (versionStep(16, 238)) {
        refreshTemplate(dataFolder, QStringLiteral("ListaChit.xls"), QStringLiteral("ListaChit"));
        finished(16);
    }
    columnStep(17, {{"Oameni", chr("CSTOP", 1), "' '"}, {"Oameni", date("CDATASTOP"), "'1900-01-01'"}});

    if (version < SchemaVersion || ranAny) {
        store.WriteSharedIni(Const, VersionKey, QString::number(SchemaVersion));
        store.WriteSharedIni(Const, PassKey, QString());
    }
    return companySave;
}

bool HasCurrentLayout(platform::Database &db)
{
    for (const TableLayout &layout : TableLayouts()) {
        const std::string name = QFileInfo(layout.file).baseName().toStdString();
        if (!db.hasTable(name))
            return false;
        const std::set<std::string> columns = columnsOf(db, name);
        for (const DbfField &field : layout.fields)
            if (!columns.count(field.name))
                return false;
        if (name == "Plati" && columns.count("SUMA"))
            return false;
    }
    return true;
}

void DropProductionIndex(const QString &path)
{
    platform::dbfClearProductionIndex(path.toStdString());
    QCoreApplication::processEvents();
}

void PackTable(platform::Database &db, const QString &tableName)
{
    QCoreApplication::processEvents();
    db.pack(tableName.toStdString());
    QCoreApplication::processEvents();
}

void CreateFacturiTable(const QString &path)
{
    createIfMissing(path, TableLayoutOf(QStringLiteral("Facturi")).fields);
}

void CreateFurnizTable(const QString &path)
{
    createIfMissing(path, TableLayoutOf(QStringLiteral("Furniz")).fields);
}

void CreatePlatiTable(const QString &path)
{
    platform::DbfTable::create(path.toStdString(), TableLayoutOf(QStringLiteral("Plati")).fields);
}

} // namespace frame
