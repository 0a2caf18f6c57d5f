// What a command-line tool says about the data folder it opened, beside its own output.
#pragma once

#include <QString>

#include <ostream>

namespace platform {
class Database;
}

namespace frame {

class SettingsStore;

// Tells on out, one line each, what the open of the folder found amiss (tables that cannot be
// read, tables whose files disagree with their headers, then those later statements find so)
// and a lost or damaged settings file; returns
// what is wrong with the settings file (SettingsDamage), empty when nothing is. A tool that hands
// out no number passes withSettings false: it tells the tables only. out must outlive the
// connection's statements.
QString TellFolderProblems(platform::Database &db, const SettingsStore &store, std::ostream &out,
                           bool withSettings = true);

} // namespace frame
