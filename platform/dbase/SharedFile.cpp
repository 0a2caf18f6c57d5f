// Table files opened once per process. The "open" mark is a read lock on one byte far past
// any real end of file; an exclusive open takes a write lock on that byte, which fails while
// any other process holds the mark.
#include "platform/dbase/SharedFile.h"

#include "platform/dbase/DbfTypes.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// The byte whose lock says "this table is open"; dBASE files never grow this far.
constexpr std::uint64_t kOpenMarkOffset = 0x7FFFFFFF0ULL;
// How long an open waits for another process's exclusive use (a pack) to end.
constexpr auto kExclusiveWait = std::chrono::seconds(5);
constexpr auto kRetryPause = std::chrono::milliseconds(20);

using Key = std::pair<std::uint64_t, std::uint64_t>;

std::mutex &registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<Key, std::unique_ptr<SharedFile>> &registry()
{
    static std::map<Key, std::unique_ptr<SharedFile>> files;
    return files;
}

std::string fileName(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string busyMessage(const std::string &path)
{
    return "Tabela " + fileName(path) + " este deschisa de alt program";
}

} // namespace

SharedFile::Handle::~Handle()
{
    if (m_file)
        SharedFile::release(m_file);
}

SharedFile::Handle::Handle(Handle &&other) noexcept : m_file(other.m_file)
{
    other.m_file = nullptr;
}

SharedFile::Handle &SharedFile::Handle::operator=(Handle &&other) noexcept
{
    if (this != &other) {
        if (m_file)
            SharedFile::release(m_file);
        m_file = other.m_file;
        other.m_file = nullptr;
    }
    return *this;
}

SharedFile::~SharedFile()
{
    // Closing the descriptor drops every lock of this process on the file.
    if (m_fd >= 0)
        ::close(m_fd);
    for (NativeFile fd : m_spare)
        ::close(fd);
}

SharedFile::Handle SharedFile::open(const std::string &path, Use use)
{
    std::lock_guard<std::mutex> guard(registryMutex());
    auto &files = registry();
    // A file replaced while we waited for it (a pack renames a new file over the old one)
    // is opened again; a few rounds are plenty.
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat before
        {
        };
        if (::stat(path.c_str(), &before) != 0)
            throw DbfError("Tabela " + fileName(path) + " nu poate fi deschisa: " + std::strerror(errno));
        const Key key(before.st_dev, before.st_ino);
        if (auto it = files.find(key); it != files.end()) {
            SharedFile &file = *it->second;
            if (file.m_exclusive || use == Use::Exclusive)
                throw DbfError(busyMessage(path) + " (sau de alta fereastra a acestui program)");
            if (use == Use::Shared && !file.m_marked) {
                if (!FileLock::tryLock(file.m_fd, FileLock::Kind::Read, kOpenMarkOffset, 1))
                    throw DbfError("Tabela " + fileName(path) + " este folosita exclusiv de alt program");
                file.m_marked = true;
            }
            ++file.m_users;
            return Handle(&file);
        }

        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        bool writable = fd >= 0;
        if (fd < 0 && use != Use::Exclusive && (errno == EACCES || errno == EROFS || errno == EPERM))
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw DbfError("Tabela " + fileName(path) + " nu poate fi deschisa: " + std::strerror(errno));
        struct stat opened
        {
        };
        if (::fstat(fd, &opened) != 0) {
            const int error = errno;
            ::close(fd);
            throw DbfError("Tabela " + fileName(path) + " nu poate fi citita: " + std::strerror(error));
        }
        const Key openedKey(opened.st_dev, opened.st_ino);
        if (openedKey != key) {
            // Replaced between stat and open. Closing a descriptor of a file this process holds
            // would drop its locks, so such a descriptor stays with the file's entry.
            if (auto it = files.find(openedKey); it != files.end())
                it->second->m_spare.push_back(fd);
            else
                ::close(fd);
            continue;
        }
        if (!S_ISREG(opened.st_mode)) {
            ::close(fd);
            throw DbfError("Tabela " + fileName(path) + " nu este un fisier obisnuit");
        }

        bool locked = false;
        if (use == Use::Coordinated) {
            locked = true;
        } else if (use == Use::Exclusive) {
            locked = FileLock::tryLock(fd, FileLock::Kind::Write, kOpenMarkOffset, 1);
        } else {
            const auto deadline = std::chrono::steady_clock::now() + kExclusiveWait;
            while (!(locked = FileLock::tryLock(fd, FileLock::Kind::Read, kOpenMarkOffset, 1)) &&
                   (errno == EACCES || errno == EAGAIN) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(kRetryPause);
        }
        if (!locked) {
            const int error = errno;
            ::close(fd);
            if (error == EACCES || error == EAGAIN)
                throw DbfError(use == Use::Exclusive
                                   ? busyMessage(path)
                                   : "Tabela " + fileName(path) + " este folosita exclusiv de alt program");
            throw DbfError("Tabela " + fileName(path) + " nu poate fi blocata: " + std::strerror(error));
        }
        struct stat now
        {
        };
        if (::stat(path.c_str(), &now) != 0 || Key(now.st_dev, now.st_ino) != key) {
            ::close(fd);
            continue;
        }

        auto file = std::unique_ptr<SharedFile>(new SharedFile());
        file->m_path = path;
        file->m_fd = fd;
        file->m_writable = writable;
        file->m_exclusive = use == Use::Exclusive;
        file->m_marked = use != Use::Coordinated;
        file->m_users = 1;
        file->m_device = key.first;
        file->m_inode = key.second;
        SharedFile *raw = file.get();
        files.emplace(key, std::move(file));
        return Handle(raw);
    }
    throw DbfError("Tabela " + fileName(path) + " este inlocuita continuu de alt program");
}

void SharedFile::release(SharedFile *file)
{
    std::lock_guard<std::mutex> guard(registryMutex());
    if (--file->m_users > 0)
        return;
    registry().erase(Key(file->m_device, file->m_inode));
}

void SharedFile::fail(const std::string &what) const
{
    throw DbfError("Tabela " + fileName(m_path) + ": " + what + ": " + std::strerror(errno));
}

std::uint64_t SharedFile::size() const
{
    struct stat info
    {
    };
    if (::fstat(m_fd, &info) != 0)
        fail("marimea fisierului nu poate fi aflata");
    return static_cast<std::uint64_t>(info.st_size);
}

std::size_t SharedFile::readAt(std::uint64_t offset, char *buffer, std::size_t length) const
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(m_fd, buffer + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail("citirea a esuat");
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void SharedFile::writeAt(std::uint64_t offset, const char *data, std::size_t length)
{
    if (!m_writable) {
        errno = EACCES;
        fail("fisierul nu poate fi scris");
    }
    std::size_t done = 0;
    while (done < length) {
        const ssize_t put = ::pwrite(m_fd, data + done, length - done, static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            fail("scrierea a esuat");
        }
        done += static_cast<std::size_t>(put);
    }
}

void SharedFile::truncate(std::uint64_t size)
{
    while (::ftruncate(m_fd, static_cast<off_t>(size)) != 0) {
        if (errno != EINTR)
            fail("lungimea fisierului nu poate fi schimbata");
    }
}

void SharedFile::sync()
{
    if (::fdatasync(m_fd) != 0)
        fail("scrierea pe disc a esuat");
}

namespace {

// The maps a fault may hit, read by the signal handler without locks.
struct GuardedMap
{
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::size_t> length{0};
    std::atomic<bool> faulted{false};
};
constexpr std::size_t kGuardedMaps = 1024;
GuardedMap guardedMaps[kGuardedMaps];
std::atomic<std::uint64_t> faults{0};
struct sigaction previousBusHandler;

void onBusError(int number, siginfo_t *info, void *context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardedMap &slot : guardedMaps) {
        const std::uintptr_t start = slot.start.load(std::memory_order_acquire);
        if (start == 0 || address < start || address - start >= slot.length.load(std::memory_order_acquire))
            continue;
        // Put a page of zeros where the file's page was and let the read go on; the reader
        // sees faultCount() move and fails its statement.
        const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        void *at = reinterpret_cast<void *>(address & ~(page - 1));
        if (::mmap(at, page, PROT_READ, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == MAP_FAILED)
            break;
        slot.faulted.store(true, std::memory_order_release);
        faults.fetch_add(1, std::memory_order_acq_rel);
        return;
    }
    // Not one of ours: as if we had never been here.
    if (previousBusHandler.sa_flags & SA_SIGINFO) {
        if (previousBusHandler.sa_sigaction) {
            previousBusHandler.sa_sigaction(number, info, context);
            return;
        }
    } else if (previousBusHandler.sa_handler != SIG_DFL && previousBusHandler.sa_handler != SIG_IGN) {
        previousBusHandler.sa_handler(number);
        return;
    }
    ::signal(SIGBUS, SIG_DFL);
    ::raise(SIGBUS);
}

void guard(const char *address, std::size_t length)
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action
        {
        };
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &previousBusHandler);
    });
    for (GuardedMap &slot : guardedMaps) {
        std::uintptr_t expected = 0;
        if (slot.start.load() == 0) {
            slot.length.store(length);
            slot.faulted.store(false);
            if (slot.start.compare_exchange_strong(expected, reinterpret_cast<std::uintptr_t>(address)))
                return;
        }
    }
    // More maps than slots: this one goes unguarded, as every map did before.
}

GuardedMap *slotOf(const char *address)
{
    for (GuardedMap &slot : guardedMaps) {
        if (slot.start.load() == reinterpret_cast<std::uintptr_t>(address))
            return &slot;
    }
    return nullptr;
}

} // namespace

const char *SharedFile::map(std::size_t length) const
{
    void *address = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, m_fd, 0);
    if (address == MAP_FAILED)
        fail("fisierul nu poate fi citit");
    guard(static_cast<const char *>(address), length);
    return static_cast<const char *>(address);
}

void SharedFile::unmap(const char *address, std::size_t length)
{
    if (GuardedMap *slot = slotOf(address))
        slot->start.store(0);
    ::munmap(const_cast<char *>(address), length);
}

void SharedFile::forgetPages(const char *address, std::size_t length)
{
    // A shared file map: the pages stay in the file's cache, only our claim on them goes.
    ::madvise(const_cast<char *>(address), length, MADV_DONTNEED);
}

bool SharedFile::mapFaulted(const char *address)
{
    const GuardedMap *slot = slotOf(address);
    return slot && slot->faulted.load();
}

std::uint64_t SharedFile::faultCount()
{
    return faults.load(std::memory_order_acquire);
}

std::size_t SharedFile::pageSize()
{
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

} // namespace platform
