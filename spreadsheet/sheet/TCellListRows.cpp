// The cell list's row and column blocks: insert copies of rows or columns,
// delete rows or columns, with every cell and formula following.
#include "spreadsheet/sheet/TCellList.h"

#include "spreadsheet/biff/TCellRecord.h"
#include "spreadsheet/biff/TRowRecord.h"
#include "spreadsheet/formula/TFormulaRecord.h"

namespace spreadsheet {

namespace {

// A null slot is never wanted, so the copy loops skip it without a check of their own. With
// onlyFormulas the record's class decides, and only a TFormulaRecord passes.
bool Wanted(const TBaseRecord *record, bool onlyFormulas)
{
    return record && (!onlyFormulas || dynamic_cast<const TFormulaRecord *>(record));
}

} // namespace

// ArrangeInsert runs first, so cells and formulas are already shifted when they are cloned; the
// loop then puts the copied rows into rows_ one at a time. Rows 5..6 copied twice to row 2 are
// read from indexes 5, 7, 7 and 9, since each row put in before the block pushes it down by one.
void TCellList::InsertAndCopyRows(std::int64_t firstRow, std::int64_t lastRow, bool onlyFormulas,
                                  const TSheetInfo &sheetInfo, std::int64_t count, std::int64_t destRow)
{
    const std::int64_t height = lastRow - firstRow + 1;
    ArrangeInsert(destRow, height * count, 0, 0, sheetInfo);
    std::int64_t destination = destRow;
    std::int64_t inserted = 0;
    for (std::int64_t copy = 0; copy < count; ++copy) {
        for (std::int64_t r = firstRow; r <= lastRow; ++r) {
            // The block moves down while rows go in before it.
            const std::int64_t source = firstRow >= destRow ? r + inserted : r;
            std::unique_ptr<TCellRecordList> row;
            if (const TCellRecordList *from = Row(std::size_t(source))) {
                for (std::size_t i = 0; i < from->Count(); ++i) {
                    const auto *cell = static_cast<const TCellRecord *>(from->Item(i));
                    if (!Wanted(cell, onlyFormulas))
                        continue;
                    // The list is made at the first wanted cell; a source row without one stays
                    // null.
                    if (!row)
                        row = std::make_unique<TCellRecordList>();
                    std::unique_ptr<TBaseRecord> clone = cell->Clone();
                    auto &copied = static_cast<TCellRecord &>(*clone);
                    // The distance counts from the clone's present row number, which ArrangeInsert
                    // may already have changed, so it can differ from destination - r.
                    copied.ArrangeCopy(destination - copied.Row(), 0);
                    row->Add(std::move(clone));
                }
            }
            // An insert position past the end would be invalid, so null rows fill the gap up to
            // the destination.
            while (std::int64_t(rows_.size()) < destination)
                rows_.push_back(nullptr);
            // Goes in even when null: a skipped row would leave every later copy one index too
            // high.
            rows_.insert(rows_.begin() + std::ptrdiff_t(destination), std::move(row));
            ++destination;
            ++inserted;
        }
    }
    rowRecords_.InsertAndCopyRows(firstRow, lastRow, destRow, count, sheetInfo);
}

void TCellList::InsertAndCopyCols(std::int64_t firstCol, std::int64_t lastCol, bool onlyFormulas,
                                  const TSheetInfo &sheetInfo, std::int64_t count, std::int64_t destCol)
{
    const std::int64_t width = lastCol - firstCol + 1;
    ArrangeInsert(0, 0, destCol, width * count, sheetInfo);
    // The block has moved right when the copies go in before it.
    const std::int64_t offset = destCol > firstCol ? 0 : width * count;
    std::int64_t destination = destCol;
    for (std::int64_t copy = 0; copy < count; ++copy) {
        for (std::int64_t c = firstCol; c <= lastCol; ++c, ++destination) {
            for (const auto &row : rows_) {
                if (!row)
                    continue;
                std::size_t at = 0;
                if (!row->Find(std::int32_t(c + offset), at))
                    continue;
                const auto *cell = static_cast<const TCellRecord *>(row->Item(at));
                if (!Wanted(cell, onlyFormulas))
                    continue;
                std::unique_ptr<TBaseRecord> clone = cell->Clone();
                static_cast<TCellRecord &>(*clone).ArrangeCopy(0, destination - cell->Column());
                std::size_t place = 0;
                // When the column is absent, Find leaves in place the index where it belongs,
                // which keeps the row in column order; a cell already there is replaced.
                if (row->Find(std::int32_t(destination), place))
                    row->SetItem(place, std::move(clone));
                else
                    row->Insert(place, std::move(clone));
            }
        }
    }
    FixRowSpans();
}

// The rows are erased before ArrangeInsert, so its negative count meets only cells that stay. With
// 12 rows, deleting 5 from row 10 erases indexes 11 and 10, while formulas and ROW records still
// get the full count of 5.
void TCellList::DeleteRows(std::int64_t firstRow, std::int64_t count, const TSheetInfo &sheetInfo)
{
    const std::int64_t end = std::min<std::int64_t>(firstRow + count, std::int64_t(rows_.size()));
    for (std::int64_t row = end - 1; row >= firstRow; --row)
        rows_.erase(rows_.begin() + std::ptrdiff_t(row));
    ArrangeInsert(firstRow, -count, 0, 0, sheetInfo);
    rowRecords_.DeleteRows(firstRow, count, sheetInfo);
}

void TCellList::DeleteCols(std::int64_t firstCol, std::int64_t count, const TSheetInfo &sheetInfo)
{
    for (const auto &row : rows_) {
        if (!row)
            continue;
        // Runs backwards because Delete(i) moves the later entries down; those still to be visited
        // keep their index.
        for (std::size_t i = row->Count(); i-- > 0;) {
            const auto *cell = static_cast<const TCellRecord *>(row->Item(i));
            if (cell && cell->Column() >= firstCol && cell->Column() < firstCol + count)
                row->Delete(i);
        }
    }
    ArrangeInsert(0, 0, firstCol, -count, sheetInfo);
    FixRowSpans();
}

// The stored span is half-open: cells in columns 2 and 5 give 2 and 6, and a row without cells
// gives 0 and 0. Record and cell row are matched by index, so both lists must already be aligned.
void TCellList::FixRowSpans()
{
    for (std::size_t index = 0; index < rowRecords_.Count(); ++index) {
        auto *record = static_cast<TRowRecord *>(rowRecords_.Item(index));
        if (!record)
            continue;
        std::uint16_t first = 0, lastPlusOne = 0;
        if (const TCellRecordList *cells = Row(index); cells && cells->Count() > 0) {
            // Starts above any real column so that the minimum works; if the list holds only null
            // entries it falls back to 0 below.
            first = 0xFFFF;
            for (std::size_t i = 0; i < cells->Count(); ++i)
                if (const auto *cell = static_cast<const TCellRecord *>(cells->Item(i))) {
                    first = std::min(first, cell->Column());
                    lastPlusOne = std::max<std::uint16_t>(lastPlusOne, std::uint16_t(cell->Column() + 1));
                }
            if (first == 0xFFFF)
                first = 0;
        }
        record->SetMinCol(first);
        record->SetMaxCol(lastPlusOne);
    }
}

} // namespace spreadsheet
