// The layouts of the program's eight tables, their creation, the upgrade of
// tables made by older versions, and packing.
#pragma once

#include "platform/dbase/DbfTypes.h"

#include <QString>

#include <vector>

namespace platform {
class Database;
}

namespace frame {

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

} // namespace frame
