// One connection's lock on a data folder: the rollback-journal locking of SQLite (none, shared,
// reserved, pending, exclusive) taken on byte ranges of one lock file, "quenta.lock", beside
// the tables. Every lock call of the data layer is in FolderLock.cpp, so that another system
// needs one file's work (LockFileEx on the same ranges).
//
// Readers hold SHARED from their first read to their end; the one writer holds RESERVED for
// its whole transaction and goes through PENDING (no new readers) to EXCLUSIVE (no readers) to
// apply its commit. Each lock is waited for with a timeout, never endlessly.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class FolderLock
{
public:
    static constexpr const char *fileName = "quenta.lock";
    static constexpr std::chrono::milliseconds kDefaultTimeout{10000};

    enum class Level {
        None,
        Shared,   // reading: nobody changes the tables meanwhile
        Reserved, // the one writer, whose readers go on until its commit
        Pending,  // the writer waits for the readers to finish; no new reader starts
        Exclusive // the writer applies its commit or changes a table's structure
    };

    // Opens (creating when missing) the folder's lock file. A folder where the lock file can
    // neither be opened for writing nor created is read without locks and cannot be written.
    // folderFd is an open descriptor of the folder, kept by the caller; -1 lets the lock open its own.
    FolderLock(const std::string &folder, int folderFd);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    Level level() const { return m_level; }
    const std::string &folder() const { return m_folder; }
    int folderFd() const { return m_folderFd; }
    // Whether a wait of this lock ran out since the last call: a failure that reached the caller
    // only as text (through the SQL engine) was the folder being busy.
    bool takeBusyFailure();
    // The next SHARED looks for a journal whatever the counters say (a commit of this connection
    // failed and could not undo itself: its journal is on disk).
    void recheckJournal() { m_journalChecked = {}; }

    // Called, holding SHARED, when a journal was found that no writer owns, after the other
    // connections have been waited out (the lock is EXCLUSIVE while it runs).
    void setHotJournalHandler(std::function<void()> handler) { m_hotJournal = std::move(handler); }
    // Called each time the connection takes SHARED anew and a structural change (a table
    // replaced, created or dropped) happened in the folder since it last looked.
    void setStructureHandler(std::function<void()> handler) { m_structure = std::move(handler); }
    // Called each time the connection lets go of the folder (its last hold ended): work that
    // needs no lock waits for it there rather than holding a writer out.
    void setIdleHandler(std::function<void()> handler) { m_idle = std::move(handler); }

    // Counted holds: a statement holds SHARED while it runs, a write transaction RESERVED for
    // its life. The lock falls back to what the remaining holds need when one ends.
    void beginRead();
    void endRead();
    void beginWrite();
    void endWrite();

    // A long read that lets writers in: between beginPausing and endPausing (counted), each
    // pausePoint of a connection that only reads looks now and then whether another connection
    // waits to commit. When one does, this connection's SHARED goes and is taken again once the
    // commit is done (waiting as any read does, up to the timeout), so that no writer waits for
    // the read to end; when a commit came in between, the handler then checks that what the
    // read holds still is the folder it began with, throwing DbfChangedError when it is not.
    void setPauseHandler(std::function<void()> handler) { m_pauseHandler = std::move(handler); }
    void beginPausing() { ++m_pausing; }
    void endPausing();
    // Cheap when nobody waits: long reads call it for every row or so.
    void pausePoint(int rows = 1)
    {
        if (m_pausing > 0 && (m_pauseTicks += rows) >= kPauseTicks)
            pauseIfAsked();
    }
    // Whether a read was found changed under it (DbfChangedError) since the last call: a failure
    // that reached the caller only as text (through the SQL engine) was that.
    bool takeChangedFailure();
    void noteChangedFailure() { m_changedFailure = true; }

    // While it lives the connection holds EXCLUSIVE; the write hold must be there already. Every
    // scope moves the folder's change count (other connections see a commit), and structure says
    // whether files are replaced, created or dropped.
    class ExclusiveScope
    {
    public:
        ExclusiveScope(FolderLock &lock, bool structure);
        ~ExclusiveScope();
        ExclusiveScope(const ExclusiveScope &) = delete;
        ExclusiveScope &operator=(const ExclusiveScope &) = delete;

    private:
        FolderLock &m_lock;
    };

    // The folder's count of commits as of the last SHARED; any commit of any connection moves it.
    std::uint64_t changeCount() const { return m_changeCount; }
    // Whether a hot journal was rolled back by this connection since it was opened.
    int rollbacks() const { return m_rollbacks; }

private:
    void lockShared(bool forWriting);
    void lockReserved();
    void lockExclusive();
    void unlockTo(Level level);
    // No hold left: the folder is let go of, and the idle handler runs.
    void letGo();
    void readCounters(std::uint64_t *commits, std::uint64_t *structure) const;
    void bumpCounters(bool structure);
    void rollBackHotJournal();
    [[noreturn]] void busy(const char *doing) const;
    void pauseIfAsked();

    std::string m_folder;
    std::string m_path;
    int m_folderFd = -1;
    bool m_ownFolderFd = false;
    int m_fd = -1;
    bool m_writable = false;
    Level m_level = Level::None;
    int m_readers = 0;
    int m_writers = 0;
    std::chrono::milliseconds m_timeout = kDefaultTimeout;
    std::uint64_t m_changeCount = 0;
    std::uint64_t m_structureCount = 0;
    bool m_structureKnown = false;
    int m_rollbacks = 0;
    mutable bool m_busyFailure = false;
    // When this connection last looked for a journal left by a crashed commit.
    std::chrono::steady_clock::time_point m_journalChecked;
    static constexpr std::chrono::seconds kJournalRecheck{1};
    std::function<void()> m_hotJournal;
    std::function<void()> m_structure;
    std::function<void()> m_idle;
    std::function<void()> m_pauseHandler;
    int m_pausing = 0;
    // Pause points pass this many calls between two looks at the clock, and the clock this long
    // between two looks at the lock file: a writer waits for no more than that and the row.
    static constexpr int kPauseTicks = 256;
    static constexpr std::chrono::milliseconds kPauseLookEvery{20};
    int m_pauseTicks = 0;
    std::chrono::steady_clock::time_point m_nextPauseLook;
    bool m_changedFailure = false;
};

// Flushes a folder's entries (a created or removed journal) to the disk; throws DbfError when
// the system refuses (EINVAL, a file system without the call, is let pass).
void syncFolder(int folderFd);

} // namespace platform
