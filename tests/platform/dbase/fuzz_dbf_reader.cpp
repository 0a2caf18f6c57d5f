// libFuzzer entry for the dBASE reader: any bytes either fail to open with DbfError or give
// a table whose every record and value can be read.
#include "platform/dbase/DbfTable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Keeps the reads from being optimised away.
static volatile std::size_t g_sink = 0;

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
    std::size_t sink = 0;
    const int fields = static_cast<int>(table->fields().size());
    for (std::uint32_t r = 0; r < table->recordCount(); ++r) {
        sink += table->isDeleted(r) ? 1 : 0;
        for (int f = 0; f < fields; ++f) {
            const DbfValue value = table->value(r, f);
            sink += value.index();
            if (const auto *text = std::get_if<std::string>(&value))
                sink += text->size();
        }
        // What is read must be writable back where the types allow it; a few records show
        // that, and keep the exceptions of refused values from slowing every run.
        if (r >= 8)
            continue;
        std::vector<DbfValue> values;
        for (int f = 0; f < fields; ++f)
            values.push_back(table->value(r, f));
        try {
            sink += table->encodeRecord(values).size();
        } catch (const DbfError &) {
        }
    }
    g_sink = sink;
    return 0;
}
