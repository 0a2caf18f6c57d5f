// Manual page breaks of a worksheet: horizontal breaks above rows
// (HORIZONTALPAGEBREAKS) and vertical breaks left of columns
// (VERTICALPAGEBREAKS), each list sorted by position.
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"
#include "spreadsheet/core/ValueTypes.h"

#include <vector>

namespace spreadsheet {

class Stream;

namespace PageBreakRecordId {
inline constexpr std::uint16_t Vertical = 0x001A;
inline constexpr std::uint16_t Horizontal = 0x001B;
} // namespace PageBreakRecordId

// The record of either list: count, then entries of position, first, last.
class TPageBreakRecord : public RecordClass<TPageBreakRecord, TBaseRecord>
{
public:
    // A count past the data raises "Record with ID 0x%x is invalid".
    TPageBreakRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    std::uint16_t BreakCount() const;
};
class THPageBreakRecord : public RecordClass<THPageBreakRecord, TPageBreakRecord>
{
public:
    using RecordClass::RecordClass;
};
class TVPageBreakRecord : public RecordClass<TVPageBreakRecord, TPageBreakRecord>
{
public:
    using RecordClass::RecordClass;
};

// One break: the row (column) it stands before and the span it covers.
struct TPageBreak
{
    std::uint16_t Position = 0;
    std::uint16_t First = 0;
    std::uint16_t Last = 0;
    bool operator==(const TPageBreak &) const = default;
};

// The shared list; the horizontal and vertical twins set the record id, the
// span of a new break and the highest position.
class TPageBreakList
{
public:
    // More than this many breaks refuse the next one.
    static constexpr std::size_t MaxBreaks = 1025;

    std::size_t Count() const { return items_.size(); }
    const TPageBreak &Item(std::size_t index) const { return items_.at(index); }

    // Adds a break at position unless one is there; a list already holding
    // more than 1,025 breaks raises "Too many manual Page breaks for this sheet".
    void AddBreak(std::int32_t position);
    void DeleteBreak(std::int32_t position);
    bool HasBreak(std::int32_t position) const;
    // Adds the record's breaks (the first of equal positions wins).
    void LoadFromRecord(const TBaseRecord &record);
    void CopyFrom(const TPageBreakList &other);
    void Clear() { items_.clear(); }
    // Breaks at or after position move by count; past the last row (column)
    // raises "Too many entries for this kind of record".
    void InsertRows(std::int32_t position, std::int32_t count);
    // Breaks in the deleted band go; later ones move up.
    void DeleteRows(std::int32_t position, std::int32_t count);

    void SaveToStream(Stream &stream) const;
    // Only the breaks within the range's rows (columns).
    void SaveRangeToStream(Stream &stream, const TXlsCellRange &range) const;
    std::int64_t TotalSize() const;
    std::int64_t TotalRangeSize(const TXlsCellRange &range) const;

protected:
    TPageBreakList(std::uint16_t recordId, std::uint16_t spanLast, std::int64_t maxPosition)
        : recordId_(recordId), spanLast_(spanLast), maxPosition_(maxPosition)
    {
    }
    virtual std::pair<std::int32_t, std::int32_t> RangeSpan(const TXlsCellRange &range) const = 0;

private:
    std::size_t Lower(std::int32_t position) const;
    std::vector<TPageBreak> InRange(const TXlsCellRange &range) const;
    void Write(Stream &stream, const std::vector<TPageBreak> &breaks) const;

    std::uint16_t recordId_;
    std::uint16_t spanLast_;
    std::int64_t maxPosition_;
    std::vector<TPageBreak> items_;
};

class THPageBreakList : public TPageBreakList
{
public:
    THPageBreakList() : TPageBreakList(PageBreakRecordId::Horizontal, 255, 65535) {}

protected:
    std::pair<std::int32_t, std::int32_t> RangeSpan(const TXlsCellRange &range) const override
    {
        return {range.Top, range.Bottom};
    }
};

class TVPageBreakList : public TPageBreakList
{
public:
    TVPageBreakList() : TPageBreakList(PageBreakRecordId::Vertical, 65535, 255) {}

protected:
    std::pair<std::int32_t, std::int32_t> RangeSpan(const TXlsCellRange &range) const override
    {
        return {range.Left, range.Right};
    }
};

} // namespace spreadsheet
