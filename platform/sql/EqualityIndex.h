// The index of one column: every record under the key of its value, the keys sorted, so that
// an equality lookup, and a range of numbers or dates, is a binary search.
//
// Twelve bytes a record and one pass over the file to build; immutable once built, so the
// connections of a process share it for as long as the file stays as it was (IndexStore),
// and a commit of ours makes a new one from the old with its changes.
#pragma once

#include "platform/dbase/DbfTypes.h"
#include "platform/sql/ColumnCache.h"
#include "platform/sql/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3_value;

namespace platform {

class DbfTable;

class EqualityIndex
{
public:
    // A value's key. Within a space the bits sort as the values do (text excepted).
    struct Key
    {
        enum class Space : std::uint8_t {
            Blank,    // NULL: equals nothing
            Whole,    // a whole number, however stored: 5, 5.0 and a numeric field holding "5" meet
            Fraction, // any other number
            Date,     // a calendar date, year * 10000 + month * 100 + day
            Text,     // a hash of the text's collation key: equal texts share it, a few others may
        };
        Space space = Space::Blank;
        std::uint64_t bits = 0;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash
    {
        std::size_t operator()(const Key &key) const noexcept;
    };
    static constexpr int kSpaces = 4; // the spaces after Blank

    // The key of a stored value.
    static Key keyOf(const DbfValue &value);
    // Key of a value compared against the column, after the conversion SQLite applies for
    // the column's type. False when that comparison cannot be answered by this index
    // (another collation of types, a blob, a NULL, a date that is not "YYYY-MM-DD"): the
    // caller then scans.
    static bool keyOfSql(const DbfField &field, sqlite3_value *value, Key *key);
    // The same for a value bound to a statement.
    static bool keyOfValue(const DbfField &field, const Value &value, Key *key);
    // Whether the column's keys are ordered as SQL orders its values (numbers and dates), so
    // that a range of values is a range of keys.
    static bool ordersValues(const DbfField &field);
    // SQL order of keys: blank first, then numbers by value, then dates, then texts (by their
    // hash, which is no order of theirs: only numbers and dates are handed over ordered).
    static bool keyBefore(const Key &a, const Key &b);

    // pause, when given, is called on this thread between blocks of the records read (a read
    // that lets writers in: FolderLock::pausePoint); what it throws ends the build, the index
    // left empty.
    using Pause = std::function<void(std::uint32_t records)>;
    void build(const DbfTable &table, int field, std::uint32_t recordCount, const Pause &pause = {});
    // The index of the records from `first` on alone, for recordCount records: those another
    // workstation appended past an index file that holds the ones before them.
    void buildFrom(const DbfTable &table, int field, std::uint32_t first, std::uint32_t recordCount,
                   const Pause &pause = {});
    // The same from the field's decoded column, which covers recordCount records.
    void build(const DbfTable &table, int field, std::uint32_t recordCount,
               const ColumnCache::Column &column);

    // Record numbers with that key, ascending; deleted records included.
    std::span<const std::uint32_t> find(const Key &key) const;

    // One end of a range: the key of a number (Whole or Fraction) or of a date.
    struct Bound
    {
        Key key;
        bool strict = false; // > or < rather than >= or <=
    };
    // Records whose value lies between the bounds (a missing bound is open), ascending; blank
    // values never do. Only for columns whose keys order their values (ordersValues).
    std::vector<std::uint32_t> range(const Bound *lower, const Bound *upper) const;
    // Whether range would take a record of that key.
    static bool inRange(const Key &key, const Bound *lower, const Bound *upper);
    // How many records range() would give, from the keys alone: the two ends are searched and
    // nothing between them is read.
    std::size_t countBetween(const Bound *lower, const Bound *upper) const;

    // Every record, grouped by value and the groups in SQL order (blank first, then numbers
    // ascending, then dates); reversed with descending. Records at or past limit are left out.
    // For columns whose keys order their values.
    std::vector<std::int64_t> ordered(bool descending, std::uint32_t limit) const;

    // A record's key after a commit: its old one (Blank for a record the commit appended)
    // and its new one.
    struct Change
    {
        std::uint32_t record = 0;
        Key oldKey;
        Key newKey;
    };
    // This index with the changes made, for recordCount records.
    EqualityIndex withChanges(std::vector<Change> changes, std::uint32_t recordCount) const;
    // This index and the index of the records past it (buildFrom from this one's record count on)
    // as one, the same as a build over all of them. Throws Damaged as the reads of a backing do.
    EqualityIndex withTail(const EqualityIndex &tail) const;
    // Indexes of records that follow each other (each one's records all past the one before's,
    // as buildFrom makes them) as one.
    static EqualityIndex joined(std::vector<EqualityIndex> pieces);
    // The same in place, when every change appends a record whose key sorts at the end of its
    // space (new ids, numbers and dates): false, nothing changed, otherwise.
    bool appendAtEnd(std::vector<Change> changes, std::uint32_t recordCount);

    std::uint32_t recordCount() const { return m_count; }
    // Distinct keys, blank not counted (a text hash shared by two texts counts once).
    std::size_t distinctKeys() const { return m_distinct; }
    std::size_t memoryBytes() const;

    // The index as bytes and back, for the file beside the table; its arrays start at multiples
    // of eight bytes, so that they can be read in place. fromBytes is given bytes from outside:
    // false, the index untouched, unless every record of recordCount stands exactly once under a
    // key, in order.
    std::string toBytes() const;
    // The same bytes handed over in pieces, in order, without a copy of them all (the arrays'
    // own memory and the padding between them); with a tail, the bytes of withTail(*tail) without
    // the merged index being made.
    void inPieces(const std::function<void(std::string_view)> &take,
                  const EqualityIndex *tail = nullptr) const;
    // With a first record, the bytes of an index of the records from it on alone (buildFrom).
    bool fromBytes(std::string_view bytes, std::uint32_t recordCount, std::uint32_t first = 0);

    // The memory of an index file, read in place: each block of it is checked the first time the
    // index reads it, and a block that is not as written throws Damaged.
    class Backing
    {
    public:
        virtual ~Backing() = default;
        virtual void check(const void *data, std::size_t bytes) const = 0;
    };
    class Damaged : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };
    // The index over toBytes' bytes in the backing's memory (aligned to eight bytes), kept alive
    // with it. False when the counts do not describe recordCount records in exactly `size` bytes;
    // the keys' order is trusted to the blocks' checks.
    bool fromBacking(std::shared_ptr<const Backing> backing, const char *bytes, std::size_t size,
                     std::uint32_t recordCount);

private:
    // Reads the arrays in place, as ordered() does, one entry at a time.
    friend class OrderedWalk;

    struct Keys
    {
        std::vector<std::uint64_t> keys; // sorted; ties by record
        std::vector<std::uint32_t> records;
    };
    static int slot(Key::Space space) { return static_cast<int>(space) - 1; }
    void finish(); // sorts what the build gathered and counts the keys
    // The arrays, held or in a backing.
    std::span<const std::uint64_t> keys(int space) const;
    std::span<const std::uint32_t> records(int space) const;
    std::span<const std::uint32_t> blank() const;
    void touch(const void *data, std::size_t bytes) const;
    void touchAll() const; // checks every block of a backing, for the uses that read everything
    // The first place from low on in sorted keys where before(key) no longer holds (it holds for a
    // prefix), reading as few blocks of a backing as it can when it knows the key sought.
    template <typename Before>
    std::size_t firstNot(std::span<const std::uint64_t> sorted, std::size_t low,
                         std::optional<std::uint64_t> target, Before before) const;
    // Calls take(space, from, to) for each run [from, to) of a space's keys between the bounds.
    template <typename Take> void spansBetween(const Bound *lower, const Bound *upper, Take &&take) const;

    Keys m_spaces[kSpaces];
    std::vector<std::uint32_t> m_blank; // records with a blank value, ascending
    std::uint32_t m_count = 0;
    std::size_t m_distinct = 0;
    std::shared_ptr<const Backing> m_backing; // when the arrays below are read in place
    struct Mapped
    {
        const std::uint64_t *keys = nullptr;
        const std::uint32_t *records = nullptr;
        std::size_t size = 0;
    };
    Mapped m_mapped[kSpaces];
    const std::uint32_t *m_mappedBlank = nullptr;
    std::size_t m_mappedBlankSize = 0;
};

} // namespace platform
