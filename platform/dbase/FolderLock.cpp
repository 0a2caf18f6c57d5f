// The folder's locks as open-file-description record locks (F_OFD_SETLK) on the lock file:
// they belong to the descriptor, so two connections of one process exclude each other as two
// processes do, closing another descriptor of the file drops nothing, and a process that dies
// releases them with its descriptors.
//
// Byte ranges, as SQLite lays them out on its database file:
//   kPendingByte            write-locked by a writer waiting for readers; readers read-lock it
//                           for a moment before SHARED, so none start while it is held
//   kReservedByte           write-locked by the one writer
//   kSharedFirst..+kSharedSize  read-locked by every reader, write-locked for EXCLUSIVE
// The file's first bytes hold two counters and the writer's workstation name (see below); the
// lock bytes lie far past them and are never written.
#include "platform/dbase/FolderLock.h"

#include "platform/dbase/DbfTypes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kReservedByte = kPendingByte + 1;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;

// Content: u64 commits, u64 structural changes (both little-endian), then the name of the
// workstation that last took RESERVED, NUL-padded.
constexpr size_t kCountersSize = 16;
constexpr size_t kHolderSize = 112;

enum class Try { Done, Busy };

struct flock lockRequest(short type, off_t start, off_t length)
{
    struct flock request
    {
    };
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = start;
    request.l_len = length;
    request.l_pid = 0; // open-file-description locks want it so
    return request;
}

Try setLock(int fd, short type, off_t start, off_t length, const std::string &path)
{
    struct flock request = lockRequest(type, start, length);
    while (fcntl(fd, F_OFD_SETLK, &request) == -1) {
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return Try::Busy;
        throw DbfError("Dosarul de date nu poate fi blocat (" + path + "): " + std::strerror(errno));
    }
    return Try::Done;
}

// Whether another connection holds the bytes for writing: a writer waiting for the readers. The
// question is asked as a read lock would be, which only a write lock stands against: the read
// lock a reader takes on the pending byte for a moment, on its way to SHARED, is no writer.
bool writeHeldByAnother(int fd, off_t start, off_t length)
{
    struct flock request = lockRequest(F_RDLCK, start, length);
    if (fcntl(fd, F_OFD_GETLK, &request) == -1)
        return false;
    return request.l_type == F_WRLCK;
}

std::uint64_t readU64(const unsigned char *p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

void putU64(unsigned char *p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::string workstationName()
{
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        return "?";
    return host;
}

// Tries step until it succeeds or the timeout passes, pausing a little longer each round.
template <typename F> bool retry(std::chrono::milliseconds timeout, F &&step)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        if (step() == Try::Done)
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
}

} // namespace

FolderLock::FolderLock(const std::string &folder, int folderFd)
    : m_folder(folder), m_path(folder + "/" + fileName), m_folderFd(folderFd)
{
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    m_writable = m_fd >= 0;
    if (m_fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd >= 0) {
        struct stat st;
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(m_fd);
            throw DbfError("Fisierul de blocare " + m_path + " nu este un fisier obisnuit");
        }
    }
    if (m_folderFd < 0) {
        m_folderFd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        m_ownFolderFd = m_folderFd >= 0;
    }
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_ownFolderFd)
        ::close(m_folderFd);
}

bool FolderLock::takeBusyFailure()
{
    return std::exchange(m_busyFailure, false);
}

void FolderLock::busy(const char *doing) const
{
    std::string holder;
    if (m_fd >= 0) {
        unsigned char bytes[kCountersSize + kHolderSize] = {};
        const ssize_t got = ::pread(m_fd, bytes, sizeof bytes, 0);
        if (got > static_cast<ssize_t>(kCountersSize))
            holder.assign(reinterpret_cast<const char *>(bytes + kCountersSize),
                          strnlen(reinterpret_cast<const char *>(bytes + kCountersSize),
                                  static_cast<size_t>(got) - kCountersSize));
    }
    const auto seconds = (m_timeout.count() + 999) / 1000;
    std::string message = "Dosarul de date este folosit de alta statie de lucru";
    if (!holder.empty())
        message += " (" + holder + ")";
    message += "; " + std::string(doing) + " a asteptat " + std::to_string(seconds) +
               " s. Incercati din nou peste putin timp.";
    m_busyFailure = true;
    throw DbfBusyError(message);
}

void FolderLock::readCounters(std::uint64_t *commits, std::uint64_t *structure) const
{
    unsigned char bytes[kCountersSize] = {};
    if (::pread(m_fd, bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        std::memset(bytes, 0, sizeof bytes);
    *commits = readU64(bytes);
    *structure = readU64(bytes + 8);
}

void FolderLock::bumpCounters(bool structure)
{
    unsigned char bytes[kCountersSize] = {};
    if (::pread(m_fd, bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        std::memset(bytes, 0, sizeof bytes);
    putU64(bytes, readU64(bytes) + 1);
    if (structure)
        putU64(bytes + 8, readU64(bytes + 8) + 1);
    // Readers take the counters under SHARED, which this EXCLUSIVE holder excludes; the file
    // needs no flush, the counters only save other connections work.
    if (::pwrite(m_fd, bytes, sizeof bytes, 0) == static_cast<ssize_t>(sizeof bytes)) {
        m_changeCount = readU64(bytes);
        if (structure)
            m_structureCount = readU64(bytes + 8);
    }
}

void FolderLock::lockShared(bool forWriting)
{
    if (m_fd < 0) {
        m_level = Level::Shared;
        return;
    }
    // Through the pending byte first, so that a writer waiting for the readers to finish is
    // not kept waiting by readers that keep arriving.
    const bool got = retry(m_timeout, [&] {
        if (setLock(m_fd, F_RDLCK, kPendingByte, 1, m_path) == Try::Busy)
            return Try::Busy;
        const Try shared = setLock(m_fd, F_RDLCK, kSharedFirst, kSharedSize, m_path);
        setLock(m_fd, F_UNLCK, kPendingByte, 1, m_path);
        return shared;
    });
    if (!got)
        busy("citirea");
    if (m_level < Level::Shared)
        m_level = Level::Shared;
    try {
        std::uint64_t commits = 0, structure = 0;
        readCounters(&commits, &structure);
        // A journal appears only after a commit moved the counters (see ExclusiveScope): while
        // they stand where this connection last saw them, none can have been left since it last
        // looked. A writer looks every time, and a reader at least every second, against a
        // counter whose write a crashed workstation never got to the share.
        const auto now = std::chrono::steady_clock::now();
        if (forWriting || !m_structureKnown || commits != m_changeCount || structure != m_structureCount ||
            now - m_journalChecked >= kJournalRecheck) {
            m_journalChecked = now;
            struct stat st;
            if (::stat((m_folder + "/quenta.journal").c_str(), &st) == 0) {
                rollBackHotJournal();
                readCounters(&commits, &structure);
            }
        }
        const bool structureChanged = m_structureKnown && structure != m_structureCount;
        m_changeCount = commits;
        m_structureCount = structure;
        m_structureKnown = true;
        if (structureChanged && m_structure)
            m_structure();
    } catch (...) {
        unlockTo(Level::None);
        throw;
    }
}

void FolderLock::rollBackHotJournal()
{
    // A journal is written and removed under EXCLUSIVE, which nobody holds while this
    // connection holds SHARED: whoever wrote it died in the middle of a commit.
    if (!m_writable) {
        throw DbfError("Dosarul de date are o scriere neterminata (" + m_folder +
                       "/quenta.journal) si nu poate fi reparat: dosarul este doar pentru citire");
    }
    const Level held = m_level;
    // Two readers may find the journal at once. The one that gets the pending byte first waits for
    // every SHARED to go; the other, waiting for the pending byte with its SHARED held, would keep
    // it waiting until both give up. So the SHARED goes first: the rollback needs it taken again
    // anyway, as EXCLUSIVE.
    setLock(m_fd, F_UNLCK, kSharedFirst, kSharedSize, m_path);
    const bool got = retry(m_timeout, [&] { return setLock(m_fd, F_WRLCK, kPendingByte, 1, m_path); });
    if (!got)
        busy("citirea");
    m_level = Level::Pending;
    if (!retry(m_timeout, [&] { return setLock(m_fd, F_WRLCK, kSharedFirst, kSharedSize, m_path); }))
        busy("citirea");
    m_level = Level::Exclusive;
    struct stat st;
    const std::string journal = m_folder + "/quenta.journal";
    // Another reader may have rolled it back while this one waited for the pending byte.
    if (::stat(journal.c_str(), &st) == 0 && m_hotJournal) {
        m_hotJournal();
        ++m_rollbacks;
        bumpCounters(false);
    }
    setLock(m_fd, F_RDLCK, kSharedFirst, kSharedSize, m_path);
    setLock(m_fd, F_UNLCK, kPendingByte, 1, m_path);
    m_level = held;
}

void FolderLock::lockReserved()
{
    if (!m_writable)
        throw DbfError("Dosarul de date " + m_folder + " nu poate fi scris (fisierul " + fileName +
                       " nu poate fi creat sau scris)");
    const bool reading = m_readers > 0;
    const bool got = retry(m_timeout, [&] {
        if (setLock(m_fd, F_WRLCK, kReservedByte, 1, m_path) == Try::Done)
            return Try::Done;
        // A reader of this connection that would write while the writer waits for it to end
        // would wait for that writer in turn: it gives up at once instead.
        if (reading && writeHeldByAnother(m_fd, kPendingByte, 1))
            busy("scrierea");
        return Try::Busy;
    });
    if (!got)
        busy("scrierea");
    m_level = Level::Reserved;
    std::string holder = workstationName();
    holder.resize(kHolderSize, '\0');
    // The name only helps a message of another workstation; a failed write costs nothing.
    [[maybe_unused]] const ssize_t written =
        ::pwrite(m_fd, holder.data(), holder.size(), static_cast<off_t>(kCountersSize));
}

void FolderLock::lockExclusive()
{
    if (!retry(m_timeout, [&] { return setLock(m_fd, F_WRLCK, kPendingByte, 1, m_path); }))
        busy("scrierea");
    m_level = Level::Pending;
    if (!retry(m_timeout, [&] { return setLock(m_fd, F_WRLCK, kSharedFirst, kSharedSize, m_path); })) {
        // Let the readers that waited behind the pending byte go on.
        setLock(m_fd, F_UNLCK, kPendingByte, 1, m_path);
        m_level = Level::Reserved;
        busy("scrierea");
    }
    m_level = Level::Exclusive;
}

void FolderLock::unlockTo(Level level)
{
    if (m_fd < 0 || m_level == Level::None) {
        m_level = level;
        return;
    }
    if (m_level >= Level::Pending && level < Level::Pending) {
        if (level >= Level::Shared)
            setLock(m_fd, F_RDLCK, kSharedFirst, kSharedSize, m_path);
        setLock(m_fd, F_UNLCK, kPendingByte, 1, m_path);
    }
    if (m_level >= Level::Reserved && level < Level::Reserved)
        setLock(m_fd, F_UNLCK, kReservedByte, 1, m_path);
    if (level == Level::None)
        setLock(m_fd, F_UNLCK, kSharedFirst, kSharedSize, m_path);
    m_level = level;
}

void FolderLock::beginRead()
{
    if (m_level == Level::None)
        lockShared(false);
    ++m_readers;
}

void FolderLock::endRead()
{
    if (m_readers > 0)
        --m_readers;
    if (m_readers == 0 && m_writers == 0)
        letGo();
}

void FolderLock::endPausing()
{
    if (m_pausing > 0)
        --m_pausing;
}

bool FolderLock::takeChangedFailure()
{
    return std::exchange(m_changedFailure, false);
}

void FolderLock::pauseIfAsked()
{
    m_pauseTicks = 0;
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextPauseLook)
        return;
    m_nextPauseLook = now + kPauseLookEvery;
    // Only a connection that merely reads gives its lock away: a writer's records must stay as it
    // read them until it commits.
    if (m_fd < 0 || m_level != Level::Shared || m_writers > 0 || !writeHeldByAnother(m_fd, kPendingByte, 1))
        return;
    const std::uint64_t before = m_changeCount;
    unlockTo(Level::None);
    // The writer holds the pending byte until its commit is done; SHARED comes after it.
    lockShared(false);
    if (m_changeCount == before || !m_pauseHandler)
        return;
    try {
        m_pauseHandler();
    } catch (const DbfChangedError &) {
        m_changedFailure = true;
        throw;
    }
}

void FolderLock::beginWrite()
{
    if (m_fd < 0)
        lockReserved(); // throws: nothing can be written without the lock file
    if (m_level == Level::None) {
        // RESERVED first: a writer that waited for it holding SHARED would keep the writer
        // ahead of it from its EXCLUSIVE, and both would wait out the timeout.
        lockReserved();
        try {
            lockShared(true);
        } catch (...) {
            unlockTo(Level::None);
            throw;
        }
        m_level = Level::Reserved;
    } else if (m_level < Level::Reserved) {
        lockReserved();
    }
    ++m_writers;
}

void FolderLock::endWrite()
{
    if (m_writers > 0)
        --m_writers;
    if (m_writers > 0 || m_level == Level::None)
        return;
    if (m_readers > 0)
        unlockTo(Level::Shared);
    else
        letGo();
}

void FolderLock::letGo()
{
    if (m_level != Level::None)
        unlockTo(Level::None);
    if (m_idle)
        m_idle();
}

FolderLock::ExclusiveScope::ExclusiveScope(FolderLock &lock, bool structure) : m_lock(lock)
{
    m_lock.lockExclusive();
    // Moved before any file changes, so that a reader finding the counters as it last saw
    // them knows no commit began since (and left no journal).
    m_lock.bumpCounters(structure);
}

FolderLock::ExclusiveScope::~ExclusiveScope()
{
    m_lock.unlockTo(Level::Reserved);
}

void syncFolder(int folderFd)
{
    if (folderFd < 0)
        return;
    // A file system that cannot force a folder at all says EINVAL and carries its entries on
    // its own terms; any other failure means an entry this commit depends on may not be on disk.
    if (::fsync(folderFd) != 0 && errno != EINVAL)
        throw DbfError("Dosarul de date nu poate fi scris pe disc: " + std::string(std::strerror(errno)));
}

} // namespace platform
