// Bound-sheet, name and shared-formula lists.
#include "spreadsheet/biff/TBoundSheetRecordList.h"

#include "spreadsheet/biff/WorkbookRecords.h"
#include "spreadsheet/core/EngineMessages.h"

#include <algorithm>

namespace spreadsheet {

// Gives checked access to sheet records and keyed lookup of shared formulas. The sheet getters and
// setters go through Sheet, which raises for a bad index, so they make no checks of their own. The
// shared-formula list sorts lazily: Add only marks the order as stale, and the next Find sorts
// before it searches.
TBoundSheetRecord &TBoundSheetRecordList::Sheet(std::size_t index) const
{
    auto *sheet = dynamic_cast<TBoundSheetRecord *>(index < Count() ? Item(index) : nullptr);
    if (!sheet)
        RaiseMessage(MessageId::InvalidSheetNumber, {static_cast<std::int64_t>(index), std::int64_t{0},
                                                     static_cast<std::int64_t>(Count()) - 1});
    return *sheet;
}

std::u16string TBoundSheetRecordList::GetSheetName(std::size_t index) const
{
    return Sheet(index).SheetName();
}

void TBoundSheetRecordList::SetSheetName(std::size_t index, const std::u16string &name)
{
    TBoundSheetRecord &sheet = Sheet(index);
    // Taken before the rename, because AdaptSize is given the difference between the two sizes.
    const std::int64_t before = sheet.TotalSize();
    sheet.SetSheetName(name);
    AdaptSize(sheet.TotalSize() - before);
}

std::uint8_t TBoundSheetRecordList::GetVisible(std::size_t index) const
{
    return Sheet(index).Visibility();
}
void TBoundSheetRecordList::SetVisible(std::size_t index, std::uint8_t visibility)
{
    Sheet(index).SetVisibility(visibility);
}

std::size_t TShrFmlaRecordList::Add(std::unique_ptr<TBaseRecord> record)
{
    sorted_ = false;
    return TBaseRecordList::Add(std::move(record));
}

void TShrFmlaRecordList::Sort()
{
    SortByKey(keyOf_);
    sorted_ = true;
}

bool TShrFmlaRecordList::Find(std::uint32_t key, std::size_t &index)
{
    // Sorting can move records, so an index found earlier may no longer hold after an Add.
    if (!sorted_)
        Sort();
    return FindKey(key, keyOf_, index);
}

} // namespace spreadsheet
