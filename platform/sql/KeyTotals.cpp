// The pass reads the records in blocks, as the column cache does, and a few parts of the table at
// once; the totals are then added in the records' order, so each sum is the very double the
// engine's SUM makes of the same rows.
#include "platform/sql/KeyTotals.h"

#include "platform/dbase/DbfTable.h"
#include "platform/sql/ColumnCache.h"
#include "platform/sql/IndexStore.h"
#include "platform/sql/SqlValues.h"
#include "platform/sql/Statement.h"
#include "platform/sql/TableSession.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <exception>
#include <memory>
#include <thread>
#include <unordered_map>

namespace platform {

namespace {

using Kind = ColumnCache::Kind;

// Records read at a time: small enough for the processor's cache.
constexpr size_t kBlockBytes = 256 * 1024;
// A table of millions of records is read by up to this many threads besides the one adding up,
// each taking at least kRowsPerPart records, kChunkRows of them a round.
constexpr std::uint32_t kMaxParts = 4;
constexpr std::uint32_t kRowsPerPart = 250000;
constexpr std::uint32_t kChunkRows = 32768;
std::atomic<std::uint32_t> chunkRowsSet{0}, rowsPerPartSet{0};

bool sameName(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

int fieldNamed(const std::vector<DbfField> &fields, const std::string &name)
{
    for (size_t i = 0; i < fields.size(); ++i) {
        if (sameName(fields[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}

// yyyymmdd of an ISO date's text; 0 for anything else.
std::int64_t isoDay(const std::string &text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return 0;
    std::int64_t day = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == 4 || i == 7)
            continue;
        if (text[i] < '0' || text[i] > '9')
            return 0;
        day = day * 10 + (text[i] - '0');
    }
    return day;
}

bool numeric(const DbfField &field)
{
    return field.type == 'N' || field.type == 'F' || field.type == 'L';
}

// A value of an expression as the engine holds it: NULL, an integer or a real.
struct Number
{
    enum { Null, Integer, Real } type = Null;
    std::int64_t integer = 0;
    double real = 0;
    double asReal() const { return type == Integer ? static_cast<double>(integer) : real; }
};

// A + B as the engine adds them: NULL with either NULL, whole numbers while they do not
// overflow, else in doubles.
Number add(const Number &a, const Number &b)
{
    if (a.type == Number::Null || b.type == Number::Null)
        return {};
    Number sum;
    if (a.type == Number::Integer && b.type == Number::Integer &&
        !__builtin_add_overflow(a.integer, b.integer, &sum.integer)) {
        sum.type = Number::Integer;
        return sum;
    }
    sum.type = Number::Real;
    sum.real = b.asReal() + a.asReal();
    return sum;
}

// Adds a value to a SUM as the engine does.
void addTo(SumState &sum, const Number &value)
{
    if (value.type == Number::Null)
        return;
    ++sum.count;
    if (value.type == Number::Integer) {
        sum.real += static_cast<double>(value.integer);
        if (!sum.approximate && !sum.overflow && __builtin_add_overflow(sum.integer, value.integer, &sum.integer))
            sum.approximate = sum.overflow = true;
    } else {
        sum.real += value.real;
        sum.approximate = true;
    }
}

// Consecutive records as the totals take them: per record whether it counts and under which key,
// each sum's value and the date. A part works these out on its own; only the adding up into the
// groups has to follow the records' order.
struct Chunk
{
    enum State : std::uint8_t { Deleted, Unkeyed, Keyed, Unanswerable };
    std::uint32_t first = 0, count = 0;
    std::vector<State> states;
    std::vector<std::int64_t> keys;
    std::vector<Number> values;     // the sums' values, one row of them a record
    std::vector<std::int64_t> days; // yyyymmdd; -1 for none
    std::unique_ptr<char[]> block;  // the records read, a block at a time
};

// Where each key's group is: a table for the small keys consumers carry, a map for the rest.
class GroupPlaces
{
public:
    static constexpr std::uint32_t kNone = ~0u;
    // The place of the key's group; kNone when it has none yet.
    std::uint32_t &at(std::int64_t key)
    {
        if (key >= 0 && key < kDirectKeys) {
            const auto index = static_cast<size_t>(key);
            if (index >= m_direct.size())
                m_direct.resize(std::max(index + 1, 2 * m_direct.size()), kNone);
            return m_direct[index];
        }
        return m_other.try_emplace(key, kNone).first->second;
    }

private:
    // A table of this many keys takes at most 16 MiB.
    static constexpr std::int64_t kDirectKeys = std::int64_t(1) << 22;
    std::vector<std::uint32_t> m_direct;
    std::unordered_map<std::int64_t, std::uint32_t> m_other;
};

// The fields the request reads from each record: the key, the sums' terms in order, the dates;
// nothing when one is missing or of a type the pass does not answer for.
std::optional<std::vector<int>> fieldsRead(const std::vector<DbfField> &fields, const TotalsRequest &request)
{
    std::vector<int> read;
    const int key = fieldNamed(fields, request.key);
    if (key < 0 || !numeric(fields[static_cast<size_t>(key)]))
        return std::nullopt;
    read.push_back(key);
    for (const auto &sum : request.sums) {
        if (sum.empty())
            return std::nullopt;
        for (const std::string &name : sum) {
            const int field = fieldNamed(fields, name);
            if (field < 0 || !numeric(fields[static_cast<size_t>(field)]))
                return std::nullopt;
            read.push_back(field);
        }
    }
    if (!request.dates.empty()) {
        const int field = fieldNamed(fields, request.dates);
        if (field < 0 || fields[static_cast<size_t>(field)].type != 'D')
            return std::nullopt;
        read.push_back(field);
    }
    return read;
}

// The totals of the records from `from` on added to `before`, the totals of the records before
// it (each group with the state of its sums).
std::optional<std::vector<KeyTotals>> readTotals(TableSession &session, const TotalsRequest &request,
                                                 std::vector<KeyTotals> before, std::uint32_t from)
{
    session.beginRead();
    if (session.hasChanges())
        return std::nullopt;
    const DbfTable &table = session.table();
    const std::vector<DbfField> &fields = table.fields();
    const std::optional<std::vector<int>> wanted = fieldsRead(fields, request);
    if (!wanted)
        return std::nullopt;
    const std::vector<int> &read = *wanted;
    std::vector<std::vector<size_t>> terms; // per sum, the places of its fields in `read`
    size_t datePlace = 1;
    for (const auto &sum : request.sums) {
        std::vector<size_t> places;
        for (size_t t = 0; t < sum.size(); ++t)
            places.push_back(datePlace++);
        terms.push_back(std::move(places));
    }

    const std::uint32_t rows = static_cast<std::uint32_t>(
        std::min<std::int64_t>(session.fileRows(), static_cast<std::int64_t>(table.recordCount())));
    const size_t stride = static_cast<size_t>(table.recordLength());
    const CodePage &codePage = table.codePage();
    const std::uint32_t perBlock = static_cast<std::uint32_t>(std::max<size_t>(1, kBlockBytes / stride));

    const size_t sumCount = terms.size();
    const bool withDates = !request.dates.empty();
    const auto number = [](Kind kind, std::int64_t bits, Number *out) {
        switch (kind) {
        case Kind::Null: *out = {}; return true;
        case Kind::Integer: *out = {Number::Integer, bits, 0}; return true;
        case Kind::Real: *out = {Number::Real, 0, std::bit_cast<double>(bits)}; return true;
        default: return false;
        }
    };
    // What one live record brings: its key, each sum's value, its date; Unanswerable when one of
    // them cannot be answered here.
    const auto take = [&](const char *record, Chunk &chunk, size_t at) {
        std::int64_t cell = 0;
        const DbfField &keyField = fields[static_cast<size_t>(read[0])];
        const Kind keyKind = ColumnCache::decode(keyField, record + keyField.offset, codePage, &cell);
        if (keyKind == Kind::Integer) {
            chunk.keys[at] = cell;
        } else if (keyKind == Kind::Real) {
            // A whole number held as a double groups with the integer of its value.
            const double real = std::bit_cast<double>(cell);
            if (!(real >= -9.2e18 && real <= 9.2e18) ||
                static_cast<double>(static_cast<std::int64_t>(real)) != real)
                return Chunk::Unanswerable;
            chunk.keys[at] = static_cast<std::int64_t>(real);
        } else if (keyKind != Kind::Null) {
            return Chunk::Unanswerable;
        }
        Number *values = chunk.values.data() + at * sumCount;
        for (size_t s = 0; s < sumCount; ++s) {
            for (size_t t = 0; t < terms[s].size(); ++t) {
                const DbfField &field = fields[static_cast<size_t>(read[terms[s][t]])];
                const Kind kind = ColumnCache::decode(field, record + field.offset, codePage, &cell);
                Number term;
                if (!number(kind, cell, &term))
                    return Chunk::Unanswerable;
                values[s] = t == 0 ? term : add(values[s], term);
            }
        }
        if (withDates) {
            const DbfField &field = fields[static_cast<size_t>(read[datePlace])];
            const Kind kind = ColumnCache::decode(field, record + field.offset, codePage, &cell);
            if (kind == Kind::Date)
                chunk.days[at] = cell;
            else if (kind == Kind::Null)
                chunk.days[at] = -1;
            else
                return Chunk::Unanswerable;
        }
        return keyKind == Kind::Null ? Chunk::Unkeyed : Chunk::Keyed;
    };
    const auto decode = [&](Chunk &chunk) {
        chunk.states.resize(chunk.count);
        chunk.keys.resize(chunk.count);
        chunk.values.resize(size_t(chunk.count) * sumCount);
        if (withDates)
            chunk.days.resize(chunk.count);
        if (!chunk.block)
            chunk.block = std::make_unique_for_overwrite<char[]>(size_t(perBlock) * stride);
        for (std::uint32_t done = 0; done < chunk.count;) {
            const std::uint32_t first = chunk.first + done;
            const std::uint32_t count = std::min(perBlock, chunk.count - done);
            // Read into the buffer rather than through the map: the map's pages would each be
            // counted as this process's memory. A read that falls short (the file cut meanwhile)
            // goes through the map, whose lost pages read as zeros and are counted as faults.
            const char *base = table.recordData(first);
            if (table.readFileInto(table.headerLength() + std::uint64_t(first) * stride, chunk.block.get(),
                                   size_t(count) * stride) == size_t(count) * stride)
                base = chunk.block.get();
            for (std::uint32_t i = 0; i < count; ++i) {
                const char *record = base + size_t(i) * stride;
                const size_t at = done + i;
                chunk.states[at] = record[0] == ' ' ? take(record, chunk, at) : Chunk::Deleted;
            }
            done += count;
        }
    };

    if (from > rows)
        return std::nullopt;
    std::vector<KeyTotals> groups = std::move(before);
    std::vector<SumState> sums; // each group's, one row of them a group
    GroupPlaces places;
    std::uint32_t unkeyed = GroupPlaces::kNone;
    sums.reserve(groups.size() * sumCount);
    for (size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].states.size() != sumCount)
            return std::nullopt;
        sums.insert(sums.end(), groups[g].states.begin(), groups[g].states.end());
        std::uint32_t &place = groups[g].key ? places.at(*groups[g].key) : unkeyed;
        if (place != GroupPlaces::kNone)
            return std::nullopt;
        place = static_cast<std::uint32_t>(g);
    }
    const auto groupOf = [&](std::uint32_t &place, std::optional<std::int64_t> key) {
        if (place == GroupPlaces::kNone) {
            place = static_cast<std::uint32_t>(groups.size());
            groups.emplace_back().key = key;
            sums.resize(sums.size() + sumCount);
        }
        return place;
    };
    // Adds a chunk's records in their order; false when one of them cannot be answered here.
    const auto gather = [&](const Chunk &chunk) {
        for (std::uint32_t i = 0; i < chunk.count; ++i) {
            std::uint32_t place = 0;
            switch (chunk.states[i]) {
            case Chunk::Deleted: continue;
            case Chunk::Unanswerable: return false;
            case Chunk::Unkeyed: place = groupOf(unkeyed, std::nullopt); break;
            case Chunk::Keyed: place = groupOf(places.at(chunk.keys[i]), chunk.keys[i]); break;
            }
            KeyTotals &totals = groups[place];
            ++totals.rows;
            const Number *values = chunk.values.data() + size_t(i) * sumCount;
            SumState *groupSums = sums.data() + size_t(place) * sumCount;
            for (size_t s = 0; s < sumCount; ++s)
                addTo(groupSums[s], values[s]);
            if (withDates && chunk.days[i] >= 0) {
                const std::int64_t day = chunk.days[i];
                totals.first = totals.dated == 0 ? day : std::min(totals.first, day);
                totals.last = totals.dated == 0 ? day : std::max(totals.last, day);
                ++totals.dated;
            }
        }
        return true;
    };
    const std::uint32_t chunkRows = chunkRowsSet ? chunkRowsSet.load() : kChunkRows;
    const std::uint32_t rowsPerPart = rowsPerPartSet ? rowsPerPartSet.load() : kRowsPerPart;
    const std::uint32_t parts =
        rows - from < rowsPerPart ? 1
                                  : std::min<std::uint32_t>({kMaxParts, (rows - from) / rowsPerPart,
                                                             std::max(2u, std::thread::hardware_concurrency())});
    std::uint32_t start = from;
    // The next chunks of consecutive records, one a part; how many there are.
    const auto plan = [&](std::vector<Chunk> &set) {
        std::uint32_t used = 0;
        for (; used < set.size() && start < rows; ++used) {
            set[used].first = start;
            set[used].count = std::min(chunkRows, rows - start);
            start += set[used].count;
        }
        return used;
    };
    if (parts == 1) {
        std::vector<Chunk> one(1);
        while (plan(one) > 0) {
            decode(one[0]);
            if (!gather(one[0]))
                return std::nullopt;
            session.pause(one[0].count);
        }
    } else {
        // The parts decode a round of chunks while this thread adds up the round before, in order.
        struct Round
        {
            std::vector<Chunk> chunks;
            std::uint32_t used = 0;
            std::vector<std::thread> threads;
            std::vector<std::exception_ptr> failures;
            ~Round() { join(); }
            void join()
            {
                for (auto &thread : threads)
                    thread.join();
                threads.clear();
            }
        };
        Round first, second;
        first.chunks.resize(parts);
        second.chunks.resize(parts);
        const auto launch = [&](Round &round) {
            round.used = plan(round.chunks);
            round.failures.assign(round.used, nullptr);
            for (std::uint32_t part = 0; part < round.used; ++part) {
                round.threads.emplace_back([&round, &decode, part] {
                    try {
                        decode(round.chunks[part]);
                    } catch (...) {
                        round.failures[part] = std::current_exception();
                    }
                });
            }
        };
        Round *current = &first, *next = &second;
        launch(*current);
        for (;;) {
            current->join();
            for (const auto &failure : current->failures) {
                if (failure)
                    std::rethrow_exception(failure);
            }
            if (current->used == 0)
                break;
            launch(*next);
            for (std::uint32_t part = 0; part < current->used; ++part) {
                if (!gather(current->chunks[part]))
                    return std::nullopt;
                // The parts go on reading records a writer let in leaves as they are.
                session.pause(current->chunks[part].count);
            }
            std::swap(current, next);
        }
    }

    for (size_t g = 0; g < groups.size(); ++g) {
        groups[g].sums.clear();
        groups[g].states.assign(sums.begin() + std::ptrdiff_t(g * sumCount),
                                sums.begin() + std::ptrdiff_t((g + 1) * sumCount));
        for (const SumState &sum : groups[g].states) {
            if (sum.overflow)
                return std::nullopt; // the statement says so, as an error
            groups[g].sums.push_back(sum.result());
        }
    }
    std::vector<KeyTotals> totals = std::move(groups);
    std::sort(totals.begin(), totals.end(), [](const KeyTotals &a, const KeyTotals &b) {
        return a.key.has_value() != b.key.has_value() ? !a.key.has_value()
                                                      : a.key.value_or(0) < b.key.value_or(0);
    });
    return totals;
}

} // namespace

std::optional<std::vector<KeyTotals>> ReadKeyTotals(TableSession &session, const TotalsRequest &request)
{
    return readTotals(session, request, {}, 0);
}

namespace {

// The request as a file's name tells it apart (names upper-cased): the key, each sum's terms after
// '-' joined by '+', the dates after '@'. Empty when a name is not a plain field name.
std::string TotalsTag(const TotalsRequest &request)
{
    std::string tag;
    bool plain = true;
    const auto name = [&](const std::string &text) {
        plain = plain && !text.empty();
        for (const char c : text) {
            plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
            tag.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    };
    name(request.key);
    for (const auto &sum : request.sums) {
        tag.push_back('-');
        for (size_t i = 0; i < sum.size(); ++i) {
            if (i > 0)
                tag.push_back('+');
            name(sum[i]);
        }
    }
    if (!request.dates.empty()) {
        tag.push_back('@');
        name(request.dates);
    }
    return plain ? tag : std::string();
}

// The fields the request reads, as the table declares them, with the records' layout; empty when
// one of them is missing.
std::string TotalsLayout(const DbfTable &table, const TotalsRequest &request)
{
    const std::vector<DbfField> &fields = table.fields();
    std::string layout = std::to_string(table.headerLength()) + '|' + std::to_string(table.recordLength());
    bool known = true;
    const auto field = [&](char role, const std::string &name) {
        const int at = fieldNamed(fields, name);
        if (at < 0) {
            known = false;
            return;
        }
        const DbfField &f = fields[static_cast<size_t>(at)];
        layout += ';' + std::string(1, role) + f.name + '|' + f.type + '|' + std::to_string(f.length) + '|' +
                  std::to_string(f.decimals) + '|' + std::to_string(f.offset);
    };
    field('K', request.key);
    for (const auto &sum : request.sums) {
        layout += ";S";
        for (const std::string &term : sum)
            field('+', term);
    }
    if (!request.dates.empty())
        field('D', request.dates);
    return known ? layout : std::string();
}

} // namespace

std::optional<std::vector<KeyTotals>> ReadKeptKeyTotals(TableSession &session, const TotalsRequest &request)
{
    session.beginRead();
    const DbfTable &table = session.table();
    IndexStore::Totals kept;
    kept.tablePath = session.path();
    kept.tag = TotalsTag(request);
    kept.layout = TotalsLayout(table, request);
    kept.sums = request.sums.size();
    if (session.hasChanges() || table.recordCount() < IndexStore::fileThreshold() ||
        IndexStore::totalsPath(kept.tablePath, kept.tag).empty() || kept.layout.empty())
        return ReadKeyTotals(session, request);
    const TableStamp stamp = session.stamp();
    if (auto loaded = IndexStore::loadTotals(kept, stamp))
        return loaded;
    kept.fields = fieldsRead(table.fields(), request).value_or(std::vector<int>());
    kept.headerLength = table.headerLength();
    kept.recordLength = static_cast<std::uint32_t>(table.recordLength());
    const std::int64_t taken = fileClockNow();
    std::optional<std::vector<KeyTotals>> totals;
    // Only records appended since: the totals kept before them, and a pass over them alone.
    // They are of the file at the stamp the notes were followed to, and only if it still holds.
    std::uint32_t covered = 0;
    if (auto earlier = IndexStore::loadEarlierTotals(kept, stamp, &covered)) {
        totals = readTotals(session, request, std::move(*earlier), covered);
        if (!(session.stamp() == stamp))
            totals.reset();
    }
    if (!totals)
        totals = ReadKeyTotals(session, request);
    // What was read is the file at the stamp only if the stamp still holds after the read.
    if (totals && stamp.settledBy(taken) && session.stamp() == stamp)
        IndexStore::saveTotals(kept, stamp, *totals);
    return totals;
}

void SetKeyTotalsRounds(std::uint32_t chunkRows, std::uint32_t rowsPerPart)
{
    chunkRowsSet = chunkRows;
    rowsPerPartSet = rowsPerPart;
}

std::string TotalsStatement(const std::string &table, const TotalsRequest &request)
{
    std::string sql = "SELECT " + sqlvalues::quoteIdentifier(request.key) + ", COUNT(*)";
    for (const auto &sum : request.sums) {
        sql += ", SUM(";
        for (size_t i = 0; i < sum.size(); ++i)
            sql += (i ? "+" : "") + sqlvalues::quoteIdentifier(sum[i]);
        sql += ")";
    }
    if (!request.dates.empty()) {
        const std::string dates = sqlvalues::quoteIdentifier(request.dates);
        sql += ", COUNT(" + dates + "), MIN(" + dates + "), MAX(" + dates + ")";
    }
    return sql + " FROM " + sqlvalues::quoteIdentifier(table) + " GROUP BY " + sqlvalues::quoteIdentifier(request.key);
}

KeyTotals TotalsOfRow(const Statement &row, const TotalsRequest &request)
{
    KeyTotals totals;
    if (!row.isNull(0))
        totals.key = row.toInt(0);
    totals.rows = row.toInt(1);
    int column = 2;
    for (size_t i = 0; i < request.sums.size(); ++i)
        totals.sums.push_back(row.toDouble(column++));
    if (!request.dates.empty()) {
        totals.dated = row.toInt(column);
        totals.first = isoDay(row.toText(column + 1));
        totals.last = isoDay(row.toText(column + 2));
    }
    return totals;
}

} // namespace platform
