// The program's SQL connection over the dBASE tables of one data folder.
//
// Every .dbf of the folder is a table of an in-memory SQLite connection, reached through our
// virtual-table module: reads go straight to the files, writes wait in memory until the
// transaction commits and then land in every table at once through a rollback journal
// ("quenta.journal" beside the tables; see DbfJournal.h).
#pragma once

#include "platform/dbase/DbfTypes.h"
#include "platform/sql/KeyTotals.h"
#include "platform/sql/SqlError.h"
#include "platform/sql/Statement.h"
#include "platform/sql/Transaction.h"
#include "platform/sql/Value.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

struct sqlite3;

namespace platform {

class Database
{
public:
    // Rolls back a commit that a crash left half done, then exposes every .dbf of the folder
    // under its base name as written on disk (SQL names are case-insensitive anyway).
    // Waits up to busyTimeout for a workstation that holds the folder (see setBusyTimeout).
    explicit Database(const std::string &dataFolder,
                      std::chrono::milliseconds busyTimeout = std::chrono::milliseconds(10000));
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Exposes another .dbf file (a downloaded list, say) under name, by default its base name.
    void attachTable(const std::string &path, const std::string &name = {});
    // Names of the exposed dBASE tables, in the order they were exposed.
    std::vector<std::string> tableNames() const;
    bool hasTable(const std::string &name) const;
    // The file behind an exposed table; empty when there is none.
    std::string tablePath(const std::string &name) const;

    Statement prepare(const std::string &sql);
    // The rows of "SELECT * FROM name" as a statement of this connection now reading the table
    // sees them, without stepping through them; nullopt when name is not an exposed dBASE table
    // (or a temporary table of that name hides it).
    std::optional<std::int64_t> liveRows(const std::string &name);
    // The records of the table's file as last looked at, deleted ones included: what a scan of
    // the whole table will about hand over, to size what it fills before it starts. 0 when name
    // is not an exposed dBASE table.
    std::int64_t recordsHint(const std::string &name);
    // Prepares, binds the values in order, runs to the end; returns the rows changed.
    int execute(const std::string &sql, std::initializer_list<Value> values = {});
    int execute(const std::string &sql, const std::vector<Value> &values);
    Transaction transaction();
    // Whether a transaction of this connection is open (and holds the folder for writing).
    bool inTransaction() const;
    // A file of the folder beside the tables (its shared settings file, by its name in the
    // folder), replaced as a whole by the commit of the open transaction, together with its
    // tables: the journal carries its old content, so that a crash or a failure anywhere in the
    // commit leaves both as they were. Needs an open transaction; dropped if it rolls back.
    void stageFile(const std::string &name, std::string content);
    // The content staged so far in the open transaction; null when none.
    const std::string *stagedFile(const std::string &name) const;
    // How a read of several statements keeps to one state of the folder.
    enum class ReadKind {
        // Writers wait for the read's end to commit.
        HoldingWriters,
        // A writer commits at the read's next pause (it looks for one every few milliseconds of
        // its work: FolderLock::pausePoint), and the read goes on reading the tables as they were
        // at its start. A commit that changed records already there in a table it reads
        // (anything but appending) ends it with SqlError::Kind::Changed; readConsistently starts
        // it again.
        LettingWritersIn,
    };
    // A read of several statements that see one state of the folder, under its SHARED lock only
    // (see ReadTransaction): for everything that only reads.
    ReadTransaction readTransaction(ReadKind kind = ReadKind::HoldingWriters);
    // Runs `read`, which only reads, in a read that lets writers in, and again from its start
    // when a commit changed what it read (kConsistentReadTries times in all, the last one holding
    // the writers out); its result. Inside a transaction of the connection it runs in that.
    template <typename Read> auto readConsistently(Read &&read) -> decltype(read());
    static constexpr int kConsistentReadTries = 4;
    // For a thread reading beside `other` (a connection of the same folder that another thread
    // uses): a read on this connection of the folder as `other` reads it now. Inside a read of
    // other's that lets writers in, one of the same kind at the very state it began with; nullopt
    // when the folder has moved on since (a commit that read let in), and the reading must then
    // stay on other.
    std::optional<ReadTransaction> readAlongside(Database &other);
    // For a long piece of work between the statements of a read that lets writers in (rows
    // worked through in memory): a writer that waits commits now, as at a statement's steps.
    // Throws SqlError::Kind::Changed when that commit changed what the read reads.
    void pausePoint(int rows = 1);

    // No fewer than the rows of the table whose column lies between lower and upper (both
    // included: ISO dates for a date column, numbers for a numeric one), found from the column's
    // index without reading the rows, so that it costs the same for a day as for ten years.
    // Deleted records and the transaction's pending rows count in. nullopt when the column has no
    // ordered index (a text column, a bound of another kind); then only a statement can count.
    std::optional<std::int64_t> rowsBetweenBound(const std::string &table, const std::string &column,
                                                 const Value &lower, const Value &upper);

    // The totals per key of a table (see KeyTotals.h), read under the folder's SHARED lock as a
    // statement reads: in one pass over the file, or by the grouped statement where the pass
    // cannot answer as it would.
    std::vector<KeyTotals> keyTotals(const std::string &table, const TotalsRequest &request);

    // How long a statement, transaction or table change waits for another workstation before
    // it fails with a busy SqlError (isBusy()). 10 s unless set.
    void setBusyTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds busyTimeout() const;
    // What the open of the folder found amiss without failing: entries that are not files, tables
    // that cannot be read, tables whose files disagree with their headers (which are read by the
    // header's count and refused to every write); then what later statements found of the last
    // kind, each problem of a table once. In Romanian.
    std::vector<std::string> warnings() const;
    // Called with each warning about a table whose file disagrees with its header noted from now
    // on, from inside the statement that found it: it only takes note (shows it later, prints it)
    // and never runs statements. withEarlier hands it those noted so far (at the open) first.
    void setSizeProblemHandler(std::function<void(const std::string &)> handler, bool withEarlier = false);
    // Commits other connections left half done that this one rolled back.
    int rollbacksOfOthers() const;

    // dBASE table DDL (the engine's SQL has no words for these files). Each call needs no
    // open transaction and no statement still reading the table, and runs with the folder
    // EXCLUSIVE (waiting up to the busy timeout for the other workstations' statements).
    // Table names are plain: letters, digits and _.
    void createTable(const std::string &name, const std::vector<DbfField> &fields);
    void addColumns(const std::string &name, const std::vector<DbfField> &fields);
    void dropColumns(const std::string &name, const std::vector<std::string> &names);
    void pack(const std::string &name);
    // Removes the table and deletes its file.
    void dropTable(const std::string &name);

    sqlite3 *handle() const;
    const std::string &folder() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

template <typename Read> auto Database::readConsistently(Read &&read) -> decltype(read())
{
    if (inTransaction())
        return read();
    for (int attempt = 1;; ++attempt) {
        const bool last = attempt >= kConsistentReadTries;
        ReadTransaction tx = readTransaction(last ? ReadKind::HoldingWriters : ReadKind::LettingWritersIn);
        try {
            if constexpr (std::is_void_v<decltype(read())>) {
                read();
                tx.commit();
                return;
            } else {
                auto value = read();
                tx.commit();
                return value;
            }
        } catch (const SqlError &e) {
            if (last || e.kind() != SqlError::Kind::Changed)
                throw;
        } catch (const DbfChangedError &) {
            if (last)
                throw;
        }
    }
}

} // namespace platform
