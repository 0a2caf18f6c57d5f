// --records lists the BIFF records of a workbook's "Workbook" stream as the
// record reader sees them; --sst prints its shared strings.
#include "Commands.h"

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
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD; // a lone surrogate cannot be written as UTF-8
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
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
