// --streams lists the entries of a compound file; --copy opens a workbook file
// through the compound-file layer and the record reader and writes it back.
#include "Commands.h"
#include "Printable.h"

#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/cfb/CompoundName.h"
#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/cfb/TOle2Stream.h"
#include "spreadsheet/cfb/TXlsStorage.h"
#include "spreadsheet/cfb/WorkbookStorage.h"
#include "spreadsheet/core/MemoryStream.h"
#include "spreadsheet/drawing/SheetRecordClasses.h"

#include <cstdio>
#include <string>

namespace xlsdump {

namespace {

using spreadsheet::TOle2Storage;

std::string printable(const std::u16string &name)
{
    return xlsdump::printable(spreadsheet::CompoundName::toUtf8(name));
}

void listStorage(TOle2Storage &storage, const std::string &prefix)
{
    for (const spreadsheet::TMsOleDirInfo &info : storage.GetDirectoryList()) {
        const std::string path = prefix + printable(info.Name);
        if (info.DirType == 1) {
            std::printf("%s\tstorage\n", path.c_str());
            storage.OpenSubStorage(info.Name);
            listStorage(storage, path + "/");
            storage.CloseSubStorage();
        } else if (info.DirType == 2) {
            std::printf("%s\tstream\t%llu\n", path.c_str(), static_cast<unsigned long long>(info.Size));
        }
    }
}

} // namespace

int streams(const Args &args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: xlsdump --streams FILE\n");
        return 1;
    }
    TOle2Storage storage(args[0], false, TOle2Storage::Mode::Read);
    listStorage(storage, "");
    return 0;
}

int copy(const Args &args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: xlsdump --copy IN OUT\n");
        return 1;
    }
    // The sheet and drawing record classes read the stream; the copy must
    // still come back byte for byte. (A FORMULA record read through its class
    // is marked for recalculation, so the formula classes stay out of a copy.)
    spreadsheet::RegisterSheetRecords();
    spreadsheet::TXlsStorageList kept;
    spreadsheet::RecordStreamContents records;
    {
        TOle2Storage in(args[0], false, TOle2Storage::Mode::Read);
        spreadsheet::MemoryStream workbook(spreadsheet::WorkbookStorage::Open(in, kept));
        records = spreadsheet::ReadRecordStream(workbook);
    }
    TOle2Storage out(args[1], true, TOle2Storage::Mode::Write);
    spreadsheet::WorkbookStorage::Save(out, kept, [&records](spreadsheet::TOle2Stream &stream) {
        spreadsheet::WriteRecordStream(records, stream);
    });
    out.Close();
    return 0;
}

} // namespace xlsdump
