// A tool's notices on the data folder.
#include "frame/core/FolderNotices.h"

#include "frame/core/Counters.h"
#include "platform/sql/Database.h"

namespace frame {

QString TellFolderProblems(platform::Database &db, const SettingsStore &store, std::ostream &out,
                           bool withSettings)
{
    for (const std::string &warning : db.warnings())
        out << warning << "\n";
    // Set before SettingsDamage queries the tables, so that what those queries find is told too.
    // The handler holds `out` by reference after this function returns.
    db.setSizeProblemHandler([&out](const std::string &problem) { out << problem << "\n"; });
    if (!withSettings)
        return {};
    const QString damage = SettingsDamage(db, store);
    // False because nothing is rebuilt here: the message says new numbers will follow the tables.
    if (!damage.isEmpty())
        out << SettingsDamageMessage(damage, false).toStdString() << "\n";
    return damage;
}

} // namespace frame
