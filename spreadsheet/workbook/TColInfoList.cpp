// Column formats: load, runs on save, moves with inserted and deleted columns.
#include "spreadsheet/workbook/TColInfoList.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/TBaseRecord.h"
#include "spreadsheet/core/Stream.h"

#include <algorithm>

namespace spreadsheet {

namespace {

// Holds column formats in items_, sorted by column with one entry per column, which the binary
// searches here rely on. Loading spreads a record over its columns, and saving joins equal
// neighbours into runs again. Methods that edit items_ or hand out a changeable entry call Changed
// first, and XFOf rebuilds its lookup table when version_ has moved on.
bool ColumnLess(const TColInfo &info, std::int32_t column)
{
    return info.Column < column;
}

} // namespace

void TColInfoList::AddRecord(const TBaseRecord &record)
{
    Changed();
    const auto &data = record.Data();
    const std::int32_t first = GetWord(data, 0);
    const std::int32_t last = std::min<std::int32_t>(GetWord(data, 2), MaxColumn);
    // A record for columns 3 to 5 becomes three entries. Columns loaded earlier are overwritten,
    // so the later record wins; a first column past last adds nothing.
    for (std::int32_t column = first; column <= last; ++column) {
        TColInfo &info = Ensure(column, 0, 0, 0);
        info.Width = GetWord(data, 4);
        info.XF = GetWord(data, 6);
        info.Options = GetWord(data, 8);
    }
}

// The pointer leads into items_, so it must not be used after a call that inserts or removes
// columns.
TColInfo *TColInfoList::Find(std::int32_t column)
{
    Changed(); // the entry handed out may be changed
    const auto at = std::lower_bound(items_.begin(), items_.end(), column, ColumnLess);
    return at != items_.end() && at->Column == column ? &*at : nullptr;
}

const TColInfo *TColInfoList::Find(std::int32_t column) const
{
    const auto at = std::lower_bound(items_.begin(), items_.end(), column, ColumnLess);
    return at != items_.end() && at->Column == column ? &*at : nullptr;
}

std::int32_t TColInfoList::XFOf(std::int32_t column) const
{
    if (column < 0 || column > MaxColumn)
        return -1;
    // The table trades a search per call for one pass after a change; -1 marks columns without an
    // entry. A change made through a pointer from Find must come before the next XFOf, which would
    // otherwise keep the old value.
    if (tableVersion_ != version_) {
        xfTable_.fill(-1);
        for (const TColInfo &info : items_)
            if (info.Column <= MaxColumn)
                xfTable_[info.Column] = info.XF;
        tableVersion_ = version_;
    }
    return xfTable_[std::size_t(column)];
}

// The three format values are used for a new entry; an existing one is returned unchanged.
// Inserting at the lower bound keeps the order.
TColInfo &TColInfoList::Ensure(std::int32_t column, std::uint16_t width, std::uint16_t xf,
                               std::uint16_t options)
{
    Changed();
    const auto at = std::lower_bound(items_.begin(), items_.end(), column, ColumnLess);
    if (at != items_.end() && at->Column == column)
        return *at;
    return *items_.insert(at, TColInfo{std::uint16_t(column), width, xf, options});
}

std::vector<TColInfoList::Run> TColInfoList::Runs(std::int32_t firstColumn, std::int32_t lastColumn) const
{
    std::vector<Run> runs;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].Column < firstColumn || items_[i].Column > lastColumn)
            continue;
        if (!runs.empty()) {
            const TColInfo &previous = items_[runs.back().Last];
            // A run holds positions in items_, not column numbers, so a gap in the columns must
            // end it. If items_ holds columns 2, 3 and 5 with equal formats, the runs are 0 to 1
            // and 2 to 2.
            if (runs.back().Last + 1 == i && previous.Column + 1 == items_[i].Column &&
                previous.SameFormat(items_[i])) {
                runs.back().Last = i;
                continue;
            }
        }
        runs.push_back({i, i});
    }
    return runs;
}

void TColInfoList::SaveRangeToStream(Stream &stream, std::int32_t firstColumn, std::int32_t lastColumn) const
{
    for (const Run &run : Runs(firstColumn, lastColumn)) {
        std::vector<std::uint8_t> data(ColInfoDataSize, 0);
        const TColInfo &info = items_[run.First];
        SetWord(data, 0, info.Column);
        SetWord(data, 2, items_[run.Last].Column);
        SetWord(data, 4, info.Width);
        SetWord(data, 6, info.XF);
        SetWord(data, 8, info.Options);
        TBaseRecord(ColInfoId, std::move(data)).SaveToStream(stream);
    }
}

std::int64_t TColInfoList::TotalRangeSize(std::int32_t firstColumn, std::int32_t lastColumn) const
{
    // SaveRangeToStream writes one record for each of these same runs.
    return std::int64_t(Runs(firstColumn, lastColumn).size()) *
           std::int64_t(ColInfoDataSize + RecordHeaderSize);
}

void TColInfoList::SaveToStream(Stream &stream) const
{
    SaveRangeToStream(stream, 0, MaxColumn);
}

std::int64_t TColInfoList::TotalSize() const
{
    return TotalRangeSize(0, MaxColumn);
}

std::int32_t TColInfoList::MaxOutlineLevel() const
{
    std::int32_t level = 0;
    // The level is in bits 8 to 10, so options of 0x0300 give 3; with no entries the result is 0.
    for (const TColInfo &info : items_)
        level = std::max<std::int32_t>(level, (info.Options >> 8) & 7);
    return level;
}

void TColInfoList::InsertColumns(std::int32_t position, std::int32_t count)
{
    Changed();
    std::vector<TColInfo> kept;
    for (TColInfo info : items_) {
        if (info.Column >= position) {
            const std::int32_t column = info.Column + count;
            // Columns pushed past the last one are dropped, not clamped, which would leave several
            // entries for one column.
            if (column > MaxColumn)
                continue;
            info.Column = std::uint16_t(column);
        }
        kept.push_back(info);
    }
    items_ = std::move(kept);
}

void TColInfoList::DeleteColumns(std::int32_t position, std::int32_t count)
{
    Changed();
    std::vector<TColInfo> kept;
    for (TColInfo info : items_) {
        // With position 2 and count 3, columns 2 to 4 go and column 5 becomes 2.
        if (info.Column >= position && info.Column < position + count)
            continue;
        if (info.Column >= position + count)
            info.Column = std::uint16_t(info.Column - count);
        kept.push_back(info);
    }
    items_ = std::move(kept);
}

// Room for the copies must already have been made at dest. For columns 4 to 5 copied three times
// to 2, six columns went in before them, so the source is read at 4 + 2 * 3 = 10.
void TColInfoList::CopyColumns(std::int32_t first, std::int32_t last, std::int32_t dest, std::int32_t count)
{
    Changed();
    const std::int32_t width = last - first + 1;
    // The source block has moved right when the copies went in before it.
    const std::int32_t source = dest <= first ? first + width * count : first;
    // The block is copied by value first, because Ensure may insert into items_ and move its
    // entries.
    std::vector<TColInfo> block;
    for (std::int32_t column = source; column < source + width; ++column)
        if (const TColInfo *info = Find(column))
            block.push_back(*info);
    for (std::int32_t copy = 0; copy < count; ++copy)
        for (TColInfo info : block) {
            const std::int32_t column = dest + copy * width + (info.Column - source);
            if (column > MaxColumn)
                continue;
            info.Column = std::uint16_t(column);
            Ensure(column, 0, 0, 0) = info;
        }
}

} // namespace spreadsheet
