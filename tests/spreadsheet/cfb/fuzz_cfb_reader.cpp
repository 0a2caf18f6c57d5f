// Fuzzes the compound-file reader: any bytes are opened as a compound file and
// every stream of every storage is read. Only the engine's exception may come out.
#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/cfb/TXlsStorage.h"
#include "spreadsheet/core/EExcelException.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        spreadsheet::TOle2Storage storage(std::vector<std::uint8_t>(data, data + size));
        spreadsheet::TXlsStorageList list;
        spreadsheet::TXlsStorage::LoadFromStorage(list, storage, true);
    } catch (const spreadsheet::EExcelException &) {
    }
    return 0;
}
