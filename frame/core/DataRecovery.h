// What a process killed in the middle of a restore, an archive or a write left
// in the program's folders, settled when the program starts.
#pragma once

#include <QStringList>

namespace frame {

struct Folders;

// Before the data folder is opened: a restore that swapped out the data folder and died
// before the new one stood has it put back (without any, a copy of DataBAK takes its
// place); the old data of a finished one goes to DataBAK. Then the temporaries that no
// live process claims are removed: the checked writer's files in the data folder, the
// scratch folders of the restores in it and beside it, and those of the archives in Temp.
// Answers the changes to the data, one line each for the audit log.
QStringList RecoverDataFolder(const Folders &folders);

} // namespace frame
