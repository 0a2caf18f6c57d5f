// A prepared SQL statement: bind the parameters, step through the rows, read typed columns.
#pragma once

#include "platform/sql/Value.h"

#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class FolderLock;

// Move-only owner of one sqlite3_stmt. Every failure throws SqlError carrying the statement text.
class Statement
{
public:
    Statement() = default;
    // With a folder lock, the statement holds SHARED from its first step to its end (RESERVED
    // too when it writes outside a transaction); one that reads only the connection's own
    // temporary tables holds nothing.
    Statement(sqlite3 *db, const std::string &sql, std::shared_ptr<FolderLock> lock = nullptr);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Parameters are numbered from 1, as SQLite counts them.
    Statement &bind(int index, const Value &value);
    // Named parameters: ":name", "@name" or "$name" exactly as written in the statement.
    Statement &bind(const std::string &name, const Value &value);
    int parameterCount() const;

    // Runs to the next row: true when a row is there to read, false when the statement is done.
    bool step();
    // Steps to the end, returning the number of rows it changed.
    int execute();
    // Back to the start; the bindings stay.
    void reset();
    // Lets go of the folder's lock between two steps of a read (a list fetching its rows in
    // chunks), keeping the statement where it is. resume() takes the lock again; false when
    // another commit came in between, and the statement is then back at its start.
    void suspend();
    bool resume();
    void clearBindings();

    int columnCount() const;
    std::string columnName(int column) const;
    bool isNull(int column) const;
    std::int64_t toInt(int column) const;
    double toDouble(int column) const;
    std::string toText(int column) const;
    Value value(int column) const;

    // Rows changed by the last completed INSERT, UPDATE or DELETE of the connection.
    int changes() const;

    const std::string &sql() const { return m_sql; }
    sqlite3_stmt *handle() const { return m_stmt; }
    bool isValid() const { return m_stmt != nullptr; }

private:
    [[noreturn]] void fail(int rc) const;
    void checkColumn(int column) const;
    void hold();
    void release();

    // Whether the statement reads a table of the folder, found at its first step.
    bool readsFolder();

    enum class Hold { None, Read, Write };
    std::shared_ptr<FolderLock> m_lock; // shared: a statement may outlive its connection
    Hold m_hold = Hold::None;
    enum class Reads { Unknown, Folder, TemporaryOnly } m_reads = Reads::Unknown;
    bool m_suspended = false;
    std::uint64_t m_suspendedAt = 0;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    std::string m_sql;
};

} // namespace platform
