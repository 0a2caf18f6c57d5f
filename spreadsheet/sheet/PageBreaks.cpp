// Page break lists.
#include "spreadsheet/sheet/PageBreaks.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/core/EngineMessages.h"

#include <algorithm>

namespace spreadsheet {

// Keeps manual breaks in one vector sorted by position and converts it to and from page break
// records. Lookup, add, delete and load share the binary search in Lower, so a change that left
// the vector unsorted would make them miss entries. Row edits shift or drop positions, and saving
// hands Write either the whole vector or the part InRange picks. The two size methods must give
// the byte count Write produces.
TPageBreakRecord::TPageBreakRecord(std::uint16_t id, std::vector<std::uint8_t> data)
    : RecordClass(id, std::move(data))
{
    // The length is tested first because BreakCount reads two bytes. With 14 bytes, (14 - 2) / 6 =
    // 2 entries fit, so a count of 3 raises; spare bytes at the end pass.
    if (DataSize() < 2 || (DataSize() - 2u) / 6 < BreakCount())
        RaiseMessage(MessageId::InvalidRecordId, {std::int64_t{id}});
}

std::uint16_t TPageBreakRecord::BreakCount() const
{
    return GetWord(Data(), 0);
}

// Index of the first break at or after position, or the list's size when there is none, so callers
// check the bound before they compare. Inserting at this index keeps the order.
std::size_t TPageBreakList::Lower(std::int32_t position) const
{
    return static_cast<std::size_t>(
        std::lower_bound(items_.begin(), items_.end(), position,
                         [](const TPageBreak &b, std::int32_t p) { return b.Position < p; }) -
        items_.begin());
}

bool TPageBreakList::HasBreak(std::int32_t position) const
{
    const std::size_t at = Lower(position);
    return at < items_.size() && items_[at].Position == position;
}

void TPageBreakList::AddBreak(std::int32_t position)
{
    if (items_.size() > MaxBreaks)
        RaiseMessage(MessageId::TooManyPageBreaks);
    // Checked before the cast to 16 bits below, where 65536 would wrap to 0.
    if (position < 0 || position > maxPosition_)
        RaiseMessage(MessageId::TooManyEntries, {std::int64_t{position}, maxPosition_});
    const std::size_t at = Lower(position);
    if (at < items_.size() && items_[at].Position == position)
        return;
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at),
                  TPageBreak{static_cast<std::uint16_t>(position), 0, spanLast_});
}

void TPageBreakList::DeleteBreak(std::int32_t position)
{
    const std::size_t at = Lower(position);
    if (at < items_.size() && items_[at].Position == position)
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
}

void TPageBreakList::LoadFromRecord(const TBaseRecord &record)
{
    const auto &data = record.Data();
    if (data.size() < 2 || (data.size() - 2) / 6 < GetWord(data, 0))
        RaiseMessage(MessageId::FileInvalid);
    const std::size_t count = GetWord(data, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const TPageBreak entry{GetWord(data, 2 + 6 * i), GetWord(data, 4 + 6 * i), GetWord(data, 6 + 6 * i)};
        // Entries may come in any order, and a break already in the list before the load keeps its
        // own span.
        const std::size_t at = Lower(entry.Position);
        if (at < items_.size() && items_[at].Position == entry.Position)
            continue;
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), entry);
    }
}

void TPageBreakList::CopyFrom(const TPageBreakList &other)
{
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
    // Lower needs one sorted run, not two end to end; the stable sort puts this list's break
    // before a copied one at the same position.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const TPageBreak &a, const TPageBreak &b) { return a.Position < b.Position; });
}

void TPageBreakList::InsertRows(std::int32_t position, std::int32_t count)
{
    for (TPageBreak &b : items_)
        if (b.Position >= position)
            IncMax(b.Position, count, maxPosition_);
}

void TPageBreakList::DeleteRows(std::int32_t position, std::int32_t count)
{
    // Going backwards, an erase moves only entries already handled. With position 5 and count 3, a
    // break at 9 becomes 6, one at 6 goes and one at 4 ends the loop.
    for (std::size_t i = items_.size(); i-- > 0 && items_[i].Position >= position;) {
        if (items_[i].Position >= position + count)
            items_[i].Position = static_cast<std::uint16_t>(items_[i].Position - count);
        else
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

std::vector<TPageBreak> TPageBreakList::InRange(const TXlsCellRange &range) const
{
    const auto [first, last] = RangeSpan(range);
    std::vector<TPageBreak> result;
    for (const TPageBreak &b : items_)
        if (b.Position >= first && b.Position <= last)
            result.push_back(b);
    return result;
}

void TPageBreakList::Write(Stream &stream, const std::vector<TPageBreak> &breaks) const
{
    if (breaks.empty())
        return;
    // Two breaks take 18 bytes, while the size word holds 14 because it leaves out the four header
    // bytes.
    std::vector<std::uint8_t> bytes(6 + 6 * breaks.size());
    SetWord(bytes, 0, recordId_);
    SetWord(bytes, 2, static_cast<std::uint16_t>(2 + 6 * breaks.size()));
    SetWord(bytes, 4, static_cast<std::uint16_t>(breaks.size()));
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        SetWord(bytes, 6 + 6 * i, breaks[i].Position);
        SetWord(bytes, 8 + 6 * i, breaks[i].First);
        SetWord(bytes, 10 + 6 * i, breaks[i].Last);
    }
    WriteExactly(stream, bytes.data(), bytes.size());
}

void TPageBreakList::SaveToStream(Stream &stream) const
{
    Write(stream, items_);
}

void TPageBreakList::SaveRangeToStream(Stream &stream, const TXlsCellRange &range) const
{
    Write(stream, InRange(range));
}

std::int64_t TPageBreakList::TotalSize() const
{
    // An empty list writes no record, hence 0 and not 6.
    return items_.empty() ? 0 : static_cast<std::int64_t>(6 * items_.size() + 6);
}

std::int64_t TPageBreakList::TotalRangeSize(const TXlsCellRange &range) const
{
    const std::size_t n = InRange(range).size();
    return n == 0 ? 0 : static_cast<std::int64_t>(6 * n + 6);
}

} // namespace spreadsheet
