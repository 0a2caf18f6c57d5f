// libFuzzer target: bytes read as a "Workbook" stream through the record
// reader, the shared-string table loaded, sorted, saved and read again, text
// cells attached. Bad input must end in the engine's error, never a crash.
#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TLabelSSTRecord.h"
#include "spreadsheet/biff/TSST.h"
#include "spreadsheet/biff/TSSTRecord.h"
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/core/MemoryStream.h"

#include <cstdlib>

using namespace spreadsheet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        // The table outlives the text cells that hold references into it.
        TSST table(0x1000);
        MemoryStream stream(data, size);
        RecordStreamContents contents = ReadRecordStream(stream);

        // A verbatim write gives back the bytes that were read, and a second
        // round changes nothing.
        MemoryStream copy;
        WriteRecordStream(contents, copy);
        if (copy.Bytes() != std::vector<std::uint8_t>(data, data + size))
            std::abort();
        copy.Seek(0);
        MemoryStream second;
        WriteRecordStream(ReadRecordStream(copy), second);
        if (second.Bytes() != copy.Bytes())
            std::abort();

        for (const auto &record : contents.Records)
            if (const auto *sst = dynamic_cast<const TSSTRecord *>(record.get())) {
                table.LoadFromSSTRecord(*sst);
                break;
            }
        for (auto &record : contents.Records)
            if (auto *label = dynamic_cast<TLabelSSTRecord *>(record.get()))
                label->AttachToSST(table);
        table.Sort();
        table.DropUnused();
        MemoryStream saved;
        const std::int64_t expected = table.TotalSize();
        table.SaveToStream(saved);
        if (static_cast<std::int64_t>(saved.Size()) != expected)
            std::abort();
        saved.Seek(0);
        RecordStreamContents again = ReadRecordStream(saved);
        const auto *sst =
            again.Records.empty() ? nullptr : dynamic_cast<const TSSTRecord *>(again.Records.front().get());
        if (!sst)
            std::abort();
        TSST reread(0x1000);
        reread.LoadFromSSTRecord(*sst);
        if (reread.Count() != table.Count())
            std::abort();
        for (std::size_t i = 0; i < table.Count(); ++i)
            if (reread.Text(reread.Item(i)) != table.Text(table.Item(i)))
                std::abort();
    } catch (const EExcelException &) {
    }
    return 0;
}
