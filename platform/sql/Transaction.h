// A group of changes that lands in the tables entirely or not at all.
#pragma once

#include <string>

struct sqlite3;

namespace platform {

class FolderLock;

// Begins at construction; rolls back in the destructor unless commit() was called. Opened
// inside another transaction it becomes a savepoint of it, so routines can be combined.
class Transaction
{
public:
    // The outermost transaction holds the folder's RESERVED lock, when given one, from its
    // start to its end (a transaction that may write begins as BEGIN IMMEDIATE does).
    explicit Transaction(sqlite3 *db, FolderLock *lock = nullptr);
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
};

} // namespace platform
