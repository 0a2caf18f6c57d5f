// Hash index keys: whole numbers (however stored) share one key space, so 5, 5.0 and a
// numeric field holding "5" meet; text keeps its own space and compares byte for byte.
#include "platform/sql/EqualityIndex.h"

#include "platform/dbase/DbfTable.h"
#include "platform/sql/RomanianCollation.h"
#include "platform/sql/SqlValues.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

namespace platform {

namespace {

std::string intKey(std::int64_t v)
{
    std::string key(9, 'i');
    std::memcpy(&key[1], &v, sizeof v);
    return key;
}

std::string realKey(double v)
{
    if (std::nearbyint(v) == v && std::fabs(v) < 9.2e18)
        return intKey(static_cast<std::int64_t>(v));
    std::string key(9, 'r');
    std::memcpy(&key[1], &v, sizeof v);
    return key;
}

std::string textKey(const std::string &text)
{
    size_t end = text.find_last_not_of(' ');
    return "t" + romanianKey(std::string_view(text).substr(0, end == std::string::npos ? 0 : end + 1));
}

const std::vector<std::uint32_t> noRecords;

} // namespace

std::string EqualityIndex::keyOf(const DbfValue &value)
{
    if (auto text = std::get_if<std::string>(&value))
        return textKey(*text);
    if (auto i = std::get_if<std::int64_t>(&value))
        return intKey(*i);
    if (auto r = std::get_if<double>(&value))
        return realKey(*r);
    if (auto date = std::get_if<DbfDate>(&value))
        return textKey(sqlvalues::isoDate(*date));
    if (auto flag = std::get_if<bool>(&value))
        return intKey(*flag ? 1 : 0);
    return {};
}

bool EqualityIndex::keyOfSql(const DbfField &field, sqlite3_value *value, std::string *key)
{
    const int type = sqlite3_value_type(value);
    if (sqlvalues::isNumeric(field)) {
        if (type == SQLITE_INTEGER) {
            *key = intKey(sqlite3_value_int64(value));
            return true;
        }
        if (type == SQLITE_FLOAT) {
            *key = realKey(sqlite3_value_double(value));
            return true;
        }
        if (type == SQLITE_TEXT) {
            // Numeric affinity turns well-formed numeric text into a number before comparing.
            const unsigned char *text = sqlite3_value_text(value);
            std::string s(reinterpret_cast<const char *>(text), sqlite3_value_bytes(value));
            std::int64_t i = 0;
            double r = 0;
            bool isInteger = false;
            if (!sqlvalues::parseNumber(s, &i, &r, &isInteger) || s.find_first_of(" \t") != std::string::npos)
                return false;
            *key = isInteger ? intKey(i) : realKey(r);
            return true;
        }
        return false;
    }
    if (type != SQLITE_TEXT)
        return false;
    const unsigned char *text = sqlite3_value_text(value);
    std::string s(reinterpret_cast<const char *>(text), sqlite3_value_bytes(value));
    // Stored text has no trailing blanks, so a key with them matches nothing; scanning says so too.
    if (!s.empty() && s.back() == ' ')
        return false;
    *key = "t" + romanianKey(s);
    return true;
}

void EqualityIndex::build(const DbfTable &table, int field, std::uint32_t recordCount)
{
    m_map.clear();
    m_blank.clear();
    m_sorted.clear();
    m_count = recordCount;
    for (std::uint32_t record = 0; record < recordCount; ++record) {
        std::string key = keyOf(table.value(record, field));
        if (key.empty())
            m_blank.push_back(record);
        else
            m_map[key].push_back(record);
    }
}

void EqualityIndex::build(const DbfTable &table, int field, std::uint32_t recordCount,
                          const ColumnCache::Column &column)
{
    m_map.clear();
    m_blank.clear();
    m_sorted.clear();
    m_count = recordCount;
    // Numbers are grouped by their binary value first: hashing a key text per record costs
    // more than the rest of the build.
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> whole;
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> fractional; // by the double's bits
    for (std::uint32_t record = 0; record < recordCount; ++record) {
        const std::int64_t v = column.values[record];
        switch (column.kinds[record]) {
        case ColumnCache::Kind::Null:
            m_blank.push_back(record);
            break;
        case ColumnCache::Kind::Integer:
            whole[v].push_back(record);
            break;
        case ColumnCache::Kind::Real: {
            const double r = std::bit_cast<double>(v);
            if (std::nearbyint(r) == r && std::fabs(r) < 9.2e18)
                whole[static_cast<std::int64_t>(r)].push_back(record);
            else
                fractional[v].push_back(record);
            break;
        }
        default: {
            std::string key = keyOf(table.value(record, field));
            if (key.empty())
                m_blank.push_back(record);
            else
                m_map[key].push_back(record);
        }
        }
    }
    auto adopt = [this](const std::string &key, std::vector<std::uint32_t> &&records) {
        std::vector<std::uint32_t> &group = m_map[key];
        if (group.empty()) {
            group = std::move(records);
        } else {
            std::vector<std::uint32_t> merged;
            merged.reserve(group.size() + records.size());
            std::merge(group.begin(), group.end(), records.begin(), records.end(),
                       std::back_inserter(merged));
            group = std::move(merged);
        }
    };
    for (auto &[value, records] : whole)
        adopt(intKey(value), std::move(records));
    for (auto &[bits, records] : fractional)
        adopt(realKey(std::bit_cast<double>(bits)), std::move(records));
}

bool EqualityIndex::keyBefore(const std::string &a, const std::string &b)
{
    if (a.empty() || b.empty())
        return a.empty() && !b.empty();
    auto number = [](const std::string &key) -> long double {
        if (key[0] == 'i') {
            std::int64_t v;
            std::memcpy(&v, &key[1], sizeof v);
            return static_cast<long double>(v);
        }
        double v;
        std::memcpy(&v, &key[1], sizeof v);
        return v;
    };
    const bool textA = a[0] == 't', textB = b[0] == 't';
    if (textA || textB)
        return textA == textB ? a < b : textB;
    return number(a) < number(b);
}

std::vector<std::int64_t> EqualityIndex::ordered(bool descending, std::uint32_t limit)
{
    if (m_sorted.size() != m_map.size()) {
        std::vector<const std::string *> keys;
        keys.reserve(m_map.size());
        for (const auto &entry : m_map)
            keys.push_back(&entry.first);
        std::sort(keys.begin(), keys.end(),
                  [](const std::string *a, const std::string *b) { return keyBefore(*a, *b); });
        m_sorted.clear();
        for (const std::string *key : keys)
            m_sorted.push_back(&m_map.find(*key)->second);
    }
    std::vector<std::int64_t> rows;
    rows.reserve(m_count);
    auto append = [&](const std::vector<std::uint32_t> &group) {
        for (std::uint32_t record : group) {
            if (record < limit)
                rows.push_back(record);
        }
    };
    if (!descending)
        append(m_blank);
    if (descending) {
        for (auto it = m_sorted.rbegin(); it != m_sorted.rend(); ++it)
            append(**it);
    } else {
        for (const auto *group : m_sorted)
            append(*group);
    }
    if (descending)
        append(m_blank);
    return rows;
}

const std::vector<std::uint32_t> &EqualityIndex::find(const std::string &key) const
{
    auto it = m_map.find(key);
    return it == m_map.end() ? noRecords : it->second;
}

void EqualityIndex::replace(std::uint32_t record, const std::string &oldKey, const std::string &newKey)
{
    if (oldKey == newKey)
        return;
    m_sorted.clear();
    auto &oldGroup = oldKey.empty() ? m_blank : m_map[oldKey];
    auto at = std::lower_bound(oldGroup.begin(), oldGroup.end(), record);
    if (at != oldGroup.end() && *at == record)
        oldGroup.erase(at);
    if (!oldKey.empty() && oldGroup.empty())
        m_map.erase(oldKey);
    auto &newGroup = newKey.empty() ? m_blank : m_map[newKey];
    newGroup.insert(std::lower_bound(newGroup.begin(), newGroup.end(), record), record);
}

void EqualityIndex::add(std::uint32_t record, const std::string &key)
{
    m_sorted.clear();
    if (key.empty())
        m_blank.push_back(record);
    else
        m_map[key].push_back(record);
    if (record >= m_count)
        m_count = record + 1;
}

} // namespace platform
