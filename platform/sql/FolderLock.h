// An exclusive lock on a data folder that serialises commits of every process using it.
#pragma once

#include <string>

namespace platform {

// flock() on the folder itself: it needs no lock file, it is released when the process dies
// (a killed committer never blocks the others) and it is separate from the fcntl record
// locks that the table files use. Two Database objects of one process exclude each other too.
class FolderLock
{
public:
    explicit FolderLock(int folderFd);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd;
};

// Flushes a folder's entries (a created or removed journal) to the disk.
void syncFolder(int folderFd);

} // namespace platform
