// --records lists the BIFF records of a workbook's "Workbook" stream as the
// record reader sees them; --sst prints its shared strings.
#include "Commands.h"

#include "platform/text/Utf8.h"

#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TSST.h"
#include "spreadsheet/biff/TSSTRecord.h"
#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/cfb/TXlsStorageList.h"
#include "spreadsheet/cfb/WorkbookStorage.h"
#include "spreadsheet/core/MemoryStream.h"

#include <cstdio>
#include <string>

namespace xlsdump {

namespace {

spreadsheet::RecordStreamContents readWorkbook(const std::string &fileName)
{
    spreadsheet::TOle2Storage storage(fileName, false, spreadsheet::TOle2Storage::Mode::Read);
    spreadsheet::TXlsStorageList kept;
    spreadsheet::MemoryStream stream(spreadsheet::WorkbookStorage::Open(storage, kept));
    return spreadsheet::ReadRecordStream(stream);
}

// One line per record piece: offset, id, data length; CONTINUE pieces and the
// records attached to a record follow it in stream order.
void printRecord(const spreadsheet::TBaseRecord &record, std::uint64_t &offset)
{
    for (const spreadsheet::TBaseRecord *piece = &record; piece; piece = piece->Continue()) {
        std::printf("%llu\t%04x\t%u\n", static_cast<unsigned long long>(offset), piece->Id(),
                    piece->DataSize());
        offset += 4 + piece->DataSize();
    }
    for (const auto &attached : record.AttachedRecords())
        printRecord(*attached, offset);
}

// UTF-8 with the line break and the backslash escaped, so one string is one line.
std::string escapedUtf8(const std::u16string &text)
{
    std::string out;
    for (const char c : platform::utf16ToUtf8(text)) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

} // namespace

int records(const Args &args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: xlsdump --records FILE\n");
        return 1;
    }
    const auto contents = readWorkbook(args[0]);
    std::uint64_t offset = 0;
    for (const auto &record : contents.Records)
        printRecord(*record, offset);
    return 0;
}

int sst(const Args &args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: xlsdump --sst FILE\n");
        return 1;
    }
    const auto contents = readWorkbook(args[0]);
    for (const auto &record : contents.Records) {
        if (const auto *sstRecord = dynamic_cast<const spreadsheet::TSSTRecord *>(record.get())) {
            spreadsheet::TSST table(0x10000);
            table.LoadFromSSTRecord(*sstRecord);
            std::string out;
            for (std::size_t i = 0; i < table.Count(); ++i)
                out += escapedUtf8(table.Text(table.Item(i))) + '\n';
            std::fwrite(out.data(), 1, out.size(), stdout);
            break;
        }
    }
    return 0;
}

} // namespace xlsdump
