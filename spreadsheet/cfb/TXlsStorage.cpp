// Kept entries of a workbook file: loading them from a storage and writing them back.
#include "spreadsheet/cfb/TXlsStorage.h"

#include "spreadsheet/cfb/CompoundName.h"
#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/cfb/TOle2Stream.h"
#include "spreadsheet/cfb/WorkbookStorage.h"
#include "spreadsheet/core/EngineMessages.h"

namespace spreadsheet {

// Copies a tree of storages and streams into nodes and back, recursively, using the storage's
// current storage as the cursor. Each level opened is closed again after its children, so a normal
// return leaves the cursor where it was. Class ids of sub-storages travel with their child lists;
// that of the outermost level is left to the caller.
void TXlsStorage::LoadFromStorage(TXlsStorageList &list, TOle2Storage &storage, bool includeWorkbook)
{
    // Looked up for the outermost level only: the recursion passes true, so a "Workbook" stream
    // inside a sub-storage is kept.
    const std::u16string records =
        includeWorkbook ? std::u16string() : WorkbookStorage::RecordStreamName(storage);
    for (const TMsOleDirInfo &info : storage.GetDirectoryList()) {
        if (info.DirType == 1) {
            storage.OpenSubStorage(info.Name);
            auto node = std::make_unique<TXlsStorage>();
            node->Name = info.Name;
            node->Children.ClassId = storage.CurrentStorage().classId;
            LoadFromStorage(node->Children, storage, true);
            list.Add(std::move(node));
            storage.CloseSubStorage();
        } else if (info.DirType == 2) {
            // An exact comparison is enough, since RecordStreamName gives the name as the entry
            // spells it.
            if (!includeWorkbook && info.Name == records)
                continue;
            TOle2Stream stream(storage, info.Name);
            auto node = std::make_unique<TXlsStorage>();
            node->Name = info.Name;
            node->Data = stream.Bytes();
            list.Add(std::move(node));
        }
    }
}

void TXlsStorage::SaveToStorage(const TXlsStorage &node, TOle2Storage &storage)
{
    if (!node.Data.empty()) {
        TOle2Stream stream(storage, node.Name);
        stream.Write(node.Data.data(), node.Data.size());
    } else if (node.Children.Count() > 0) {
        storage.OpenSubStorage(node.Name);
        // Set after opening, when the current storage is the new child and not its parent.
        storage.CurrentStorage().classId = node.Children.ClassId;
        for (std::size_t i = 0; i < node.Children.Count(); ++i)
            SaveToStorage(node.Children[i], storage);
        storage.CloseSubStorage();
    }
}

const std::vector<std::uint8_t> &TXlsStorage::FindStream(const TXlsStorageList &list,
                                                         const std::u16string &name)
{
    for (std::size_t i = 0; i < list.Count(); ++i) {
        // Letter case counts here, and the returned reference lives only as long as the node in
        // the list.
        if (list[i].Name == name)
            return list[i].Data;
    }
    RaiseMessage(MessageId::CantOpenStream, {CompoundName::toUtf8(name)});
}

} // namespace spreadsheet
