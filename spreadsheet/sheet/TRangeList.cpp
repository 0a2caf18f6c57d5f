// Range lists and merged cells.
#include "spreadsheet/sheet/TRangeList.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/Stream.h"

#include <algorithm>

namespace spreadsheet {

namespace {

// Both limits are inclusive 0-based indexes, so a sheet here has 65536 rows and 256 columns.
constexpr std::int64_t LastRow = 65535;
constexpr std::int64_t LastCol = 255;

// The first and last index of a range along rows or columns.
std::uint16_t &FirstOf(TRangeValue &r, bool columns)
{
    // A reference comes back so the same helper serves for reading an end and for assigning it. It
    // needs a non-const range, which is why callers that only read still work on a mutable one.
    return columns ? r.FirstCol : r.FirstRow;
}
std::uint16_t &LastOf(TRangeValue &r, bool columns)
{
    return columns ? r.LastCol : r.LastRow;
}

std::uint16_t Clamp(std::int64_t value, std::int64_t low, std::int64_t high)
{
    // std::clamp requires low <= high, so high is raised to low when a caller's lower bound lies
    // past the sheet limit.
    return static_cast<std::uint16_t>(std::clamp(value, low, std::max(low, high)));
}

bool Inside(const TRangeValue &r, const TXlsCellRange &range)
{
    // Both ranges include their last row and column, so a range equal to the given one counts as
    // inside.
    return r.FirstRow >= range.Top && r.LastRow <= range.Bottom && r.FirstCol >= range.Left &&
           r.LastCol <= range.Right;
}

bool Meets(const TRangeValue &r, const TXlsCellRange &range)
{
    // Sharing a single cell is enough. Two inclusive spans overlap when each one starts no later
    // than the other ends, tested for rows and for columns.
    return r.FirstRow <= range.Bottom && r.LastRow >= range.Top && r.FirstCol <= range.Right &&
           r.LastCol >= range.Left;
}

// The range with each pair in order; false when it is not on the sheet.
bool Ordered(std::int32_t firstRow, std::int32_t firstCol, std::int32_t lastRow, std::int32_t lastCol,
             TRangeValue &range)
{
    if (firstRow > lastRow)
        std::swap(firstRow, lastRow);
    if (firstCol > lastCol)
        std::swap(firstCol, lastCol);
    // After the swaps, the smaller index of each pair is tested against zero and the larger
    // against the limit, which covers all four values. On false the output range keeps its former
    // value.
    if (firstRow < 0 || firstCol < 0 || lastRow > LastRow || lastCol > LastCol)
        return false;
    range = {static_cast<std::uint16_t>(firstRow), static_cast<std::uint16_t>(lastRow),
             static_cast<std::uint16_t>(firstCol), static_cast<std::uint16_t>(lastCol)};
    return true;
}

TXlsCellRange AsCellRange(const TRangeValue &r)
{
    return {r.FirstCol, r.FirstRow, r.LastCol, r.LastRow};
}

} // namespace

// TRangeValuesList

void TRangeValuesList::Load(std::span<const std::uint8_t> data, std::size_t offset, std::size_t count)
{
    // The offset is tested first so the subtraction cannot wrap, and dividing avoids an overflow
    // that 8 * count could cause. With 20 bytes and offset 2 there is room for 18 / 8 = 2 ranges,
    // so a count of 3 raises before anything is added.
    if (offset > data.size() || (data.size() - offset) / 8 < count)
        RaiseMessage(MessageId::FileInvalid);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = offset + 8 * i;
        items_.push_back(
            {GetWord(data, at), GetWord(data, at + 2), GetWord(data, at + 4), GetWord(data, at + 6)});
    }
}

std::vector<TRangeValue> TRangeValuesList::Inside(const TXlsCellRange *range) const
{
    std::vector<TRangeValue> result;
    // A null range selects everything. The namespace qualifier is needed because the member of the
    // same name hides the free function.
    for (const TRangeValue &r : items_)
        if (!range || spreadsheet::Inside(r, *range))
            result.push_back(r);
    return result;
}

std::vector<TRangeValue> TRangeValuesList::Meeting(const TXlsCellRange &range) const
{
    // Ranges are returned whole, including the parts that stick out of the given range.
    std::vector<TRangeValue> result;
    for (const TRangeValue &r : items_)
        if (Meets(r, range))
            result.push_back(r);
    return result;
}

void TRangeValuesList::PutRanges(std::vector<std::uint8_t> &bytes, std::size_t offset,
                                 const std::vector<TRangeValue> &ranges, std::size_t first, std::size_t n)
{
    // The caller must have sized bytes for offset + 8 * n and must keep first + n within ranges,
    // as neither is checked here.
    for (std::size_t i = 0; i < n; ++i) {
        const TRangeValue &r = ranges[first + i];
        const std::size_t at = offset + 8 * i;
        SetWord(bytes, at, r.FirstRow);
        SetWord(bytes, at + 2, r.LastRow);
        SetWord(bytes, at + 4, r.FirstCol);
        SetWord(bytes, at + 6, r.LastCol);
    }
}

std::int64_t TRangeValuesList::SizeOf(std::size_t ranges) const
{
    // Zero has to leave early, because ranges - 1 is unsigned and would wrap.
    if (ranges == 0)
        return 0;
    // Division rounded up. With no extra bytes a record takes 8221 / 8 = 1027 ranges, so 1027
    // ranges need one record and 1028 need two, giving 6 * 2 + 8 * 1028 = 8236 bytes.
    const std::size_t records = (ranges - 1) / PerRecord() + 1;
    return static_cast<std::int64_t>((extra_ + 6) * records + 8 * ranges);
}

void TRangeValuesList::ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount,
                                     std::int64_t columnPosition, std::int64_t columnCount)
{
    // Each end moves on its own, so a range spanning the position grows: rows 2..5 with 3 rows
    // inserted at 4 become 2..8. A position and count of 0 leave that axis as it is, which callers
    // use to move one axis only.
    for (TRangeValue &r : items_) {
        // The lower bound matters for negative counts. Deleting 3 rows at 4 takes rows 5..9 to
        // 4..6, since the start 2 is held at the position.
        if (rowPosition <= r.FirstRow)
            r.FirstRow = Clamp(r.FirstRow + rowCount, rowPosition, LastRow);
        // This must follow the update of FirstRow, which is the lower bound here and keeps the
        // ends in order. A range wholly inside a deleted band therefore shrinks to one row instead
        // of vanishing; DeleteRowsOrCols is what removes such ranges.
        if (rowPosition <= r.LastRow)
            r.LastRow = Clamp(r.LastRow + rowCount, r.FirstRow, LastRow);
        if (r.FirstCol >= columnPosition)
            r.FirstCol = Clamp(r.FirstCol + columnCount, columnPosition, LastCol);
        if (r.LastCol >= columnPosition)
            r.LastCol = Clamp(r.LastCol + columnCount, r.FirstCol, LastCol);
    }
}

void TRangeValuesList::DeleteRowsOrCols(std::int64_t position, std::int64_t count, bool columns,
                                        bool keepPartial)
{
    if (count <= 0)
        return;
    const std::int64_t end = position + count; // first index after the band
    // Walking from the back keeps the indexes still to be visited valid after a Delete.
    for (std::size_t i = items_.size(); i-- > 0;) {
        TRangeValue &r = items_[i];
        const std::int64_t first = FirstOf(r, columns), last = LastOf(r, columns);
        // Measured across the other axis: when rows are deleted, this tells whether the range is
        // one column wide.
        const bool single = columns ? r.FirstRow == r.LastRow : r.FirstCol == r.LastCol;
        if (first >= position && last < end) {
            Delete(i);
            continue;
        }
        // With rows 4..6 deleted, end is 7, and a one-column range on rows 5..7 would be left with
        // row 4 alone, a single cell.
        if (!keepPartial && first >= position && last == end && single) {
            Delete(i);
            continue;
        }
        // An end inside the band moves to the row before it, a start inside
        // it to where the band was; ends past it move up by the band.
        const std::int64_t newFirst = first >= end ? first - count : first >= position ? position : first;
        // For a band of rows 4..6, rows 2..5 become 2..3, rows 5..9 become 4..6 and rows 2..9
        // become 2..6.
        const std::int64_t newLast = last >= end ? last - count : last >= position ? position - 1 : last;
        // A range with its ends in order cannot get here once the first test has passed it. Load
        // does not check that order, so reversed ends are dropped before the casts below could
        // wrap a negative index.
        if (newLast < newFirst) {
            Delete(i);
            continue;
        }
        FirstOf(r, columns) = static_cast<std::uint16_t>(newFirst);
        LastOf(r, columns) = static_cast<std::uint16_t>(newLast);
    }
}

void TRangeValuesList::InsertAndCopy(std::int64_t first, std::int64_t last, std::int64_t destination,
                                     std::int64_t copies, bool columns)
{
    const std::int64_t height = last - first + 1, inserted = height * copies;
    const std::int64_t limit = columns ? LastCol : LastRow;
    // The gap is opened first, so from here on the stored ranges are in coordinates after the
    // insertion, and a range spanning the destination has already grown over the gap.
    if (columns)
        ArrangeInsert(0, 0, destination, inserted);
    else
        ArrangeInsert(destination, inserted, 0, 0);
    // The source block may itself have been pushed down. Copying rows 2..4 to 2 once inserts 3
    // rows, so the block is now found at 5..7.
    const std::int64_t blockFirst = first + (destination <= first ? inserted : 0);
    const std::int64_t blockLast = last + (destination <= last ? inserted : 0);
    // The count is fixed before the loop so that the copies appended below are not copied again.
    const std::size_t before = items_.size();
    for (std::size_t i = 0; i < before; ++i) {
        const TRangeValue source = items_[i];
        TRangeValue copy = source;
        if (FirstOf(copy, columns) < blockFirst || LastOf(copy, columns) > blockLast)
            continue;
        for (std::int64_t k = 0; k < copies; ++k) {
            // When the destination is not after first, the source has moved by all inserted rows,
            // so the offset is negative and the slots fill from the last to the first. Rows 2..4
            // copied to 0 twice now stand at 8..10; the offsets -5 and -8 put the copies at 3..5
            // and 0..2.
            const std::int64_t offset = destination > first ? destination - first + height * k
                                                            : destination - first - height * (k + 1);
            copy = source;
            const std::int64_t newFirst = FirstOf(copy, columns) + offset,
                               newLast = LastOf(copy, columns) + offset;
            // Tested before the narrowing casts. The shift and earlier copies are already in the
            // list when this raises.
            if (newLast > limit)
                RaiseMessage(MessageId::TooManyEntries, {newLast, limit});
            if (newFirst < 0)
                RaiseMessage(MessageId::TooManyEntries, {newFirst, limit});
            FirstOf(copy, columns) = static_cast<std::uint16_t>(newFirst);
            LastOf(copy, columns) = static_cast<std::uint16_t>(newLast);
            items_.push_back(copy);
        }
    }
}

void TRangeValuesList::InsertAndCopyByExtension(std::int64_t first, std::int64_t last,
                                                std::int64_t destination, std::int64_t copies, bool columns)
{
    const std::int64_t height = last - first + 1, inserted = height * copies;
    const std::int64_t limit = columns ? LastCol : LastRow;
    if (columns)
        ArrangeInsert(0, 0, destination, inserted);
    else
        ArrangeInsert(destination, inserted, 0, 0);
    // Tells on which side of the source block the copies land, which decides the end of a range
    // that can grow over them.
    const bool after = first < destination;
    // The block where it now stands.
    const std::int64_t blockFirst = first + (first >= destination ? inserted : 0);
    const std::int64_t blockLast = last + (last >= destination ? inserted : 0);
    // Checks an index against the sheet before narrowing it to 16 bits; every end written below
    // goes through it.
    const auto check = [limit](std::int64_t index) {
        if (index > limit || index < 0)
            RaiseMessage(MessageId::TooManyEntries, {index, limit});
        return static_cast<std::uint16_t>(index);
    };
    const std::size_t before = items_.size();
    for (std::size_t i = 0; i < before; ++i) {
        const TRangeValue source = items_[i];
        const std::int64_t rangeFirst = FirstOf(items_[i], columns), rangeLast = LastOf(items_[i], columns);
        // Ranges clear of the block need nothing beyond the shift already done.
        if (rangeLast < blockFirst || rangeFirst > blockLast)
            continue;
        // The shift left this range alone because it ends just before the destination. With block
        // 2..4 copied to 5 twice, a range on rows 1..4 becomes 1..10, so no separate copy is
        // needed.
        if (after && rangeLast == destination - 1 && rangeFirst <= blockFirst) {
            LastOf(items_[i], columns) = check(rangeLast + inserted);
            continue;
        }
        // The mirror case, with the copies in front. With block 2..4 copied to 2 once, a range on
        // rows 2..9 was shifted to 5..12 and now has its start pulled back to 2.
        if (!after && rangeFirst == destination + inserted && rangeLast >= blockLast) {
            FirstOf(items_[i], columns) = check(destination);
            continue;
        }
        // A range that already spanned the destination was stretched by the shift and covers the
        // copies, so another one would only duplicate it.
        if (after ? rangeLast >= destination : rangeFirst < destination + inserted)
            continue;
        // A range covering the whole block would cover every copy without a break, so one range
        // over all of them is enough. Block 2..4 copied to 10 twice gives rows 10..15.
        if (rangeFirst <= blockFirst && rangeLast >= blockLast) {
            TRangeValue copy = source;
            FirstOf(copy, columns) = check(destination);
            LastOf(copy, columns) = check(destination + inserted - 1);
            items_.push_back(copy);
            continue;
        }
        // The distances from the block's edges place the range within each copy. Zero is used
        // where the range sticks out, which cuts it to the block. For block 2..4 copied to 10
        // twice, row 3 has distances 1 and 1 and yields rows 11 and 14.
        const std::int64_t startsIn = std::max<std::int64_t>(0, rangeFirst - blockFirst);
        const std::int64_t endsBefore = std::max<std::int64_t>(0, blockLast - rangeLast);
        for (std::int64_t k = 0; k < copies; ++k) {
            TRangeValue copy = source;
            FirstOf(copy, columns) = check(destination + height * k + startsIn);
            LastOf(copy, columns) = check(destination + height * (k + 1) - 1 - endsBefore);
            items_.push_back(copy);
        }
    }
}

// TRangeEntry

void TRangeEntry::InsertAndCopy(std::int64_t first, std::int64_t last, std::int64_t destination,
                                std::int64_t copies, bool columns, const TSheetInfo &sheetInfo)
{
    // The default only makes room for the copies and leaves the new rows or columns without ranges
    // of their own; entries that duplicate ranges override it.
    const std::int64_t count = (last - first + 1) * copies;
    if (columns)
        ArrangeInsert(0, 0, destination, count, sheetInfo);
    else
        ArrangeInsert(destination, count, 0, 0, sheetInfo);
}

void TRangeEntry::DeleteRowsOrCols(std::int64_t position, std::int64_t count, bool columns,
                                   const TSheetInfo &sheetInfo)
{
    // A deletion is passed on as an insertion with a negative count, so ArrangeInsert has to
    // handle both signs.
    if (columns)
        ArrangeInsert(0, 0, position, -count, sheetInfo);
    else
        ArrangeInsert(position, -count, 0, 0, sheetInfo);
}

// MERGEDCELLS

TCellMergingRecord::TCellMergingRecord(std::uint16_t id, std::vector<std::uint8_t> data)
    : RecordClass(id, std::move(data))
{
    // The size test comes first because the subtraction and the read of the count both need two
    // bytes. Data of 18 bytes has room for two ranges.
    if (DataSize() < 2 || (DataSize() - 2u) / 8 < RangeCount())
        RaiseMessage(MessageId::InvalidRecordId, {std::int64_t{id}});
}

std::uint16_t TCellMergingRecord::RangeCount() const
{
    return GetWord(Data(), 0);
}

void TMergedCells::AddRange(const TRangeValue &range)
{
    // Reversed or off-sheet ranges are ignored without an error.
    if (range.FirstRow > range.LastRow || range.FirstCol > range.LastCol || range.LastRow > LastRow ||
        range.LastCol > LastCol)
        return;
    if (range.FirstRow == range.LastRow && range.FirstCol == range.LastCol)
        return;
    ranges_.Add(range);
}

std::unique_ptr<TRangeEntry> TMergedCells::Clone() const
{
    auto copy = std::make_unique<TMergedCells>();
    copy->ranges_ = ranges_;
    return copy;
}

void TMergedCells::LoadFromRecord(const TBaseRecord &record)
{
    const auto &data = record.Data();
    if (data.size() < 2)
        RaiseMessage(MessageId::FileInvalid);
    // Load appends, so reading several records into one entry gathers all their ranges.
    ranges_.Load(data, 2, GetWord(data, 0));
}

void TMergedCells::Write(Stream &stream, const std::vector<TRangeValue> &ranges) const
{
    const std::size_t per = ranges_.PerRecord();
    // A long list is split over several records, each with its own count. An empty list writes
    // nothing at all, in step with SizeOf returning 0.
    for (std::size_t start = 0; start < ranges.size(); start += per) {
        const std::size_t n = std::min(per, ranges.size() - start);
        // Six bytes precede the ranges: id, data length and count, two each.
        std::vector<std::uint8_t> bytes(6 + 8 * n);
        SetWord(bytes, 0, RangeRecordId::MergedCells);
        // The length leaves out the four bytes of id and length. At most 1027 ranges go in a
        // record, so it peaks at 8218 and fits the word.
        SetWord(bytes, 2, static_cast<std::uint16_t>(2 + 8 * n));
        SetWord(bytes, 4, static_cast<std::uint16_t>(n));
        TRangeValuesList::PutRanges(bytes, 6, ranges, start, n);
        WriteExactly(stream, bytes.data(), bytes.size());
    }
}

void TMergedCells::SaveToStream(Stream &stream) const
{
    Write(stream, ranges_.Inside(nullptr));
}

void TMergedCells::SaveRangeToStream(Stream &stream, const TXlsCellRange &range) const
{
    // A merged range that crosses the edge of the given range is left out rather than cut.
    // TotalRangeSize applies the same filter, so the two must change together.
    Write(stream, ranges_.Inside(&range));
}

std::int64_t TMergedCells::TotalSize() const
{
    // Has to equal the bytes SaveToStream writes; both rest on PerRecord for the split into
    // records.
    return ranges_.SizeOf(ranges_.Count());
}

std::int64_t TMergedCells::TotalRangeSize(const TXlsCellRange &range) const
{
    return ranges_.SizeOf(ranges_.Inside(&range).size());
}

void TMergedCells::ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                                 std::int64_t columnCount, const TSheetInfo &)
{
    ranges_.ArrangeInsert(rowPosition, rowCount, columnPosition, columnCount);
}

void TMergedCells::InsertAndCopy(std::int64_t first, std::int64_t last, std::int64_t destination,
                                 std::int64_t copies, bool columns, const TSheetInfo &)
{
    ranges_.InsertAndCopy(first, last, destination, copies, columns);
}

void TMergedCells::DeleteRowsOrCols(std::int64_t position, std::int64_t count, bool columns,
                                    const TSheetInfo &)
{
    // Passing false for keepPartial drops ranges that would shrink to one cell, in line with
    // AddRange refusing them.
    ranges_.DeleteRowsOrCols(position, count, columns, false);
}

// TRangeList

void TRangeList::CopyFrom(const TRangeList &other)
{
    // Clones are added after the entries already here, and each list owns its own. The other list
    // must not be this one, since appending would invalidate the loop.
    for (const auto &entry : other.items_)
        items_.push_back(entry->Clone());
}

void TRangeList::InsertAndCopy(std::int64_t first, std::int64_t last, std::int64_t destination,
                               std::int64_t copies, bool columns, const TSheetInfo &sheetInfo)
{
    for (const auto &entry : items_)
        entry->InsertAndCopy(first, last, destination, copies, columns, sheetInfo);
}

void TRangeList::DeleteRowsOrCols(std::int64_t position, std::int64_t count, bool columns,
                                  const TSheetInfo &sheetInfo)
{
    for (const auto &entry : items_)
        entry->DeleteRowsOrCols(position, count, columns, sheetInfo);
}

void TRangeList::ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                               std::int64_t columnCount, const TSheetInfo &sheetInfo)
{
    for (const auto &entry : items_)
        entry->ArrangeInsert(rowPosition, rowCount, columnPosition, columnCount, sheetInfo);
}

void TRangeList::SaveToStream(Stream &stream) const
{
    for (const auto &entry : items_)
        entry->SaveToStream(stream);
}

void TRangeList::SaveRangeToStream(Stream &stream, const TXlsCellRange &range) const
{
    for (const auto &entry : items_)
        entry->SaveRangeToStream(stream, range);
}

std::int64_t TRangeList::TotalSize() const
{
    std::int64_t total = 0;
    for (const auto &entry : items_)
        total += entry->TotalSize();
    return total;
}

std::int64_t TRangeList::TotalRangeSize(const TXlsCellRange &range) const
{
    std::int64_t total = 0;
    for (const auto &entry : items_)
        total += entry->TotalRangeSize(range);
    return total;
}

TXlsCellRange TRangeList::CellMergedBounds(std::int32_t row, std::int32_t column) const
{
    // Entries that are not merged cells are skipped by the cast. The first range holding the cell
    // wins.
    for (const auto &entry : items_)
        if (const auto *merged = dynamic_cast<const TMergedCells *>(entry.get()))
            for (std::size_t i = 0; i < merged->Ranges().Count(); ++i) {
                const TRangeValue &r = merged->Ranges().Item(i);
                if (row >= r.FirstRow && row <= r.LastRow && column >= r.FirstCol && column <= r.LastCol)
                    return AsCellRange(r);
            }
    // A cell that is not merged is its own bounds, so callers get a usable range either way.
    return {column, row, column, row};
}

std::size_t TRangeList::MergedCount() const
{
    std::size_t count = 0;
    for (const auto &entry : items_)
        if (const auto *merged = dynamic_cast<const TMergedCells *>(entry.get()))
            count += merged->Ranges().Count();
    return count;
}

TXlsCellRange TRangeList::MergedCell(std::size_t index) const
{
    for (const auto &entry : items_)
        if (const auto *merged = dynamic_cast<const TMergedCells *>(entry.get())) {
            if (index < merged->Ranges().Count())
                return AsCellRange(merged->Ranges().Item(index));
            // Turns the overall index into one for the next entry. With entries of 3 and 2 ranges,
            // index 4 becomes 1 in the second.
            index -= merged->Ranges().Count();
        }
    // An index past the end gives the same value as a range of just the first cell, so callers
    // have to bound it by MergedCount.
    return {0, 0, 0, 0};
}

void TRangeList::MergeCells(std::int32_t firstRow, std::int32_t firstCol, std::int32_t lastRow,
                            std::int32_t lastCol)
{
    TRangeValue wanted;
    if (!Ordered(firstRow, firstCol, lastRow, lastCol, wanted))
        return;
    TMergedCells *last = nullptr;
    bool changed = true;
    // Each absorbed range can widen the union until it reaches one already passed over, so the
    // scan repeats until nothing changes. Take wanted rows 3..4 in column 0: rows 4..5, columns
    // 2..3 is missed at first, but meets the union once rows 2..3, columns 0..3 has been absorbed.
    // Every repeat has deleted a range, so the loop ends.
    while (changed) {
        changed = false;
        for (const auto &entry : items_) {
            auto *merged = dynamic_cast<TMergedCells *>(entry.get());
            if (!merged)
                continue;
            last = merged;
            auto &ranges = merged->Ranges();
            for (std::size_t i = ranges.Count(); i-- > 0;) {
                const TRangeValue r = ranges.Item(i);
                if (r.FirstRow > wanted.LastRow || r.LastRow < wanted.FirstRow ||
                    r.FirstCol > wanted.LastCol || r.LastCol < wanted.FirstCol)
                    continue;
                // The union is taken before the old range is deleted, so no merged range overlaps
                // the final one.
                wanted = {std::min(r.FirstRow, wanted.FirstRow), std::max(r.LastRow, wanted.LastRow),
                          std::min(r.FirstCol, wanted.FirstCol), std::max(r.LastCol, wanted.LastCol)};
                ranges.Delete(i);
                changed = true;
            }
        }
    }
    // Without a merged cells entry one is created; otherwise the result joins the last one found.
    if (!last) {
        items_.push_back(std::make_unique<TMergedCells>());
        last = static_cast<TMergedCells *>(items_.back().get());
    }
    // AddRange refuses a single cell, so asking for one cell that touches no merged range stores
    // nothing.
    last->AddRange(wanted);
}

void TRangeList::UnMergeCells(std::int32_t firstRow, std::int32_t firstCol, std::int32_t lastRow,
                              std::int32_t lastCol)
{
    TRangeValue wanted;
    if (!Ordered(firstRow, firstCol, lastRow, lastCol, wanted))
        return;
    // Only ranges equal to the requested one are removed, duplicates included; overlapping ones
    // stay. An entry left empty remains in the list and saves as nothing.
    for (const auto &entry : items_)
        if (auto *merged = dynamic_cast<TMergedCells *>(entry.get()))
            for (std::size_t i = merged->Ranges().Count(); i-- > 0;)
                if (merged->Ranges().Item(i) == wanted)
                    merged->Ranges().Delete(i);
}

} // namespace spreadsheet
