// Opening and saving a workbook file: the "Workbook" stream handed to the
// record reader or written by the record writer, every other entry kept as
// bytes and written back in its order before "Workbook".
#pragma once

#include "spreadsheet/cfb/TXlsStorageList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace spreadsheet {

class TOle2Storage;
class TOle2Stream;
class Stream;

namespace WorkbookStorage {

// The stream name that holds the BIFF8 records.
inline const std::u16string WorkbookName = u"Workbook";
// The name Excel 5 gave it, which some programs still give their BIFF8
// records; an older version of the records inside is refused by its BOF.
inline const std::u16string BookName = u"Book";

// The name of the current storage's stream that holds the records, as the
// file spells it: "Workbook", else "Book" (letter case aside); "Workbook" when
// neither is there, so that opening it fails as for any file without one,
// unless the file holds an enciphered workbook of the newer format ("File is
// password protected").
std::u16string RecordStreamName(TOle2Storage &storage);

// Appends the entries other than the root's record stream to kept and hands
// that stream's bytes over, without a copy ("Error reading Excel records. File
// invalid" when missing).
std::vector<std::uint8_t> Open(TOle2Storage &storage, TXlsStorageList &kept);

// The same with the record stream handed over as a stream: read from the
// file piece by piece when the storage left it there, otherwise its bytes.
std::unique_ptr<Stream> OpenStream(TOle2Storage &storage, TXlsStorageList &kept);

// Writes the kept entries (those not named "Workbook") in list order, then
// creates "Workbook" and lets writeWorkbook fill it. The caller closes the storage.
void Save(TOle2Storage &storage, const TXlsStorageList &kept,
          const std::function<void(TOle2Stream &)> &writeWorkbook);

} // namespace WorkbookStorage

} // namespace spreadsheet
