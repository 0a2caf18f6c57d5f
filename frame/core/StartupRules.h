// The decisions of the start-up and of the administration's folder buttons,
// apart from the windows that show them.
#pragma once

#include <QDate>
#include <QString>

#include <cstdint>

namespace frame {

// The program's title: the caption of the records screen.
inline const QString ProgramTitle = QStringLiteral("Quenta Apa si Canal");
// The title with the version, shown on the splash and the main window and written to the registry.
inline const QString VersionTitle = ProgramTitle + QStringLiteral(" v.2.63");

// The day number of the settings file: days counted from 30.12.1899 as day 0.
std::int64_t DayNumber(const QDate &date);

// The large tables are packed when 8 days or more passed since the last pack
// (a last pack in the future does not pack).
bool PackDue(std::int64_t today, std::int64_t lastPack);

// The status bar's work mode: " * Lucru local *" or " * Lucru in retea : <folder>".
QString WorkModeText(const QString &dataFolder, const QString &localDataFolder);

// True when the folder holds Distrib.dbf, whatever its letter case: a data folder the program can work on.
bool IsDataFolder(const QString &folder);

// A message for the user: title and text in the message form's line-break convention.
struct FolderMessage
{
    QString title;
    QString text;
    bool ok() const { return title.isEmpty(); }
};

// Why a network data folder named in the local settings cannot be used; ok when it can.
FolderMessage UnreachableNetworkFolder(const QString &folder);

// Why a chosen network data folder is refused; ok when it may be used.
FolderMessage CheckNetworkFolder(const QString &folder, const QString &dataFolder,
                                 const QString &localDataFolder);

// Why a chosen automatic backup folder is refused; ok when it may be used. The
// folder is probed with a new, uniquely named file that is deleted again.
FolderMessage CheckBackupFolder(const QString &folder, const QString &dataFolder);

// A chosen folder without its trailing separator (a root keeps it).
QString WithoutTrailingSeparator(const QString &folder);

} // namespace frame
