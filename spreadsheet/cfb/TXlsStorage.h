// A kept entry of an opened workbook file: a stream's bytes or a storage's
// children, written back unchanged around a freshly written "Workbook".
#pragma once

#include "spreadsheet/cfb/TXlsStorageList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace spreadsheet {

class TOle2Storage;

class TXlsStorage
{
public:
    std::u16string Name;
    std::vector<std::uint8_t> Data; // a stream's bytes; empty for a storage
    TXlsStorageList Children;       // a storage's entries

    // Appends every entry of the storage's current storage to list (storages
    // recursively); the stream of the records ("Workbook", or "Book" without
    // one) is left out when includeWorkbook is false.
    static void LoadFromStorage(TXlsStorageList &list, TOle2Storage &storage, bool includeWorkbook);

    // Writes one node: a stream when it has data, else a storage when it has
    // children, else nothing (an empty stream is dropped).
    static void SaveToStorage(const TXlsStorage &node, TOle2Storage &storage);

    // The data of the first node named name; "Can't open Stream "%s"" when none.
    static const std::vector<std::uint8_t> &FindStream(const TXlsStorageList &list,
                                                       const std::u16string &name);
};

} // namespace spreadsheet
