// The virtual-table module over dBASE files and the journaled multi-table commit.
//
// SQLite drives the transaction: xBegin when a statement first writes a table, xUpdate for
// every changed row (buffered in the table's session), xSync on every written table when the
// transaction commits (the first one writes the journal and applies every table), then
// xCommit or xRollback on each. Callbacks never let an exception cross into SQLite.
#include "platform/sql/TableRegistry.h"

#include "platform/dbase/FolderCommit.h"
#include "platform/dbase/FolderLock.h"
#include "platform/dbase/SharedFile.h"
#include "platform/sql/OrderedWalk.h"
#include "platform/sql/RomanianCollation.h"
#include "platform/sql/SqlError.h"
#include "platform/sql/SqlValues.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct DbfVtab : sqlite3_vtab
{
    TableRegistry *registry = nullptr;
    std::shared_ptr<TableSession> session;
};

// A comparison of a date column with a value, which the scan decides in the engine's place.
// A date column hands the engine NULL or the ISO text of a valid date, compared as text under
// BINARY: with a value that is the ISO text of a date too, as the numbers yyyymmdd compare.
struct DateFilter
{
    int field = 0;
    unsigned char op = 0;     // SQLITE_INDEX_CONSTRAINT_EQ, _GT, _LE, _LT or _GE
    enum { Never, Always, Number, Text } how = Never; // what the value allows for a date
    std::int64_t date = 0;    // Number: the value as yyyymmdd
    std::string text;         // Text: the value, compared with each date's ISO text

    bool accepts(const TableSession &session, std::int64_t row) const
    {
        std::int64_t day = 0;
        if (how == Never || !session.dateAt(row, field, &day))
            return false; // a comparison with NULL holds for no row
        if (how == Always)
            return true;
        int order = 0;
        if (how == Number) {
            order = day < date ? -1 : day > date ? 1 : 0;
        } else {
            char iso[10];
            sqlvalues::isoDay(day, iso);
            const int common = std::memcmp(iso, text.data(), std::min<size_t>(10, text.size()));
            order = common != 0 ? common : 10 < text.size() ? -1 : 10 > text.size() ? 1 : 0;
        }
        switch (op) {
        case SQLITE_INDEX_CONSTRAINT_EQ: return order == 0;
        case SQLITE_INDEX_CONSTRAINT_GT: return order > 0;
        case SQLITE_INDEX_CONSTRAINT_GE: return order >= 0;
        case SQLITE_INDEX_CONSTRAINT_LT: return order < 0;
        default: return order <= 0;
        }
    }
};

// The filter for a comparison of the field with the value, as the engine would make it.
DateFilter dateFilter(int field, unsigned char op, sqlite3_value *value)
{
    DateFilter filter;
    filter.field = field;
    filter.op = op;
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL: filter.how = DateFilter::Never; break;
    case SQLITE_BLOB:
        // Text sorts before every blob.
        filter.how = op == SQLITE_INDEX_CONSTRAINT_LT || op == SQLITE_INDEX_CONSTRAINT_LE ? DateFilter::Always
                                                                                          : DateFilter::Never;
        break;
    default: {
        // A number meets the column's text affinity as its text, as a literal or a bound value
        // does. (A numeric column on the other side would make the engine compare the other way,
        // every date after every number; no statement of the program compares a date so.)
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(value));
        filter.text.assign(bytes ? bytes : "", static_cast<size_t>(sqlite3_value_bytes(value)));
        filter.how = DateFilter::Text;
        const std::string &t = filter.text;
        bool iso = t.size() == 10 && t[4] == '-' && t[7] == '-';
        for (size_t i = 0; iso && i < 10; ++i)
            iso = i == 4 || i == 7 || (t[i] >= '0' && t[i] <= '9');
        if (iso) {
            filter.how = DateFilter::Number;
            filter.date = std::stoll(t.substr(0, 4)) * 10000 + std::stoll(t.substr(5, 2)) * 100 +
                          std::stoll(t.substr(8, 2));
        }
        break;
    }
    }
    return filter;
}

struct DbfCursor : sqlite3_vtab_cursor
{
    std::vector<std::int64_t> rows; // candidate rows of an equality lookup
    std::vector<int> read;          // the fields the statement reads, whose cells a lookup prefetches
    std::vector<DateFilter> filters; // comparisons of date columns the engine left to the scan
    bool useRows = false;
    size_t next = 0;
    std::int64_t row = -1;
    bool eof = true;
    std::uint64_t faults = 0; // SharedFile::faultCount() when the scan began
    bool looked = false;      // the file was looked at for this cursor's statement
    // Fields to decode into arrays once the cursor has gone through decodeAt of its rows.
    std::vector<int> decodeLater;
    size_t decodeAt = 0;
    // Rows in a column's order, read from its index as they are wanted; walkField is the column.
    std::optional<OrderedWalk> walk;
    int walkField = -1;
    bool walkDescending = false;
    // Rows of the statement's OFFSET the walk still has to pass over (the engine left them to us).
    std::int64_t skip = 0;
    // Live rows the walk came to: the records deleted since the index was made (a distribution
    // run taken back, say) are passed over without reading a cell of theirs.
    std::uint64_t walkedLive = 0;
    // A scan that reads no column (a count of the rows): past its first rows it no longer steps
    // through them but hands over as many as the table's own count of live rows leaves; which
    // row it is on is found only if the engine asks (a row id, say). `stepped` is the rows passed,
    // `uncounted` the rows left after the current one, -1 while it steps through them.
    bool counting = false;
    std::int64_t stepped = 0;
    std::int64_t uncounted = -1;
    // Rows the statement's lookups found so far, and whether the dates its filters check were
    // decoded into arrays once they passed much of the table.
    std::uint64_t lookedUp = 0;
    bool datesDecoded = false;
    // The folder's lock, at whose pause points a long read lets writers in.
    FolderLock *lock = nullptr;
};

// Rows a scan passes over between two pause points of the folder's lock.
constexpr std::int64_t kRowsPerPause = 256;

// Rows a counting scan steps through before it takes the table's count: a statement that stops
// early (EXISTS, a LIMIT) should not pay for counting the whole table.
constexpr std::int64_t kCountAfter = 4096;

// Rows a lookup goes through one by one before it decodes its columns: more than a statement
// that stops early (a count up to what fits on a sheet) reads.
constexpr size_t kDecodeAfter = size_t{1} << 17;

// A file cut short under a scan by a program outside the folder's lock read as zeros where
// its pages were lost: the statement fails rather than count them.
void requireIntact(const DbfCursor *cursor, const TableSession &session)
{
    if (SharedFile::faultCount() != cursor->faults)
        throw DbfError("Tabela " + session.path().substr(session.path().find_last_of('/') + 1) +
                       " a fost scurtata de alt program in timpul citirii; incercati din nou");
}

// idxNum of xBestIndex: how xFilter finds its rows.
enum Plan {
    FullScan = 0,
    Counted = -1, // every row, none of whose columns the statement reads
    ByRowid = 1,
    ByColumn = 2,        // + column number: equality lookup
    OrderedBy = 1 << 20, // + 2 * column number (+ 1 descending) (+ OffsetGiven): every row in the
                         // column's order
    ByRange = 1 << 21,   // + 16 * column number + RangeBounds: the rows between two values
};

// With OrderedBy: xFilter's first value is the statement's OFFSET, which the scan passes over
// itself, so that a window far down the order reads no row before it.
constexpr int OffsetGiven = 1 << 19;
// With OrderedBy: the engine groups the rows (GROUP BY), so it reads every one of them.
constexpr int Grouping = 1 << 18;

// The column of an OrderedBy plan, and whether it runs descending.
int orderedField(int idxNum)
{
    return ((idxNum - OrderedBy) & ~(OffsetGiven | Grouping)) / 2;
}
bool orderedDescending(int idxNum)
{
    return ((idxNum - OrderedBy) & 1) != 0;
}

// The low bits of a ByRange plan: which ends xFilter gets, lower before upper.
enum RangeBounds {
    HasLower = 1,
    LowerStrict = 2, // > rather than >=
    HasUpper = 4,
    UpperStrict = 8, // < rather than <=
};

DbfVtab *vtabOf(sqlite3_vtab *vtab)
{
    return static_cast<DbfVtab *>(vtab);
}
DbfCursor *cursorOf(sqlite3_vtab_cursor *cursor)
{
    return static_cast<DbfCursor *>(cursor);
}
TableSession &sessionOf(sqlite3_vtab_cursor *cursor)
{
    return *vtabOf(cursor->pVtab)->session;
}

int report(sqlite3_vtab *vtab, const char *message)
{
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("%s", message);
    return SQLITE_ERROR;
}

template <typename F> int guarded(sqlite3_vtab *vtab, F &&body)
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return SQLITE_NOMEM;
    } catch (const DbfChangedError &e) {
        // The statement reports it as text: the lock tells what it was (FolderLock::takeChangedFailure).
        static_cast<DbfVtab *>(vtab)->registry->lock().noteChangedFailure();
        return report(vtab, e.what());
    } catch (const std::exception &e) {
        return report(vtab, e.what());
    } catch (...) {
        return report(vtab, "Eroare neasteptata");
    }
}

// Module arguments arrive as raw tokens, so the path travels hex-encoded.
std::string hexDecode(std::string text)
{
    if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"'))
        text = text.substr(1, text.size() - 2);
    std::string out;
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<char>(nibble(text[i]) * 16 + nibble(text[i + 1])));
    return out;
}

int xCreate(sqlite3 *db, void *aux, int argc, const char *const *argv, sqlite3_vtab **out, char **error)
{
    *out = nullptr;
    if (argc < 4) {
        *error = sqlite3_mprintf("Lipseste fisierul tabelei");
        return SQLITE_ERROR;
    }
    try {
        auto registry = static_cast<TableRegistry *>(aux);
        std::shared_ptr<TableSession> session = registry->open(hexDecode(argv[3]));
        std::string schema = "CREATE TABLE x(";
        const auto &fields = session->fields();
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i)
                schema += ", ";
            schema += sqlvalues::quoteIdentifier(fields[i].name) + " " + sqlvalues::columnDeclaration(fields[i]);
        }
        schema += ")";
        int rc = sqlite3_declare_vtab(db, schema.c_str());
        if (rc != SQLITE_OK) {
            *error = sqlite3_mprintf("Tabela %s are coloane nefolosibile (%s)", session->path().c_str(),
                                     sqlite3_errmsg(db));
            return rc;
        }
        auto vtab = new DbfVtab();
        vtab->registry = registry;
        vtab->session = std::move(session);
        *out = vtab;
        return SQLITE_OK;
    } catch (const std::exception &e) {
        *error = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    }
}

int xDisconnect(sqlite3_vtab *vtab)
{
    delete vtabOf(vtab);
    return SQLITE_OK;
}

// Whether a constraint's collation lets the column's index answer it: text keys are hashed
// under the Romanian collation, a superset for BINARY; numbers and dates know no other.
bool indexableCollation(sqlite3_index_info *info, int constraint)
{
    const char *collation = sqlite3_vtab_collation(info, constraint);
    return !collation || sqlite3_stricmp(collation, "BINARY") == 0 ||
           sqlite3_stricmp(collation, kRomanianCollation) == 0;
}

// Whether a comparison is the plain one the keys of numbers and dates order by.
bool binaryCollation(sqlite3_index_info *info, int constraint)
{
    const char *collation = sqlite3_vtab_collation(info, constraint);
    return !collation || sqlite3_stricmp(collation, "BINARY") == 0;
}

int xBestIndex(sqlite3_vtab *vtab, sqlite3_index_info *info)
{
    return guarded(vtab, [&] {
        TableSession &session = *vtabOf(vtab)->session;
        const auto &fields = session.fields();
        const double rows = std::max<double>(1.0, static_cast<double>(session.estimatedRows()));
        const double probe = 20 + std::log2(rows); // finding the key; the first use also builds the index
        int rowidConstraint = -1;
        int equality = -1;       // the constraint of the best equality lookup
        double equalityRows = 0; // and the rows it is expected to give
        struct Range
        {
            int lower = -1, upper = -1;
        };
        std::vector<Range> ranges(fields.size());
        for (int i = 0; i < info->nConstraint; ++i) {
            const auto &c = info->aConstraint[i];
            if (!c.usable)
                continue;
            if (c.iColumn < 0) {
                if (c.op == SQLITE_INDEX_CONSTRAINT_EQ)
                    rowidConstraint = i;
                continue;
            }
            if (c.iColumn >= static_cast<int>(fields.size()) || !indexableCollation(info, i))
                continue;
            const DbfField &field = fields[static_cast<size_t>(c.iColumn)];
            if (c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
                // Ids are nearly unique; text columns hold few values (a series, a locality). The
                // index's own counts say better once the connection holds it.
                double expected =
                    sqlvalues::isNumeric(field) || field.type == 'D' ? 10 : std::max(10.0, rows / 10);
                if (const auto stats = session.indexStats(c.iColumn); stats && stats->second > 0)
                    expected = std::max(1.0, double(stats->first) / double(stats->second));
                if (equality < 0 || expected < equalityRows) {
                    equality = i;
                    equalityRows = expected;
                }
            } else if (EqualityIndex::ordersValues(field) && binaryCollation(info, i)) {
                Range &range = ranges[static_cast<size_t>(c.iColumn)];
                if (c.op == SQLITE_INDEX_CONSTRAINT_GT || c.op == SQLITE_INDEX_CONSTRAINT_GE)
                    range.lower = i;
                else if (c.op == SQLITE_INDEX_CONSTRAINT_LT || c.op == SQLITE_INDEX_CONSTRAINT_LE)
                    range.upper = i;
            }
        }
        // A range with both ends, a period say: some sixteenth of the table. An open range (all
        // invoices up to a date) is most of it, which a scan of the cached columns reads faster.
        int rangeColumn = -1;
        const double rangeRows = std::max(10.0, rows / 16);
        for (size_t column = 0; column < ranges.size() && rangeColumn < 0; ++column) {
            if (ranges[column].lower >= 0 && ranges[column].upper >= 0)
                rangeColumn = static_cast<int>(column);
        }
        // The engine checks every constraint again (no omit), so a lookup only has to find a
        // superset of the matching rows.
        if (rowidConstraint >= 0) {
            info->idxNum = ByRowid;
            info->aConstraintUsage[rowidConstraint].argvIndex = 1;
            info->estimatedCost = 1;
            info->estimatedRows = 1;
        } else if (equality >= 0 && (rangeColumn < 0 || equalityRows <= rangeRows)) {
            info->idxNum = ByColumn + info->aConstraint[equality].iColumn;
            info->aConstraintUsage[equality].argvIndex = 1;
            info->estimatedCost = probe + equalityRows;
            info->estimatedRows = static_cast<sqlite3_int64>(equalityRows);
        } else if (rangeColumn >= 0) {
            const Range &range = ranges[static_cast<size_t>(rangeColumn)];
            const auto &lower = info->aConstraint[range.lower];
            const auto &upper = info->aConstraint[range.upper];
            info->idxNum = ByRange + 16 * rangeColumn + HasLower + HasUpper +
                           (lower.op == SQLITE_INDEX_CONSTRAINT_GT ? LowerStrict : 0) +
                           (upper.op == SQLITE_INDEX_CONSTRAINT_LT ? UpperStrict : 0);
            info->aConstraintUsage[range.lower].argvIndex = 1;
            info->aConstraintUsage[range.upper].argvIndex = 2;
            info->estimatedCost = probe + rangeRows;
            info->estimatedRows = static_cast<sqlite3_int64>(rangeRows);
        } else if (info->nOrderBy == 1 && info->aOrderBy[0].iColumn >= 0 &&
                   info->aOrderBy[0].iColumn < static_cast<int>(fields.size()) &&
                   sqlvalues::isNumeric(fields[static_cast<size_t>(info->aOrderBy[0].iColumn)])) {
            // ORDER BY or GROUP BY one numeric column (IDOM, say): the column's index hands the
            // rows over already grouped and ordered, which spares the engine a sort of the whole
            // table. Text columns are left to the engine, whose collations we do not repeat.
            info->idxNum = OrderedBy + 2 * info->aOrderBy[0].iColumn + (info->aOrderBy[0].desc ? 1 : 0);
            info->orderByConsumed = 1;
            info->estimatedCost = rows * 2.5;
            info->estimatedRows = static_cast<sqlite3_int64>(rows);
            if (sqlite3_vtab_distinct(info) != 0)
                info->idxNum += Grouping;
            // A window of the list (LIMIT and OFFSET): with no other condition on the rows, the
            // rows the OFFSET passes over are exactly the first ones of the walk, which then
            // passes them itself without the engine asking for each.
            int offset = -1;
            bool onlyWindow = true;
            for (int i = 0; i < info->nConstraint; ++i) {
                const auto &c = info->aConstraint[i];
                if (c.op == SQLITE_INDEX_CONSTRAINT_OFFSET && c.usable)
                    offset = i;
                else if (c.op != SQLITE_INDEX_CONSTRAINT_LIMIT)
                    onlyWindow = false;
            }
            if (offset >= 0 && onlyWindow) {
                info->idxNum += OffsetGiven;
                info->aConstraintUsage[offset].argvIndex = 1;
                info->aConstraintUsage[offset].omit = 1;
            }
        } else {
            // Nothing read from the rows (a count of them): the rows need not be stepped through.
            info->idxNum = info->colUsed == 0 ? Counted : FullScan;
            info->estimatedCost = rows * 2;
            info->estimatedRows = static_cast<sqlite3_int64>(rows);
        }
        // Comparisons of date columns the plan does not use are decided by the scan, on the decoded
        // dates, rather than by the engine on text made for every row. They follow the plan's own
        // values, and are listed after the columns the statement reads as ":field,op".
        std::string filters;
        if (info->idxNum != ByRowid) {
            int next = 0;
            for (int i = 0; i < info->nConstraint; ++i)
                next = std::max(next, info->aConstraintUsage[i].argvIndex);
            for (int i = 0; i < info->nConstraint; ++i) {
                const auto &c = info->aConstraint[i];
                if (!c.usable || c.iColumn < 0 || c.iColumn >= static_cast<int>(fields.size()) ||
                    fields[static_cast<size_t>(c.iColumn)].type != 'D' || info->aConstraintUsage[i].argvIndex ||
                    !binaryCollation(info, i))
                    continue;
                if (c.op != SQLITE_INDEX_CONSTRAINT_EQ && c.op != SQLITE_INDEX_CONSTRAINT_GT &&
                    c.op != SQLITE_INDEX_CONSTRAINT_GE && c.op != SQLITE_INDEX_CONSTRAINT_LT &&
                    c.op != SQLITE_INDEX_CONSTRAINT_LE)
                    continue;
                info->aConstraintUsage[i].argvIndex = ++next;
                info->aConstraintUsage[i].omit = 1;
                filters += ":" + std::to_string(c.iColumn) + "," + std::to_string(c.op);
            }
        }
        // The columns the statement reads, for xFilter to decode them in one pass.
        info->idxStr = sqlite3_mprintf("%llx%s", static_cast<unsigned long long>(info->colUsed), filters.c_str());
        info->needToFreeIdxStr = 1;
        return SQLITE_OK;
    });
}

int xOpen(sqlite3_vtab *vtab, sqlite3_vtab_cursor **out)
{
    auto *cursor = new DbfCursor();
    cursor->lock = &vtabOf(vtab)->registry->lock();
    *out = cursor;
    vtabOf(vtab)->session->cursorOpened();
    return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor *cursor)
{
    sessionOf(cursor).cursorClosed();
    delete cursorOf(cursor);
    return SQLITE_OK;
}

bool passes(const DbfCursor *cursor, const TableSession &session, std::int64_t row)
{
    for (const DateFilter &filter : cursor->filters) {
        if (!filter.accepts(session, row))
            return false;
    }
    return true;
}

// The next live row of a walk in a column's order, past the rows of the OFFSET still to pass.
void advanceWalk(DbfCursor *cursor, TableSession &session)
{
    for (std::int64_t passed = 1;; ++passed) {
        if (passed % kRowsPerPause == 0)
            cursor->lock->pausePoint(kRowsPerPause);
        if (!cursor->decodeLater.empty() && cursor->walkedLive >= cursor->decodeAt) {
            session.beginRead(cursor->decodeLater, false);
            cursor->decodeLater.clear();
        }
        std::uint32_t record = 0;
        bool found = false;
        try {
            found = cursor->walk->next(&record);
        } catch (const EqualityIndex::Damaged &) {
            // The index file changed under the walk: the same order, read from the table, taken
            // up where the walk was.
            const std::uint64_t passed = cursor->walk->position();
            session.indexDamaged(cursor->walkField);
            TableSession::HeldIndex held = session.heldIndex(cursor->walkField);
            cursor->walk.emplace(std::move(held.index), std::move(held.tail), cursor->walkDescending);
            for (std::uint64_t i = 0; i < passed && cursor->walk->next(&record); ++i) {
            }
            continue;
        }
        if (!found) {
            cursor->eof = true;
            return;
        }
        if (std::uint32_t later = 0; !cursor->read.empty() && cursor->walk->upcoming(16, &later))
            session.prefetch(later, cursor->read);
        const std::int64_t row = record;
        // Records past the ones the statement reads: appended since it began.
        if (row >= session.fileRows() || !session.isLive(row))
            continue;
        ++cursor->walkedLive;
        if (!passes(cursor, session, row))
            continue;
        if (cursor->skip > 0) {
            --cursor->skip;
            continue;
        }
        cursor->row = row;
        return;
    }
}

void advance(DbfCursor *cursor, TableSession &session)
{
    if (cursor->walk) {
        advanceWalk(cursor, session);
        return;
    }
    if (cursor->useRows) {
        // Rows handed over in a column's order jump across the decoded arrays: their cells are
        // asked for some rows ahead of their turn.
        constexpr size_t kAhead = 16;
        while (cursor->next < cursor->rows.size()) {
            if (cursor->next % kRowsPerPause == 0)
                cursor->lock->pausePoint(kRowsPerPause);
            if (!cursor->decodeLater.empty() && cursor->next >= cursor->decodeAt) {
                session.beginRead(cursor->decodeLater, false);
                cursor->decodeLater.clear();
            }
            if (cursor->next + kAhead < cursor->rows.size())
                session.prefetch(cursor->rows[cursor->next + kAhead], cursor->read);
            std::int64_t row = cursor->rows[cursor->next++];
            if (session.isLive(row) && passes(cursor, session, row)) {
                cursor->row = row;
                return;
            }
        }
        cursor->eof = true;
        return;
    }
    for (std::int64_t row = cursor->row + 1; row < session.rowEnd(); ++row) {
        if (row % kRowsPerPause == 0)
            cursor->lock->pausePoint(kRowsPerPause);
        if (session.isLive(row) && passes(cursor, session, row)) {
            cursor->row = row;
            return;
        }
    }
    cursor->eof = true;
}

bool rowidOf(sqlite3_value *value, std::int64_t *row)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: *row = sqlite3_value_int64(value); return true;
    case SQLITE_FLOAT: {
        double d = sqlite3_value_double(value);
        *row = static_cast<std::int64_t>(d);
        return std::fabs(d) < 9e18 && static_cast<double>(*row) == d;
    }
    case SQLITE_TEXT: {
        const unsigned char *text = sqlite3_value_text(value);
        std::int64_t i = 0;
        double r = 0;
        bool isInteger = false;
        if (sqlvalues::parseNumber(reinterpret_cast<const char *>(text), &i, &r, &isInteger) && isInteger) {
            *row = i;
            return true;
        }
        return false;
    }
    default: return false;
    }
}

// Fields a scan of this plan reads from every row: bit i of colUsed is field i, bit 63 stands
// for field 63 and all after it. A lookup (by row id or through an index) reads the rows it
// finds and leaves the cache alone.
std::vector<int> scannedFields(int idxNum, const char *idxStr, size_t fieldCount)
{
    std::vector<int> fields;
    if (idxNum == ByRowid || (idxNum >= ByColumn && idxNum < OrderedBy) || idxNum >= ByRange)
        return fields;
    const unsigned long long used = idxStr ? std::strtoull(idxStr, nullptr, 16) : 0;
    for (size_t i = 0; i < fieldCount; ++i) {
        if (used & (1ull << std::min<size_t>(i, 63)))
            fields.push_back(static_cast<int>(i));
    }
    if (idxNum >= OrderedBy)
        fields.push_back(orderedField(idxNum));
    for (const char *at = idxStr ? std::strchr(idxStr, ':') : nullptr; at; at = std::strchr(at + 1, ':')) {
        const int field = std::atoi(at + 1);
        if (std::find(fields.begin(), fields.end(), field) == fields.end())
            fields.push_back(field);
    }
    return fields;
}

int xFilter(sqlite3_vtab_cursor *base, int idxNum, const char *idxStr, int argc, sqlite3_value **argv)
{
    return guarded(base->pVtab, [&] {
        DbfCursor *cursor = cursorOf(base);
        TableSession &session = sessionOf(base);
        cursor->lock->pausePoint();
        cursor->faults = SharedFile::faultCount();
        // A cursor serves one statement, which may filter it once per row of an outer table:
        // the file is looked at (and the caches checked against it) at its first filter only.
        // A walk in a column's order decodes nothing before it knows how far it goes.
        const bool ordered = idxNum >= OrderedBy && idxNum < ByRange;
        const bool grouping = ordered && ((idxNum - OrderedBy) & Grouping) != 0;
        session.beginRead(ordered && !grouping ? std::vector<int>{}
                                               : scannedFields(idxNum, idxStr, session.fields().size()),
                          !cursor->looked);
        cursor->looked = true;
        cursor->walk.reset();
        cursor->skip = 0;
        cursor->walkedLive = 0;
        cursor->rows.clear();
        cursor->read.clear();
        cursor->filters.clear();
        {
            // The filters' values come last, one for each ":field,op" of the plan.
            int count = 0;
            for (const char *at = idxStr ? std::strchr(idxStr, ':') : nullptr; at; at = std::strchr(at + 1, ':'))
                ++count;
            int value = argc - count;
            if (value < 0)
                return report(base->pVtab, "Plan de cautare nepotrivit");
            for (const char *at = idxStr ? std::strchr(idxStr, ':') : nullptr; at; at = std::strchr(at + 1, ':')) {
                const int field = std::atoi(at + 1);
                const char *comma = std::strchr(at, ',');
                const int op = comma ? std::atoi(comma + 1) : 0;
                if (field < 0 || field >= static_cast<int>(session.fields().size()) || op <= 0)
                    return report(base->pVtab, "Plan de cautare nepotrivit");
                cursor->filters.push_back(dateFilter(field, static_cast<unsigned char>(op), argv[value++]));
            }
            argc -= count;
        }
        cursor->useRows = false;
        cursor->next = 0;
        cursor->row = -1;
        cursor->eof = false;
        cursor->counting = idxNum == Counted;
        cursor->stepped = 0;
        cursor->uncounted = -1;
        if (idxNum == ByRowid && argc == 1) {
            std::int64_t row = 0;
            cursor->useRows = true;
            if (rowidOf(argv[0], &row))
                cursor->rows.push_back(row);
        } else if (idxNum >= ByRange) {
            const int bounds = (idxNum - ByRange) % 16;
            sqlite3_value *lower = (bounds & HasLower) && argc > 0 ? argv[0] : nullptr;
            sqlite3_value *upper = (bounds & HasUpper) && argc > ((bounds & HasLower) ? 1 : 0)
                                       ? argv[(bounds & HasLower) ? 1 : 0]
                                       : nullptr;
            if (auto rows =
                    session.rangeCandidates((idxNum - ByRange) / 16, lower, (bounds & LowerStrict) != 0,
                                            upper, (bounds & UpperStrict) != 0)) {
                cursor->rows = std::move(*rows);
                cursor->useRows = true;
            }
        } else if (ordered) {
            if ((idxNum - OrderedBy) & OffsetGiven) {
                if (argc < 1)
                    return report(base->pVtab, "Plan de cautare nepotrivit");
                cursor->skip = std::max<sqlite3_int64>(0, sqlite3_value_int64(argv[0]));
            }
            cursor->walkField = orderedField(idxNum);
            cursor->walkDescending = orderedDescending(idxNum);
            TableSession::HeldIndex held;
            if (!session.hasChanges())
                held = session.heldIndex(cursor->walkField);
            if (held.index && OrderedWalk::walkable(*held.index, held.tail.get())) {
                cursor->walk.emplace(std::move(held.index), std::move(held.tail), cursor->walkDescending);
                if (grouping)
                    cursor->read = scannedFields(FullScan, idxStr, session.fields().size());
                // Read on past what a window or a page wants, it is a whole pass: its columns are
                // then decoded into arrays, as a scan's are (a grouping's were at once).
                if (!grouping) {
                    cursor->decodeLater = scannedFields(FullScan, idxStr, session.fields().size());
                    cursor->decodeAt = kDecodeAfter;
                }
                advance(cursor, session);
                requireIntact(cursor, session);
                return SQLITE_OK;
            }
            // Pending rows of our own transaction, or numbers of both kinds: every row in order.
            cursor->rows = session.orderedRows(cursor->walkField, cursor->walkDescending);
            cursor->useRows = true;
            if (cursor->skip > 0) {
                std::int64_t passed = 0;
                while (cursor->next < cursor->rows.size() && passed < cursor->skip) {
                    const std::int64_t row = cursor->rows[cursor->next++];
                    if (session.isLive(row))
                        ++passed;
                }
                cursor->skip = 0;
            }
        } else if (idxNum >= ByColumn && argc == 1) {
            if (auto rows = session.candidates(idxNum - ByColumn, argv[0])) {
                cursor->rows = std::move(*rows);
                cursor->useRows = true;
                // A lookup for each row of an outer table (each consumer's invoices) with a date
                // to check: once the lookups have gone through much of the table, its dates are
                // decoded into arrays rather than read record by record through the map, whose
                // pages would nearly all be touched and counted as the process's memory.
                cursor->lookedUp += cursor->rows.size();
                if (!cursor->datesDecoded && !cursor->filters.empty() &&
                    cursor->lookedUp > std::max<std::uint64_t>(4096, static_cast<std::uint64_t>(session.fileRows()) / 8)) {
                    std::vector<int> dates;
                    for (const DateFilter &filter : cursor->filters)
                        dates.push_back(filter.field);
                    session.beginRead(dates, false);
                    cursor->datesDecoded = true;
                }
            }
        }
        // Rows found out of the file's order have their cells fetched ahead (see advance); a few
        // are not worth it.
        if (cursor->useRows && cursor->rows.size() >= 1024)
            cursor->read = scannedFields(FullScan, idxStr, session.fields().size());
        // A lookup that found much of the table (ten years of a period, say) reads its columns as
        // a scan would: decoded once into arrays rather than record by record through the map,
        // once it has gone through more rows than a statement that stops early reads.
        cursor->decodeLater.clear();
        if (cursor->useRows && idxNum != ByRowid &&
            cursor->rows.size() > std::max<std::size_t>(4096, static_cast<std::size_t>(session.fileRows()) / 8)) {
            cursor->decodeLater = scannedFields(FullScan, idxStr, session.fields().size());
            cursor->decodeAt = cursor->rows.size() > kDecodeAfter ? kDecodeAfter : 0;
        }
        advance(cursor, session);
        requireIntact(cursor, session);
        return SQLITE_OK;
    });
}

int xNext(sqlite3_vtab_cursor *base)
{
    // A count of millions of rows comes through here for each of them.
    if (DbfCursor *cursor = cursorOf(base); cursor->uncounted >= 0) {
        ++cursor->stepped;
        cursor->eof = cursor->uncounted == 0;
        cursor->uncounted -= cursor->eof ? 0 : 1;
        return SQLITE_OK;
    }
    return guarded(base->pVtab, [&] {
        cursorOf(base)->lock->pausePoint();
        if (DbfCursor *cursor = cursorOf(base); cursor->counting) {
            if (cursor->stepped + 1 >= kCountAfter) {
                // The live rows as a scan finds them, the statement's own pending changes included.
                const std::int64_t after = sessionOf(base).liveRows() - cursor->stepped - 1;
                requireIntact(cursor, sessionOf(base));
                ++cursor->stepped;
                cursor->eof = after <= 0;
                cursor->uncounted = std::max<std::int64_t>(0, after - 1);
                return SQLITE_OK;
            }
            ++cursor->stepped;
        }
        advance(cursorOf(base), sessionOf(base));
        requireIntact(cursorOf(base), sessionOf(base));
        return SQLITE_OK;
    });
}

int xEof(sqlite3_vtab_cursor *base)
{
    return cursorOf(base)->eof ? 1 : 0;
}

// A counting cursor asked which row it is on: it finds it, and steps through its rows from there.
void placeCounted(DbfCursor *cursor, TableSession &session)
{
    if (cursor->uncounted < 0)
        return;
    cursor->counting = false;
    cursor->uncounted = -1;
    cursor->row = -1;
    for (std::int64_t passed = 0; passed <= cursor->stepped && !cursor->eof; ++passed)
        advance(cursor, session);
    requireIntact(cursor, session);
}

int xColumn(sqlite3_vtab_cursor *base, sqlite3_context *context, int column)
{
    try {
        TableSession &session = sessionOf(base);
        placeCounted(cursorOf(base), session);
        if (column < 0 || column >= static_cast<int>(session.fields().size())) {
            sqlite3_result_null(context);
            return SQLITE_OK;
        }
        // A column an UPDATE does not assign is left unread: xUpdate then keeps its bytes as
        // they are, which matters for the fields this layer cannot write back (memo pointers,
        // binary numbers) and for text a rewrite would pad differently.
        if (session.isWriting() && sqlite3_vtab_nochange(context))
            return SQLITE_OK;
        session.result(context, cursorOf(base)->row, column);
        return SQLITE_OK;
    } catch (const std::exception &e) {
        sqlite3_result_error(context, e.what(), -1);
        return SQLITE_ERROR;
    }
}

int xRowid(sqlite3_vtab_cursor *base, sqlite3_int64 *rowid)
{
    return guarded(base->pVtab, [&] {
        placeCounted(cursorOf(base), sessionOf(base));
        *rowid = cursorOf(base)->row;
        return SQLITE_OK;
    });
}

// The row's values; with `unchanged`, the columns an UPDATE leaves alone are marked there and
// given no value.
std::vector<DbfValue> rowValues(TableSession &session, sqlite3_value **columns,
                                std::vector<bool> *unchanged = nullptr)
{
    const auto &fields = session.fields();
    std::vector<DbfValue> values;
    values.reserve(fields.size());
    if (unchanged)
        unchanged->assign(fields.size(), false);
    for (size_t i = 0; i < fields.size(); ++i) {
        if (unchanged && sqlite3_value_nochange(columns[i])) {
            (*unchanged)[i] = true;
            values.emplace_back();
            continue;
        }
        values.push_back(sqlvalues::fromSql(fields[i], columns[i]));
    }
    return values;
}

int xUpdate(sqlite3_vtab *vtab, int argc, sqlite3_value **argv, sqlite3_int64 *rowid)
{
    return guarded(vtab, [&] {
        TableSession &session = *vtabOf(vtab)->session;
        session.beginWrite();
        vtabOf(vtab)->registry->joined(&session);
        if (argc == 1) {
            std::int64_t row = 0;
            if (rowidOf(argv[0], &row))
                session.remove(row);
            return SQLITE_OK;
        }
        if (argc != static_cast<int>(session.fields().size()) + 2)
            return report(vtab, "Numar gresit de coloane");
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            // The row id is the record's place in the file; it cannot be chosen.
            if (sqlite3_value_type(argv[1]) != SQLITE_NULL)
                return report(vtab, "rowid-ul unei inregistrari dBASE este pozitia ei si nu poate fi ales");
            *rowid = session.insert(rowValues(session, argv + 2));
            return SQLITE_OK;
        }
        std::int64_t row = 0, newRow = 0;
        if (!rowidOf(argv[0], &row) || !rowidOf(argv[1], &newRow) || row != newRow)
            return report(vtab, "rowid-ul unei inregistrari dBASE este pozitia ei si nu poate fi schimbat");
        std::vector<bool> unchanged;
        std::vector<DbfValue> values = rowValues(session, argv + 2, &unchanged);
        session.update(row, values, unchanged);
        return SQLITE_OK;
    });
}

int xBegin(sqlite3_vtab *vtab)
{
    return guarded(vtab, [&] {
        TableSession &session = *vtabOf(vtab)->session;
        session.beginWrite();
        vtabOf(vtab)->registry->joined(&session);
        return SQLITE_OK;
    });
}

int xSync(sqlite3_vtab *vtab)
{
    return guarded(vtab, [&] {
        vtabOf(vtab)->registry->sync();
        return SQLITE_OK;
    });
}

int xCommit(sqlite3_vtab *vtab)
{
    vtabOf(vtab)->registry->finished(vtabOf(vtab)->session.get());
    return SQLITE_OK;
}

int xSavepoint(sqlite3_vtab *vtab, int level)
{
    return guarded(vtab, [&] {
        vtabOf(vtab)->session->savepoint(level);
        return SQLITE_OK;
    });
}

int xRelease(sqlite3_vtab *vtab, int level)
{
    vtabOf(vtab)->session->release(level);
    return SQLITE_OK;
}

int xRollbackTo(sqlite3_vtab *vtab, int level)
{
    vtabOf(vtab)->session->rollbackTo(level);
    return SQLITE_OK;
}

sqlite3_module makeModule()
{
    sqlite3_module m;
    std::memset(&m, 0, sizeof m);
    m.iVersion = 2;
    m.xCreate = xCreate;
    m.xConnect = xCreate;
    m.xBestIndex = xBestIndex;
    m.xDisconnect = xDisconnect;
    m.xDestroy = xDisconnect;
    m.xOpen = xOpen;
    m.xClose = xClose;
    m.xFilter = xFilter;
    m.xNext = xNext;
    m.xEof = xEof;
    m.xColumn = xColumn;
    m.xRowid = xRowid;
    m.xUpdate = xUpdate;
    m.xBegin = xBegin;
    m.xSync = xSync;
    m.xCommit = xCommit;
    m.xRollback = xCommit; // both forget the pending changes; only xSync writes
    m.xSavepoint = xSavepoint;
    m.xRelease = xRelease;
    m.xRollbackTo = xRollbackTo;
    return m;
}

const sqlite3_module dbfModule = makeModule();

} // namespace

TableRegistry::TableRegistry(const std::string &folder, FolderLock &lock) : m_folder(folder), m_lock(lock) {}

std::shared_ptr<TableSession> TableRegistry::find(const std::string &path) const
{
    auto it = m_sessions.find(path);
    return it == m_sessions.end() ? nullptr : it->second.lock();
}

void TableRegistry::registerModule(sqlite3 *db)
{
    int rc = sqlite3_create_module_v2(db, "quenta_dbf", &dbfModule, this, nullptr);
    if (rc != SQLITE_OK)
        throw SqlError(sqlite3_errmsg(db), "register module quenta_dbf");
}

std::shared_ptr<TableSession> TableRegistry::open(const std::string &path)
{
    auto it = m_sessions.find(path);
    if (it != m_sessions.end()) {
        if (auto session = it->second.lock())
            return session;
    }
    auto session = std::make_shared<TableSession>(path);
    session->setNeighbors([this] {
        std::vector<std::shared_ptr<TableSession>> sessions;
        for (const auto &entry : m_sessions)
            if (auto other = entry.second.lock())
                sessions.push_back(std::move(other));
        return sessions;
    });
    session->setWarn([this](const std::string &problem) {
        if (m_warn)
            m_warn(problem);
    });
    session->setPause([this](std::uint32_t records) { m_lock.pausePoint(static_cast<int>(records)); });
    m_sessions[path] = session;
    // A table exposed in the middle of a read that lets writers in is read as it began, or not.
    if (m_pinnedReads > 0)
        session->pin(m_lock.changeCount() == m_pinnedAt);
    return session;
}

void TableRegistry::beginPinned()
{
    if (m_pinnedReads++ > 0)
        return;
    m_pinnedAt = m_lock.changeCount();
    for (const auto &entry : m_sessions) {
        if (auto session = entry.second.lock())
            session->pin();
    }
    m_lock.beginPausing();
}

void TableRegistry::endPinned()
{
    if (m_pinnedReads == 0 || --m_pinnedReads > 0)
        return;
    m_lock.endPausing();
    for (const auto &entry : m_sessions) {
        if (auto session = entry.second.lock())
            session->unpin();
    }
}

void TableRegistry::checkPins()
{
    for (const auto &entry : m_sessions) {
        if (auto session = entry.second.lock())
            session->checkPin();
    }
}

void TableRegistry::sync()
{
    if (m_synced)
        return;
    commit();
    m_synced = true;
}

void TableRegistry::finished(TableSession *session)
{
    session->endWrite();
    m_writers.erase(session);
    if (m_writers.empty())
        m_synced = false;
}

const std::string *TableRegistry::stagedFile(const std::string &name) const
{
    const auto it = m_files.find(name);
    return it == m_files.end() ? nullptr : &it->second;
}

void TableRegistry::commitFiles()
{
    if (!m_files.empty())
        commit();
}

void TableRegistry::commit()
{
    std::vector<TableSession *> tables;
    for (TableSession *session : m_writers) {
        if (session->hasChanges())
            tables.push_back(session);
    }
    // Taken now: whatever happens next, they belong to this commit and to no later one.
    const StagedFiles files = std::exchange(m_files, {});
    if (tables.empty() && files.empty())
        return;
    std::sort(tables.begin(), tables.end(),
              [](const TableSession *a, const TableSession *b) { return a->path() < b->path(); });

    // The writer's RESERVED lock was taken when its transaction or statement began, so the
    // records it read are the ones it replaces; a statement run past Statement takes it now.
    const bool ownHold = m_lock.level() < FolderLock::Level::Reserved;
    if (ownHold)
        m_lock.beginWrite();
    struct Release
    {
        FolderLock &lock;
        bool own;
        ~Release()
        {
            if (own)
                lock.endWrite();
        }
    } release{m_lock, ownHold};
    // Readers finish first and no new one starts until the tables are whole again.
    FolderCommit commit(m_lock);
    std::vector<TableSession *> written;
    std::vector<TableSession::Plan> plans;
    for (TableSession *session : tables) {
        TableSession::Plan plan = session->plan();
        if (plan.edits.empty())
            continue;
        commit.add(session->table(), std::move(plan.edits), plan.newSize);
        written.push_back(session);
        plans.push_back(std::move(plan));
    }
    for (const auto &[name, content] : files)
        commit.addFile(name, content);
    try {
        commit.apply([&](std::size_t i) { written[i]->applied(plans[i]); });
    } catch (...) {
        for (TableSession *session : written)
            session->dropCaches();
        throw;
    }
}

} // namespace platform
