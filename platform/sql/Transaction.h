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

} // namespace platform
