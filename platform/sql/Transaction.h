// A group of changes that lands in the tables entirely or not at all.
#pragma once

#include <string>

struct sqlite3;

namespace platform {

// Begins at construction; rolls back in the destructor unless commit() was called. Opened
// inside another transaction it becomes a savepoint of it, so routines can be combined.
class Transaction
{
public:
    explicit Transaction(sqlite3 *db);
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
    sqlite3 *m_db = nullptr;
    std::string m_savepoint; // empty for the outermost transaction
};

} // namespace platform
