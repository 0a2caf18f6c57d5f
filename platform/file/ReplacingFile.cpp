// Temporary file, checked writes, fsync, size check, rename, folder fsync.
#include "platform/file/ReplacingFile.h"

#include "platform/file/SystemErrorText.h"
#include "platform/file/Temporaries.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Writes below this size are gathered; larger ones go straight to the file.
constexpr std::size_t kBufferSize = 64 * 1024;
// A long output asks the system to start writing every few megabytes, so the
// fsync at the end waits for the last stretch only, not for the whole file.
constexpr std::uint64_t kWritebackStep = 8u << 20;
// Room left for the suffix within the usual 255-byte name limit.
constexpr std::size_t kLongestStemForSuffix = 200;
constexpr std::string_view kSuffixStart = ".~";
constexpr std::string_view kSuffixEnd = ".tmp";
constexpr std::size_t kRandomLetters = 6;

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string randomLetters()
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string text(kRandomLetters, 'a');
    for (char &c : text)
        c = letters[random() % (sizeof letters - 1)];
    return text;
}

bool isRandomLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// 0, or the errno of a folder whose entries could not be forced to disk. A file system that
// has no fsync for folders (EINVAL) carries the rename on its own terms.
int syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    ::close(fd);
    return error;
}

// rename() that refuses to replace an existing target.
int renameKeeping(const char *from, const char *to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
#endif
    // A file system without the flag: the check and the rename are two steps.
    struct stat existing = {};
    if (::lstat(to, &existing) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
}

// Swaps the two names in one step, each file keeping its one name; -1 with EINVAL, ENOSYS or
// EOPNOTSUPP where the system or the file system has no such rename.
int exchangeNames(const char *a, const char *b)
{
#ifdef RENAME_EXCHANGE
    return ::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE);
#else
    errno = ENOSYS;
    return -1;
#endif
}

bool exchangeUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

} // namespace

std::string fileWriteErrorText(const std::string &path, const std::string &cause)
{
    return "Fisierul " + path + " nu a putut fi scris: " + cause;
}

std::string unconfirmedWriteText(const std::string &path, const std::string &cause)
{
    return "Fisierul " + path + " a fost scris, dar discul nu a confirmat ca il pastreaza: " + cause;
}

bool isReplacingTemporaryName(std::string_view fileName)
{
    const std::size_t tail = kSuffixStart.size() + kRandomLetters + kSuffixEnd.size();
    if (fileName.size() <= tail || fileName.substr(fileName.size() - kSuffixEnd.size()) != kSuffixEnd)
        return false;
    const std::string_view suffix = fileName.substr(fileName.size() - tail);
    if (suffix.substr(0, kSuffixStart.size()) != kSuffixStart)
        return false;
    const std::string_view letters = suffix.substr(kSuffixStart.size(), kRandomLetters);
    return std::all_of(letters.begin(), letters.end(), isRandomLetter);
}

ReplacingFile::ReplacingFile(std::string path) : ReplacingFile(std::move(path), Options{}) {}

ReplacingFile::ReplacingFile(std::string path, Options options) : m_path(std::move(path)), m_options(options)
{
    create();
}

ReplacingFile::~ReplacingFile()
{
    if (!m_committed)
        discard();
}

void ReplacingFile::create()
{
    if (m_path.empty() || m_path.back() == '/') {
        fail(EISDIR, "numele fisierului lipseste");
        return;
    }
    // As with any write of a file: one its owner made read-only is not replaced behind its back.
    struct stat existing = {};
    if (::lstat(m_path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::access(m_path.c_str(), W_OK) != 0) {
        fail(errno == EROFS ? EROFS : EACCES, "fisierul existent este doar pentru citire");
        return;
    }
    const std::string folder = folderOf(m_path);
    // What writers killed before this one left in the folder goes first: every temporary of this
    // class there that no live process claims, whatever file it was meant for.
    if (m_options.durability == Durability::Synced)
        removeStaleTemporaries(folder, replacingTemporaryOf());
    std::string stem = nameOf(m_path);
    if (stem.size() > kLongestStemForSuffix)
        stem = ".quenta";
    // A private file until it is complete; a shared one gets its final mode below.
    const mode_t mode = m_options.access == Access::OwnerOnly ? 0600 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = (folder == "/" ? std::string() : folder) + "/" + stem +
                                      std::string(kSuffixStart) + randomLetters() + std::string(kSuffixEnd);
        int fd;
        do {
            fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            // Claimed while this object lives, so another process's sweep leaves it alone; one that
            // was judging it meanwhile may have removed it.
            if (!TemporaryClaim::claimOpen(fd) || !TemporaryClaim::stillAt(fd, candidate)) {
                ::close(fd);
                continue;
            }
            m_fd = fd;
            m_temporary = candidate;
            break;
        }
        if (errno != EEXIST) {
            fail(errno);
            return;
        }
    }
    if (m_fd < 0) {
        fail(EEXIST, "nu se gaseste un nume liber pentru fisierul temporar");
        return;
    }
    struct stat old = {};
    if (m_options.access == Access::OwnerOnly) {
        if (::fchmod(m_fd, 0600) != 0) {
            fail(errno);
            return;
        }
    } else if (::stat(m_path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Keeps what the old file allowed; a failure here costs nothing but the old mode.
        ::fchmod(m_fd, old.st_mode & 07777);
    }
    m_buffer.reserve(kBufferSize);
}

bool ReplacingFile::fail(int code, const std::string &cause)
{
    if (m_errorCode == 0) {
        m_errorCode = code == 0 ? EIO : code;
        m_error = fileWriteErrorText(m_path, cause.empty() ? systemErrorText(m_errorCode) : cause);
    }
    closeAndRemove();
    return false;
}

void ReplacingFile::closeAndRemove()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty() && !m_committed) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    m_buffer.clear();
}

bool ReplacingFile::writeOut(const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(m_fd, data, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (put == 0)
            return fail(EIO);
        data += put;
        size -= static_cast<std::size_t>(put);
        m_onDisk += static_cast<std::uint64_t>(put);
    }
    if (m_onDisk - m_startedWriteback >= kWritebackStep) {
#ifdef SYNC_FILE_RANGE_WRITE
        ::sync_file_range(m_fd, static_cast<off_t>(m_startedWriteback),
                          static_cast<off_t>(m_onDisk - m_startedWriteback), SYNC_FILE_RANGE_WRITE);
#endif
        m_startedWriteback = m_onDisk;
    }
    return true;
}

bool ReplacingFile::flushBuffer()
{
    if (m_buffer.empty())
        return true;
    const bool ok = writeOut(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    return ok;
}

bool ReplacingFile::write(const void *data, std::size_t size)
{
    if (failed() || m_committed || m_fd < 0)
        return false;
    const char *bytes = static_cast<const char *>(data);
    m_accepted += size;
    if (m_buffer.size() + size <= kBufferSize) {
        m_buffer.insert(m_buffer.end(), bytes, bytes + size);
        return true;
    }
    if (!flushBuffer())
        return false;
    if (size >= kBufferSize)
        return writeOut(bytes, size);
    m_buffer.insert(m_buffer.end(), bytes, bytes + size);
    return true;
}

bool ReplacingFile::commit()
{
    if (m_committed)
        return true;
    if (failed() || m_fd < 0)
        return false;
    if (!flushBuffer())
        return false;
    if (m_options.durability == Durability::Synced && ::fsync(m_fd) != 0)
        return fail(errno);
    struct stat written = {};
    if (::fstat(m_fd, &written) != 0)
        return fail(errno);
    if (static_cast<std::uint64_t>(written.st_size) != m_accepted)
        return fail(EIO, "pe disc sunt " + std::to_string(written.st_size) + " octeti din " +
                             std::to_string(m_accepted));
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(errno);
    struct stat before = {};
    const bool isNew = m_options.existing == Existing::Keep || ::lstat(m_path.c_str(), &before) != 0;
    const bool synced = m_options.durability == Durability::Synced;
    // A synced replacement exchanges the two names, so that the replaced file stays whole under
    // the temporary's name until the folder has the change on the disk, and can come back.
    bool exchanged = false;
    int renamed = -1;
    if (m_options.existing == Existing::Keep) {
        renamed = renameKeeping(m_temporary.c_str(), m_path.c_str());
    } else if (synced && !isNew && S_ISREG(before.st_mode) && m_options.undo == Undo::Itself) {
        renamed = exchangeNames(m_temporary.c_str(), m_path.c_str());
        exchanged = renamed == 0;
        if (renamed != 0 && exchangeUnsupported(errno))
            renamed = ::rename(m_temporary.c_str(), m_path.c_str());
    } else {
        renamed = ::rename(m_temporary.c_str(), m_path.c_str());
    }
    if (renamed != 0)
        return fail(errno);
    // Claimed, so that no other process's sweep takes it while it may still be needed.
    TemporaryClaim previous = exchanged ? TemporaryClaim(m_temporary) : TemporaryClaim();
    const std::string replaced = exchanged ? m_temporary : std::string();
    m_committed = true;
    m_temporary.clear();
    if (!synced)
        return true;
    const std::string folder = folderOf(m_path);
    const int error = syncFolder(folder);
    if (error == 0) {
        if (exchanged)
            ::unlink(replaced.c_str());
        return true;
    }
    // The folder cannot be confirmed on the disk: what stood before is put back, so that a
    // failed commit leaves the target as it was. Only where that cannot be done (a file system
    // that cannot exchange two names) does the new content stay, and the message says so
    // instead of calling the file unwritten.
    m_committed = false;
    const std::string cause = "dosarul nu poate fi scris pe disc: " + systemErrorText(error);
    if (m_options.undo == Undo::ByCaller) {
        m_errorCode = error;
        m_error = fileWriteErrorText(m_path, cause);
        return false;
    }
    bool putBack = false;
    if (isNew)
        putBack = ::unlink(m_path.c_str()) == 0;
    else if (exchanged && exchangeNames(replaced.c_str(), m_path.c_str()) == 0)
        putBack = ::unlink(replaced.c_str()) == 0 || errno == ENOENT;
    if (putBack) {
        syncFolder(folder);
        return fail(error, cause);
    }
    if (exchanged)
        ::unlink(replaced.c_str());
    m_standsUnconfirmed = true;
    m_errorCode = error;
    m_error = unconfirmedWriteText(m_path, systemErrorText(error));
    return false;
}

void ReplacingFile::discard()
{
    if (!m_committed)
        closeAndRemove();
}

bool replaceFile(const std::string &path, std::string_view bytes, std::string *error,
                 ReplacingFile::Options options)
{
    ReplacingFile file(path, options);
    if (file.write(bytes) && file.commit())
        return true;
    if (error)
        *error = file.error();
    return false;
}

} // namespace platform
