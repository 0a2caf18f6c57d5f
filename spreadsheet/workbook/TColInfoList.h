// Column formats of a worksheet: one entry per column that has a COLINFO,
// sorted by column, written back as one COLINFO per run of equal columns.
#pragma once

#include "spreadsheet/core/ValueTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace spreadsheet {

class Stream;
class TBaseRecord;

struct TColInfo
{
    std::uint16_t Column = 0;
    std::uint16_t Width = 0; // 1/256 of a character
    std::uint16_t XF = 15;
    std::uint16_t Options = 0; // bit 0 hidden, bits 8-10 outline level

    bool SameFormat(const TColInfo &other) const
    {
        return Width == other.Width && XF == other.XF && Options == other.Options;
    }
};

class TColInfoList
{
public:
    static constexpr std::uint16_t ColInfoId = 0x007D;
    static constexpr std::size_t ColInfoDataSize = 12;
    // The widest column BIFF8 knows: columns 0..255.
    static constexpr std::int32_t MaxColumn = 255;

    // One entry per column of the record's range (widths, XF and options copied).
    void AddRecord(const TBaseRecord &record);
    std::size_t Count() const { return items_.size(); }
    const TColInfo &Item(std::size_t index) const { return items_.at(index); }
    // The entry of a column, or null.
    TColInfo *Find(std::int32_t column);
    const TColInfo *Find(std::int32_t column) const;
    // The entry of a column, added with the given defaults when missing.
    TColInfo &Ensure(std::int32_t column, std::uint16_t width, std::uint16_t xf, std::uint16_t options);
    void Clear()
    {
        items_.clear();
        Changed();
    }
    void CopyFrom(const TColInfoList &other)
    {
        items_ = other.items_;
        Changed();
    }
    // The XF of a column's entry, or -1. Asked for every cell written, so it
    // is answered from a table of the columns, made again only when the list
    // may have changed (every call that can change an entry counts as one).
    std::int32_t XFOf(std::int32_t column) const;

    void SaveToStream(Stream &stream) const;
    std::int64_t TotalSize() const;
    void SaveRangeToStream(Stream &stream, std::int32_t firstColumn, std::int32_t lastColumn) const;
    std::int64_t TotalRangeSize(std::int32_t firstColumn, std::int32_t lastColumn) const;
    // The highest outline level of the columns.
    std::int32_t MaxOutlineLevel() const;

    // Columns at or after position move by count; deleted columns go.
    void InsertColumns(std::int32_t position, std::int32_t count);
    void DeleteColumns(std::int32_t position, std::int32_t count);
    // Copies of columns first..last, count times, at dest (which has been
    // made free by InsertColumns first).
    void CopyColumns(std::int32_t first, std::int32_t last, std::int32_t dest, std::int32_t count);

private:
    struct Run
    {
        std::size_t First, Last;
    };
    std::vector<Run> Runs(std::int32_t firstColumn, std::int32_t lastColumn) const;

    void Changed() { ++version_; }

    std::vector<TColInfo> items_;
    std::uint64_t version_ = 1;
    mutable std::uint64_t tableVersion_ = 0;
    mutable std::array<std::int32_t, MaxColumn + 1> xfTable_{};
};

} // namespace spreadsheet
