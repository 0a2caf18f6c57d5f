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

void TemporaryClaim::claimOpen(int fd)
{
    // Without flock the claim is simply absent: the sweep then waits for the age.
    ::flock(fd, LOCK_SH | LOCK_NB);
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
        if (!isAbandoned(path, nowSeconds))
            continue;
        struct stat st = {};
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        bool gone = false;
        if (S_ISREG(st.st_mode))
            gone = ::unlink(path.c_str()) == 0;
        else if (S_ISDIR(st.st_mode) && removeFolder)
            gone = removeFolder(path);
        if (gone)
            removed.push_back(name);
    }
    return removed;
}

} // namespace platform
