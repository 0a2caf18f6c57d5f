#include "platform/sql/FolderLock.h"

#include "platform/sql/SqlError.h"

#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

FolderLock::FolderLock(int folderFd) : m_fd(folderFd)
{
    while (flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            throw SqlError(std::string("cannot lock the data folder: ") + std::strerror(errno), {});
    }
}

FolderLock::~FolderLock()
{
    flock(m_fd, LOCK_UN);
}

void syncFolder(int folderFd)
{
    // Some file systems refuse fsync on a directory; the entry then reaches the disk on their terms.
    fsync(folderFd);
}

} // namespace platform
