// Decoded values of a table's numeric, logical and date columns, held as plain arrays.
//
// Sums, groupings and orderings read the same few columns of every record again and again;
// decoding the ASCII of the file each time and jumping across records hundreds of bytes long
// costs far more than reading an array. The owner decides when the arrays are stale.
#pragma once

#include "platform/dbase/DbfTypes.h"

#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace platform {

class CodePage;
class DbfTable;

class ColumnCache
{
public:
    // What a cell hands to SQL, decided once when the column is built.
    enum class Kind : std::uint8_t {
        Null,
        Integer,
        Real, // the value holds the bits of a double
        Date, // the value is year * 10000 + month * 100 + day
        Other // none of these: read the record itself
    };
    // Arrays of millions of cells are written once by the decoding pass, so they are not
    // cleared first (which would also touch every page before the pass's threads do).
    template <class T> struct Uncleared : std::allocator<T>
    {
        template <class U> struct rebind
        {
            using other = Uncleared<U>;
        };
        Uncleared() = default;
        template <class U> Uncleared(const Uncleared<U> &) noexcept {}
        template <class U> void construct(U *at) noexcept { ::new (static_cast<void *>(at)) U; }
    };
    // A held column: a 4-byte cell a record, or a 2-byte one when nearly all its values are
    // small. A cell holds the value itself in the column's own shape (a whole number, a date, or
    // a decimal number as its hundredths, say); a blank marks the null, and a value that does not
    // fit the cell is kept aside with its kind.
    class Column
    {
    public:
        Column(Kind kind, int decimals);
        Column(const Column &) = delete;
        Column &operator=(const Column &) = delete;

        // The row's kind, and its value as `decode` gives it.
        Kind at(std::size_t row, std::int64_t *value) const
        {
            std::int32_t cell;
            if (m_small.empty()) {
                cell = m_cells[row];
            } else {
                cell = m_small[row];
                if (cell <= kAsideSmall)
                    cell = cell == kNullSmall ? kNull : kAside;
            }
            if (cell > kAside) {
                *value = valueOf(cell);
                return m_kind;
            }
            if (cell == kNull) {
                *value = 0;
                return Kind::Null;
            }
            return aside(row, value);
        }
        // The kind and the value apart, as two arrays would give them.
        struct Kinds
        {
            const Column &column;
            Kind operator[](std::size_t row) const
            {
                std::int64_t value = 0;
                return column.at(row, &value);
            }
        };
        struct Values
        {
            const Column &column;
            std::int64_t operator[](std::size_t row) const
            {
                std::int64_t value = 0;
                column.at(row, &value);
                return value;
            }
        };
        const Kinds kinds{*this};
        const Values values{*this};

        const void *cellAddress(std::size_t row) const
        {
            return m_small.empty() ? static_cast<const void *>(m_cells.data() + row) : m_small.data() + row;
        }
        std::size_t bytes() const
        {
            return m_cells.size() * sizeof(std::int32_t) + m_small.size() * sizeof(std::int16_t) +
                   m_aside.size() * sizeof(Aside);
        }
        std::uint64_t lastUse = 0;

    private:
        friend class ColumnCache;
        static constexpr std::int32_t kNull = INT32_MIN;
        static constexpr std::int32_t kAside = INT32_MIN + 1;
        static constexpr std::int16_t kNullSmall = INT16_MIN;
        static constexpr std::int16_t kAsideSmall = INT16_MIN + 1;
        struct Aside
        {
            std::uint32_t row;
            Kind kind;
            std::int64_t value;
        };
        // Stores a decoded cell; one that does not fit the column's shape goes to `aside`.
        void put(std::uint32_t row, Kind kind, std::int64_t value, std::vector<Aside> &aside);
        Kind aside(std::size_t row, std::int64_t *value) const;
        std::int64_t valueOf(std::int32_t cell) const
        {
            return m_kind == Kind::Real ? std::bit_cast<std::int64_t>(double(cell) / m_scale) : cell;
        }
        // Once every cell is in: 2-byte cells when few values need more.
        void narrow();

        Kind m_kind;
        double m_scale = 1;
        std::vector<std::int32_t, Uncleared<std::int32_t>> m_cells;
        std::vector<std::int16_t, Uncleared<std::int16_t>> m_small; // in place of m_cells when held
        std::vector<Aside> m_aside; // by row
    };

    // Columns worth holding: numeric, logical and date (text is read from the file when asked).
    static bool cacheable(const DbfField &field);
    // At most this many columns of one table are held at once (each costs up to 4 bytes a record);
    // a statement that wants more reads the rest from the file.
    static constexpr size_t kMaxColumns = 8;

    void clear();
    // Records the arrays (and the deletion flags) cover: the file's count when they were built;
    // 0 while no column is held.
    std::uint32_t rows() const { return m_rows; }
    bool live(std::uint32_t row) const { return m_live[row] != 0; }
    void prefetchLive(size_t row) const { __builtin_prefetch(m_live.data() + row); }
    const Column *column(int field) const
    {
        return static_cast<size_t>(field) < m_columns.size() ? m_columns[static_cast<size_t>(field)].get()
                                                             : nullptr;
    }

    // Makes sure the deletion flags and every cacheable field of `wanted` are held for the
    // table's first `rows` records, decoding what is missing in one pass over the records.
    // Leaves the missing ones out when they would not fit kMaxColumns; dropping the least
    // recently used columns that `wanted` does not name to make room. True when it read the
    // records, false when everything wanted was held already.
    // Past `budget` bytes held, the held columns that `wanted` does not name are let go of first,
    // least recently used first.
    // pause, when given, is called on this thread between blocks of records as they are decoded
    // (a read that lets writers in: FolderLock::pausePoint); what it throws ends the decoding and
    // leaves nothing held of it.
    bool prepare(const DbfTable &table, const std::vector<int> &wanted, std::uint32_t rows,
                 std::size_t budget = SIZE_MAX, const std::function<void(std::uint32_t records)> &pause = {});
    // The bytes the arrays hold, and the bytes prepare would add for `wanted`.
    std::size_t bytes() const;
    std::size_t bytesToAdd(const DbfTable &table, const std::vector<int> &wanted, std::uint32_t rows) const;

    // The SQL view of a decoded value in the field's declared type (see sqlvalues::setResult).
    static Kind cell(const DbfField &field, const DbfValue &value, std::int64_t *out);
    // The same of a field's bytes in a record, as the arrays hold it.
    static Kind decode(const DbfField &field, const char *bytes, const CodePage &codePage, std::int64_t *out);

private:
    void decodeInto(const DbfTable &table, const std::vector<int> &fields, std::uint32_t rows, bool withLive,
                    const std::function<void(std::uint32_t records)> &pause);

    std::uint32_t m_rows = 0;
    std::vector<std::uint8_t, Uncleared<std::uint8_t>> m_live; // 1 for a record not deleted
    std::vector<std::unique_ptr<Column>> m_columns; // by field; null when not held
    std::uint64_t m_clock = 0;
};

} // namespace platform
