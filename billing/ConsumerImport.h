// The first-run import: the consumer register filled once from the holders of another program
// of the same maker, the local-tax program or the agricultural register.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace platform {
class Database;
}
namespace frame {
struct Folders;
class SettingsStore;
} // namespace frame

namespace billing {

enum class ImportSource {
    LocalTax,             // "Pelmarok.dbf", its folder from the registry value CALE of product 91
    AgriculturalRegister, // "Tundrasel.dbf" with "Brakeny.dbf", its folder from a settings file
};

// The registry's product number of the local-tax program.
constexpr int LocalTaxProduct = 91;

// Why the import did not start: the message's title and text (an error with OK).
struct ImportRefusal
{
    QString title;
    QString text;
};

// What the import reports: after its rows are counted, progress(0, n), then progress(i, n) after
// row i; progress(0, 0) when it ends, whether it worked or not.
using ImportProgress = std::function<void(int done, int maximum)>;

// Reads the source (programName is the name its messages give it) and adds its holders to Oameni, all or none
// in one transaction: common meter "A", index 0, share 1, sewerage "DA" from the local-tax program only. The
// IDOM counter moves by the number of rows even when the import fails, so no id is handed out twice. A source
// not installed or without its tables is refused with its message and nothing is written; a table that cannot
// be read throws platform::SqlError naming it, and nothing is written either. Returns the refusal, or nothing
// when the rows were added.
std::optional<ImportRefusal> ImportConsumers(platform::Database &db, frame::SettingsStore &store,
                                             const frame::Folders &folders, ImportSource source,
                                             const QString &programName, const ImportProgress &progress = {});

} // namespace billing
