// The layouts of the program's eight tables, their creation, the upgrade of
// tables made by older versions, and packing.
#pragma once

#include "frame/core/AdminSettings.h"
#include "platform/dbase/DbfTypes.h"

#include <QString>

#include <vector>

namespace platform {
class Database;
}

namespace frame {

class Services;

// The program's version times 100, stored as "UPGRADEV" once a data folder is up to date.
inline constexpr int SchemaVersion = 263;

struct TableLayout
{
    QString file; // file name in the data folder, in the letter case the program writes
    std::vector<platform::DbfField> fields;
};

// Log, Oameni, Facturi, Furniz, Plati, Chitante, Distrib, Conturi: the order of creation.
const std::vector<TableLayout> &TableLayouts();
const TableLayout &TableLayoutOf(const QString &tableName);

// Creates every table missing from the connection's folder; an existing file
// (whatever its letter case or layout) is left alone.
void CreateDatabase(platform::Database &db);

// An invoice-shaped table at `path`, only when no file is there.
void CreateFacturiTable(const QString &path);
// The supplier-invoice layout at `path`, only when no file is there.
void CreateFurnizTable(const QString &path);
// The cash-register layout at `path`; fails (platform::DbfError) when a file is there.
void CreatePlatiTable(const QString &path);

// Brings tables and templates made by older versions up to date and records
// the version. Column steps look at the tables as they are; version steps run
// once, the last one done kept in "UPGRADEPAS" until every step has run, so a
// failed upgrade goes on at the next start where it stopped. A failing step
// throws (platform::SqlError or platform::DbfError for a table, platform::IniError
// for the settings file) and leaves "UPGRADEV" as it was.
// homeFolder is handed to the settings load of the sewerage step. That step
// saves the administration settings as the form's "Salveaza si inchide" does:
// what its company checks stopped at is returned for the caller to show (ok
// when the step did not run or saved everything); the upgrade goes on either way.
SaveOutcome UpgradeSchema(Services &services, const QString &homeFolder);

// Whether every table of the folder has every column of its current layout, and the cash
// register no longer its old amount: a folder the upgrade has nothing left to add to.
bool HasCurrentLayout(platform::Database &db);

// Clears the production-index mark of a .dbf copy and deletes its .mdx, so the
// copy opens without the index file; a missing file is left alone.
void DropProductionIndex(const QString &path);

// Removes the deleted records of a table for good. Throws (platform::SqlError or
// platform::DbfError) when the table cannot be had exclusively: another
// workstation uses it.
void PackTable(platform::Database &db, const QString &tableName);

} // namespace frame
