// A group of changes that lands in the tables entirely or not at all.
#pragma once

#include <map>
#include <string>

struct sqlite3;

namespace platform {

class FolderLock;
class TableRegistry;

// Begins at construction; rolls back in the destructor unless commit() was called. Opened
// inside another transaction it becomes a savepoint of it, so routines can be combined.
class Transaction
{
public:
    // The outermost transaction holds the folder's RESERVED lock, when given one, from its
    // start to its end (a transaction that may write begins as BEGIN IMMEDIATE does).
    // The registry, when given, carries the files staged during the transaction (see
    // Database::stageFile) into its commit, and forgets them when it rolls back.
    explicit Transaction(sqlite3 *db, FolderLock *lock = nullptr, TableRegistry *registry = nullptr);
    ~Transaction();
    Transaction(Transaction &&other) noexcept;
    Transaction &operator=(Transaction &&) = delete;
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Writes every change to the files; throws SqlError (and leaves every table as it was) on failure.
    void commit();
    void rollback();
    bool isActive() const { return m_db != nullptr; }

private:
    void endHold();

    sqlite3 *m_db = nullptr;
    FolderLock *m_lock = nullptr; // held by the outermost transaction only
    std::string m_savepoint;      // empty for the outermost transaction
    TableRegistry *m_registry = nullptr;
    // A savepoint's rollback puts the staged files back as they were at its start.
    std::map<std::string, std::string> m_stagedAtStart;
};

// A consistent read: the folder's SHARED lock from construction to its end, so that every
// statement in between sees the tables as one commit left them. Other readers go on beside it,
// and so does a writer, up to its commit, which waits for the read to end; it never waits for
// a writer's transaction, and on a folder that cannot be written it reads without locks.
// Given the connection's tables (pinning), the read lets writers in instead: its tables are
// pinned as they are at its start (TableRegistry::beginPinned), and the lock pauses for a writer
// that waits (FolderLock::pausePoint).
// The connection's own temporary tables written meanwhile are kept by commit() and dropped
// otherwise; it is not meant for changes to the folder's tables (use Transaction).
class ReadTransaction
{
public:
    ReadTransaction(sqlite3 *db, FolderLock *lock, TableRegistry *pinning = nullptr);
    ~ReadTransaction() = default;
    ReadTransaction(ReadTransaction &&other) noexcept = default;
    ReadTransaction &operator=(ReadTransaction &&) = delete;
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

    // Keeps the temporary tables' changes and lets the folder go.
    void commit();
    bool isActive() const { return m_tx.isActive(); }

private:
    class Hold
    {
    public:
        explicit Hold(FolderLock *lock);
        ~Hold();
        Hold(Hold &&other) noexcept;
        Hold &operator=(Hold &&) = delete;
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
        void release();

    private:
        FolderLock *m_lock = nullptr;
    };

    class Pins
    {
    public:
        explicit Pins(TableRegistry *registry);
        ~Pins();
        Pins(Pins &&other) noexcept;
        Pins &operator=(Pins &&) = delete;
        Pins(const Pins &) = delete;
        Pins &operator=(const Pins &) = delete;
        void release();

    private:
        TableRegistry *m_registry = nullptr;
    };

    Hold m_hold; // first in, last out: the lock outlives the engine's transaction
    Transaction m_tx;
    Pins m_pins; // last in, first out: the tables are let go while the lock is still held
};

} // namespace platform
