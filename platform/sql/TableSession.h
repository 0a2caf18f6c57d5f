// One table file as the connection sees it: the file, the changes of the open transaction
// waiting to be committed, and the equality indexes of its columns.
//
// Row ids are record numbers in the file (0-based); records appended by the transaction follow
// the records of the file. Reads see the pending changes (read-your-writes).
#pragma once

#include "platform/dbase/DbfTable.h"
#include "platform/sql/ColumnCache.h"
#include "platform/sql/EqualityIndex.h"
#include "platform/sql/IndexStore.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

struct sqlite3_context;

namespace platform {

class TableSession
{
public:
    explicit TableSession(const std::string &path);
    ~TableSession();
    TableSession(const TableSession &) = delete;
    TableSession &operator=(const TableSession &) = delete;

    const std::string &path() const { return m_path; }
    DbfTable &table() { return *m_table; }
    const std::vector<DbfField> &fields() const { return m_table->fields(); }

    // A statement's cursors over the table: the first one opened starts a new statement.
    void cursorOpened();
    void cursorClosed();

    // Start of a statement's scan: sees other processes' commits unless this connection is
    // writing the table (its row ids must stay put until the commit), and hands a size problem
    // it notes to the warn callback. The fields listed are
    // decoded into the column cache, so that a scan reading them row after row reads arrays.
    // look is false for a later filter of the same statement, which needs no new look at the
    // file: the statement holds the folder, so no writer of ours can have come in between.
    void beginRead(const std::vector<int> &cachedFields = {}, bool look = true);
    // A read that lets writers in (see FolderLock::pausePoint) reads the table as it looked at
    // the read's start: pin() looks at the file then, and until unpin() no statement looks again,
    // so the records read are the ones of that moment whatever commits come in at the read's
    // pauses (records appended since lie past the ones it reads).
    // current false: the folder has moved on since the read began, and the table cannot be read
    // in it.
    void pin(bool current = true);
    void unpin();
    // Once a commit came in: whether the pinned records are still as they were, every commit
    // since having only appended records, each noted (IndexStore::onlyAppended). When they are
    // not, a table the read has read throws DbfChangedError at once, and one it has not read
    // yet at its first read.
    void checkPin();
    // How many times, in this process, an index or columns of the column cache were built by
    // reading the table: tests watch it to see caches reused (from this connection, another
    // connection of the process or an index file) or rebuilt.
    static std::uint64_t cacheBuilds();
    // Records of the file the connection reads, then the appended ones.
    std::int64_t fileRows() const { return m_fileRows; }
    std::int64_t rowEnd() const { return m_fileRows + static_cast<std::int64_t>(m_appended.size()); }
    bool isLive(std::int64_t row) const;
    // Rows a scan would visit now, for the planner.
    std::int64_t estimatedRows() const;
    // Live rows as the statement reading the table sees them (its pending changes included):
    // what a count of every row gives, without stepping through them. The file's share is kept
    // with the caches, so that counting the same file again costs nothing.
    std::int64_t liveRows();
    // Under the folder's lock: opens the file again when another workstation replaced it
    // (pack, columns added or dropped). False when its columns are no longer the declared ones:
    // the connection must expose the table anew before using it.
    bool reopenIfReplaced();
    bool layoutChanged() const { return m_layoutChanged; }
    // "Tabela <file>: <what>" when the file's length disagrees with its header (see
    // DbfTable::sizeProblem; reads go on by the header's count) and this problem was not noted
    // before; empty otherwise. A sound file clears what was noted.
    std::string noteSizeProblem();
    // Where a statement's look at the file hands a problem it notes (see beginRead). Called
    // inside the statement: it only takes note.
    using Warn = std::function<void(const std::string &)>;
    void setWarn(Warn warn) { m_warn = std::move(warn); }
    // Asks the processor for the decoded cells of the fields at the row, which a scan in another
    // order than the file's (a column's order, say) will want shortly: read in their turn, each
    // would wait for memory on its own.
    void prefetch(std::int64_t row, const std::vector<int> &fields) const
    {
        if (row < 0 || row >= m_columns.rows())
            return;
        const auto at = static_cast<size_t>(row);
        m_columns.prefetchLive(at);
        for (int field : fields) {
            if (const ColumnCache::Column *column = m_columns.column(field)) {
                __builtin_prefetch(column->cellAddress(at));
            }
        }
    }
    // A date field of the row as year * 10000 + month * 100 + day; false when it holds none.
    bool dateAt(std::int64_t row, int field, std::int64_t *out) const;
    // The row's field as SQLite wants it.
    DbfValue value(std::int64_t row, int field) const;
    // The same handed straight to SQLite, from the column cache when it holds the field.
    void result(sqlite3_context *context, std::int64_t row, int field);

    // Rows whose field may equal the key (a superset, ascending, pending changes included);
    // nullopt when the column cannot be looked up and must be scanned.
    std::optional<std::vector<std::int64_t>> candidates(int field, sqlite3_value *key);
    // Rows whose field may lie between the bounds (either may be null; strict for > and <), a
    // superset, ascending; nullopt when the column's index cannot answer and it must be scanned.
    std::optional<std::vector<std::int64_t>> rangeCandidates(int field, sqlite3_value *lower,
                                                             bool lowerStrict, sqlite3_value *upper,
                                                             bool upperStrict);
    // No fewer than the rows whose field lies between lower and upper (both included), counted
    // from the field's index without reading the rows: deleted records and the transaction's
    // pending rows count in. nullopt when the column's index cannot answer.
    std::optional<std::int64_t> rowsBetweenBound(int field, const Value &lower, const Value &upper);
    // Records and distinct keys of the field's index when the connection holds it, for the
    // planner's estimates.
    std::optional<std::pair<std::uint32_t, std::size_t>> indexStats(int field) const;

    // Every live row ordered by the field's value (blank first), for ORDER BY and GROUP BY on
    // the column without a sort.
    std::vector<std::int64_t> orderedRows(int field, bool descending);
    // The field's index as a walk in its order reads it: the index, and the index of the records
    // other workstations appended past its file (null when none), held by the caller for as long
    // as it walks them.
    struct HeldIndex
    {
        std::shared_ptr<const EqualityIndex> index, tail;
    };
    HeldIndex heldIndex(int field);
    // The index handed over was found damaged while it was read: the next one is read from the
    // table.
    void indexDamaged(int field);

    // The write transaction.
    void beginWrite();
    bool isWriting() const { return m_writing; }
    bool hasChanges() const { return !m_updated.empty() || !m_appended.empty(); }
    std::int64_t insert(const std::vector<DbfValue> &values);
    // Writes the fields whose value changes; unchanged[i] (when given) marks a field the
    // statement does not assign, whose value is not looked at.
    void update(std::int64_t row, const std::vector<DbfValue> &values,
                const std::vector<bool> &unchanged = {});
    void remove(std::int64_t row);
    void savepoint(int level);
    void release(int level);
    void rollbackTo(int level);
    // Ends the transaction, forgetting whatever was not committed.
    void endWrite();

    // Commit, called under the folder lock: the edits that carry the pending changes into the
    // file (for a FolderCommit), and what the caches need to follow them.
    struct Plan
    {
        std::vector<FileEdit> edits;
        std::uint64_t newSize = 0;
        bool indexesCurrent = false; // the indexes were built on the file as it is before the commit
        // When they were: field -> each written record's old key (blank for a new record) and new.
        std::map<int, std::vector<EqualityIndex::Change>> keyChanges;
        // No record before the commit's is changed: the commit appends, nothing else.
        bool appendsOnly = false;
        // The file's stamp before the commit, when its index files are worth carrying forward,
        // the fields whose bytes it changes in records already there, and whether it deletes or
        // recalls any of them (IndexStore::noteCommit).
        std::optional<TableStamp> notedFrom;
        std::vector<bool> changedFields;
        bool deletions = false;
        std::int64_t liveChange = 0; // live records made less those deleted, when noted
    };
    Plan plan();
    // Once the commit wrote the plan's edits into the file.
    void applied(const Plan &plan);
    // Forgets the indexes and column arrays (a commit that failed may have put the file back).
    void dropCaches();

    // The other tables of the connection, whose column arrays a statement here may let go of
    // while no statement reads them, when the connection's arrays would pass their budget.
    using Neighbors = std::function<std::vector<std::shared_ptr<TableSession>>()>;
    void setNeighbors(Neighbors neighbors) { m_neighbors = std::move(neighbors); }
    // Called, while pinned, as a long decoding of the file's columns goes on: the folder's
    // FolderLock::pausePoint, given the records decoded since the last call.
    using Pause = std::function<void(std::uint32_t records)>;
    void setPause(Pause pause) { m_pause = std::move(pause); }
    // A pass over the file's records of its own (the totals per key) calls this as it goes.
    void pause(std::uint32_t records) const
    {
        if (m_pinned && m_pause)
            m_pause(records);
    }
    std::size_t columnBytes() const { return m_columns.bytes(); }
    // Lets go of the column arrays unless a statement reads the table; the bytes freed.
    std::size_t releaseIdleColumns();
    // For tests: the connection's budget of column arrays in bytes; 0 puts the usual back.
    static void setColumnBudget(std::size_t bytes);
    // For tests: how many records past an index file make a reader keep the index with them in
    // the file; 0 puts the usual back.
    static void setTailKept(std::uint32_t records);
    // The file's stamp, from what stat said of it when given; while pinned, the pin's.
    TableStamp stamp(const struct stat *known = nullptr) const;

private:
    std::string image(std::int64_t row) const;
    // A field of a pending record image, read exactly as the file's own records are.
    DbfValue decode(const std::string &record, int field) const;
    void setImage(std::int64_t row, std::string image);
    bool reopenIfReplaced(const struct stat &st);
    // Whether caches taken at this stamp would see the next change by their stamp alone.
    static bool settles(const TableStamp &stamp, std::int64_t now);
    // Drops the caches when the file changed or when they cannot vouch for it (see m_settled).
    void checkCaches(const struct stat *st);
    // True when the record is read from the file as it is now, not from a pending change.
    bool fromFile(std::int64_t row) const;
    // The field's index for the file at m_cacheStamp: held, shared by another connection,
    // loaded from its file, or built (and then kept in its file when the table is large).
    const EqualityIndex &index(int field);
    // Hands the field's index to read; an index file found damaged as it is read is given up
    // for one read from the table.
    // withTail: the reader also takes the field's tail (m_tails) itself; otherwise the tail is
    // merged into the index first.
    void readIndex(int field, const std::function<void(const EqualityIndex &)> &read, bool withTail = false);
    // Merges the records appended past the index's file into the index.
    void mergeTail(int field);
    IndexStore::Column indexColumn(int field) const;
    // Under the folder's lock, once a commit appended records: notes their keys beside each index
    // file of the table (IndexStore::noteAppended).
    void noteAppended(const TableStamp &before, const TableStamp &after);

    void requireLayout() const;
    // Counts a record read through the file's map (see result).
    void mappedRead(std::int64_t row) const;
    // Decodes the fields into the column arrays within the connection's budget.
    void prepareColumns(const std::vector<int> &fields);

    std::string m_path;
    std::unique_ptr<DbfTable> m_table;
    std::vector<DbfField> m_declared; // the columns the connection declared for the table
    bool m_layoutChanged = false;
    std::string m_notedProblem; // the size problem last noted (noteSizeProblem)
    Warn m_warn;
    std::vector<size_t> m_starts; // where each field begins in a record image
    std::int64_t m_fileRows = 0;
    bool m_writing = false;

    std::map<std::uint32_t, std::string> m_updated; // file record -> pending image
    std::vector<std::string> m_appended;            // pending new records; flag '*' once deleted again

    // Undo of pending changes, kept only while a savepoint is open.
    struct Undo
    {
        enum class Kind { Append, Set } kind;
        std::int64_t row = 0;
        bool had = false;
        std::string old;
    };
    std::vector<Undo> m_undo;
    std::vector<std::pair<int, size_t>> m_marks; // savepoint level -> undo length

    // The pending rows by the key of a field, for the transaction's lookups, built at the first
    // lookup of the field and followed as rows change: a superset (a row changed twice stays
    // under its earlier key too, and the engine checks every row again).
    using PendingKeys =
        std::unordered_map<EqualityIndex::Key, std::vector<std::int64_t>, EqualityIndex::KeyHash>;
    std::map<int, PendingKeys> m_pendingKeys;
    PendingKeys &pendingKeys(int field);
    void notePending(std::int64_t row, const std::string &image);

    // Caches of the file's contents, valid while the file keeps m_cacheStamp.
    std::map<int, std::shared_ptr<const EqualityIndex>> m_indexes;
    std::set<int> m_damaged; // fields whose index file was found damaged at this stamp
    // The index of the records that other workstations appended past the stamp of an index
    // file: the index holds the records before them (field -> its tail).
    std::map<int, std::shared_ptr<const EqualityIndex>> m_tails;
    ColumnCache m_columns;
    Neighbors m_neighbors;
    Pause m_pause;
    TableStamp m_cacheStamp;
    std::int64_t m_cacheStampTaken = 0; // when m_cacheStamp was read, on the file clock
    // False when the stamp may not catch the next change: a file our writers never counted
    // changes in (counter 0) that changed so shortly before the stamp was taken that another
    // write could still land in the same tick of the file clock and leave the stamp as it was.
    // Such caches serve one statement only.
    bool m_settled = false;
    // Live records among the file's first m_liveOf, at m_cacheStamp; -1 when not counted.
    std::int64_t m_liveRecords = -1;
    std::int64_t m_liveOf = -1;
    // The live records of the whole file when it last had `stamp` (kept across the caches), for
    // a later count to carry across the commits noted since; -1 when none was counted.
    struct LiveAt
    {
        TableStamp stamp;
        std::int64_t live = -1;
    };
    LiveAt m_liveAt;
    // The live records of the file at m_cacheStamp from m_liveAt and the notes of the commits
    // since; nothing when they cannot tell.
    std::optional<std::int64_t> carriedLiveRecords() const;
    int m_openCursors = 0;
    bool m_pinned = false;
    bool m_readWhilePinned = false;
    bool m_pinBroken = false; // a commit since the pin changed records the read would see
    TableStamp m_pinStamp;
    // Records read through the file's map since its pages were last let go (a statement that
    // read many lets go of them when it ends), and the last of them.
    mutable std::uint64_t m_mappedReads = 0;
    mutable std::int64_t m_lastMappedRow = -1;
    std::string m_text; // the text of the last text result, converted from the code page
};

} // namespace platform
