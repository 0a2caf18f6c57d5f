// Opening and saving a workbook file around its "Workbook" stream.
#include "spreadsheet/cfb/WorkbookStorage.h"

#include "spreadsheet/cfb/CompoundEntry.h"
#include "spreadsheet/cfb/CompoundName.h"
#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/cfb/TOle2Stream.h"
#include "spreadsheet/cfb/TXlsStorage.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/MemoryStream.h"

namespace spreadsheet::WorkbookStorage {

std::u16string RecordStreamName(TOle2Storage &storage)
{
    for (const std::u16string &name : {WorkbookName, BookName}) {
        const CompoundEntry *entry = storage.CurrentStorage().findChild(name);
        if (entry && !entry->isStorage())
            return entry->name;
    }
    // A workbook of the newer format that Excel enciphered with a password is
    // kept in a compound file too, in a stream of this name.
    if (storage.CurrentStorage().findChild(u"EncryptedPackage"))
        RaiseMessage(MessageId::PasswordProtected);
    return WorkbookName;
}

std::vector<std::uint8_t> Open(TOle2Storage &storage, TXlsStorageList &kept)
{
    kept.ClassId = storage.CurrentStorage().classId;
    TXlsStorage::LoadFromStorage(kept, storage, false);
    TOle2Stream workbook(storage, RecordStreamName(storage));
    return workbook.TakeBytes();
}

std::unique_ptr<Stream> OpenStream(TOle2Storage &storage, TXlsStorageList &kept)
{
    kept.ClassId = storage.CurrentStorage().classId;
    TXlsStorage::LoadFromStorage(kept, storage, false);
    if (std::unique_ptr<Stream> left = storage.TakeLeftStream())
        return left;
    TOle2Stream workbook(storage, RecordStreamName(storage));
    return std::make_unique<MemoryStream>(workbook.TakeBytes());
}

void Save(TOle2Storage &storage, const TXlsStorageList &kept,
          const std::function<void(TOle2Stream &)> &writeWorkbook)
{
    storage.CurrentStorage().classId = kept.ClassId;
    for (std::size_t i = 0; i < kept.Count(); ++i) {
        // Names compare without case in a compound file: a kept "WORKBOOK"
        // would block the fresh "Workbook" below, and it holds the same records.
        if (CompoundName::same(kept[i].Name, WorkbookName))
            continue;
        TXlsStorage::SaveToStorage(kept[i], storage);
    }
    TOle2Stream workbook(storage, WorkbookName);
    writeWorkbook(workbook);
}

} // namespace spreadsheet::WorkbookStorage
