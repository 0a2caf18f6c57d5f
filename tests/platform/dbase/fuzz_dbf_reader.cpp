// libFuzzer entry for the dBASE reader: any bytes either fail to open with DbfError or give
// a table whose every record and value can be read (a memo field may refuse a pointer past its
// file by name). Bytes after "QMEMO" stand for the table's memo file.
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
    // A table with memo fields carries its memo file after the mark.
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::string mark = "QMEMO";
    const std::size_t at = input.find(mark);
    const std::string memo = at == std::string::npos ? std::string() : input.substr(at + mark.size());
    std::unique_ptr<DbfTable> table;
    try {
        table = DbfTable::fromBytes(input.substr(0, at), "fuzz.dbf", at == std::string::npos ? nullptr : &memo);
    } catch (const DbfError &) {
        return 0;
    }
    table->refresh();
    std::size_t sink = 0;
    const int fields = static_cast<int>(table->fields().size());
    for (std::uint32_t r = 0; r < table->recordCount(); ++r) {
        sink += table->isDeleted(r) ? 1 : 0;
        for (int f = 0; f < fields; ++f) {
            DbfValue value;
            try {
                value = table->value(r, f);
            } catch (const DbfError &) {
                // A memo pointer past its file is refused by name; nothing else may throw.
                if (table->fields()[static_cast<std::size_t>(f)].type != 'M')
                    __builtin_trap();
                continue;
            }
            sink += value.index();
            if (const auto *text = std::get_if<std::string>(&value))
                sink += text->size();
        }
        // What is read must be writable back where the types allow it; a few records show
        // that, and keep the exceptions of refused values from slowing every run.
        if (r >= 8)
            continue;
        try {
            std::vector<DbfValue> values;
            for (int f = 0; f < fields; ++f)
                values.push_back(table->value(r, f));
            sink += table->encodeRecord(values).size();
        } catch (const DbfError &) {
        }
    }
    g_sink = sink;
    return 0;
}
