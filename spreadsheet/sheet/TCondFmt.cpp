// Conditional formats.
#include "spreadsheet/sheet/TCondFmt.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/Stream.h"
#include "spreadsheet/formula/ETokenException.h"
#include "spreadsheet/formula/ShiftContextFrom.h"

#include <algorithm>

namespace spreadsheet {

namespace {

constexpr std::size_t HeadSize = 12; // CF count, options, bounding range

// Reads four words in the order first row, last row, first column, last column. The caller must
// have checked that 8 bytes follow at.
TRangeValue RangeAt(std::span<const std::uint8_t> data, std::size_t at)
{
    return {GetWord(data, at), GetWord(data, at + 2), GetWord(data, at + 4), GetWord(data, at + 6)};
}

} // namespace

// The range count must fit the data: two ranges need 12 + 2 + 16 = 30 bytes, and with 29 the
// division gives 1 and the record is refused. The minimum size is tested first, as the unsigned
// subtraction would wrap on shorter data.
TCondFmtRecord::TCondFmtRecord(std::uint16_t id, std::vector<std::uint8_t> data)
    : RecordClass(id, std::move(data))
{
    if (DataSize() < HeadSize + 2 || (DataSize() - HeadSize - 2u) / 8 < GetWord(Data(), HeadSize))
        RaiseMessage(MessageId::InvalidRecordId, {std::int64_t{id}});
}

// Both formula sizes together must fit behind the 6 fixed bytes. ArrangeInsert relies on this when
// it subtracts them from the end of the data. The sum is made in size_t, so two large words cannot
// wrap.
TCFRecord::TCFRecord(std::uint16_t id, std::vector<std::uint8_t> data) : RecordClass(id, std::move(data))
{
    if (DataSize() < 6 || std::size_t{Formula1Size()} + Formula2Size() > DataSize() - 6u)
        RaiseMessage(MessageId::InvalidRecordId, {std::int64_t{id}});
}

std::uint16_t TCFRecord::Formula1Size() const
{
    return GetWord(Data(), 2);
}

std::uint16_t TCFRecord::Formula2Size() const
{
    return GetWord(Data(), 4);
}

// The formulas are found from the end of the data, the second one last and the first right before
// it. With 40 bytes and sizes 10 and 5 they start at 25 and 35; whatever lies between the head and
// the first formula is left alone.
void TCFRecord::ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                              std::int64_t columnCount, const TSheetInfo &sheetInfo)
{
    const ShiftContext context = ShiftContextFrom(sheetInfo, nullptr);
    const std::size_t end2 = DataSize(), start2 = end2 - Formula2Size();
    const std::size_t start1 = start2 - Formula1Size();
    try {
        if (Formula1Size() > 0)
            ShiftTokensOnInsert(Data(), start1, start2, int(rowPosition), int(rowCount), 0,
                                int(columnPosition), int(columnCount), 0, context, false);
        if (Formula2Size() > 0)
            ShiftTokensOnInsert(Data(), start2, end2, int(rowPosition), int(rowCount), 0, int(columnPosition),
                                int(columnCount), 0, context, false);
    } catch (const ETokenException &e) {
        RaiseMessage(MessageId::BadConditionalFormat, {std::int64_t{e.TokenId()}});
    }
}

TCondFmt::TCondFmt() : ranges_(HeadSize) {}

// Replaces options, bounds and ranges but leaves rules_ as it is. The size is checked here too,
// because the parameter may be any record class.
void TCondFmt::LoadFromRecord(const TBaseRecord &record)
{
    const auto &data = record.Data();
    if (data.size() < HeadSize + 2)
        RaiseMessage(MessageId::FileInvalid);
    options_ = GetWord(data, 2);
    bounds_ = RangeAt(data, 4);
    ranges_.Clear();
    ranges_.Load(data, HeadSize + 2, GetWord(data, HeadSize));
}

// The CF records must follow the CONDFMT directly, as many as its first word says. A missing
// header or another record id raises, with the rules read so far left in the list.
void TCondFmt::LoadFromStream(Stream &stream, const TBaseRecord &condFmt)
{
    LoadFromRecord(condFmt);
    rules_.Clear();
    const std::size_t count = GetWord(condFmt.Data(), 0);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t header;
        if (!ReadRecordHeader(stream, header))
            RaiseMessage(MessageId::FileInvalid);
        if (HeaderId(header) != CondFmtRecordId::CF)
            RaiseMessage(MessageId::InvalidConditionalFormat);
        auto record = LoadRecord(stream, header);
        // A record loaded as another class is rebuilt as a TCFRecord: its constructor checks the
        // formula sizes, and ArrangeInsert finds rules by that class and would pass over others.
        if (!dynamic_cast<TCFRecord *>(record.get()))
            record = std::make_unique<TCFRecord>(record->Id(), record->Data());
        rules_.Add(std::move(record));
    }
}

std::unique_ptr<TRangeEntry> TCondFmt::Clone() const
{
    auto copy = std::make_unique<TCondFmt>();
    copy->ranges_ = ranges_;
    copy->options_ = options_;
    copy->bounds_ = bounds_;
    copy->rules_.CopyFrom(rules_);
    return copy;
}

// Saving and measuring share this path, with a null stream to measure only, so the totals agree
// with the bytes written. Ranges beyond one record's limit go into further records, each with the
// full bounds and followed by all the rules: 7 ranges at 3 per record give records of 3, 3 and 1.
// Without ranges nothing is written.
void TCondFmt::Write(Stream *stream, const std::vector<TRangeValue> &ranges, std::int64_t &total) const
{
    const std::size_t per = ranges_.PerRecord();
    for (std::size_t start = 0; start < ranges.size(); start += per) {
        const std::size_t n = std::min(per, ranges.size() - start);
        // For two ranges this is 4 + 12 + 2 + 16 = 34 bytes; the size word leaves out the 4 header
        // bytes and says 30.
        std::vector<std::uint8_t> bytes(4 + HeadSize + 2 + 8 * n);
        SetWord(bytes, 0, CondFmtRecordId::CondFmt);
        SetWord(bytes, 2, static_cast<std::uint16_t>(bytes.size() - 4));
        SetWord(bytes, 4, static_cast<std::uint16_t>(rules_.Count()));
        SetWord(bytes, 6, options_);
        SetWord(bytes, 8, bounds_.FirstRow);
        SetWord(bytes, 10, bounds_.LastRow);
        SetWord(bytes, 12, bounds_.FirstCol);
        SetWord(bytes, 14, bounds_.LastCol);
        SetWord(bytes, 16, static_cast<std::uint16_t>(n));
        TRangeValuesList::PutRanges(bytes, 18, ranges, start, n);
        if (stream) {
            WriteExactly(*stream, bytes.data(), bytes.size());
            rules_.SaveToStream(*stream);
        }
        // Adds to the caller's total, which must therefore start at 0.
        total += static_cast<std::int64_t>(bytes.size()) + rules_.TotalSize();
    }
}

void TCondFmt::SaveToStream(Stream &stream) const
{
    std::int64_t total = 0;
    Write(&stream, ranges_.Inside(nullptr), total);
}

// Only the ranges that Meeting returns are written, but the bounds stay those of the whole format.
void TCondFmt::SaveRangeToStream(Stream &stream, const TXlsCellRange &range) const
{
    std::int64_t total = 0;
    Write(&stream, ranges_.Meeting(range), total);
}

std::int64_t TCondFmt::TotalSize() const
{
    std::int64_t total = 0;
    Write(nullptr, ranges_.Inside(nullptr), total);
    return total;
}

// Must pick its ranges exactly as SaveRangeToStream does, or the size would not match the saved
// bytes.
std::int64_t TCondFmt::TotalRangeSize(const TXlsCellRange &range) const
{
    std::int64_t total = 0;
    Write(nullptr, ranges_.Meeting(range), total);
    return total;
}

// A negative count deletes. Deleting 5 rows at row 8 from bounds 10..20 gives 10 - 5 = 5, raised
// to 8, and 20 - 5 = 15, so 8..15. A count of 0 leaves its axis of the bounds unchanged.
void TCondFmt::ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                             std::int64_t columnCount, const TSheetInfo &sheetInfo)
{
    if (rowPosition <= bounds_.LastRow || columnPosition <= bounds_.LastCol)
        ranges_.ArrangeInsert(rowPosition, rowCount, columnPosition, columnCount);
    // std::clamp needs low <= high, so the upper limit is raised to low when a position lies
    // beyond it.
    const auto clamp = [](std::int64_t v, std::int64_t low, std::int64_t high) {
        return static_cast<std::uint16_t>(std::clamp(v, low, std::max(low, high)));
    };
    if (rowPosition <= bounds_.FirstRow)
        bounds_.FirstRow = clamp(bounds_.FirstRow + rowCount, rowPosition, 65535);
    // Comes after FirstRow because the new FirstRow is the lower limit here, which keeps the
    // bounds from turning over when a deletion takes in their end.
    if (rowPosition <= bounds_.LastRow)
        bounds_.LastRow = clamp(bounds_.LastRow + rowCount, bounds_.FirstRow, 65535);
    if (columnPosition <= bounds_.FirstCol)
        bounds_.FirstCol = clamp(bounds_.FirstCol + columnCount, columnPosition, 255);
    if (columnPosition <= bounds_.LastCol)
        bounds_.LastCol = clamp(bounds_.LastCol + columnCount, bounds_.FirstCol, 255);
    // Runs whatever the bounds are, since a rule's formula may refer to cells outside the
    // formatted range.
    for (std::size_t i = 0; i < rules_.Count(); ++i)
        if (auto *rule = dynamic_cast<TCFRecord *>(rules_.Item(i)))
            rule->ArrangeInsert(rowPosition, rowCount, columnPosition, columnCount, sheetInfo);
}

// ArrangeInsert is used here for the bounds and formulas only. It would also shift the finished
// ranges a second time, so they are saved before the call and put back after it.
void TCondFmt::InsertAndCopy(std::int64_t first, std::int64_t last, std::int64_t destination,
                             std::int64_t copies, bool columns, const TSheetInfo &sheetInfo)
{
    ranges_.InsertAndCopyByExtension(first, last, destination, copies, columns);
    // The ranges have moved, grown and been copied; the bounds and formulas
    // follow the inserted band.
    const TRangeValuesList moved = ranges_;
    const std::int64_t count = (last - first + 1) * copies;
    if (columns)
        ArrangeInsert(0, 0, destination, count, sheetInfo);
    else
        ArrangeInsert(destination, count, 0, 0, sheetInfo);
    ranges_ = moved;
    // Copies may lie outside the shifted bounds, so the bounds are widened to take in each range;
    // they do not shrink here.
    for (std::size_t i = 0; i < ranges_.Count(); ++i) {
        const TRangeValue r = ranges_.Item(i);
        bounds_ = {std::min(bounds_.FirstRow, r.FirstRow), std::max(bounds_.LastRow, r.LastRow),
                   std::min(bounds_.FirstCol, r.FirstCol), std::max(bounds_.LastCol, r.LastCol)};
    }
}

// The ranges are shortened first, then saved around ArrangeInsert, which would otherwise apply the
// negative count to them again. The bounds come from ArrangeInsert alone and are not recomputed
// from the ranges that remain.
void TCondFmt::DeleteRowsOrCols(std::int64_t position, std::int64_t count, bool columns,
                                const TSheetInfo &sheetInfo)
{
    ranges_.DeleteRowsOrCols(position, count, columns, true);
    // The ranges are already shortened; only the bounds and formulas follow.
    TRangeValuesList kept = ranges_;
    if (columns)
        ArrangeInsert(0, 0, position, -count, sheetInfo);
    else
        ArrangeInsert(position, -count, 0, 0, sheetInfo);
    ranges_ = kept;
}

} // namespace spreadsheet
