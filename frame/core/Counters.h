// The counters of the shared settings file that number the rows of a table, held against what
// the table holds: a settings file lost, emptied, cut or put back from an old copy never makes
// an id or a document number be handed out twice.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace platform {
class Database;
}

namespace frame {

class AuditLog;
class SettingsStore;

// The least value the counter may hand out next, one past what its table holds: the highest id
// of its column (IDLOG, IDOM, IDDIS, IDFACT, IDCHIT, IDRC, IDFF, IDCONT), or the number of the
// newest document of its kind (NRF invoices, NRC receipts, NRB card payments), since numbering
// may start again with a new year or series and the newest document, not the highest number,
// holds the last one given. 1 for an empty table; nullopt for a key no table keeps (LASTPACKA,
// IDTMP) or a table the folder lacks. Found through the id column's index: its last entry, not
// a pass over the table.
std::optional<std::int64_t> CounterFloor(platform::Database &db, const QString &key);

// What is wrong with the shared settings file of a folder whose tables hold rows: missing, empty,
// unreadable, or an id counter missing, not a number or behind its table (a document number only
// when missing or not a number: a cash-register income may set the receipts' number back).
// Empty when the file is sound or the tables hold nothing yet (a new folder).
QString SettingsDamage(platform::Database &db, const SettingsStore &store);

// What the clerk is told about such a file: its counters were rebuilt, or (a tool that only
// reads) the new numbers will follow the tables.
QString SettingsDamageMessage(const QString &damage, bool rebuilt);

// Looks at the settings file again with the folder held for writing and, when it is damaged
// (SettingsDamage, returned), rebuilds from the tables what it lost, in one commit with its
// audit row (or in the caller's open transaction): every counter at least at its floor, the
// invoice and receipt series of the newest documents when missing, and the schema version when
// missing while the tables already have every column of the current layout (a folder whose
// version was lost must not run the old upgrades again: they would move every consumer's id).
// Empty, nothing written, when another workstation has rebuilt it meanwhile. Throws what the
// settings file or the tables throw; an unreadable file is never written over.
QString RebuildCounters(platform::Database &db, SettingsStore &store, AuditLog &log);

} // namespace frame
