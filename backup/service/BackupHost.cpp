/*
 * Falls back to FileOps::system() unless a host overrides it.
 */
#include "backup/service/BackupHost.h"

#include "backup/archive/FileOps.h"

namespace backup {

// Defined here because the header only forward-declares FileOps.
FileOps &BackupHost::fileOps()
{
    return FileOps::system();
}

} // namespace backup
