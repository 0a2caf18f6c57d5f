// libFuzzer entry for the SQL layer's own decoders: the column cache and its quick numeric
// scanner must hand SQL exactly what the table's general decoder reads, for any bytes that
// open as a table.
#include "platform/dbase/DbfTable.h"
#include "platform/sql/ColumnCache.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace platform;
    std::unique_ptr<DbfTable> table;
    try {
        table = DbfTable::fromBytes(std::string(reinterpret_cast<const char *>(data), size), "fuzz.dbf");
    } catch (const DbfError &) {
        return 0;
    }
    table->refresh();
    const auto &fields = table->fields();
    std::vector<int> wanted;
    for (size_t f = 0; f < fields.size() && wanted.size() < ColumnCache::kMaxColumns; ++f) {
        if (ColumnCache::cacheable(fields[f]))
            wanted.push_back(static_cast<int>(f));
    }
    ColumnCache cache;
    try {
        cache.prepare(*table, wanted, table->recordCount());
    } catch (const DbfError &) {
        return 0;
    }
    for (std::uint32_t r = 0; r < cache.rows(); ++r) {
        if (cache.live(r) != !table->isDeleted(r))
            __builtin_trap();
        for (int f : wanted) {
            const ColumnCache::Column *column = cache.column(f);
            if (!column)
                continue;
            std::int64_t expected = 0;
            const ColumnCache::Kind kind =
                ColumnCache::cell(fields[static_cast<size_t>(f)], table->value(r, f), &expected);
            if (column->kinds[r] != kind)
                __builtin_trap();
            if (kind != ColumnCache::Kind::Null && kind != ColumnCache::Kind::Other &&
                column->values[r] != expected)
                __builtin_trap();
        }
    }
    return 0;
}
