// fcntl record locks, never waited for here; F_SETLK is restarted when a signal interrupts it.
#include "platform/dbase/FileLock.h"

#include <cerrno>
#include <fcntl.h>

namespace platform {

namespace {

bool setLock(NativeFile file, short type, std::uint64_t offset, std::uint64_t length)
{
    struct flock request
    {
    };
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = static_cast<off_t>(offset);
    request.l_len = static_cast<off_t>(length);
    while (fcntl(file, F_SETLK, &request) == -1) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

} // namespace

bool FileLock::tryLock(NativeFile file, Kind kind, std::uint64_t offset, std::uint64_t length)
{
    return setLock(file, kind == Kind::Read ? F_RDLCK : F_WRLCK, offset, length);
}

void FileLock::unlock(NativeFile file, std::uint64_t offset, std::uint64_t length)
{
    setLock(file, F_UNLCK, offset, length);
}

} // namespace platform
