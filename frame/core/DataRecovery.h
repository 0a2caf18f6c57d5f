// What a process killed in the middle of a restore, an archive or a write left
// in the program's folders, settled when the program starts.
#pragma once

#include "frame/core/Folders.h"
#include "frame/core/StartupRules.h"

#include <QStringList>

namespace frame {

// Before the data folder is opened: a restore that swapped out the data folder and died
// before the new one stood has it put back (without any, a copy of DataBAK takes its
// place); the old data of a finished one goes to DataBAK. Then what killed processes left
// and no live process claims goes: the checked writer's temporaries in the data folder, the
// program folder and Temp, the scratch folders in Temp, abandoned claims of names (with the
// file claimed, in Temp), and the remote copy's request, reply and list files in Temp.
// Answers the changes to the data, one line each for the audit log.
QStringList RecoverDataFolder(const Folders &folders);

// The start's folders, up to the opening of the tables: the program's folders made, the network
// data folder taken when it is usable, and the data folder settled (RecoverDataFolder).
struct StartFolders
{
    Folders folders;
    // The changes to the data, one line each for the audit log.
    QStringList recovered;
    // Why the network data folder named in the local settings is not used; ok when it is.
    FolderMessage problem;
};
// Throws std::runtime_error naming a folder that cannot be made.
StartFolders PrepareStartFolders(const QString &programFolder);

} // namespace frame
