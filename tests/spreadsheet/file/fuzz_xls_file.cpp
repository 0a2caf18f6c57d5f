// Arbitrary bytes opened as a workbook through the file object: the engine's
// error or a loaded workbook that saves again, never a crash.
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/core/MemoryStream.h"
#include "spreadsheet/file/TXLSFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace spreadsheet;
    TXLSFile file(nullptr, true);
    file.Connect();
    try {
        MemoryStream input(data, size);
        file.OpenStream(input);
        for (int sheet = 1; sheet <= file.SheetCount(); ++sheet) {
            file.SetActiveSheet(sheet);
            for (int row = 1; row <= std::min(file.MaxRow(), 20); ++row)
                file.GetCellValue(row, 1);
        }
        MemoryStream output;
        file.Save(true, std::string(), nullptr, nullptr, &output);
    } catch (const EExcelException &) {
    }
    return 0;
}
