// An in-memory hash index of one column: value -> record numbers in file order.
//
// Built on the first equality lookup of the column and kept while the file stays the same,
// so that `WHERE IDOM = ?` and join lookups do not scan the table.
#pragma once

#include "platform/dbase/DbfTypes.h"
#include "platform/sql/ColumnCache.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3_value;

namespace platform {

class DbfTable;

class EqualityIndex
{
public:
    // Canonical key of a stored value; empty for a blank one (NULL equals nothing). Texts are keyed
    // under the Romanian collation the text columns declare, so "ŞTEFAN" and "ștefan" share a key.
    static std::string keyOf(const DbfValue &value);
    // Key of a value compared against the column, after the conversion SQLite applies for
    // the column's type. False when that comparison cannot be answered by this index
    // (another collation of types, a blob, a NULL): the caller then scans.
    static bool keyOfSql(const DbfField &field, sqlite3_value *value, std::string *key);

    // SQL order of keys: blank first, then numbers by value, then text keys byte by byte (which is
    // not the collation's order: only numeric columns are handed over ordered).
    static bool keyBefore(const std::string &a, const std::string &b);

    void build(const DbfTable &table, int field, std::uint32_t recordCount);
    // The same from the field's decoded column, which covers recordCount records.
    void build(const DbfTable &table, int field, std::uint32_t recordCount,
               const ColumnCache::Column &column);
    // Record numbers with that key, ascending; deleted records included.
    const std::vector<std::uint32_t> &find(const std::string &key) const;

    // Every record, grouped by value and the groups in SQL order (blank first, then numbers
    // ascending, then text); reversed with descending. Records at or past limit are left out.
    std::vector<std::int64_t> ordered(bool descending, std::uint32_t limit);

    // Keeps the index true after records changed: a record's old and new key.
    void replace(std::uint32_t record, const std::string &oldKey, const std::string &newKey);
    void add(std::uint32_t record, const std::string &key);

    std::uint32_t recordCount() const { return m_count; }
    size_t distinctKeys() const { return m_map.size(); }

private:
    std::unordered_map<std::string, std::vector<std::uint32_t>> m_map;
    std::vector<std::uint32_t> m_blank;                       // records with a blank value (NULL)
    std::vector<const std::vector<std::uint32_t> *> m_sorted; // groups in key order, built on demand
    std::uint32_t m_count = 0;
};

} // namespace platform
