// Lists of cell ranges that move with rows and columns: the merged cells of a
// sheet (MERGEDCELLS) and the ranges of conditional formats share the range
// values list and the range list that owns their entries.
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"
#include "spreadsheet/core/ValueTypes.h"

#include <memory>
#include <span>
#include <vector>

namespace spreadsheet {

class Stream;
struct TSheetInfo;

namespace RangeRecordId {
inline constexpr std::uint16_t MergedCells = 0x00E5;
} // namespace RangeRecordId

// One range as the records store it: first row, last row, first column,
// last column (u16 each, in this order).
struct TRangeValue
{
    std::uint16_t FirstRow = 0;
    std::uint16_t LastRow = 0;
    std::uint16_t FirstCol = 0;
    std::uint16_t LastCol = 0;
    bool operator==(const TRangeValue &) const = default;
};

// The ranges of one entry, with the record bytes before them (extra bytes:
// 0 for merged cells, the CONDFMT head for conditional formats).
class TRangeValuesList
{
public:
    explicit TRangeValuesList(std::size_t extraBytes = 0) : extra_(extraBytes) {}

    std::size_t Count() const { return items_.size(); }
    const TRangeValue &Item(std::size_t index) const { return items_.at(index); }
    TRangeValue &Item(std::size_t index) { return items_.at(index); }
    void Add(const TRangeValue &range) { items_.push_back(range); }
    void Delete(std::size_t index) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index)); }
    void Clear() { items_.clear(); }
    std::size_t ExtraBytes() const { return extra_; }

    // Appends count ranges read from data at offset; a count past the data
    // raises "Error reading Excel records. File invalid".
    void Load(std::span<const std::uint8_t> data, std::size_t offset, std::size_t count);
    // Ranges per record: (8221 - extra bytes) div 8.
    std::size_t PerRecord() const { return (8221 - extra_) / 8; }
    // The ranges lying wholly inside the range (all of them when none is given).
    std::vector<TRangeValue> Inside(const TXlsCellRange *range) const;
    std::vector<TRangeValue> Meeting(const TXlsCellRange &range) const;
    // Writes n ranges from first on into bytes at offset, 8 bytes each.
    static void PutRanges(std::vector<std::uint8_t> &bytes, std::size_t offset,
                          const std::vector<TRangeValue> &ranges, std::size_t first, std::size_t n);
    // (extra + 6) x records + 8 x ranges; 0 for no ranges.
    std::int64_t SizeOf(std::size_t ranges) const;

    // Moves the ranges for rows (or columns) inserted at position; a negative
    // count deletes. Ends are clamped as merged ranges are.
    void ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                       std::int64_t columnCount);
    // Deletes count rows (or columns) at position. A range wholly inside the
    // band goes; one whose end lies in the band ends just before it; one that
    // starts in the band starts where the band was. Without keepPartial a
    // range ending right after the band that would become a single cell goes
    // too (merged cells).
    void DeleteRowsOrCols(std::int64_t position, std::int64_t count, bool columns, bool keepPartial);
    // Copies ranges lying in first..last (after the band is inserted) to each copy.
    void InsertAndCopy(std::int64_t first, std::int64_t last, std::int64_t destination, std::int64_t copies,
                       bool columns);
    // The same by extension, as formats follow copied bands: a range that
    // ends just where the copies go in (or starts just after them) and holds
    // the block's edge grows over them; any other range meeting the block is
    // copied with its part of the block. Ranges that change grow the bounds.
    void InsertAndCopyByExtension(std::int64_t first, std::int64_t last, std::int64_t destination,
                                  std::int64_t copies, bool columns);

private:
    std::size_t extra_;
    std::vector<TRangeValue> items_;
};

// An entry of a sheet's range list.
class TRangeEntry
{
public:
    virtual ~TRangeEntry() = default;
    virtual std::unique_ptr<TRangeEntry> Clone() const = 0;
    virtual void LoadFromRecord(const TBaseRecord &record) = 0;
    virtual void SaveToStream(Stream &stream) const = 0;
    virtual void SaveRangeToStream(Stream &stream, const TXlsCellRange &range) const = 0;
    virtual std::int64_t TotalSize() const = 0;
    virtual std::int64_t TotalRangeSize(const TXlsCellRange &range) const = 0;
    virtual void ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                               std::int64_t columnCount, const TSheetInfo &sheetInfo) = 0;
    // (last - first + 1) x copies rows (columns) at the destination.
    virtual void InsertAndCopy(std::int64_t first, std::int64_t last, std::int64_t destination,
                               std::int64_t copies, bool columns, const TSheetInfo &sheetInfo);
    virtual void DeleteRowsOrCols(std::int64_t position, std::int64_t count, bool columns,
                                  const TSheetInfo &sheetInfo);
};

// MERGEDCELLS (0x00E5): count, then the ranges. Kept by the loader only to
// hand its ranges to a TMergedCells.
class TCellMergingRecord : public RecordClass<TCellMergingRecord, TBaseRecord>
{
public:
    // A count past the data raises "Record with ID 0x%x is invalid".
    TCellMergingRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    std::uint16_t RangeCount() const;
};

class TMergedCells : public TRangeEntry
{
public:
    TRangeValuesList &Ranges() { return ranges_; }
    const TRangeValuesList &Ranges() const { return ranges_; }
    // Adds a range that lies on the sheet and is more than one cell.
    void AddRange(const TRangeValue &range);

    std::unique_ptr<TRangeEntry> Clone() const override;
    void LoadFromRecord(const TBaseRecord &record) override;
    void SaveToStream(Stream &stream) const override;
    void SaveRangeToStream(Stream &stream, const TXlsCellRange &range) const override;
    std::int64_t TotalSize() const override;
    std::int64_t TotalRangeSize(const TXlsCellRange &range) const override;
    void ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                       std::int64_t columnCount, const TSheetInfo &sheetInfo) override;
    void InsertAndCopy(std::int64_t first, std::int64_t last, std::int64_t destination, std::int64_t copies,
                       bool columns, const TSheetInfo &sheetInfo) override;
    void DeleteRowsOrCols(std::int64_t position, std::int64_t count, bool columns,
                          const TSheetInfo &sheetInfo) override;

private:
    void Write(Stream &stream, const std::vector<TRangeValue> &ranges) const;
    TRangeValuesList ranges_;
};

// The range entries of a sheet (merged cells and conditional formats).
class TRangeList
{
public:
    std::size_t Count() const { return items_.size(); }
    TRangeEntry *Item(std::size_t index) const { return items_.at(index).get(); }
    void Add(std::unique_ptr<TRangeEntry> entry) { items_.push_back(std::move(entry)); }
    void Clear() { items_.clear(); }
    void CopyFrom(const TRangeList &other);

    void InsertAndCopy(std::int64_t first, std::int64_t last, std::int64_t destination, std::int64_t copies,
                       bool columns, const TSheetInfo &sheetInfo);
    void DeleteRowsOrCols(std::int64_t position, std::int64_t count, bool columns,
                          const TSheetInfo &sheetInfo);
    void ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                       std::int64_t columnCount, const TSheetInfo &sheetInfo);
    void SaveToStream(Stream &stream) const;
    void SaveRangeToStream(Stream &stream, const TXlsCellRange &range) const;
    std::int64_t TotalSize() const;
    std::int64_t TotalRangeSize(const TXlsCellRange &range) const;

    // Merged cells (0-based; ranges as Left, Top, Right, Bottom).
    TXlsCellRange CellMergedBounds(std::int32_t row, std::int32_t column) const;
    std::size_t MergedCount() const;
    TXlsCellRange MergedCell(std::size_t index) const;
    void MergeCells(std::int32_t firstRow, std::int32_t firstCol, std::int32_t lastRow, std::int32_t lastCol);
    void UnMergeCells(std::int32_t firstRow, std::int32_t firstCol, std::int32_t lastRow,
                      std::int32_t lastCol);

private:
    std::vector<std::unique_ptr<TRangeEntry>> items_;
};

} // namespace spreadsheet
