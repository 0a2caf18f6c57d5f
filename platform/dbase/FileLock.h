// Advisory locks on byte ranges of an open file (fcntl record locks on POSIX). They belong to
// the process, not to a thread, and the system drops all of them when the process closes any
// descriptor of the file: SharedFile keeps one descriptor per file for that reason. A Windows
// build would implement these two calls with LockFileEx/UnlockFileEx on the file handle.
#pragma once

#include <cstdint>

namespace platform {

using NativeFile = int;

class FileLock
{
public:
    enum class Kind {
        Read, // shared: any number of processes at once
        Write // exclusive: one process, and no reader
    };

    // Takes the lock only when it is free at once (false, errno set, otherwise): a caller that
    // waits retries for a bounded time, never endlessly.
    static bool tryLock(NativeFile file, Kind kind, std::uint64_t offset, std::uint64_t length);
    static void unlock(NativeFile file, std::uint64_t offset, std::uint64_t length);
};

} // namespace platform
