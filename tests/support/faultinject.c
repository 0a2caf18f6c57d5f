/* A preloaded library that counts the calls by which a process changes the files of one folder
 * (write, pwrite, writev, fsync, fdatasync, ftruncate, rename, unlink) and makes the Nth of them
 * fail, or kills the process right after it. Only calls on paths inside QUENTA_FAULT_DIR count,
 * so that messages, pipes and the sanitizers' own output neither move the count nor fail.
 *
 *   QUENTA_FAULT_DIR   absolute folder whose files count (required; nothing counts without it)
 *   QUENTA_FAULT_AT    the number of the call that fails or kills (0 or unset: none)
 *   QUENTA_FAULT_MODE  "enospc", "eio" (the call fails with that error and does nothing) or
 *                      "kill" (the call is made, then the process gets SIGKILL)
 *   QUENTA_FAULT_LOG   a file outside the folder: one line per counted call, "N call path"
 *
 * Built without the sanitizers: with an instrumented program the sanitizer's own interceptors
 * sit in the executable, come first, and reach these functions as the "real" ones, which then
 * reach the C library through dlsym(RTLD_NEXT). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static const char *folder;
static size_t folderLength;
static long target;
static int mode; /* 0 fail, 1 kill */
static int failure = ENOSPC;
static int logFd = -1;
static long counted;
static int ready;

static void setup(void)
{
    if (ready)
        return;
    ready = 1;
    folder = getenv("QUENTA_FAULT_DIR");
    if (folder && folder[0] == '/') {
        folderLength = strlen(folder);
        while (folderLength > 1 && folder[folderLength - 1] == '/')
            --folderLength;
    } else {
        folder = NULL;
    }
    const char *at = getenv("QUENTA_FAULT_AT");
    target = at ? atol(at) : 0;
    const char *how = getenv("QUENTA_FAULT_MODE");
    if (how && strcmp(how, "kill") == 0)
        mode = 1;
    else if (how && strcmp(how, "eio") == 0)
        failure = EIO;
    const char *log = getenv("QUENTA_FAULT_LOG");
    if (log && folder)
        logFd = (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

static int inFolder(const char *path)
{
    return path && folder && strncmp(path, folder, folderLength) == 0 &&
           (path[folderLength] == '/' || path[folderLength] == '\0');
}

static int pathOfFd(int fd, char *out, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, out, size - 1);
    if (n < 0)
        return 0;
    out[n] = '\0';
    return 1;
}

/* A path given relative to a folder descriptor, made whole for the check. */
static const char *pathAt(int dirFd, const char *path, char *out, size_t size)
{
    if (!path || path[0] == '/' || dirFd == AT_FDCWD)
        return path;
    char base[4096];
    if (!pathOfFd(dirFd, base, sizeof base))
        return path;
    snprintf(out, size, "%s/%s", base, path);
    return out;
}

static void note(const char *call, const char *path)
{
    if (logFd < 0)
        return;
    char line[4300];
    const int n = snprintf(line, sizeof line, "%ld %s %s\n", counted, call, path);
    if (n > 0)
        syscall(SYS_write, logFd, line, (size_t)(n < (int)sizeof line ? n : (int)sizeof line - 1));
}

/* 1 when the call must fail without being made. */
static int before(const char *call, const char *path)
{
    setup();
    if (!inFolder(path))
        return 0;
    ++counted;
    note(call, path);
    if (counted == target && mode == 0) {
        errno = failure;
        return 1;
    }
    return 0;
}

static int beforeFd(const char *call, int fd)
{
    setup();
    if (!folder)
        return 0;
    char path[4096];
    if (!pathOfFd(fd, path, sizeof path))
        return 0;
    return before(call, path);
}

static int currentIsTarget(const char *path)
{
    return inFolder(path) && counted == target && mode == 1;
}

static void after(int counts)
{
    if (counts && target > 0 && counted == target && mode == 1)
        syscall(SYS_kill, getpid(), SIGKILL);
}

#define REAL(name, type) ((type)dlsym(RTLD_NEXT, name))

static int fdCounts(int fd)
{
    char path[4096];
    return folder && pathOfFd(fd, path, sizeof path) && inFolder(path);
}

ssize_t write(int fd, const void *buf, size_t n)
{
    if (beforeFd("write", fd))
        return -1;
    const int counts = fdCounts(fd);
    ssize_t r = REAL("write", ssize_t (*)(int, const void *, size_t))(fd, buf, n);
    after(counts);
    return r;
}

ssize_t pwrite(int fd, const void *buf, size_t n, off_t offset)
{
    if (beforeFd("pwrite", fd))
        return -1;
    const int counts = fdCounts(fd);
    ssize_t r = REAL("pwrite", ssize_t (*)(int, const void *, size_t, off_t))(fd, buf, n, offset);
    after(counts);
    return r;
}

ssize_t pwrite64(int fd, const void *buf, size_t n, off_t offset)
{
    if (beforeFd("pwrite", fd))
        return -1;
    const int counts = fdCounts(fd);
    ssize_t r = REAL("pwrite64", ssize_t (*)(int, const void *, size_t, off_t))(fd, buf, n, offset);
    after(counts);
    return r;
}

ssize_t writev(int fd, const struct iovec *iov, int count)
{
    if (beforeFd("writev", fd))
        return -1;
    const int counts = fdCounts(fd);
    ssize_t r = REAL("writev", ssize_t (*)(int, const struct iovec *, int))(fd, iov, count);
    after(counts);
    return r;
}

ssize_t pwritev(int fd, const struct iovec *iov, int count, off_t offset)
{
    if (beforeFd("pwritev", fd))
        return -1;
    const int counts = fdCounts(fd);
    ssize_t r = REAL("pwritev", ssize_t (*)(int, const struct iovec *, int, off_t))(fd, iov, count, offset);
    after(counts);
    return r;
}

int fsync(int fd)
{
    if (beforeFd("fsync", fd))
        return -1;
    const int counts = fdCounts(fd);
    int r = REAL("fsync", int (*)(int))(fd);
    after(counts);
    return r;
}

int fdatasync(int fd)
{
    if (beforeFd("fdatasync", fd))
        return -1;
    const int counts = fdCounts(fd);
    int r = REAL("fdatasync", int (*)(int))(fd);
    after(counts);
    return r;
}

int ftruncate(int fd, off_t length)
{
    if (beforeFd("ftruncate", fd))
        return -1;
    const int counts = fdCounts(fd);
    int r = REAL("ftruncate", int (*)(int, off_t))(fd, length);
    after(counts);
    return r;
}

int ftruncate64(int fd, off_t length)
{
    if (beforeFd("ftruncate", fd))
        return -1;
    const int counts = fdCounts(fd);
    int r = REAL("ftruncate64", int (*)(int, off_t))(fd, length);
    after(counts);
    return r;
}

int rename(const char *from, const char *to)
{
    setup();
    const char *counted_path = inFolder(to) ? to : from;
    if (before("rename", counted_path))
        return -1;
    const int counts = currentIsTarget(counted_path);
    int r = REAL("rename", int (*)(const char *, const char *))(from, to);
    after(counts);
    return r;
}

int renameat(int fromFd, const char *from, int toFd, const char *to)
{
    setup();
    char a[4200], b[4200];
    const char *whole = pathAt(toFd, to, b, sizeof b);
    if (!inFolder(whole))
        whole = pathAt(fromFd, from, a, sizeof a);
    if (before("rename", whole))
        return -1;
    const int counts = currentIsTarget(whole);
    int r = REAL("renameat", int (*)(int, const char *, int, const char *))(fromFd, from, toFd, to);
    after(counts);
    return r;
}

/* QUENTA_FAULT_NOEXCHANGE=1 stands for a file system that cannot exchange two names in one rename:
 * such a rename in the folder fails with EINVAL, uncounted. */
static int exchangeRefused(const char *path, unsigned int flags)
{
    const char *refuse = getenv("QUENTA_FAULT_NOEXCHANGE");
    if ((flags & 2u /* RENAME_EXCHANGE */) && refuse && strcmp(refuse, "1") == 0 && inFolder(path)) {
        errno = EINVAL;
        return 1;
    }
    return 0;
}

int renameat2(int fromFd, const char *from, int toFd, const char *to, unsigned int flags)
{
    setup();
    char a[4200], b[4200];
    const char *whole = pathAt(toFd, to, b, sizeof b);
    if (!inFolder(whole))
        whole = pathAt(fromFd, from, a, sizeof a);
    if (exchangeRefused(whole, flags) || before("rename", whole))
        return -1;
    const int counts = currentIsTarget(whole);
    int r = REAL("renameat2", int (*)(int, const char *, int, const char *, unsigned int))(fromFd, from, toFd,
                                                                                           to, flags);
    after(counts);
    return r;
}

int unlink(const char *path)
{
    if (before("unlink", path))
        return -1;
    const int counts = currentIsTarget(path);
    int r = REAL("unlink", int (*)(const char *))(path);
    after(counts);
    return r;
}

int unlinkat(int dirFd, const char *path, int flags)
{
    setup();
    char whole[4200];
    const char *full = pathAt(dirFd, path, whole, sizeof whole);
    if (before("unlink", full))
        return -1;
    const int counts = currentIsTarget(full);
    int r = REAL("unlinkat", int (*)(int, const char *, int))(dirFd, path, flags);
    after(counts);
    return r;
}
