// Owning record lists with running sizes.
#include "spreadsheet/biff/TBaseRecordList.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/TBaseRowColRecord.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/core/EngineMessages.h"

#include <algorithm>

namespace spreadsheet {

// Owns records in order and keeps a running sum of their sizes, which adding, replacing and
// removing adjust by the records that enter or leave. The sum does not notice a record that
// changes size in place, so such a change needs AdaptSize. The row/column list adds a lazy sort:
// adding clears the sorted mark, and the next search by column sorts before it looks. Range saving
// and range sizing share one filter, so they pick the same records.
void TBaseRecordList::SetItem(std::size_t index, std::unique_ptr<TBaseRecord> record)
{
    auto &slot = items_.at(index);
    // Both sizes are taken before the move, while the slot still holds the old record; going from
    // 20 bytes to 34 adds 14, and a null counts as 0.
    totalSize_ += SizeOf(record.get()) - SizeOf(slot.get());
    slot = std::move(record);
}

std::size_t TBaseRecordList::Add(std::unique_ptr<TBaseRecord> record)
{
    totalSize_ += SizeOf(record.get());
    items_.push_back(std::move(record));
    return items_.size() - 1;
}

void TBaseRecordList::Insert(std::size_t index, std::unique_ptr<TBaseRecord> record)
{
    if (index > items_.size())
        RaiseMessage(MessageId::LogicalError);
    totalSize_ += SizeOf(record.get());
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(record));
}

void TBaseRecordList::Delete(std::size_t index)
{
    Extract(index);
}

std::unique_ptr<TBaseRecord> TBaseRecordList::Extract(std::size_t index)
{
    auto record = std::move(items_.at(index));
    // The slot is already null here, so the size comes from the record taken out.
    totalSize_ -= SizeOf(record.get());
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    return record;
}

void TBaseRecordList::Clear()
{
    items_.clear();
    totalSize_ = 0;
}

void TBaseRecordList::CopyFrom(const TBaseRecordList &other)
{
    for (const auto &record : other.items_)
        Add(record ? record->Clone() : nullptr);
}

void TBaseRecordList::SaveToStream(Stream &stream) const
{
    for (const auto &record : items_)
        if (record)
            record->SaveToStream(stream);
}

std::size_t TBaseRowColRecordList::Add(std::unique_ptr<TBaseRecord> record)
{
    sorted_ = false;
    return TBaseRecordList::Add(std::move(record));
}

// Leaves the sorted mark alone, so on a sorted list the index must be the one Find gives for the
// record's column.
void TBaseRowColRecordList::Insert(std::size_t index, std::unique_ptr<TBaseRecord> record)
{
    TBaseRecordList::Insert(index, std::move(record));
}

namespace {

std::uint16_t ColumnOf(const TBaseRecord &record)
{
    return GetWord(record.Data(), 2);
}
std::uint16_t RowOf(const TBaseRecord &record)
{
    return GetWord(record.Data(), 0);
}

// A row/column list holds row/column records only; anything else is a fault of
// the code that filled it.
TBaseRowColRecord &AsRowCol(TBaseRecord &record)
{
    auto *rowCol = dynamic_cast<TBaseRowColRecord *>(&record);
    if (!rowCol)
        RaiseMessage(MessageId::LogicalError);
    return *rowCol;
}

} // namespace

void TBaseRowColRecordList::Sort()
{
    SortByKey(ColumnOf);
    sorted_ = true;
}

// May reorder the list, so indexes taken before the call can point at other records afterwards.
bool TBaseRowColRecordList::Find(std::int32_t column, std::size_t &index)
{
    if (!sorted_)
        Sort();
    // With columns 1, 3, 3, 7, looking for 3 gives index 1 and true, and looking for 5 gives index
    // 3 and false.
    return FindKey(column, ColumnOf, index);
}

bool TBaseRowColRecordList::InRange(const TBaseRecord &record, const TXlsCellRange &range)
{
    const std::int32_t row = RowOf(record), column = ColumnOf(record);
    // The edges belong to the range: with Top 2 and Bottom 4, row 4 is in and row 5 is out.
    return row >= range.Top && row <= range.Bottom && column >= range.Left && column <= range.Right;
}

void TBaseRowColRecordList::SaveRangeToStream(Stream &stream, const TXlsCellRange &range) const
{
    for (const auto &record : items_)
        if (record && InRange(*record, range))
            record->SaveToStream(stream);
}

std::int64_t TBaseRowColRecordList::TotalRangeSize(const TXlsCellRange &range) const
{
    // The running total covers the whole list, so the range is summed anew from the records inside
    // it.
    std::int64_t total = 0;
    for (const auto &record : items_)
        if (record && InRange(*record, range))
            total += record->TotalSize();
    return total;
}

void TBaseRowColRecordList::OffsetAll(std::int64_t rowOffset, std::int64_t columnOffset)
{
    for (const auto &record : items_)
        if (record)
            AsRowCol(*record).ArrangeCopy(rowOffset, columnOffset);
}

void TBaseRowColRecordList::ArrangeInsertAll(std::int64_t rowPosition, std::int64_t rowCount,
                                             std::int64_t columnPosition, std::int64_t columnCount,
                                             const TSheetInfo &sheetInfo)
{
    for (const auto &record : items_)
        if (record)
            AsRowCol(*record).ArrangeInsert(rowPosition, rowCount, columnPosition, columnCount, sheetInfo);
}

} // namespace spreadsheet
