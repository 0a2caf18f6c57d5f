// The kept entries of a compound file.
#include "spreadsheet/cfb/TXlsStorageList.h"

#include "spreadsheet/cfb/TXlsStorage.h"

namespace spreadsheet {

// Owns the nodes by pointer; these members are defined here because destroying a node needs the
// complete TXlsStorage.
TXlsStorageList::TXlsStorageList() = default;
TXlsStorageList::~TXlsStorageList() = default;
TXlsStorageList::TXlsStorageList(TXlsStorageList &&) noexcept = default;
TXlsStorageList &TXlsStorageList::operator=(TXlsStorageList &&) noexcept = default;

TXlsStorage &TXlsStorageList::Add(std::unique_ptr<TXlsStorage> item)
{
    items_.push_back(std::move(item));
    // Stays valid through later Adds, since growth moves only the pointers.
    return *items_.back();
}

void TXlsStorageList::Clear()
{
    items_.clear();
}

} // namespace spreadsheet
