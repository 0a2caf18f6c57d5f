// Pending changes over a memory-mapped table, and their commit as byte edits.
#include "platform/sql/TableSession.h"

#include "platform/dbase/CodePage.h"
#include "platform/dbase/FieldCodec.h"

#include "platform/sql/SqlError.h"
#include "platform/sql/SqlValues.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace platform {

namespace {

// A numeric field in its common shape, read without the general decoder; false when the
// table's own decoder must read it.
bool quickNumber(const char *p, const DbfField &field, DbfValue *out)
{
    PlainNumber number;
    if (!scanPlainNumber(p, field.length, number))
        return false;
    if (number.blank)
        *out = std::monostate{};
    else if (field.decimals == 0 && !number.point)
        *out = number.mantissa;
    else
        *out = number.value();
    return true;
}

std::atomic<std::uint64_t> buildCount{0};

// Records read through a table's map between two lettings-go of its pages.
constexpr std::uint64_t kForgetEvery = 8192;
// A table file this small keeps its pages: holding it all costs little, while letting go makes
// every statement that reads it fault each page in again (the consumers' list, read whole
// each time the records screen opens).
constexpr std::uint64_t kKeepPagesUpTo = std::uint64_t{64} << 20;
// The column arrays one connection holds across its tables: past it, a statement lets go of the
// arrays no statement reads before decoding its own (each column of six million invoices
// holds 54 MB, and a report reading the invoices and then the receipts would keep both).
constexpr std::size_t kColumnBudget = std::size_t{256} << 20;
std::atomic<std::size_t> columnBudget{kColumnBudget};
// Records past an index file from which the index with them is kept in the file: reading them
// costs about a millisecond, a twentieth of a lookup as a process, while writing the file anew
// costs a pass over the whole index.
constexpr std::uint32_t kTailKept = 16384;
std::atomic<std::uint32_t> tailKept{kTailKept};

} // namespace

namespace {

std::string fileName(const std::string &path)
{
    return path.substr(path.find_last_of('/') + 1);
}

bool sameLayout(const std::vector<DbfField> &a, const std::vector<DbfField> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].length != b[i].length ||
            a[i].decimals != b[i].decimals || a[i].offset != b[i].offset)
            return false;
    }
    return true;
}

} // namespace

TableSession::TableSession(const std::string &path) : m_path(path)
{
    // A file that cannot be written still opens, for reading. The table takes no lock of its
    // own: the folder's lock keeps writers apart and a replaced file is found by its identity.
    m_table = DbfTable::open(path, DbfTable::Mode::Coordinated);
    m_fileRows = m_table->recordCount();
    m_declared = m_table->fields();
    // Fields follow the deletion flag back to back.
    size_t start = 1;
    for (const DbfField &f : fields()) {
        m_starts.push_back(start);
        start += static_cast<size_t>(f.length);
    }
}

bool TableSession::reopenIfReplaced()
{
    struct stat st;
    if (::stat(m_path.c_str(), &st) != 0) {
        const int error = errno;
        throw DbfError("Tabela " + fileName(m_path) + " nu mai poate fi deschisa: " + std::strerror(error));
    }
    return reopenIfReplaced(st);
}

bool TableSession::reopenIfReplaced(const struct stat &st)
{
    const auto id = m_table->fileId();
    if (id.first == static_cast<std::uint64_t>(st.st_dev) &&
        id.second == static_cast<std::uint64_t>(st.st_ino))
        return !m_layoutChanged;
    // Another workstation packed or restructured the table (a rename over the old file): the
    // next statement reads, and every write goes to, the file that carries the name now.
    std::unique_ptr<DbfTable> table = DbfTable::open(m_path, DbfTable::Mode::Coordinated);
    m_layoutChanged = !sameLayout(table->fields(), m_declared);
    m_table = std::move(table);
    m_fileRows = m_table->recordCount();
    dropCaches();
    return !m_layoutChanged;
}

std::string TableSession::noteSizeProblem()
{
    const std::string problem = m_table->sizeProblem();
    if (problem == m_notedProblem)
        return {};
    m_notedProblem = problem;
    return problem.empty() ? std::string() : "Tabela " + fileName(m_path) + ": " + problem;
}

void TableSession::requireLayout() const
{
    if (m_layoutChanged)
        throw DbfError("Tabela " + fileName(m_path) +
                       " a fost restructurata de alta statie de lucru; incercati din nou");
}

TableSession::~TableSession()
{
    m_table.reset();
}

void TableSession::cursorOpened()
{
    // Pinned, the caches are of the pin's records, which the read keeps seeing.
    if (m_openCursors++ == 0 && !m_settled && !m_pinned)
        dropCaches();
}

namespace {

std::string changedText(const std::string &path)
{
    return "Tabela " + fileName(path) +
           " a fost schimbata de alta statie de lucru in timpul citirii; incercati din nou";
}

} // namespace

void TableSession::pin(bool current)
{
    if (m_pinned)
        return;
    m_readWhilePinned = false;
    m_pinBroken = !current;
    try {
        if (current) {
            beginRead({}, true);
            m_pinStamp = m_cacheStamp;
        }
    } catch (const std::exception &) {
        // A table that cannot be read now says why when a read that holds the folder reads it.
        m_pinBroken = true;
    }
    m_pinned = true;
}

void TableSession::unpin()
{
    m_pinned = false;
    m_pinBroken = false;
    m_readWhilePinned = false;
}

void TableSession::checkPin()
{
    if (!m_pinned || m_pinBroken)
        return;
    struct stat st;
    bool holds = false;
    if (::stat(m_path.c_str(), &st) == 0) {
        TableStamp now;
        now.device = static_cast<std::uint64_t>(st.st_dev);
        now.inode = static_cast<std::uint64_t>(st.st_ino);
        now.size = st.st_size;
        now.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        now.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        std::tie(now.count, now.counter) = m_table->headerNow(static_cast<std::uint64_t>(st.st_size));
        holds =
            now == m_pinStamp ||
            IndexStore::onlyAppended(m_path, m_table->headerLength(),
                                     static_cast<std::uint32_t>(m_table->recordLength()), m_pinStamp, now);
    }
    if (holds)
        return;
    m_pinBroken = true;
    if (m_readWhilePinned)
        throw DbfChangedError(changedText(m_path));
}

void TableSession::cursorClosed()
{
    if (m_openCursors > 0)
        --m_openCursors;
    // A period's rows read one by one would otherwise keep the table's pages counted as this
    // process's memory until it ends: a ten-year print would hold the whole file.
    if (m_openCursors == 0 && m_mappedReads >= kForgetEvery / 4 && m_table->fileSize() > kKeepPagesUpTo) {
        m_table->forgetReadPages();
        m_mappedReads = 0;
    }
}

void TableSession::dropCaches()
{
    m_liveRecords = -1;
    m_indexes.clear();
    m_tails.clear();
    m_damaged.clear();
    m_columns.clear();
    m_cacheStamp = TableStamp();
    m_settled = false;
}

std::uint64_t TableSession::cacheBuilds()
{
    return buildCount.load();
}

bool TableSession::settles(const TableStamp &stamp, std::int64_t now)
{
    // Every writer of ours moves the counter, so a stamp holding one catches their changes
    // however soon they follow; other programs do not, and only time separates theirs.
    if (stamp.counter != 0)
        return true;
    return stamp.settledBy(now);
}

void TableSession::checkCaches(const struct stat *st)
{
    const std::int64_t now = fileClockNow();
    const TableStamp current = stamp(st);
    if (current == m_cacheStamp)
        return;
    dropCaches();
    m_cacheStamp = current;
    m_cacheStampTaken = now;
    m_settled = settles(current, now);
}

void TableSession::beginRead(const std::vector<int> &cachedFields, bool look)
{
    if (m_pinned) {
        if (m_pinBroken)
            throw DbfChangedError(changedText(m_path));
        m_readWhilePinned = true;
        prepareColumns(cachedFields);
        return;
    }
    // Writing changes nothing here: the statement's own changes wait in the session, not the file.
    if (!look && !m_layoutChanged) {
        prepareColumns(cachedFields);
        return;
    }
    // One look at the file serves both: it was taken before the records are read, so caches
    // built now are never stamped newer than what they hold.
    struct stat st;
    const bool found = ::stat(m_path.c_str(), &st) == 0;
    if (!m_writing) {
        if (!found) {
            const int error = errno;
            throw DbfError("Tabela " + fileName(m_path) +
                           " nu mai poate fi deschisa: " + std::strerror(error));
        }
        reopenIfReplaced(st);
    }
    requireLayout();
    m_table->refresh();
    if (!m_writing)
        m_fileRows = m_table->recordCount();
    if (const std::string problem = noteSizeProblem(); !problem.empty() && m_warn)
        m_warn(problem);
    checkCaches(found ? &st : nullptr);
    prepareColumns(cachedFields);
}

std::size_t TableSession::releaseIdleColumns()
{
    if (m_openCursors > 0)
        return 0;
    const std::size_t held = m_columns.bytes();
    m_columns.clear();
    return held;
}

void TableSession::setTailKept(std::uint32_t records)
{
    tailKept = records ? records : kTailKept;
}

void TableSession::setColumnBudget(std::size_t bytes)
{
    columnBudget = bytes ? bytes : kColumnBudget;
}

void TableSession::prepareColumns(const std::vector<int> &fields)
{
    if (fields.empty())
        return;
    const std::size_t budget = columnBudget;
    const std::uint32_t rows = m_table->recordCount();
    std::size_t others = 0;
    const std::size_t adding = m_columns.bytesToAdd(*m_table, fields, rows);
    if (m_neighbors && adding > 0) {
        const std::vector<std::shared_ptr<TableSession>> neighbors = m_neighbors();
        for (const auto &other : neighbors)
            others += other.get() != this ? other->columnBytes() : 0;
        for (const auto &other : neighbors) {
            if (others + m_columns.bytes() + adding <= budget)
                break;
            if (other.get() != this)
                others -= other->releaseIdleColumns();
        }
    }
    if (m_columns.prepare(*m_table, fields, rows, budget - std::min(others, budget),
                          [this](std::uint32_t records) { pause(records); }))
        ++buildCount;
}

bool TableSession::fromFile(std::int64_t row) const
{
    return row >= 0 && row < m_fileRows && row < static_cast<std::int64_t>(m_table->recordCount()) &&
           (m_updated.empty() || m_updated.find(static_cast<std::uint32_t>(row)) == m_updated.end());
}

void TableSession::mappedRead(std::int64_t row) const
{
    // A long read through the map lets go of the pages it passed now and then: what it holds
    // stays a few thousand pages, however many records it reads.
    // Counted by record, not by field: a lookup reading every field of one record would
    // otherwise let go of the whole map every few dozen statements, and fault its pages in
    // again.
    if (row != m_lastMappedRow) {
        m_lastMappedRow = row;
        if (++m_mappedReads % kForgetEvery == 0 && m_table->fileSize() > kKeepPagesUpTo)
            m_table->forgetReadPages();
    }
}

bool TableSession::dateAt(std::int64_t row, int field, std::int64_t *out) const
{
    if (row >= 0 && row < m_columns.rows() && fromFile(row)) {
        if (const ColumnCache::Column *column = m_columns.column(field)) {
            std::int64_t v = 0;
            switch (column->at(static_cast<size_t>(row), &v)) {
            case ColumnCache::Kind::Null: return false;
            case ColumnCache::Kind::Date: *out = v; return true;
            default: break;
            }
        }
    }
    // A period's dates checked record by record (the rows of each consumer, say) pass over
    // most of the file's pages.
    if (fromFile(row))
        mappedRead(row);
    const DbfValue value = this->value(row, field);
    const auto *date = std::get_if<DbfDate>(&value);
    if (!date)
        return false;
    *out = std::int64_t(date->year) * 10000 + date->month * 100 + date->day;
    return true;
}

void TableSession::result(sqlite3_context *context, std::int64_t row, int field)
{
    const DbfField &f = fields()[static_cast<size_t>(field)];
    if (fromFile(row)) {
        if (row < m_columns.rows()) {
            if (const ColumnCache::Column *column = m_columns.column(field)) {
                std::int64_t v = 0;
                switch (column->at(static_cast<size_t>(row), &v)) {
                case ColumnCache::Kind::Null: sqlite3_result_null(context); return;
                case ColumnCache::Kind::Integer: sqlite3_result_int64(context, v); return;
                case ColumnCache::Kind::Real:
                    sqlite3_result_double(context, std::bit_cast<double>(v));
                    return;
                case ColumnCache::Kind::Date: {
                    // YYYY-MM-DD, as sqlvalues::isoDate writes it.
                    char iso[10];
                    sqlvalues::isoDay(v, iso);
                    sqlite3_result_text(context, iso, 10, SQLITE_TRANSIENT);
                    return;
                }
                case ColumnCache::Kind::Other: break;
                }
            }
        }
        mappedRead(row);
        if (f.type == 'C') {
            // Text straight from the record; only text with letters beyond ASCII is converted.
            const char *bytes = m_table->recordData(static_cast<std::uint32_t>(row)) + f.offset;
            int length = f.length;
            while (length > 0 && (bytes[length - 1] == ' ' || bytes[length - 1] == '\0'))
                --length;
            bool ascii = true;
            for (int i = 0; i < length && ascii; ++i)
                ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
            if (ascii) {
                sqlite3_result_text(context, bytes, length, SQLITE_TRANSIENT);
            } else {
                m_text = m_table->codePage().decode(bytes, static_cast<size_t>(length));
                sqlite3_result_text64(context, m_text.data(), m_text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            return;
        }
    }
    sqlvalues::setResult(context, f, value(row, field));
}

std::int64_t TableSession::estimatedRows() const
{
    // Planned while no lock is held: the count of the last read is near enough.
    if (!m_writing)
        return m_table->recordCount();
    return rowEnd();
}

std::int64_t TableSession::liveRows()
{
    std::int64_t live = 0;
    if (!m_updated.empty() || m_layoutChanged) {
        for (std::int64_t row = 0; row < rowEnd(); ++row)
            live += isLive(row) ? 1 : 0;
        return live;
    }
    for (const std::string &image : m_appended)
        live += image[0] != '*' ? 1 : 0;
    if (m_liveRecords >= 0 && m_liveOf == m_fileRows)
        return live + m_liveRecords;
    std::int64_t records = 0;
    if (const std::optional<std::int64_t> carried = carriedLiveRecords()) {
        records = *carried;
    } else {
        // The deletion flags come with any column of the cache, read in one pass over the file by
        // several threads; the records one by one through the map would each fault a page in.
        if (m_columns.rows() != m_fileRows) {
            const auto &all = fields();
            for (std::size_t field = 0; field < all.size(); ++field) {
                if (ColumnCache::cacheable(all[field])) {
                    if (m_columns.prepare(*m_table, {static_cast<int>(field)},
                                          static_cast<std::uint32_t>(m_fileRows)))
                        ++buildCount;
                    break;
                }
            }
        }
        if (m_columns.rows() == m_fileRows) {
            for (std::uint32_t row = 0; row < m_columns.rows(); ++row)
                records += m_columns.live(row) ? 1 : 0;
        } else {
            for (std::int64_t row = 0; row < m_fileRows; ++row)
                records += isLive(row) ? 1 : 0;
        }
    }
    m_liveRecords = records;
    m_liveOf = m_fileRows;
    // The count of the whole file at a stamp that catches the next change, which commits of ours
    // carry forward.
    if (m_settled && m_fileRows == m_cacheStamp.count && !m_writing)
        m_liveAt = LiveAt{m_cacheStamp, records};
    return live + records;
}

std::optional<std::int64_t> TableSession::carriedLiveRecords() const
{
    // Counted at an earlier stamp: every change since was a commit of ours, each noting by how
    // many it changed the live records.
    if (m_liveAt.live < 0 || !m_settled || m_fileRows != m_cacheStamp.count || m_writing)
        return std::nullopt;
    const std::optional<std::int64_t> change = IndexStore::liveChange(
        m_path, m_table->headerLength(), static_cast<std::uint32_t>(m_table->recordLength()), m_liveAt.stamp,
        m_cacheStamp);
    if (!change || m_liveAt.live + *change < 0 || m_liveAt.live + *change > m_fileRows)
        return std::nullopt;
    return m_liveAt.live + *change;
}

bool TableSession::isLive(std::int64_t row) const
{
    if (row < 0)
        return false;
    if (row < m_fileRows) {
        if (m_updated.empty() && row < m_columns.rows())
            return m_columns.live(static_cast<std::uint32_t>(row));
        auto it = m_updated.find(static_cast<std::uint32_t>(row));
        if (it != m_updated.end())
            return it->second[0] != '*';
        // The file may have been cut by another program since the transaction began.
        if (row >= static_cast<std::int64_t>(m_table->recordCount()))
            return false;
        return !m_table->isDeleted(static_cast<std::uint32_t>(row));
    }
    size_t index = static_cast<size_t>(row - m_fileRows);
    return index < m_appended.size() && m_appended[index][0] != '*';
}

DbfValue TableSession::value(std::int64_t row, int field) const
{
    if (row < m_fileRows) {
        auto it = m_updated.find(static_cast<std::uint32_t>(row));
        if (it != m_updated.end())
            return decode(it->second, field);
        if (row >= static_cast<std::int64_t>(m_table->recordCount()))
            return std::monostate{};
        const DbfField &f = fields()[static_cast<size_t>(field)];
        if (f.type == 'N') {
            DbfValue number;
            if (quickNumber(m_table->recordData(static_cast<std::uint32_t>(row)) +
                                m_starts[static_cast<size_t>(field)],
                            f, &number))
                return number;
        }
        return m_table->value(static_cast<std::uint32_t>(row), field);
    }
    size_t index = static_cast<size_t>(row - m_fileRows);
    if (index >= m_appended.size())
        return std::monostate{};
    return decode(m_appended[index], field);
}

DbfValue TableSession::decode(const std::string &record, int field) const
{
    const DbfField &f = fields()[static_cast<size_t>(field)];
    const size_t start = m_starts[static_cast<size_t>(field)];
    if (start + static_cast<size_t>(f.length) > record.size())
        return std::monostate{};
    return m_table->decode(f, record.data() + start);
}

std::string TableSession::image(std::int64_t row) const
{
    if (row < m_fileRows) {
        auto it = m_updated.find(static_cast<std::uint32_t>(row));
        if (it != m_updated.end())
            return it->second;
        return std::string(m_table->recordData(static_cast<std::uint32_t>(row)),
                           static_cast<size_t>(m_table->recordLength()));
    }
    return m_appended.at(static_cast<size_t>(row - m_fileRows));
}

TableStamp TableSession::stamp(const struct stat *known) const
{
    if (m_pinned && !known)
        return m_pinStamp;
    TableStamp s;
    struct stat st;
    // By name: a descriptor of our own would drop the table's fcntl locks when closed.
    if (!known && ::stat(m_path.c_str(), &st) == 0)
        known = &st;
    if (known) {
        s.device = static_cast<std::uint64_t>(known->st_dev);
        s.inode = static_cast<std::uint64_t>(known->st_ino);
        s.size = known->st_size;
        s.modified = static_cast<std::int64_t>(known->st_mtim.tv_sec) * 1000000000 + known->st_mtim.tv_nsec;
        s.changed = static_cast<std::int64_t>(known->st_ctim.tv_sec) * 1000000000 + known->st_ctim.tv_nsec;
    }
    s.count = m_table->recordCount();
    s.counter = m_table->changeCounter();
    return s;
}

IndexStore::Column TableSession::indexColumn(int field) const
{
    return {m_path, field, fields()[static_cast<size_t>(field)], m_table->headerLength(),
            static_cast<std::uint32_t>(m_table->recordLength())};
}

void TableSession::readIndex(int field, const std::function<void(const EqualityIndex &)> &read, bool withTail)
{
    try {
        index(field);
        if (!withTail)
            mergeTail(field);
        read(*m_indexes.at(field));
    } catch (const EqualityIndex::Damaged &) {
        // Its file is not as it was written: read the table instead, and keep that in the file.
        m_indexes.erase(field);
        m_tails.erase(field);
        m_damaged.insert(field);
        read(index(field));
    }
}

void TableSession::mergeTail(int field)
{
    const auto tail = m_tails.find(field);
    if (tail == m_tails.end())
        return;
    std::shared_ptr<const EqualityIndex> &index = m_indexes.at(field);
    index = std::make_shared<EqualityIndex>(index->withTail(*tail->second));
    m_tails.erase(tail);
}

const EqualityIndex &TableSession::index(int field)
{
    // beginRead has checked the caches against the file.
    if (auto it = m_indexes.find(field); it != m_indexes.end())
        return *it->second;
    const IndexStore::Column column = indexColumn(field);
    const std::uint32_t count = m_table->recordCount();
    // Only caches that vouch for the file across statements are shared; the file holds only
    // indexes read from a table whose times had settled before the read began.
    const bool inFile = count >= IndexStore::fileThreshold() && m_cacheStamp.count == count;
    const bool damaged = m_damaged.count(field) != 0;
    std::shared_ptr<const EqualityIndex> found =
        m_settled && !damaged ? IndexStore::shared(column, m_cacheStamp) : nullptr;
    if (!found && inFile && !damaged) {
        found = IndexStore::load(column, m_cacheStamp);
        if (found && m_settled)
            IndexStore::share(column, m_cacheStamp, found);
    }
    // What was read is the file at the stamp only if the stamp still holds after the read.
    const auto keepable = [&] {
        return inFile && m_cacheStamp.settledBy(m_cacheStampTaken) && stamp() == m_cacheStamp;
    };
    if (!found && inFile && !damaged) {
        // Another workstation committed since the file was kept (a remark, a run of invoices, a run
        // taken back): the file holds every older record as it is, and only the appended ones are
        // read, into an index of their own beside it. Past a share of the table, reading it whole
        // keeps a file that needs no tail.
        std::uint32_t covered = 0;
        std::vector<IndexStore::Step> steps;
        std::shared_ptr<const EqualityIndex> earlier =
            IndexStore::loadEarlier(column, m_cacheStamp, &covered, &steps);
        if (earlier && count - covered <= std::max<std::uint32_t>(4096, count / 32)) {
            if (covered == count) {
                // Nothing appended: the file's index is the table's as it is now.
                if (m_settled)
                    IndexStore::share(column, m_cacheStamp, earlier);
                return *(m_indexes[field] = std::move(earlier));
            }
            // The records appended past the file as the commits that appended them noted them, or
            // as the table holds them where a commit did not.
            auto tail = std::make_shared<EqualityIndex>(
                IndexStore::appendedBy(column, steps, [&](std::uint32_t first, std::uint32_t end) {
                    EqualityIndex piece;
                    piece.buildFrom(*m_table, field, first, end);
                    return piece;
                }));
            // A tail that costs more than a small share of a lookup to read is merged into the
            // file, so that the next processes read only what is appended after it.
            if (count - covered >= tailKept && keepable())
                IndexStore::keepLater(column, m_cacheStamp, earlier, tail);
            m_tails[field] = std::move(tail);
            // Not shared: the other connections would take it for the whole table.
            return *(m_indexes[field] = std::move(earlier));
        }
    }
    if (!found) {
        auto built = std::make_shared<EqualityIndex>();
        const ColumnCache::Column *decoded = m_columns.rows() == count ? m_columns.column(field) : nullptr;
        if (decoded)
            built->build(*m_table, field, count, *decoded);
        else
            built->build(*m_table, field, count, [this](std::uint32_t records) { pause(records); });
        ++buildCount;
        if (keepable())
            IndexStore::keepLater(column, m_cacheStamp, built);
        if (m_settled)
            IndexStore::share(column, m_cacheStamp, built);
        found = std::move(built);
    }
    return *m_indexes.emplace(field, std::move(found)).first->second;
}

std::optional<std::pair<std::uint32_t, std::size_t>> TableSession::indexStats(int field) const
{
    const auto it = m_indexes.find(field);
    if (it == m_indexes.end())
        return std::nullopt;
    return std::make_pair(it->second->recordCount(), it->second->distinctKeys());
}

std::optional<std::vector<std::int64_t>> TableSession::candidates(int field, sqlite3_value *key)
{
    EqualityIndex::Key indexKey;
    // Memo text lies in another file, which the index does not read: such a column is scanned.
    if (field < 0 || field >= static_cast<int>(fields().size()) ||
        fields()[static_cast<size_t>(field)].type == 'M' ||
        !EqualityIndex::keyOfSql(fields()[static_cast<size_t>(field)], key, &indexKey))
        return std::nullopt;
    std::vector<std::int64_t> rows;
    readIndex(
        field,
        [&](const EqualityIndex &index) {
            rows.clear();
            for (std::uint32_t record : index.find(indexKey)) {
                if (record >= m_fileRows)
                    break;
                rows.push_back(record);
            }
            // The tail's records follow the index's.
            if (const auto tail = m_tails.find(field); tail != m_tails.end()) {
                for (std::uint32_t record : tail->second->find(indexKey)) {
                    if (record >= m_fileRows)
                        break;
                    rows.push_back(record);
                }
            }
        },
        true);
    if (hasChanges()) {
        // Only the pending rows that may hold the key now: taking them all would make each lookup
        // of a long transaction slower than the one before.
        const PendingKeys &pending = pendingKeys(field);
        if (auto it = pending.find(indexKey); it != pending.end()) {
            rows.insert(rows.end(), it->second.begin(), it->second.end());
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        }
    }
    return rows;
}

std::optional<std::vector<std::int64_t>> TableSession::rangeCandidates(int field, sqlite3_value *lower,
                                                                       bool lowerStrict, sqlite3_value *upper,
                                                                       bool upperStrict)
{
    if (field < 0 || field >= static_cast<int>(fields().size()))
        return std::nullopt;
    const DbfField &f = fields()[static_cast<size_t>(field)];
    if (!EqualityIndex::ordersValues(f))
        return std::nullopt;
    EqualityIndex::Bound low, high;
    if ((lower && !EqualityIndex::keyOfSql(f, lower, &low.key)) ||
        (upper && !EqualityIndex::keyOfSql(f, upper, &high.key)))
        return std::nullopt;
    low.strict = lowerStrict;
    high.strict = upperStrict;
    std::vector<std::int64_t> rows;
    readIndex(
        field,
        [&](const EqualityIndex &index) {
            rows.clear();
            for (std::uint32_t record : index.range(lower ? &low : nullptr, upper ? &high : nullptr)) {
                if (record >= m_fileRows)
                    break;
                rows.push_back(record);
            }
            // The records past the index's, from their own index: every one follows the index's.
            if (const auto tail = m_tails.find(field); tail != m_tails.end()) {
                for (std::uint32_t record :
                     tail->second->range(lower ? &low : nullptr, upper ? &high : nullptr)) {
                    if (record >= m_fileRows)
                        break;
                    rows.push_back(record);
                }
            }
        },
        true);
    if (hasChanges()) {
        // The pending rows are few next to a range: all of them, the engine checks each.
        for (const auto &entry : m_updated)
            rows.push_back(entry.first);
        for (size_t i = 0; i < m_appended.size(); ++i)
            rows.push_back(m_fileRows + static_cast<std::int64_t>(i));
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    }
    return rows;
}

std::optional<std::int64_t> TableSession::rowsBetweenBound(int field, const Value &lower, const Value &upper)
{
    if (field < 0 || field >= static_cast<int>(fields().size()))
        return std::nullopt;
    const DbfField &f = fields()[static_cast<size_t>(field)];
    EqualityIndex::Bound low, high;
    if (!EqualityIndex::ordersValues(f) || !EqualityIndex::keyOfValue(f, lower, &low.key) ||
        !EqualityIndex::keyOfValue(f, upper, &high.key))
        return std::nullopt;
    std::int64_t rows = 0;
    readIndex(
        field,
        [&](const EqualityIndex &index) {
            rows = static_cast<std::int64_t>(index.countBetween(&low, &high));
            // Records appended by another workstation past the index's file, from their own index.
            if (const auto tail = m_tails.find(field); tail != m_tails.end())
                rows += static_cast<std::int64_t>(tail->second->countBetween(&low, &high));
        },
        true);
    // A pending row may have moved into the range.
    return rows + static_cast<std::int64_t>(m_updated.size() + m_appended.size());
}

TableSession::PendingKeys &TableSession::pendingKeys(int field)
{
    auto it = m_pendingKeys.find(field);
    if (it != m_pendingKeys.end())
        return it->second;
    PendingKeys &keys = m_pendingKeys[field];
    for (const auto &[record, bytes] : m_updated)
        keys[EqualityIndex::keyOf(decode(bytes, field))].push_back(record);
    for (size_t i = 0; i < m_appended.size(); ++i)
        keys[EqualityIndex::keyOf(decode(m_appended[i], field))].push_back(m_fileRows +
                                                                           static_cast<std::int64_t>(i));
    return keys;
}

void TableSession::notePending(std::int64_t row, const std::string &image)
{
    for (auto &[field, keys] : m_pendingKeys)
        keys[EqualityIndex::keyOf(decode(image, field))].push_back(row);
}

std::vector<std::int64_t> TableSession::orderedRows(int field, bool descending)
{
    if (!hasChanges()) {
        std::vector<std::int64_t> rows;
        readIndex(field, [&](const EqualityIndex &index) {
            rows = index.ordered(descending, static_cast<std::uint32_t>(m_fileRows));
        });
        return rows;
    }
    // Inside a write transaction the index does not know the pending rows: sort them all.
    struct Entry
    {
        EqualityIndex::Key key;
        std::int64_t row;
    };
    std::vector<Entry> entries;
    for (std::int64_t row = 0; row < rowEnd(); ++row) {
        if (isLive(row))
            entries.push_back({EqualityIndex::keyOf(value(row, field)), row});
    }
    // Rows of one value in record order both ways, as the index hands them over.
    std::stable_sort(entries.begin(), entries.end(), [descending](const Entry &a, const Entry &b) {
        return descending ? EqualityIndex::keyBefore(b.key, a.key) : EqualityIndex::keyBefore(a.key, b.key);
    });
    std::vector<std::int64_t> rows;
    rows.reserve(entries.size());
    for (const Entry &entry : entries)
        rows.push_back(entry.row);
    return rows;
}

TableSession::HeldIndex TableSession::heldIndex(int field)
{
    HeldIndex held;
    readIndex(
        field,
        [&](const EqualityIndex &) {
            held.index = m_indexes.at(field);
            const auto tail = m_tails.find(field);
            held.tail = tail != m_tails.end() ? tail->second : nullptr;
        },
        true);
    return held;
}

void TableSession::indexDamaged(int field)
{
    m_indexes.erase(field);
    m_tails.erase(field);
    m_damaged.insert(field);
}

void TableSession::beginWrite()
{
    if (m_writing)
        return;
    reopenIfReplaced();
    requireLayout();
    m_table->refresh();
    m_fileRows = m_table->recordCount();
    m_writing = true;
}

void TableSession::setImage(std::int64_t row, std::string newImage)
{
    notePending(row, newImage);
    if (row < m_fileRows) {
        auto key = static_cast<std::uint32_t>(row);
        auto it = m_updated.find(key);
        if (!m_marks.empty())
            m_undo.push_back({Undo::Kind::Set, row, it != m_updated.end(),
                              it != m_updated.end() ? it->second : std::string()});
        m_updated[key] = std::move(newImage);
    } else {
        std::string &slot = m_appended.at(static_cast<size_t>(row - m_fileRows));
        if (!m_marks.empty())
            m_undo.push_back({Undo::Kind::Set, row, true, slot});
        slot = std::move(newImage);
    }
}

std::int64_t TableSession::insert(const std::vector<DbfValue> &values)
{
    if (m_table->recordCount() + m_appended.size() >= 0xFFFFFFFFu)
        throw DbfError("Tabela " + fileName(m_path) + " nu mai poate primi inregistrari");
    std::string record = m_table->encodeRecord(values);
    if (!m_marks.empty())
        m_undo.push_back({Undo::Kind::Append, 0, false, {}});
    notePending(rowEnd(), record);
    m_appended.push_back(std::move(record));
    return rowEnd() - 1;
}

void TableSession::update(std::int64_t row, const std::vector<DbfValue> &values,
                          const std::vector<bool> &unchanged)
{
    if (!isLive(row))
        throw DbfError("Tabela " + fileName(m_path) + ": inregistrarea " + std::to_string(row) +
                       " nu mai exista");
    const auto &fields = this->fields();
    if (values.size() != fields.size())
        throw DbfError("Tabela " + fileName(m_path) + ": " + std::to_string(values.size()) +
                       " valori pentru " + std::to_string(fields.size()) + " campuri");
    // Only the fields whose value changes are written: every other byte of the record stays as
    // another program may have written it (memo pointers, binary numbers, padding).
    const std::string before = image(row);
    std::string record = before;
    const CodePage &codePage = m_table->codePage();
    const std::string table = fileName(m_path);
    std::string fresh;
    std::string old;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i < unchanged.size() && unchanged[i])
            continue;
        const DbfField &f = fields[i];
        char *at = record.data() + m_starts[i];
        const auto length = static_cast<size_t>(f.length);
        const DbfValue current = decode(record, static_cast<int>(i));
        if (values[i] == current)
            continue;
        fresh.assign(length, ' ');
        encodeField(f, values[i], codePage, fresh.data(), table);
        // The same value written in other bytes (a number padded with zeros, text ended by
        // NULs) is the same value: its bytes stay.
        old.assign(length, ' ');
        bool same = std::memcmp(fresh.data(), at, length) == 0;
        if (!same) {
            try {
                encodeField(f, current, codePage, old.data(), table);
                same = old == fresh;
            } catch (const DbfError &) {
            }
        }
        if (!same)
            std::memcpy(at, fresh.data(), length);
    }
    if (record == before)
        return;
    setImage(row, std::move(record));
}

void TableSession::remove(std::int64_t row)
{
    if (!isLive(row))
        return;
    std::string record = image(row);
    record[0] = '*';
    setImage(row, std::move(record));
}

void TableSession::savepoint(int level)
{
    m_marks.emplace_back(level, m_undo.size());
}

void TableSession::release(int level)
{
    while (!m_marks.empty() && m_marks.back().first >= level)
        m_marks.pop_back();
    if (m_marks.empty())
        m_undo.clear();
}

void TableSession::rollbackTo(int level)
{
    // Back to the oldest mark at or above the level; the savepoint itself stays open.
    size_t target = m_undo.size();
    bool found = false;
    for (const auto &mark : m_marks) {
        if (mark.first >= level) {
            target = mark.second;
            found = true;
            break;
        }
    }
    if (!found)
        return;
    // Rows taken back may leave keys behind that name rows no longer there: built anew when needed.
    m_pendingKeys.clear();
    while (m_undo.size() > target) {
        Undo undo = std::move(m_undo.back());
        m_undo.pop_back();
        if (undo.kind == Undo::Kind::Append) {
            m_appended.pop_back();
        } else if (undo.row < m_fileRows) {
            if (undo.had)
                m_updated[static_cast<std::uint32_t>(undo.row)] = std::move(undo.old);
            else
                m_updated.erase(static_cast<std::uint32_t>(undo.row));
        } else {
            m_appended.at(static_cast<size_t>(undo.row - m_fileRows)) = std::move(undo.old);
        }
    }
    while (!m_marks.empty() && m_marks.back().first > level)
        m_marks.pop_back();
}

void TableSession::endWrite()
{
    m_pendingKeys.clear();
    m_updated.clear();
    m_appended.clear();
    m_undo.clear();
    m_marks.clear();
    m_writing = false;
}

TableSession::Plan TableSession::plan()
{
    m_table->refresh();
    const std::uint32_t current = m_table->recordCount();
    if (current < m_fileRows)
        throw DbfError("Tabela " + fileName(m_path) + " a pierdut inregistrari in timpul tranzactiei");
    Plan plan;
    // Indexes built on the file as it is stay true by following the committed records.
    plan.indexesCurrent = !m_indexes.empty() && stamp() == m_cacheStamp;
    const auto recordLength = static_cast<std::uint64_t>(m_table->recordLength());
    // Records that follow each other in the file go in one write (and one read of what they
    // replace): a run of thousands of invoices, or of the consumers it moves, is then a few
    // system calls instead of one or two a record.
    std::vector<std::pair<std::uint32_t, const std::string *>> images; // for the indexes to follow
    auto put = [&](std::uint32_t record, const std::string &bytes) {
        if (bytes.size() != recordLength)
            m_table->recordEdit(record, bytes); // says what is wrong with it
        const std::uint64_t offset = m_table->headerLength() + std::uint64_t(record) * recordLength;
        if (!plan.edits.empty() && plan.edits.back().offset + plan.edits.back().bytes.size() == offset)
            plan.edits.back().bytes += bytes;
        else
            plan.edits.push_back(FileEdit{offset, bytes});
        if (plan.indexesCurrent)
            images.emplace_back(record, &bytes);
    };
    for (const auto &[record, bytes] : m_updated)
        put(record, bytes);
    std::uint32_t next = current;
    std::size_t appended = 0;
    for (const std::string &bytes : m_appended)
        appended += bytes[0] != '*';
    bool first = true;
    for (const std::string &bytes : m_appended) {
        if (bytes[0] == '*')
            continue; // added and deleted again: nothing to write
        put(next, bytes);
        // The run of new records is written as one piece: its room taken at once.
        if (std::exchange(first, false))
            plan.edits.back().bytes.reserve(plan.edits.back().bytes.size() + appended * recordLength);
        ++next;
    }
    if (next != current) {
        plan.edits.push_back(m_table->endOfFileEdit(next));
        plan.newSize = m_table->headerLength() + static_cast<std::uint64_t>(next) * recordLength + 1;
    } else {
        plan.newSize = m_table->fileSize();
    }
    // Records first, the header last: a reader of another process that sees the new count or
    // the new change counter finds the records already there.
    if (!plan.edits.empty())
        plan.edits.push_back(m_table->headerEdit(next));

    // A commit leaves an older record's field as an index file holds it unless it writes other
    // bytes there: appending, deleting or restoring a record (its flag, which no index reads)
    // changes no key of the records before it.
    plan.appendsOnly = m_updated.empty();
    if (!plan.edits.empty() && IndexStore::keepsFiles(m_path, next)) {
        std::vector<bool> changed(fields().size(), false);
        bool deletions = false;
        // Live records are those whose flag is blank, as a count of them reads the file.
        std::int64_t liveChange = 0;
        for (const std::string &bytes : m_appended)
            liveChange += bytes[0] == ' ';
        for (const auto &[record, bytes] : m_updated) {
            const char *was = m_table->recordData(record);
            deletions = deletions || bytes[0] != was[0];
            liveChange += (bytes[0] == ' ') - (was[0] == ' ');
            for (size_t i = 0; i < changed.size(); ++i) {
                if (!changed[i] && std::memcmp(bytes.data() + m_starts[i], was + m_starts[i],
                                               static_cast<size_t>(fields()[i].length)) != 0)
                    changed[i] = true;
            }
        }
        plan.notedFrom = stamp();
        plan.changedFields = std::move(changed);
        plan.deletions = deletions;
        plan.liveChange = liveChange;
    }

    if (plan.indexesCurrent) {
        for (const auto &[field, index] : m_indexes) {
            auto &changes = plan.keyChanges[field];
            changes.reserve(images.size());
            for (const auto &[record, bytes] : images)
                changes.push_back({record,
                                   record < current ? EqualityIndex::keyOf(m_table->value(record, field))
                                                    : EqualityIndex::Key(),
                                   EqualityIndex::keyOf(decode(*bytes, field))});
        }
    }
    return plan;
}

void TableSession::noteAppended(const TableStamp &before, const TableStamp &after)
{
    if (after.count <= before.count || after.count > m_table->recordCount())
        return;
    try {
        // The records the commit appended, as it wrote them: read again from the file, their pages
        // would be touched once more for each column.
        std::vector<const std::string *> written;
        for (const std::string &bytes : m_appended) {
            if (bytes[0] != '*')
                written.push_back(&bytes);
        }
        const bool fromImages = written.size() == after.count - before.count;
        for (int field = 0; field < static_cast<int>(fields().size()); ++field) {
            // Only the columns that readers look up have index files to read past.
            struct stat st;
            const std::string kept = IndexStore::filePath(m_path, field);
            if (kept.empty() || ::stat(kept.c_str(), &st) != 0)
                continue;
            EqualityIndex piece;
            if (fromImages) {
                std::vector<EqualityIndex::Change> changes;
                changes.reserve(written.size());
                for (std::size_t i = 0; i < written.size(); ++i)
                    changes.push_back({before.count + static_cast<std::uint32_t>(i), EqualityIndex::Key(),
                                       EqualityIndex::keyOf(decode(*written[i], field))});
                piece = EqualityIndex().withChanges(std::move(changes), after.count);
            } else {
                piece.buildFrom(*m_table, field, before.count, after.count);
            }
            IndexStore::noteAppended(indexColumn(field), before, after, piece);
        }
    } catch (...) {
        // The commit stands; what was not noted is read from the table.
    }
}

void TableSession::applied(const Plan &plan)
{
    m_columns.clear();
    m_liveRecords = -1;
    if (plan.notedFrom) {
        const TableStamp after = stamp();
        IndexStore::noteCommit(m_path, m_table->headerLength(),
                               static_cast<std::uint32_t>(m_table->recordLength()), *plan.notedFrom, after,
                               plan.changedFields, plan.deletions, plan.liveChange);
        noteAppended(*plan.notedFrom, after);
        m_liveAt = m_liveAt.live >= 0 && m_liveAt.stamp == *plan.notedFrom
                       ? LiveAt{after, m_liveAt.live + plan.liveChange}
                       : LiveAt();
    }
    if (plan.indexesCurrent) {
        const std::uint32_t count = m_table->recordCount();
        if (!plan.appendsOnly) {
            for (auto it = m_tails.begin(); it != m_tails.end();) {
                const int field = (it++)->first;
                try {
                    mergeTail(field);
                } catch (const EqualityIndex::Damaged &) {
                    m_indexes.erase(field);
                    m_tails.erase(field);
                }
            }
        }
        for (auto it = m_indexes.begin(); it != m_indexes.end();) {
            const int field = it->first;
            std::shared_ptr<const EqualityIndex> &index = it->second;
            std::vector<EqualityIndex::Change> changes = plan.keyChanges.at(field);
            try {
                // New invoices take new ids, numbers and dates: their keys go at the end in place,
                // unless another connection still reads this index.
                if (m_tails.count(field) != 0 || !IndexStore::changeIfSole(index, [&](EqualityIndex &own) {
                        return own.appendAtEnd(changes, count);
                    })) {
                    if (plan.appendsOnly) {
                        // Read from its file or shared: the appended records wait beside it in an
                        // index of their own, rather than a copy of millions being made for them.
                        std::shared_ptr<const EqualityIndex> &tail = m_tails[field];
                        tail = std::make_shared<EqualityIndex>(
                            (tail ? *tail : EqualityIndex()).withChanges(std::move(changes), count));
                    } else {
                        index =
                            std::make_shared<EqualityIndex>(index->withChanges(std::move(changes), count));
                    }
                }
                ++it;
            } catch (const EqualityIndex::Damaged &) {
                // Read from a file found damaged now: the next lookup reads the table.
                m_tails.erase(field);
                it = m_indexes.erase(it);
            }
        }
        // The commit moved the change counter, so the next write of ours moves it again; in a
        // file that had none, another write in the tick of ours would leave the stamp as it is
        // now and these indexes serve until the next statement only. They follow the file
        // rather than having read it, so they are shared but never kept in a file.
        m_cacheStamp = stamp();
        m_cacheStampTaken = fileClockNow();
        m_settled = settles(m_cacheStamp, m_cacheStampTaken);
        if (m_settled) {
            // An index with records beside it would be taken for the whole table.
            for (const auto &[field, index] : m_indexes) {
                if (m_tails.count(field) == 0)
                    IndexStore::share(indexColumn(field), m_cacheStamp, index);
            }
        }
    } else {
        dropCaches();
    }
}

} // namespace platform
