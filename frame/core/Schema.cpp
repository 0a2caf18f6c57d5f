// Table layouts and their creation.
#include "frame/core/Schema.h"

#include "platform/dbase/DbfTable.h"
#include "platform/sql/Database.h"

#include <QFileInfo>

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
