// Claims by flock, judged from outside by trying the opposite lock; the sweep of
// abandoned temporaries that every writer of the program shares.
#include "platform/file/Temporaries.h"

#include "platform/file/ReplacingFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t kScratchLetters = 6;

bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::int64_t newest(const struct stat &st)
{
    return st.st_mtim.tv_sec;
}

// The latest change of a folder and of its direct entries: a live writer touches them.
std::int64_t lastTouched(const std::string &path, const struct stat &st)
{
    std::int64_t last = newest(st);
    if (!S_ISDIR(st.st_mode))
        return last;
    DIR *dir = ::opendir(path.c_str());
    if (!dir)
        return last;
    while (const dirent *entry = ::readdir(dir)) {
        struct stat inner = {};
        if (::fstatat(::dirfd(dir), entry->d_name, &inner, AT_SYMLINK_NOFOLLOW) == 0)
            last = std::max(last, newest(inner));
    }
    ::closedir(dir);
    return last;
}

// A claim's file can change hands in the moment between its making and its lock: a few
// rounds settle it, and a name still in dispute after them counts as another's.
constexpr int kClaimRounds = 8;

enum class Removal {
    Removed,
    Gone, // not there any more, or another file under the name by now
    Kept
};

// Removes the file at `path` when no live process holds it: locked exclusively while it is
// judged and removed, so that no taker's claim made meanwhile loses its file (a taker whose
// lock comes after this one finds its entry gone, and takes another).
Removal removeFileIfAbandoned(const std::string &path, std::int64_t nowSeconds)
{
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? Removal::Gone : Removal::Kept;
    Removal result = Removal::Kept;
    struct stat st = {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            result = !TemporaryClaim::stillAt(fd, path) ? Removal::Gone
                     : ::unlink(path.c_str()) == 0      ? Removal::Removed
                                                        : Removal::Kept;
        else if (errno != EWOULDBLOCK &&
                 nowSeconds - newest(st) > kStaleTemporarySeconds) // no locks here: by age
            result = ::unlink(path.c_str()) == 0 ? Removal::Removed
                     : errno == ENOENT           ? Removal::Gone
                                                 : Removal::Kept;
    }
    ::close(fd);
    return result;
}

// True when the name may be tried again (the file went, or changed in the meantime).
bool removeAbandonedClaim(const std::string &path)
{
    return removeFileIfAbandoned(path, secondsNow()) != Removal::Kept;
}

} // namespace

TemporaryClaim::TemporaryClaim(const std::string &path)
    : m_fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK))
{
    if (m_fd >= 0)
        claimOpen(m_fd);
}

bool TemporaryClaim::stillAt(int fd, const std::string &path)
{
    struct stat open = {};
    struct stat named = {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

bool TemporaryClaim::held(const std::string &path) const
{
    return m_fd >= 0 && stillAt(m_fd, path);
}

bool TemporaryClaim::claimOpen(int fd)
{
    // Without flock the claim is simply absent: the sweep then waits for the age.
    return ::flock(fd, LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

TemporaryClaim::~TemporaryClaim()
{
    release();
}

TemporaryClaim::TemporaryClaim(TemporaryClaim &&other) noexcept : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

TemporaryClaim &TemporaryClaim::operator=(TemporaryClaim &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void TemporaryClaim::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

NameClaim NameClaim::take(const std::string &path)
{
    for (int round = 0; round < kClaimRounds; ++round) {
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            if (errno != EEXIST || !removeAbandonedClaim(path))
                return {};
            continue;
        }
        // A taker that judged the new file before its lock holds it, or has removed it already.
        if ((::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) || !TemporaryClaim::stillAt(fd, path)) {
            ::close(fd);
            continue;
        }
        NameClaim claim;
        claim.m_fd = fd;
        claim.m_path = path;
        return claim;
    }
    return {};
}

NameClaim::~NameClaim()
{
    release();
}

NameClaim::NameClaim(NameClaim &&other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path))
{
    other.m_fd = -1;
    other.m_path.clear();
}

NameClaim &NameClaim::operator=(NameClaim &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
        other.m_path.clear();
    }
    return *this;
}

void NameClaim::release()
{
    if (m_fd >= 0) {
        // Where locks cannot be told, an old claim may have been taken over: that one stays.
        if (TemporaryClaim::stillAt(m_fd, m_path))
            ::unlink(m_path.c_str());
        ::close(m_fd);
    }
    m_fd = -1;
    m_path.clear();
}

ClaimState claimState(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return ClaimState::Unknown;
    ClaimState state = ClaimState::Free;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        state = errno == EWOULDBLOCK ? ClaimState::Held : ClaimState::Unknown;
    ::close(fd);
    return state;
}

bool isAbandoned(const std::string &path, std::int64_t nowSeconds)
{
    struct stat st = {};
    if (::lstat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return false;
    const ClaimState state = claimState(path);
    if (state == ClaimState::Held)
        return false;
    if (state == ClaimState::Free)
        return true;
    return nowSeconds - lastTouched(path, st) > kStaleTemporarySeconds;
}

std::int64_t secondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TemporaryName replacingTemporaryOf(std::string target)
{
    return [target = std::move(target)](std::string_view name) {
        return name.substr(0, target.size()) == target && isReplacingTemporaryName(name);
    };
}

TemporaryName scratchFolderOf(std::string prefix)
{
    prefix += '-';
    return [prefix = std::move(prefix)](std::string_view name) {
        return name.size() == prefix.size() + kScratchLetters && name.substr(0, prefix.size()) == prefix &&
               std::all_of(name.begin() + prefix.size(), name.end(), isAsciiAlnum);
    };
}

std::vector<std::string> removeStaleTemporaries(const std::string &folder, const TemporaryName &matches,
                                                const std::function<bool(const std::string &)> &removeFolder,
                                                std::int64_t nowSeconds)
{
    std::vector<std::string> candidates;
    if (DIR *dir = ::opendir(folder.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && matches(name))
                candidates.push_back(name);
        }
        ::closedir(dir);
    }
    std::vector<std::string> removed;
    for (const std::string &name : candidates) {
        const std::string path = folder + '/' + name;
        struct stat st = {};
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        bool gone = false;
        if (S_ISREG(st.st_mode))
            gone = removeFileIfAbandoned(path, nowSeconds) == Removal::Removed;
        else if (S_ISDIR(st.st_mode) && removeFolder && isAbandoned(path, nowSeconds))
            gone = removeFolder(path);
        if (gone)
            removed.push_back(name);
    }
    return removed;
}

} // namespace platform
