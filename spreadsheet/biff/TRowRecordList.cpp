// The ROW records of a sheet.
#include "spreadsheet/biff/TRowRecordList.h"

#include "spreadsheet/biff/SheetRecords.h"
#include "spreadsheet/biff/TRowRecord.h"
#include "spreadsheet/core/EngineMessages.h"

namespace spreadsheet {

// Keeps a sheet's rows in a list where the slot number is the row number and a null slot stands
// for a row without a record. Each record also stores its own row, so DeleteRows and
// InsertAndCopyRows must both shift the slots and renumber the records in them. The height methods
// pass this list to shared templates, which reach the rows through HasRow, GetRow and AddRow.
std::size_t TRowRecordList::AddRecord(std::unique_ptr<TRowRecord> record)
{
    const std::size_t row = record->Row();
    if (row >= Count()) {
        // With 3 slots and a record for row 5, slots 3 and 4 are filled with null so that the
        // record lands in slot 5.
        while (Count() < row)
            TBaseRecordList::Add(nullptr);
        TBaseRecordList::Add(std::move(record));
    } else {
        if (Item(row))
            RaiseMessage(MessageId::DuplicatedRowRecord);
        SetItem(row, std::move(record));
    }
    return row;
}

bool TRowRecordList::HasRow(std::int64_t row) const
{
    // The sign is tested before the cast, which would turn a negative row into a huge index.
    return row >= 0 && row < static_cast<std::int64_t>(Count()) && Item(static_cast<std::size_t>(row));
}

TRowRecord &TRowRecordList::GetRow(std::int64_t row) const
{
    if (!HasRow(row))
        RaiseMessage(MessageId::MissingRowRecord, {row});
    return static_cast<TRowRecord &>(*Item(static_cast<std::size_t>(row)));
}

void TRowRecordList::AddRow(std::int64_t row)
{
    // Checked before the cast to 16 bits, where 65536 would wrap to row 0.
    if (row < 0 || row > 65535)
        RaiseMessage(MessageId::InvalidRow, {row});
    if (!HasRow(row))
        AddRecord(TRowRecord::CreateStandardRow(static_cast<std::uint16_t>(row)));
}

std::uint16_t TRowRecordList::RowHeight(std::int64_t row) const
{
    return RowHeightIn(*this, row);
}

void TRowRecordList::SetRowHeight(std::int64_t row, std::uint16_t height)
{
    SetRowHeightIn(*this, row, height);
}

bool TRowRecordList::IsAutoRowHeight(std::int64_t row) const
{
    return IsAutoRowHeightIn(*this, row);
}

// A row without a record is left without one, and IsAutoRowHeight goes on reporting it as
// automatic.
void TRowRecordList::SetAutoRowHeight(std::int64_t row, bool automatic)
{
    SetAutoRowHeightIn(*this, row, automatic);
}

void TRowRecordList::DeleteRows(std::int64_t row, std::int64_t count, const TSheetInfo &sheetInfo)
{
    if (row < 0 || count <= 0)
        return;
    const std::int64_t end = std::min<std::int64_t>(row + count, static_cast<std::int64_t>(Count()));
    // Runs backwards so that a deletion does not move the slots still to be deleted.
    for (std::int64_t i = end - 1; i >= row; --i)
        Delete(static_cast<std::size_t>(i));
    // The records that moved up still carry their old numbers: after deleting rows 3 and 4, the
    // record in slot 3 says 5 and needs a shift of -2.
    for (std::size_t i =
             static_cast<std::size_t>(std::min<std::int64_t>(row, static_cast<std::int64_t>(Count())));
         i < Count(); ++i)
        if (auto *record = static_cast<TRowRecord *>(Item(i)))
            record->ArrangeInsert(row, -count, 0, 0, sheetInfo);
}

void TRowRecordList::InsertAndCopyRows(std::int64_t firstRow, std::int64_t lastRow, std::int64_t destRow,
                                       std::int64_t count, const TSheetInfo &sheetInfo)
{
    if (firstRow < 0 || lastRow < firstRow || destRow < 0 || count <= 0)
        return;
    const std::int64_t rowsPerCopy = lastRow - firstRow + 1;
    // Renumbers the rows below before any copy goes in, so that the clones, which get their final
    // number on their own, are not shifted too.
    for (std::size_t i =
             static_cast<std::size_t>(std::min<std::int64_t>(destRow, static_cast<std::int64_t>(Count())));
         i < Count(); ++i)
        if (auto *record = static_cast<TRowRecord *>(Item(i)))
            record->ArrangeInsert(destRow, rowsPerCopy * count, 0, 0, sheetInfo);

    std::int64_t destination = destRow;
    std::int64_t inserted = 0;
    for (std::int64_t copy = 0; copy < count; ++copy) {
        for (std::int64_t r = firstRow; r <= lastRow; ++r) {
            // Sources at or after destRow slide down one slot with each insertion: copying rows
            // 5..6 to row 2 reads slot 5, then slot 7 for old row 6.
            const std::int64_t source = firstRow >= destRow ? r + inserted : r;
            std::unique_ptr<TBaseRecord> clone;
            if (HasRow(source)) {
                clone = GetRow(source).Clone();
                static_cast<TRowRecord &>(*clone).SetRow(static_cast<std::uint16_t>(destination));
            }
            // A destination past the end needs null slots before it, or the copy would not sit at
            // its row number.
            while (static_cast<std::int64_t>(Count()) < destination)
                TBaseRecordList::Add(nullptr);
            // A null clone is inserted as well, since a source row without a record must still
            // push the later slots down.
            Insert(static_cast<std::size_t>(destination), std::move(clone));
            ++destination;
            ++inserted;
        }
    }
}

void TRowRecordList::CalcGuts(TGutsRecord &guts) const
{
    std::int32_t level = 0;
    for (std::size_t i = 0; i < Count(); ++i)
        if (const auto *record = static_cast<const TRowRecord *>(Item(i)))
            level = std::max<std::int32_t>(level, record->OutlineLevel());
    guts.SetRowLevel(level);
}

std::int64_t TRowRecordList::TotalRangeSize(const TXlsCellRange &range) const
{
    std::int64_t total = 0;
    for (std::int64_t row = range.Top; row <= range.Bottom; ++row)
        total += GetRow(row).TotalSize();
    return total;
}

} // namespace spreadsheet
