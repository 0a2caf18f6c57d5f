// One pass over the records decodes every wanted column: the records are long and the fields
// short, so reading them column by column would walk the whole file once per column.
#include "platform/sql/ColumnCache.h"

#include "platform/dbase/CodePage.h"
#include "platform/dbase/DbfTable.h"
#include "platform/dbase/FieldCodec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// Records read at a time while decoding: small enough for the processor's cache.
constexpr size_t kBlockBytes = 256 * 1024;
// A table of millions of records is decoded by up to this many threads, each taking at least
// kRowsPerPart records.
constexpr std::uint32_t kMaxParts = 4;
constexpr std::uint32_t kRowsPerPart = 250000;

bool integerField(const DbfField &field)
{
    return field.type == 'L' || (field.type == 'N' && field.decimals == 0);
}

// A numeric field in its common shape, as the cache stores it; false when the table's own
// decoder must read it.
bool quickNumber(const char *p, const DbfField &field, ColumnCache::Kind *kind, std::int64_t *out)
{
    PlainNumber number;
    if (!scanPlainNumber(p, field.length, number))
        return false;
    if (number.blank) {
        *kind = ColumnCache::Kind::Null;
        return true;
    }
    if (!number.point) {
        if (integerField(field)) {
            *kind = ColumnCache::Kind::Integer;
            *out = number.mantissa;
        } else {
            *kind = ColumnCache::Kind::Real;
            *out = std::bit_cast<std::int64_t>(static_cast<double>(number.mantissa));
        }
        return true;
    }
    const double value = number.value();
    if (integerField(field) && number.fraction == 0) {
        // "12." in a whole-number column: a whole number all the same.
        *kind = ColumnCache::Kind::Integer;
        *out = number.mantissa;
    } else if (integerField(field) && std::nearbyint(value) == value) {
        *kind = ColumnCache::Kind::Integer;
        *out = static_cast<std::int64_t>(value);
    } else {
        *kind = ColumnCache::Kind::Real;
        *out = std::bit_cast<std::int64_t>(value);
    }
    return true;
}

} // namespace

bool ColumnCache::cacheable(const DbfField &field)
{
    return field.type == 'N' || field.type == 'F' || field.type == 'L' || field.type == 'D';
}

ColumnCache::Kind ColumnCache::cell(const DbfField &field, const DbfValue &value, std::int64_t *out)
{
    if (auto i = std::get_if<std::int64_t>(&value)) {
        if (integerField(field)) {
            *out = *i;
            return Kind::Integer;
        }
        *out = std::bit_cast<std::int64_t>(static_cast<double>(*i));
        return Kind::Real;
    }
    if (auto r = std::get_if<double>(&value)) {
        // A whole-number column holding a fraction (a file written elsewhere) keeps the fraction.
        if (integerField(field) && std::nearbyint(*r) == *r && std::fabs(*r) < 9.2e18) {
            *out = static_cast<std::int64_t>(*r);
            return Kind::Integer;
        }
        *out = std::bit_cast<std::int64_t>(*r);
        return Kind::Real;
    }
    if (auto flag = std::get_if<bool>(&value)) {
        *out = *flag ? 1 : 0;
        return Kind::Integer;
    }
    if (auto date = std::get_if<DbfDate>(&value)) {
        *out = std::int64_t(date->year) * 10000 + date->month * 100 + date->day;
        return Kind::Date;
    }
    if (std::holds_alternative<std::monostate>(value))
        return Kind::Null;
    return Kind::Other;
}

ColumnCache::Kind ColumnCache::decode(const DbfField &field, const char *bytes, const CodePage &codePage,
                                      std::int64_t *out)
{
    Kind kind = Kind::Null;
    *out = 0;
    if (field.type != 'N' || !quickNumber(bytes, field, &kind, out))
        kind = cell(field, decodeField(field, bytes, codePage), out);
    return kind;
}

void ColumnCache::clear()
{
    m_rows = 0;
    m_live.clear();
    m_live.shrink_to_fit();
    m_columns.clear();
}

namespace {

// What one cell of a held column costs, values aside.
constexpr std::size_t kCellBytes = sizeof(std::int32_t);

// The shape of a field's held column.
ColumnCache::Kind columnKind(const DbfField &field)
{
    if (field.type == 'D')
        return ColumnCache::Kind::Date;
    return integerField(field) ? ColumnCache::Kind::Integer : ColumnCache::Kind::Real;
}

} // namespace

ColumnCache::Column::Column(Kind kind, int decimals) : m_kind(kind)
{
    // A decimal number is held as a whole number of its smallest unit when that gives back the
    // very double; 10^15 is as far as a double holds every power of ten and its multiples.
    for (int i = 0; i < std::clamp(decimals, 0, 15); ++i)
        m_scale *= 10;
}

void ColumnCache::Column::put(std::uint32_t row, Kind kind, std::int64_t value, std::vector<Aside> &aside)
{
    if (kind == Kind::Null) {
        m_cells[row] = kNull;
        return;
    }
    if (kind == m_kind) {
        if (kind != Kind::Real) {
            if (value > kAside && value <= INT32_MAX) {
                m_cells[row] = static_cast<std::int32_t>(value);
                return;
            }
        } else {
            // Checked against the value itself: -0, fractions finer than the field's and
            // numbers beyond a cell go aside.
            const double scaled = std::nearbyint(std::bit_cast<double>(value) * m_scale);
            if (scaled > double(kAside) && scaled <= double(INT32_MAX)) {
                const auto cell = static_cast<std::int32_t>(scaled);
                if (std::bit_cast<std::int64_t>(double(cell) / m_scale) == value) {
                    m_cells[row] = cell;
                    return;
                }
            }
        }
    }
    m_cells[row] = kAside;
    aside.push_back({row, kind, value});
}

ColumnCache::Kind ColumnCache::Column::aside(std::size_t row, std::int64_t *value) const
{
    const auto found = std::lower_bound(m_aside.begin(), m_aside.end(), row,
                                        [](const Aside &a, std::size_t r) { return a.row < r; });
    *value = found->value;
    return found->kind;
}

void ColumnCache::Column::narrow()
{
    const auto small = [](std::int32_t cell) { return cell > kAsideSmall && cell <= INT16_MAX; };
    std::size_t outside = 0;
    for (const std::int32_t cell : m_cells)
        outside += cell > kAside && !small(cell);
    // Each value aside costs as much as eight cells.
    if (outside > m_cells.size() / 100)
        return;
    decltype(m_small) cells(m_cells.size());
    std::vector<Aside> moved;
    moved.reserve(outside);
    for (std::size_t row = 0; row < m_cells.size(); ++row) {
        const std::int32_t cell = m_cells[row];
        if (small(cell)) {
            cells[row] = static_cast<std::int16_t>(cell);
        } else if (cell == kNull) {
            cells[row] = kNullSmall;
        } else {
            cells[row] = kAsideSmall;
            if (cell != kAside)
                moved.push_back({static_cast<std::uint32_t>(row), m_kind, valueOf(cell)});
        }
    }
    std::vector<Aside> merged;
    merged.reserve(m_aside.size() + moved.size());
    std::merge(m_aside.begin(), m_aside.end(), moved.begin(), moved.end(), std::back_inserter(merged),
               [](const Aside &a, const Aside &b) { return a.row < b.row; });
    // Nothing changes until everything is there.
    m_aside.swap(merged);
    m_small.swap(cells);
    decltype(m_cells)().swap(m_cells);
}

std::size_t ColumnCache::bytes() const
{
    std::size_t total = m_live.size();
    for (const auto &column : m_columns)
        total += column ? column->bytes() : 0;
    return total;
}

std::size_t ColumnCache::bytesToAdd(const DbfTable &table, const std::vector<int> &wanted,
                                    std::uint32_t rows) const
{
    const auto &fields = table.fields();
    const bool fresh = m_columns.size() != fields.size() || rows != m_rows;
    std::size_t total = fresh ? rows : 0;
    std::vector<int> counted;
    for (int field : wanted) {
        if (field < 0 || static_cast<size_t>(field) >= fields.size() ||
            !cacheable(fields[static_cast<size_t>(field)]) ||
            std::find(counted.begin(), counted.end(), field) != counted.end())
            continue;
        counted.push_back(field);
        if (fresh || !m_columns[static_cast<size_t>(field)])
            total += std::size_t(rows) * kCellBytes;
    }
    return total;
}

bool ColumnCache::prepare(const DbfTable &table, const std::vector<int> &wanted, std::uint32_t rows,
                          std::size_t budget, const std::function<void(std::uint32_t records)> &pause)
{
    const auto &fields = table.fields();
    const bool fresh = m_columns.size() != fields.size() || rows != m_rows;
    if (fresh) {
        clear();
        m_columns.resize(fields.size());
    }
    ++m_clock;
    std::vector<int> missing;
    for (int field : wanted) {
        if (field < 0 || static_cast<size_t>(field) >= fields.size() ||
            !cacheable(fields[static_cast<size_t>(field)]))
            continue;
        if (Column *held = m_columns[static_cast<size_t>(field)].get())
            held->lastUse = m_clock;
        else if (std::find(missing.begin(), missing.end(), field) == missing.end())
            missing.push_back(field);
    }
    if (missing.empty())
        return false;
    size_t held = 0;
    for (const auto &column : m_columns)
        held += column != nullptr;
    const std::size_t adding = missing.size() * std::size_t(rows) * kCellBytes + (fresh ? rows : 0);
    std::size_t heldBytes = bytes();
    while (held + missing.size() > kMaxColumns || (held > 0 && heldBytes + adding > budget)) {
        // Drop the column used longest ago, but none this statement reads.
        size_t victim = m_columns.size();
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i] && m_columns[i]->lastUse != m_clock &&
                (victim == m_columns.size() || m_columns[i]->lastUse < m_columns[victim]->lastUse))
                victim = i;
        }
        if (victim == m_columns.size())
            break;
        heldBytes -= m_columns[victim]->bytes();
        m_columns[victim].reset();
        --held;
    }
    if (held + missing.size() > kMaxColumns)
        missing.resize(kMaxColumns - held);
    try {
        decodeInto(table, missing, rows, fresh, pause);
    } catch (...) {
        // Columns half decoded are no columns.
        clear();
        throw;
    }
    return true;
}

void ColumnCache::decodeInto(const DbfTable &table, const std::vector<int> &fieldNumbers, std::uint32_t rows,
                             bool withLive, const std::function<void(std::uint32_t records)> &pause)
{
    const auto &fields = table.fields();
    m_rows = rows;
    if (withLive)
        m_live.resize(rows);
    std::vector<Column *> columns;
    std::vector<const DbfField *> described;
    for (int field : fieldNumbers) {
        const DbfField &declared = fields[static_cast<size_t>(field)];
        auto column = std::make_unique<Column>(columnKind(declared), declared.decimals);
        column->m_cells.resize(rows);
        column->lastUse = m_clock;
        columns.push_back(column.get());
        described.push_back(&declared);
        m_columns[static_cast<size_t>(field)] = std::move(column);
    }
    const char *mapped = rows ? table.recordData(0) : nullptr;
    const CodePage &codePage = CodePage::forLanguageDriver(table.languageDriver());
    const size_t stride = static_cast<size_t>(table.recordLength());
    // The records are read in blocks into one buffer rather than through the map: the kernel
    // copies a block faster than the scattered first touches of its pages, and the fields
    // then come out of a buffer that stays in the processor's cache. The price: the map stays
    // untouched, and the first touch of each of its pages (about a microsecond a page on a
    // virtual machine, still there after MADV_POPULATE_READ, paid again for every new map)
    // falls on the lookups that follow, record by record. Decoding through the map instead
    // moves that cost (some 60 ms for 600,000 invoices) into this pass.
    const std::uint32_t perBlock = static_cast<std::uint32_t>(std::max<size_t>(1, kBlockBytes / stride));
    // Only this thread pauses; the other parts go on reading records the pause leaves as they are.
    const std::thread::id self = std::this_thread::get_id();
    const auto decodeRange = [&](std::uint32_t from, std::uint32_t to,
                                 std::vector<std::vector<Column::Aside>> &aside) {
        aside.resize(columns.size());
        const auto block = std::make_unique_for_overwrite<char[]>(size_t(perBlock) * stride);
        const bool pausing = pause && std::this_thread::get_id() == self;
        for (std::uint32_t first = from; first < to; first += perBlock) {
            if (pausing)
                pause(perBlock);
            const std::uint32_t count = std::min(perBlock, to - first);
            const char *base = mapped + size_t(first) * stride;
            if (table.readFileInto(table.headerLength() + std::uint64_t(first) * stride, block.get(),
                                   size_t(count) * stride) == size_t(count) * stride)
                base = block.get();
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint32_t row = first + i;
                const char *record = base + size_t(i) * stride;
                if (withLive)
                    m_live[row] = record[0] == ' ';
                for (size_t c = 0; c < columns.size(); ++c) {
                    const DbfField &field = *described[c];
                    std::int64_t value = 0;
                    // Decoded from the block read, never through the map (whose pages would each
                    // be touched: the whole file counted again as the process's memory).
                    const Kind kind = decode(field, record + field.offset, codePage, &value);
                    columns[c]->put(row, kind, value, aside[c]);
                }
            }
        }
    };
    // A large table is read in a few parts at once: copying the file's pages and decoding them
    // take longer than the statement's own pass over the arrays.
    const std::uint32_t parts =
        rows < kRowsPerPart ? 1
                            : std::min<std::uint32_t>({kMaxParts, rows / kRowsPerPart,
                                                       std::max(1u, std::thread::hardware_concurrency())});
    // Each part's values aside, in the parts' order: together, in the rows' order.
    std::vector<std::vector<std::vector<Column::Aside>>> aside(std::max(1u, parts));
    // Narrowing is only a saving: a column without the memory for it stays as it is, whole.
    const auto narrow = [](Column *column) {
        try {
            column->narrow();
        } catch (const std::bad_alloc &) {
        }
    };
    const auto gatherAside = [&] {
        for (size_t c = 0; c < columns.size(); ++c) {
            for (auto &part : aside) {
                if (c < part.size())
                    columns[c]->m_aside.insert(columns[c]->m_aside.end(), part[c].begin(), part[c].end());
            }
            columns[c]->m_aside.shrink_to_fit();
        }
        // Long columns are looked over each on a thread of its own, the last on this one.
        std::vector<std::thread> narrowing;
        struct Joined
        {
            std::vector<std::thread> &threads;
            ~Joined()
            {
                for (auto &thread : threads)
                    thread.join();
            }
        } joined{narrowing};
        for (size_t c = 0; c < columns.size(); ++c) {
            if (rows >= kRowsPerPart && c + 1 < columns.size()) {
                try {
                    narrowing.emplace_back(narrow, columns[c]);
                    continue;
                } catch (const std::system_error &) {
                    // No thread to be had: this one does it.
                }
            }
            narrow(columns[c]);
        }
    };
    if (parts <= 1) {
        decodeRange(0, rows, aside[0]);
        gatherAside();
        return;
    }
    // Each part takes whole blocks.
    const std::uint32_t share = (rows / parts + perBlock - 1) / perBlock * perBlock;
    std::vector<std::thread> helpers;
    std::vector<std::exception_ptr> failures(parts);
    for (std::uint32_t part = 1; part < parts; ++part) {
        const std::uint32_t from = std::min(rows, part * share);
        const std::uint32_t to = part + 1 == parts ? rows : std::min(rows, from + share);
        helpers.emplace_back([&, part, from, to] {
            try {
                decodeRange(from, to, aside[part]);
            } catch (...) {
                failures[part] = std::current_exception();
            }
        });
    }
    try {
        decodeRange(0, std::min(rows, share), aside[0]);
    } catch (...) {
        failures[0] = std::current_exception();
    }
    for (auto &helper : helpers)
        helper.join();
    for (const auto &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    gatherAside();
}

} // namespace platform
