// Keys are 64-bit words that sort as their values do within a space: the build gathers them
// in record order and a stable radix sort groups them, so equal keys keep their records
// ascending without a comparison sort.
#include "platform/sql/EqualityIndex.h"

#include "platform/dbase/CodePage.h"
#include "platform/dbase/DbfTable.h"
#include "platform/dbase/FieldCodec.h"
#include "platform/sql/RomanianCollation.h"
#include "platform/sql/SqlValues.h"
#include "platform/sql/Value.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

namespace platform {

namespace {

static_assert(std::endian::native == std::endian::little, "the index file is written as the memory holds it");

using Key = EqualityIndex::Key;
using Space = Key::Space;

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

Key wholeKey(std::int64_t v)
{
    return {Space::Whole, static_cast<std::uint64_t>(v) ^ kSignBit};
}

std::int64_t wholeValue(std::uint64_t bits)
{
    return static_cast<std::int64_t>(bits ^ kSignBit);
}

// A double's bits turned so that unsigned order is numeric order.
std::uint64_t orderedDouble(double v)
{
    const auto u = std::bit_cast<std::uint64_t>(v);
    return (u & kSignBit) ? ~u : (u | kSignBit);
}

double fractionValue(std::uint64_t bits)
{
    return std::bit_cast<double>((bits & kSignBit) ? (bits & ~kSignBit) : ~bits);
}

Key numberKey(double v)
{
    // SQL has no NaN: such a result reads as NULL.
    if (std::isnan(v))
        return {};
    if (std::nearbyint(v) == v && std::fabs(v) < 9.2e18)
        return wholeKey(static_cast<std::int64_t>(v));
    return {Space::Fraction, orderedDouble(v)};
}

Key dateKey(const DbfDate &date)
{
    return {Space::Date, static_cast<std::uint64_t>(date.year) * 10000 +
                             static_cast<std::uint64_t>(date.month) * 100 +
                             static_cast<std::uint64_t>(date.day)};
}

// FNV-1a over the collation key, then mixed so that near texts scatter: the index file keeps
// these words, so the function may never change without the file's version.
std::uint64_t textHash(std::string_view collationKey)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : collationKey) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

Key textKey(std::string_view text)
{
    const size_t end = text.find_last_not_of(' ');
    return {Space::Text, textHash(romanianKey(text.substr(0, end == std::string_view::npos ? 0 : end + 1)))};
}

// The numeric value of a Whole or Fraction key, exactly (a long double holds every int64).
long double numericValue(const Key &key)
{
    return key.space == Space::Whole ? static_cast<long double>(wholeValue(key.bits))
                                     : static_cast<long double>(fractionValue(key.bits));
}

long double numericValue(Space space, std::uint64_t bits)
{
    return numericValue(Key{space, bits});
}

// Stable sort of the pairs by key, least significant digit first over the bits the keys span.
void sortByKey(std::vector<std::uint64_t> &keys, std::vector<std::uint32_t> &records)
{
    const size_t n = keys.size();
    if (n < 2 || std::is_sorted(keys.begin(), keys.end()))
        return;
    const auto [lowest, highest] = std::minmax_element(keys.begin(), keys.end());
    const std::uint64_t low = *lowest;
    const int bits = std::bit_width(*highest - low);
    constexpr int kDigitBits = 11;
    constexpr size_t kBuckets = size_t{1} << kDigitBits;
    std::vector<std::uint64_t> otherKeys(n);
    std::vector<std::uint32_t> otherRecords(n);
    std::vector<size_t> counts(kBuckets);
    for (int shift = 0; shift < bits; shift += kDigitBits) {
        std::fill(counts.begin(), counts.end(), 0);
        for (std::uint64_t k : keys)
            ++counts[((k - low) >> shift) & (kBuckets - 1)];
        size_t total = 0;
        for (size_t &count : counts)
            total += std::exchange(count, total);
        for (size_t i = 0; i < n; ++i) {
            const size_t at = counts[((keys[i] - low) >> shift) & (kBuckets - 1)]++;
            otherKeys[at] = keys[i];
            otherRecords[at] = records[i];
        }
        keys.swap(otherKeys);
        records.swap(otherRecords);
    }
}

// Records read at a time while building: small enough for the processor's cache (see
// ColumnCache::decodeInto for why not through the map).
constexpr size_t kBlockBytes = 256 * 1024;
// A build of many records is read by up to this many threads, each taking at least
// kRecordsPerPart records.
constexpr std::uint32_t kMaxParts = 4;
constexpr std::uint32_t kRecordsPerPart = 32768;
// How many records ahead a read through the map asks for a record's bytes.
constexpr std::uint32_t kPrefetchAhead = 16;

} // namespace

std::size_t EqualityIndex::KeyHash::operator()(const Key &key) const noexcept
{
    return std::hash<std::uint64_t>()(key.bits * 0x9e3779b97f4a7c15ull +
                                      static_cast<std::uint64_t>(key.space));
}

Key EqualityIndex::keyOf(const DbfValue &value)
{
    if (auto text = std::get_if<std::string>(&value))
        return textKey(*text);
    if (auto i = std::get_if<std::int64_t>(&value))
        return wholeKey(*i);
    if (auto r = std::get_if<double>(&value))
        return numberKey(*r);
    if (auto date = std::get_if<DbfDate>(&value))
        return dateKey(*date);
    if (auto flag = std::get_if<bool>(&value))
        return wholeKey(*flag ? 1 : 0);
    return {};
}

bool EqualityIndex::keyBefore(const Key &a, const Key &b)
{
    auto rank = [](Space space) {
        switch (space) {
        case Space::Blank: return 0;
        case Space::Whole:
        case Space::Fraction: return 1;
        case Space::Date: return 2;
        case Space::Text: return 3;
        }
        return 3;
    };
    if (rank(a.space) != rank(b.space))
        return rank(a.space) < rank(b.space);
    if (rank(a.space) == 1)
        return numericValue(a) < numericValue(b);
    return a.bits < b.bits;
}

bool EqualityIndex::ordersValues(const DbfField &field)
{
    return sqlvalues::isNumeric(field) || field.type == 'D';
}

bool EqualityIndex::keyOfSql(const DbfField &field, sqlite3_value *value, Key *key)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: return keyOfValue(field, Value(std::int64_t(sqlite3_value_int64(value))), key);
    case SQLITE_FLOAT: return keyOfValue(field, Value(sqlite3_value_double(value)), key);
    case SQLITE_TEXT:
        return keyOfValue(field,
                          Value(std::string(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                                            static_cast<size_t>(sqlite3_value_bytes(value)))),
                          key);
    default: return false;
    }
}

bool EqualityIndex::keyOfValue(const DbfField &field, const Value &value, Key *key)
{
    const auto *text = std::get_if<std::string>(&value);
    if (sqlvalues::isNumeric(field)) {
        if (const auto *i = std::get_if<std::int64_t>(&value)) {
            *key = wholeKey(*i);
            return true;
        }
        if (const auto *r = std::get_if<double>(&value)) {
            *key = numberKey(*r);
            return true;
        }
        if (text) {
            // Numeric affinity turns well-formed numeric text into a number before comparing.
            std::int64_t i = 0;
            double r = 0;
            bool isInteger = false;
            if (!sqlvalues::parseNumber(*text, &i, &r, &isInteger) ||
                text->find_first_of(" \t") != std::string::npos)
                return false;
            *key = isInteger ? wholeKey(i) : numberKey(r);
            return true;
        }
        return false;
    }
    if (!text)
        return false;
    const std::string_view s(*text);
    if (field.type == 'D') {
        // A date column reads as "YYYY-MM-DD"; any other text compares as text, which the
        // date keys cannot answer.
        DbfDate date;
        if (s.size() != 10 || s[4] != '-' || !parseDateText(s, date))
            return false;
        *key = dateKey(date);
        return true;
    }
    // Stored text has no trailing blanks, so a key with them matches nothing; scanning says so too.
    if (!s.empty() && s.back() == ' ')
        return false;
    *key = {Space::Text, textHash(romanianKey(s))};
    return true;
}

void EqualityIndex::build(const DbfTable &table, int field, std::uint32_t recordCount, const Pause &pause)
{
    buildFrom(table, field, 0, recordCount, pause);
}

void EqualityIndex::buildFrom(const DbfTable &table, int field, std::uint32_t firstRecord,
                              std::uint32_t recordCount, const Pause &pause)
{
    *this = EqualityIndex();
    m_count = recordCount;
    const DbfField &f = table.fields()[static_cast<size_t>(field)];
    const size_t stride = static_cast<size_t>(table.recordLength());
    const std::uint32_t perBlock = static_cast<std::uint32_t>(std::max<size_t>(1, kBlockBytes / stride));
    const CodePage &codePage = CodePage::forLanguageDriver(table.languageDriver());
    // The records of [from, to) by space, in record order.
    struct Part
    {
        Keys spaces[kSpaces];
        std::vector<std::uint32_t> blank;
    };
    // The records appended past a kept index are few beside the table's, and read through the
    // map: touching one field of each record costs a few times less than copying the records,
    // and their pages are let go of again below. A whole table is copied block by block instead,
    // which keeps the process's memory small however large the file.
    const bool mapped = firstRecord > 0;
    const std::thread::id self = std::this_thread::get_id();
    std::atomic<bool> stopped{false};
    const auto readRange = [&](std::uint32_t from, std::uint32_t to, Part &part) {
        auto add = [&](const char *bytes, std::uint32_t record) {
            Key key;
            PlainNumber number;
            if ((f.type == 'N' || f.type == 'F') && scanPlainNumber(bytes, f.length, number))
                key = number.blank           ? Key()
                      : number.fraction == 0 ? wholeKey(number.mantissa)
                                             : numberKey(number.value());
            else
                key = keyOf(decodeField(f, bytes, codePage));
            if (key.space == Space::Blank) {
                part.blank.push_back(record);
                return;
            }
            Keys &keys = part.spaces[slot(key.space)];
            if (keys.keys.empty()) {
                // Room for every record left, as most columns keep their keys in one space:
                // what is not used is never touched.
                keys.keys.reserve(to - record);
                keys.records.reserve(to - record);
            }
            keys.keys.push_back(key.bits);
            keys.records.push_back(record);
        };
        if (mapped) {
            // Each key's bytes are asked for well before they are scanned: the scan's branches
            // depend on the bytes, and would otherwise wait for each record's line in turn.
            if (from == to)
                return;
            // Both ends asked for: the table throws for a record it does not hold.
            table.recordData(to - 1);
            const char *const records = table.recordData(from) + f.offset;
            for (std::uint32_t record = from; record < to; ++record) {
                const char *bytes = records + size_t(record - from) * stride;
                if (to - record > kPrefetchAhead)
                    __builtin_prefetch(bytes + kPrefetchAhead * stride);
                add(bytes, record);
            }
            return;
        }
        const auto block = std::make_unique_for_overwrite<char[]>(size_t(perBlock) * stride);
        // Only this thread pauses; the other parts stop at their next block once it failed.
        const bool pausing = pause && std::this_thread::get_id() == self;
        for (std::uint32_t first = from; first < to && !stopped.load(std::memory_order_relaxed);
             first += perBlock) {
            const std::uint32_t count = std::min(perBlock, to - first);
            if (pausing)
                pause(count);
            const bool buffered =
                table.readFileInto(table.headerLength() + std::uint64_t(first) * stride, block.get(),
                                   size_t(count) * stride) == size_t(count) * stride;
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint32_t record = first + i;
                add((buffered ? block.get() + size_t(i) * stride : table.recordData(record)) + f.offset,
                    record);
            }
        }
    };
    // Many records are read in a few parts at once, each taking whole blocks: copying the file's
    // pages takes longer than sorting the keys.
    const std::uint32_t records = recordCount > firstRecord ? recordCount - firstRecord : 0;
    const std::uint32_t parts = std::clamp<std::uint32_t>(
        records / kRecordsPerPart, 1,
        std::min<std::uint32_t>(kMaxParts, std::max(1u, std::thread::hardware_concurrency())));
    std::vector<Part> read(parts);
    const std::uint32_t share = (records / parts + perBlock - 1) / perBlock * perBlock;
    std::vector<std::thread> helpers;
    std::vector<std::exception_ptr> failures(parts);
    const auto readPart = [&](std::uint32_t part) {
        const std::uint32_t from = firstRecord + std::min(records, part * share);
        const std::uint32_t to =
            part + 1 == parts ? recordCount : firstRecord + std::min(records, (part + 1) * share);
        try {
            readRange(from, to, read[part]);
        } catch (...) {
            failures[part] = std::current_exception();
            stopped = true;
        }
    };
    for (std::uint32_t part = 1; part < parts; ++part) {
        try {
            helpers.emplace_back(readPart, part);
        } catch (const std::system_error &) {
            // No thread to be had: this one reads that part too.
            readPart(part);
        }
    }
    readPart(0);
    for (std::thread &helper : helpers)
        helper.join();
    if (mapped && recordCount > firstRecord)
        table.forgetReadPages(firstRecord, recordCount - firstRecord);
    for (const std::exception_ptr &failure : failures) {
        if (failure) {
            *this = EqualityIndex();
            std::rethrow_exception(failure);
        }
    }
    // The parts one after the other: every space's records in record order.
    if (parts == 1) {
        for (int s = 0; s < kSpaces; ++s)
            m_spaces[s] = std::move(read[0].spaces[s]);
        m_blank = std::move(read[0].blank);
    } else {
        for (int s = 0; s < kSpaces; ++s) {
            std::size_t size = 0;
            for (const Part &part : read)
                size += part.spaces[s].keys.size();
            m_spaces[s].keys.reserve(size);
            m_spaces[s].records.reserve(size);
        }
        for (Part &part : read) {
            for (int s = 0; s < kSpaces; ++s) {
                Keys &to = m_spaces[s];
                to.keys.insert(to.keys.end(), part.spaces[s].keys.begin(), part.spaces[s].keys.end());
                to.records.insert(to.records.end(), part.spaces[s].records.begin(),
                                  part.spaces[s].records.end());
            }
            m_blank.insert(m_blank.end(), part.blank.begin(), part.blank.end());
            part = Part();
        }
    }
    finish();
}

void EqualityIndex::build(const DbfTable &table, int field, std::uint32_t recordCount,
                          const ColumnCache::Column &column)
{
    *this = EqualityIndex();
    m_count = recordCount;
    for (std::uint32_t record = 0; record < recordCount; ++record) {
        std::int64_t v = 0;
        Key key;
        switch (column.at(record, &v)) {
        case ColumnCache::Kind::Null: break;
        case ColumnCache::Kind::Integer: key = wholeKey(v); break;
        case ColumnCache::Kind::Real: key = numberKey(std::bit_cast<double>(v)); break;
        case ColumnCache::Kind::Date: key = {Space::Date, static_cast<std::uint64_t>(v)}; break;
        case ColumnCache::Kind::Other: key = keyOf(table.value(record, field)); break;
        }
        if (key.space == Space::Blank) {
            m_blank.push_back(record);
        } else {
            Keys &keys = m_spaces[slot(key.space)];
            keys.keys.push_back(key.bits);
            keys.records.push_back(record);
        }
    }
    finish();
}

void EqualityIndex::finish()
{
    m_distinct = 0;
    for (Keys &space : m_spaces) {
        sortByKey(space.keys, space.records);
        for (size_t i = 0; i < space.keys.size(); ++i)
            m_distinct += i == 0 || space.keys[i] != space.keys[i - 1];
        space.keys.shrink_to_fit();
        space.records.shrink_to_fit();
    }
    m_blank.shrink_to_fit();
}

std::span<const std::uint64_t> EqualityIndex::keys(int space) const
{
    if (m_backing)
        return {m_mapped[space].keys, m_mapped[space].size};
    return m_spaces[space].keys;
}

std::span<const std::uint32_t> EqualityIndex::records(int space) const
{
    if (m_backing)
        return {m_mapped[space].records, m_mapped[space].size};
    return m_spaces[space].records;
}

std::span<const std::uint32_t> EqualityIndex::blank() const
{
    if (m_backing)
        return {m_mappedBlank, m_mappedBlankSize};
    return m_blank;
}

void EqualityIndex::touch(const void *data, std::size_t bytes) const
{
    if (m_backing && bytes > 0)
        m_backing->check(data, bytes);
}

void EqualityIndex::touchAll() const
{
    if (!m_backing)
        return;
    touch(m_mappedBlank, m_mappedBlankSize * sizeof(std::uint32_t));
    for (int s = 0; s < kSpaces; ++s) {
        touch(m_mapped[s].keys, m_mapped[s].size * sizeof(std::uint64_t));
        touch(m_mapped[s].records, m_mapped[s].size * sizeof(std::uint32_t));
    }
}

template <typename Before>
std::size_t EqualityIndex::firstNot(std::span<const std::uint64_t> sorted, std::size_t low,
                                    std::optional<std::uint64_t> target, Before before) const
{
    auto at = [&](std::size_t i) {
        touch(&sorted[i], sizeof(std::uint64_t));
        return sorted[i];
    };
    std::size_t high = sorted.size(); // the place lies in [low, high]
    // Ids, dates and text hashes spread evenly enough that the place is near where the target
    // falls between the keys at the ends: a few probes there, each with a neighbour a short stretch
    // away, find a stretch that holds it and read the blocks around it only, where a binary search
    // reads a block at every step across a file of tens of megabytes. Keys spread otherwise cost a
    // few probes more before the binary search below takes over.
    constexpr std::size_t kStretch = 64;
    for (int round = 0; target && round < 4 && high - low > 4 * kStretch; ++round) {
        const std::uint64_t first = at(low), last = at(high - 1);
        if (!before(first))
            return low;
        if (before(last))
            return high;
        const long double share =
            last > first ? std::clamp((static_cast<long double>(*target) - static_cast<long double>(first)) /
                                          (static_cast<long double>(last) - static_cast<long double>(first)),
                                      0.0L, 1.0L)
                         : 0.0L;
        const auto guess = low + static_cast<std::size_t>(share * static_cast<long double>(high - 1 - low));
        const std::size_t from = guess > low + kStretch ? guess - kStretch : low;
        const std::size_t to = std::min(guess + kStretch, high - 1);
        if (!before(at(from))) {
            high = from;
        } else {
            low = from + 1;
            if (before(at(to)))
                low = to + 1;
            else
                high = to;
        }
    }
    while (low < high) {
        const std::size_t half = low + (high - low) / 2;
        if (before(at(half)))
            low = half + 1;
        else
            high = half;
    }
    return low;
}

std::span<const std::uint32_t> EqualityIndex::find(const Key &key) const
{
    if (key.space == Space::Blank)
        return {};
    const int s = slot(key.space);
    const std::span<const std::uint64_t> sorted = keys(s);
    const std::uint64_t k = key.bits;
    const std::size_t low = firstNot(sorted, 0, k, [k](std::uint64_t x) { return x < k; });
    // A unique id (most lookups) ends where it starts: one key more tells, without a second search.
    std::size_t high = low;
    if (low < sorted.size())
        touch(&sorted[low], std::min<std::size_t>(2, sorted.size() - low) * sizeof(std::uint64_t));
    if (low < sorted.size() && sorted[low] == k) {
        high = low + 1 == sorted.size() || sorted[low + 1] != k
                   ? low + 1
                   : firstNot(sorted, low, k == UINT64_MAX ? std::optional<std::uint64_t>() : k + 1,
                              [k](std::uint64_t x) { return x <= k; });
    }
    const std::span<const std::uint32_t> found = records(s).subspan(low, high - low);
    touch(found.data(), found.size_bytes());
    return found;
}

bool EqualityIndex::inRange(const Key &key, const Bound *lower, const Bound *upper)
{
    const Bound *bound = lower ? lower : upper;
    if (!bound || key.space == Space::Blank)
        return false;
    if (bound->key.space == Space::Date) {
        if (key.space != Space::Date || (lower && lower->key.space != Space::Date) ||
            (upper && upper->key.space != Space::Date))
            return false;
        return (!lower || (lower->strict ? key.bits > lower->key.bits : key.bits >= lower->key.bits)) &&
               (!upper || (upper->strict ? key.bits < upper->key.bits : key.bits <= upper->key.bits));
    }
    for (const Bound *b : {lower, upper})
        if (b && b->key.space != Space::Whole && b->key.space != Space::Fraction)
            return false;
    if (key.space != Space::Whole && key.space != Space::Fraction)
        return false;
    const long double v = numericValue(key);
    return (!lower || (lower->strict ? v > numericValue(lower->key) : v >= numericValue(lower->key))) &&
           (!upper || (upper->strict ? v < numericValue(upper->key) : v <= numericValue(upper->key)));
}

template <typename Take>
void EqualityIndex::spansBetween(const Bound *lower, const Bound *upper, Take &&take) const
{
    // Numbers are sought by their values across two spaces, dates by their keys.
    auto within = [&](Space space, auto below, auto inside, std::optional<std::uint64_t> lowest = {},
                      std::optional<std::uint64_t> highest = {}) {
        const std::span<const std::uint64_t> sorted = keys(slot(space));
        const std::size_t from = firstNot(sorted, 0, lowest, below);
        take(space, from, firstNot(sorted, from, highest, inside));
    };
    const Bound *bound = lower ? lower : upper;
    if (!bound)
        return;
    if (bound->key.space == Space::Date) {
        if ((lower && lower->key.space != Space::Date) || (upper && upper->key.space != Space::Date))
            return;
        // Still before the range / still inside it.
        auto before = [&](std::uint64_t k) {
            return lower && (lower->strict ? k <= lower->key.bits : k < lower->key.bits);
        };
        auto inside = [&](std::uint64_t k) {
            return !upper || (upper->strict ? k < upper->key.bits : k <= upper->key.bits);
        };
        within(Space::Date, before, inside, lower ? std::optional(lower->key.bits) : std::nullopt,
               upper ? std::optional(upper->key.bits + 1) : std::nullopt);
        return;
    }
    for (const Bound *b : {lower, upper})
        if (b && b->key.space != Space::Whole && b->key.space != Space::Fraction)
            return;
    const long double low = lower ? numericValue(lower->key) : 0;
    const long double high = upper ? numericValue(upper->key) : 0;
    for (Space space : {Space::Whole, Space::Fraction}) {
        auto before = [&](std::uint64_t k) {
            const long double v = numericValue(space, k);
            return lower && (lower->strict ? v <= low : v < low);
        };
        auto inside = [&](std::uint64_t k) {
            const long double v = numericValue(space, k);
            return !upper || (upper->strict ? v < high : v <= high);
        };
        within(space, before, inside);
    }
}

std::size_t EqualityIndex::countBetween(const Bound *lower, const Bound *upper) const
{
    std::size_t count = 0;
    spansBetween(lower, upper, [&](Space, std::size_t from, std::size_t to) { count += to - from; });
    return count;
}

std::vector<std::uint32_t> EqualityIndex::range(const Bound *lower, const Bound *upper) const
{
    std::vector<std::uint32_t> out;
    // Read in place, only the keys the searches look at and the records taken are checked: a
    // few numbers or days out of millions cost a few blocks of the file, not all of it.
    spansBetween(lower, upper, [&](Space space, std::size_t from, std::size_t to) {
        const std::span<const std::uint32_t> held = records(slot(space));
        touch(held.data() + from, (to - from) * sizeof(std::uint32_t));
        out.insert(out.end(), held.begin() + std::ptrdiff_t(from), held.begin() + std::ptrdiff_t(to));
    });
    // A long period is much of the table: marking its records and reading the marks in order
    // costs a pass over the table's records, less than sorting millions of them.
    if (out.size() > m_count / 64) {
        std::vector<std::uint64_t> marks((m_count + 63) / 64, 0);
        for (const std::uint32_t record : out)
            marks[record / 64] |= std::uint64_t{1} << (record % 64);
        out.clear();
        for (std::size_t word = 0; word < marks.size(); ++word) {
            for (std::uint64_t bits = marks[word]; bits != 0; bits &= bits - 1)
                out.push_back(static_cast<std::uint32_t>(word * 64 + std::countr_zero(bits)));
        }
    } else {
        std::sort(out.begin(), out.end());
    }
    return out;
}

std::vector<std::int64_t> EqualityIndex::ordered(bool descending, std::uint32_t limit) const
{
    // The groups in ascending order: numbers (whole and fractional merged by value), then dates.
    struct Group
    {
        const std::uint32_t *first;
        size_t size;
    };
    std::vector<Group> groups;
    touchAll();
    auto groupsOf = [this](Space space, size_t &i) {
        const std::span<const std::uint64_t> sorted = keys(slot(space));
        const size_t start = i;
        while (++i < sorted.size() && sorted[i] == sorted[start]) {
        }
        return Group{records(slot(space)).data() + start, i - start};
    };
    const std::span<const std::uint64_t> whole = keys(slot(Space::Whole));
    const std::span<const std::uint64_t> fraction = keys(slot(Space::Fraction));
    size_t w = 0, f = 0;
    while (w < whole.size() || f < fraction.size()) {
        const bool takeWhole =
            f == fraction.size() || (w < whole.size() && numericValue(Space::Whole, whole[w]) <
                                                             numericValue(Space::Fraction, fraction[f]));
        groups.push_back(takeWhole ? groupsOf(Space::Whole, w) : groupsOf(Space::Fraction, f));
    }
    for (Space space : {Space::Date, Space::Text}) {
        for (size_t i = 0; i < keys(slot(space)).size();)
            groups.push_back(groupsOf(space, i));
    }
    if (descending)
        std::reverse(groups.begin(), groups.end());
    const Group blank{this->blank().data(), this->blank().size()};
    if (!descending)
        groups.insert(groups.begin(), blank);
    else
        groups.push_back(blank);
    std::vector<std::int64_t> rows;
    rows.reserve(m_count);
    for (const Group &group : groups) {
        for (size_t i = 0; i < group.size; ++i) {
            if (group.first[i] < limit)
                rows.push_back(group.first[i]);
        }
    }
    return rows;
}

EqualityIndex EqualityIndex::withChanges(std::vector<Change> changes, std::uint32_t recordCount) const
{
    struct Entry
    {
        std::uint64_t key;
        std::uint32_t record;
        bool operator<(const Entry &o) const { return key != o.key ? key < o.key : record < o.record; }
        bool operator==(const Entry &) const = default;
    };
    std::vector<Entry> removed[kSpaces], added[kSpaces];
    std::vector<std::uint32_t> blankRemoved, blankAdded;
    for (const Change &change : changes) {
        const bool held = change.record < m_count;
        if (held && change.oldKey == change.newKey)
            continue;
        if (held) {
            if (change.oldKey.space == Space::Blank)
                blankRemoved.push_back(change.record);
            else
                removed[slot(change.oldKey.space)].push_back({change.oldKey.bits, change.record});
        }
        if (change.newKey.space == Space::Blank)
            blankAdded.push_back(change.record);
        else
            added[slot(change.newKey.space)].push_back({change.newKey.bits, change.record});
    }
    EqualityIndex out;
    out.m_count = std::max(recordCount, m_count);
    touchAll();
    for (int s = 0; s < kSpaces; ++s) {
        std::sort(removed[s].begin(), removed[s].end());
        std::sort(added[s].begin(), added[s].end());
        const std::span<const std::uint64_t> fromKeys = keys(s);
        const std::span<const std::uint32_t> fromRecords = records(s);
        Keys &to = out.m_spaces[s];
        to.keys.reserve(fromKeys.size() + added[s].size());
        to.records.reserve(fromKeys.size() + added[s].size());
        auto gone = removed[s].begin();
        auto next = added[s].begin();
        auto put = [&](const Entry &e) {
            to.keys.push_back(e.key);
            to.records.push_back(e.record);
        };
        for (size_t i = 0; i < fromKeys.size(); ++i) {
            const Entry entry{fromKeys[i], fromRecords[i]};
            while (next != added[s].end() && *next < entry)
                put(*next++);
            while (gone != removed[s].end() && *gone < entry)
                ++gone;
            if (gone != removed[s].end() && *gone == entry) {
                ++gone;
                continue;
            }
            put(entry);
        }
        while (next != added[s].end())
            put(*next++);
        for (size_t i = 0; i < to.keys.size(); ++i)
            out.m_distinct += i == 0 || to.keys[i] != to.keys[i - 1];
    }
    std::sort(blankRemoved.begin(), blankRemoved.end());
    std::sort(blankAdded.begin(), blankAdded.end());
    std::vector<std::uint32_t> kept;
    const std::span<const std::uint32_t> blanks = blank();
    std::set_difference(blanks.begin(), blanks.end(), blankRemoved.begin(), blankRemoved.end(),
                        std::back_inserter(kept));
    std::merge(kept.begin(), kept.end(), blankAdded.begin(), blankAdded.end(),
               std::back_inserter(out.m_blank));
    return out;
}

EqualityIndex EqualityIndex::withTail(const EqualityIndex &tail) const
{
    EqualityIndex out;
    out.m_count = std::max(m_count, tail.m_count);
    touchAll();
    for (int s = 0; s < kSpaces; ++s) {
        const std::span<const std::uint64_t> keys = this->keys(s), pastKeys = tail.keys(s);
        const std::span<const std::uint32_t> records = this->records(s), pastRecords = tail.records(s);
        Keys &to = out.m_spaces[s];
        if (keys.empty() || pastKeys.empty() || keys.back() <= pastKeys.front()) {
            // The tail's keys all sort after these (new ids, numbers and dates): one after the other.
            to.keys.reserve(keys.size() + pastKeys.size());
            to.keys.assign(keys.begin(), keys.end());
            to.keys.insert(to.keys.end(), pastKeys.begin(), pastKeys.end());
            to.records.reserve(keys.size() + pastKeys.size());
            to.records.assign(records.begin(), records.end());
            to.records.insert(to.records.end(), pastRecords.begin(), pastRecords.end());
            std::size_t distinct = to.keys.empty() ? 0 : 1;
            for (std::size_t n = 1; n < to.keys.size(); ++n)
                distinct += to.keys[n] != to.keys[n - 1];
            out.m_distinct += distinct;
            continue;
        }
        to.keys.resize(keys.size() + pastKeys.size());
        to.records.resize(keys.size() + pastKeys.size());
        // Every record of the tail follows this index's: on equal keys this index's come first.
        std::size_t i = 0, j = 0, n = 0;
        while (i < keys.size() || j < pastKeys.size()) {
            const bool past = i == keys.size() || (j < pastKeys.size() && pastKeys[j] < keys[i]);
            to.keys[n] = past ? pastKeys[j] : keys[i];
            to.records[n] = past ? pastRecords[j++] : records[i++];
            out.m_distinct += n == 0 || to.keys[n] != to.keys[n - 1];
            ++n;
        }
    }
    const std::span<const std::uint32_t> blanks = blank(), pastBlanks = tail.blank();
    out.m_blank.reserve(blanks.size() + pastBlanks.size());
    out.m_blank.assign(blanks.begin(), blanks.end());
    out.m_blank.insert(out.m_blank.end(), pastBlanks.begin(), pastBlanks.end());
    return out;
}

EqualityIndex EqualityIndex::joined(std::vector<EqualityIndex> pieces)
{
    if (pieces.empty())
        return EqualityIndex();
    if (pieces.size() == 1)
        return std::move(pieces.front());
    EqualityIndex out;
    for (const EqualityIndex &piece : pieces) {
        piece.touchAll();
        out.m_count = std::max(out.m_count, piece.m_count);
    }
    for (int s = 0; s < kSpaces; ++s) {
        std::size_t total = 0;
        for (const EqualityIndex &piece : pieces)
            total += piece.keys(s).size();
        Keys &to = out.m_spaces[s];
        to.keys.resize(total);
        to.records.resize(total);
        // Each piece's next key and record, and where its keys end; on equal keys the earlier
        // piece's records come first, as all of them come before the later piece's.
        struct Run
        {
            const std::uint64_t *key, *end;
            const std::uint32_t *record;
        };
        std::vector<Run> runs;
        for (const EqualityIndex &piece : pieces) {
            const std::span<const std::uint64_t> keys = piece.keys(s);
            if (!keys.empty())
                runs.push_back({keys.data(), keys.data() + keys.size(), piece.records(s).data()});
        }
        std::uint64_t *key = to.keys.data();
        std::uint32_t *record = to.records.data();
        while (!runs.empty()) {
            std::size_t from = 0;
            for (std::size_t r = 1; r < runs.size(); ++r)
                from = *runs[r].key < *runs[from].key ? r : from;
            Run &run = runs[from];
            // Its keys go at once up to the least of the others (which, equal, waits for this one's
            // when it comes later).
            std::size_t next = runs.size();
            for (std::size_t r = 0; r < runs.size(); ++r) {
                if (r != from && (next == runs.size() || *runs[r].key < *runs[next].key))
                    next = r;
            }
            if (next == runs.size()) {
                for (; run.key != run.end; ++run.key, ++run.record) {
                    *key++ = *run.key;
                    *record++ = *run.record;
                }
            } else {
                const std::uint64_t bound = *runs[next].key;
                const bool tiesFirst = from < next;
                for (; run.key != run.end && (*run.key < bound || (tiesFirst && *run.key == bound));
                     ++run.key, ++run.record) {
                    *key++ = *run.key;
                    *record++ = *run.record;
                }
            }
            if (run.key == run.end)
                runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(from));
        }
        for (std::size_t n = 0; n < total; ++n)
            out.m_distinct += n == 0 || to.keys[n] != to.keys[n - 1];
    }
    std::size_t blanks = 0;
    for (const EqualityIndex &piece : pieces)
        blanks += piece.blank().size();
    out.m_blank.reserve(blanks);
    for (const EqualityIndex &piece : pieces)
        out.m_blank.insert(out.m_blank.end(), piece.blank().begin(), piece.blank().end());
    return out;
}

bool EqualityIndex::appendAtEnd(std::vector<Change> changes, std::uint32_t recordCount)
{
    // An index read in place from its file is not ours to change.
    if (m_backing)
        return false;
    auto before = [](const Change &a, const Change &b) {
        if (a.newKey.space != b.newKey.space)
            return a.newKey.space < b.newKey.space;
        return a.newKey.bits != b.newKey.bits ? a.newKey.bits < b.newKey.bits : a.record < b.record;
    };
    std::sort(changes.begin(), changes.end(), before);
    for (const Change &change : changes) {
        if (change.record < m_count)
            return false;
        if (change.newKey.space == Space::Blank)
            continue;
        const Keys &keys = m_spaces[slot(change.newKey.space)];
        if (!keys.keys.empty() && change.newKey.bits < keys.keys.back())
            return false;
    }
    for (const Change &change : changes) {
        if (change.newKey.space == Space::Blank) {
            // Appended records come after every record held, and in order: sorted above.
            m_blank.push_back(change.record);
            continue;
        }
        Keys &keys = m_spaces[slot(change.newKey.space)];
        m_distinct += keys.keys.empty() || keys.keys.back() != change.newKey.bits;
        keys.keys.push_back(change.newKey.bits);
        keys.records.push_back(change.record);
    }
    m_count = std::max(m_count, recordCount);
    return true;
}

std::size_t EqualityIndex::memoryBytes() const
{
    std::size_t bytes = m_blank.capacity() * sizeof(std::uint32_t);
    for (const Keys &space : m_spaces)
        bytes +=
            space.keys.capacity() * sizeof(std::uint64_t) + space.records.capacity() * sizeof(std::uint32_t);
    return bytes;
}

namespace {

// Where toBytes puts each array: the counts, the blank records, then per space its keys and its
// records, each array starting at a multiple of eight bytes.
struct Layout
{
    std::size_t blank = 0;
    std::size_t keys[EqualityIndex::kSpaces] = {};
    std::size_t records[EqualityIndex::kSpaces] = {};
    std::size_t end = 0;
};
constexpr std::size_t kCountsBytes = 32; // count, blank, four sizes, distinct
// Merged arrays are handed over in stretches of about this many bytes.
constexpr std::size_t kPieceBytes = 64 * 1024;

std::size_t padded(std::size_t bytes)
{
    return (bytes + 7) / 8 * 8;
}

Layout layoutOf(std::uint64_t blank, const std::uint64_t (&sizes)[EqualityIndex::kSpaces])
{
    Layout l;
    std::size_t at = kCountsBytes;
    l.blank = at;
    at = padded(at + blank * 4);
    for (int s = 0; s < EqualityIndex::kSpaces; ++s) {
        l.keys[s] = at;
        at += sizes[s] * 8;
        l.records[s] = at;
        at = padded(at + sizes[s] * 4);
    }
    l.end = at;
    return l;
}

// The counts at the start of the bytes: false when they are not there or do not add up to the
// records from `first` to recordCount.
bool readCounts(std::string_view bytes, std::uint32_t first, std::uint32_t recordCount, std::uint32_t &blank,
                std::uint64_t (&sizes)[EqualityIndex::kSpaces], std::uint64_t &distinct)
{
    if (first > recordCount)
        return false;
    if (bytes.size() < kCountsBytes)
        return false;
    std::uint32_t words[6];
    std::memcpy(words, bytes.data(), sizeof words);
    std::memcpy(&distinct, bytes.data() + 24, 8);
    if (words[0] != recordCount)
        return false;
    blank = words[1];
    std::uint64_t total = blank;
    for (int s = 0; s < EqualityIndex::kSpaces; ++s) {
        sizes[s] = words[2 + s];
        total += sizes[s];
    }
    return total == recordCount - first && distinct <= total;
}

} // namespace

void EqualityIndex::inPieces(const std::function<void(std::string_view)> &take,
                             const EqualityIndex *tail) const
{
    touchAll();
    const auto tailKeys = [tail](int s) { return tail ? tail->keys(s) : std::span<const std::uint64_t>(); };
    const auto tailRecords = [tail](int s) {
        return tail ? tail->records(s) : std::span<const std::uint32_t>();
    };
    const std::span<const std::uint32_t> tailBlank = tail ? tail->blank() : std::span<const std::uint32_t>();
    std::uint64_t sizes[kSpaces];
    std::uint64_t distinct = m_distinct + (tail ? tail->m_distinct : 0);
    for (int s = 0; s < kSpaces; ++s) {
        const std::span<const std::uint64_t> held = keys(s), past = tailKeys(s);
        sizes[s] = held.size() + past.size();
        // A key both hold counts once.
        for (std::size_t i = 0, j = 0; i < held.size() && j < past.size();) {
            if (held[i] < past[j]) {
                ++i;
            } else if (past[j] < held[i]) {
                ++j;
            } else {
                --distinct;
                const std::uint64_t key = held[i];
                while (i < held.size() && held[i] == key)
                    ++i;
                while (j < past.size() && past[j] == key)
                    ++j;
            }
        }
    }
    const Layout l = layoutOf(blank().size() + tailBlank.size(), sizes);
    char counts[kCountsBytes] = {};
    const std::uint32_t words[6] = {std::max(m_count, tail ? tail->m_count : 0),
                                    static_cast<std::uint32_t>(blank().size() + tailBlank.size()),
                                    static_cast<std::uint32_t>(sizes[0]),
                                    static_cast<std::uint32_t>(sizes[1]),
                                    static_cast<std::uint32_t>(sizes[2]),
                                    static_cast<std::uint32_t>(sizes[3])};
    std::memcpy(counts, words, sizeof words);
    std::memcpy(counts + 24, &distinct, 8);
    std::size_t at = 0;
    static constexpr char kZeros[8] = {};
    const auto give = [&](const auto span) {
        if (!span.empty())
            take(std::string_view(reinterpret_cast<const char *>(span.data()), span.size_bytes()));
        at += span.size_bytes();
    };
    const auto pad = [&](std::size_t where) {
        if (where > at)
            take(std::string_view(kZeros, where - at));
        at = where;
    };
    give(std::span<const char>(counts));
    pad(l.blank);
    give(blank());
    give(tailBlank);
    // A space both hold is handed over merged, a stretch at a time, in the order withTail makes.
    std::vector<char> stretch;
    const auto merged = [&](int s, bool keyWords) {
        const std::span<const std::uint64_t> held = keys(s), past = tailKeys(s);
        const std::span<const std::uint32_t> heldRecords = records(s), pastRecords = tailRecords(s);
        const std::size_t word = keyWords ? sizeof(std::uint64_t) : sizeof(std::uint32_t);
        stretch.clear();
        stretch.reserve(kPieceBytes + word);
        for (std::size_t i = 0, j = 0; i < held.size() || j < past.size();) {
            const bool fromTail = i == held.size() || (j < past.size() && past[j] < held[i]);
            const std::size_t n = fromTail ? j++ : i++;
            const char *from =
                keyWords ? reinterpret_cast<const char *>(&(fromTail ? past : held)[n])
                         : reinterpret_cast<const char *>(&(fromTail ? pastRecords : heldRecords)[n]);
            stretch.insert(stretch.end(), from, from + word);
            if (stretch.size() >= kPieceBytes) {
                give(std::span<const char>(stretch));
                stretch.clear();
            }
        }
        give(std::span<const char>(stretch));
    };
    for (int s = 0; s < kSpaces; ++s) {
        pad(l.keys[s]);
        if (tailKeys(s).empty())
            give(keys(s));
        else
            merged(s, true);
        pad(l.records[s]);
        if (tailKeys(s).empty())
            give(records(s));
        else
            merged(s, false);
    }
    pad(l.end);
}

std::string EqualityIndex::toBytes() const
{
    std::string out;
    inPieces([&out](std::string_view piece) { out += piece; });
    return out;
}

bool EqualityIndex::fromBytes(std::string_view bytes, std::uint32_t recordCount, std::uint32_t first)
{
    std::uint32_t blank = 0;
    std::uint64_t sizes[kSpaces] = {}, distinct = 0;
    if (!readCounts(bytes, first, recordCount, blank, sizes, distinct))
        return false;
    const Layout l = layoutOf(blank, sizes);
    if (bytes.size() != l.end)
        return false;
    EqualityIndex read;
    read.m_count = recordCount;
    auto take = [&bytes](std::size_t at, auto &words, std::size_t count) {
        words.resize(count);
        if (count > 0)
            std::memcpy(words.data(), bytes.data() + at, count * sizeof(words[0]));
    };
    take(l.blank, read.m_blank, blank);
    for (int s = 0; s < kSpaces; ++s) {
        take(l.keys[s], read.m_spaces[s].keys, sizes[s]);
        take(l.records[s], read.m_spaces[s].records, sizes[s]);
    }
    // Every record exactly once (there are as many entries as records), each group's records
    // ascending, the keys in order.
    std::vector<std::uint64_t> seen((size_t(recordCount - first) + 63) / 64);
    bool ok = true;
    auto see = [&](std::uint32_t record) {
        const bool inside = record >= first && record < recordCount;
        const std::uint32_t at = inside ? record - first : 0;
        const std::uint64_t bit = std::uint64_t{1} << (at & 63);
        std::uint64_t &word = seen[inside ? at >> 6 : 0];
        ok &= inside && !(word & bit);
        word |= bit;
    };
    const std::uint32_t *blanks = read.m_blank.data();
    for (size_t i = 0; i < read.m_blank.size(); ++i) {
        see(blanks[i]);
        ok &= i == 0 || blanks[i] > blanks[i - 1];
    }
    for (const Keys &space : read.m_spaces) {
        const std::uint64_t *keys = space.keys.data();
        const std::uint32_t *records = space.records.data();
        for (size_t i = 0; i < space.keys.size(); ++i) {
            see(records[i]);
            const bool sameKey = i > 0 && keys[i] == keys[i - 1];
            ok &= i == 0 || keys[i] > keys[i - 1] || (sameKey && records[i] > records[i - 1]);
            read.m_distinct += !sameKey;
        }
    }
    if (!ok || read.m_distinct != distinct)
        return false;
    *this = std::move(read);
    return true;
}

bool EqualityIndex::fromBacking(std::shared_ptr<const Backing> backing, const char *bytes, std::size_t size,
                                std::uint32_t recordCount)
{
    if (!backing || reinterpret_cast<std::uintptr_t>(bytes) % 8 != 0 || size < kCountsBytes)
        return false;
    backing->check(bytes, kCountsBytes);
    std::uint32_t blank = 0;
    std::uint64_t sizes[kSpaces] = {}, distinct = 0;
    if (!readCounts(std::string_view(bytes, size), 0, recordCount, blank, sizes, distinct))
        return false;
    const Layout l = layoutOf(blank, sizes);
    if (size != l.end)
        return false;
    EqualityIndex read;
    read.m_count = recordCount;
    read.m_distinct = static_cast<std::size_t>(distinct);
    read.m_mappedBlank = reinterpret_cast<const std::uint32_t *>(bytes + l.blank);
    read.m_mappedBlankSize = blank;
    for (int s = 0; s < kSpaces; ++s) {
        read.m_mapped[s] = {reinterpret_cast<const std::uint64_t *>(bytes + l.keys[s]),
                            reinterpret_cast<const std::uint32_t *>(bytes + l.records[s]),
                            static_cast<std::size_t>(sizes[s])};
    }
    read.m_backing = std::move(backing);
    *this = std::move(read);
    return true;
}

} // namespace platform
