// Hyperlinks of a worksheet: HLINK records with their optional screen tip,
// read and written as THyperLink, moved with rows and columns.
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"
#include "spreadsheet/core/ValueTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace spreadsheet {

class Stream;
struct TSheetInfo;

enum class THyperLinkType : std::int32_t { URL = 0, LocalFile = 1, UNC = 2, CurrentWorkbook = 3 };

struct THyperLink
{
    THyperLinkType LinkType = THyperLinkType::URL;
    std::u16string Description;
    std::u16string TargetFrame;
    std::u16string TextMark;
    std::u16string Text; // the address; empty for a place in the workbook
    std::u16string Hint; // the screen tip
    bool operator==(const THyperLink &) const = default;
};

// HLINKTOOLTIP (0x0800): 0x0800, the range, the tip and a terminating 0.
class TScreenTipRecord : public RecordClass<TScreenTipRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
    static std::unique_ptr<TScreenTipRecord> CreateNew(const std::u16string &tip);
    std::u16string Tip() const;
    void SetRange(const TXlsCellRange &range);
};

// HLINK (0x01B8).
class THLinkRecord : public RecordClass<THLinkRecord, TBaseRecord>
{
public:
    // Fewer than 32 data bytes raise "Record with ID 0x%x is invalid".
    THLinkRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    static std::unique_ptr<THLinkRecord> CreateNew(const TXlsCellRange &range, const THyperLink &link);

    // The link; a string or moniker that runs past the record raises "Error
    // reading record".
    THyperLink GetHyperLink() const;
    void SetHyperLink(const THyperLink &link);
    TXlsCellRange GetRange() const;
    void SetRange(const TXlsCellRange &range);
    void Offset(std::int64_t rowDelta, std::int64_t columnDelta);
    TScreenTipRecord *ScreenTip() const;

    // Takes the screen tip the reader attaches.
    void AttachRecord(std::unique_ptr<TBaseRecord> record) override;
    std::unique_ptr<TBaseRecord> Clone() const override;
    // The tip, when there is one, takes the link's range first.
    void SaveToStream(Stream &stream) const override;
};

// The hyperlinks of a sheet, written in order of first row and column.
class THLinkList
{
public:
    std::size_t Count() const { return items_.size(); }
    THLinkRecord *Item(std::size_t index) const { return items_.at(index).get(); }
    void Add(std::unique_ptr<THLinkRecord> record) { items_.push_back(std::move(record)); }
    void Delete(std::size_t index) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index)); }
    void Clear() { items_.clear(); }
    void CopyFrom(const THLinkList &other);

    // Links inside the columns of the inserted range move down by its height x
    // rowCount (and likewise for columns).
    void ArrangeInsertRange(const TXlsCellRange &inserted, std::int64_t rowCount, std::int64_t columnCount);
    // Moves the links for the copies, then copies the links lying in the source
    // range (as it stands after the move) to each copy.
    void InsertAndCopyRange(const TXlsCellRange &source, std::int64_t destRow, std::int64_t destColumn,
                            std::int64_t rowCopies, std::int64_t columnCopies);
    // Deletes the rows (rowCount) or columns (columnCount) of the range: links
    // wholly inside go, links whose end lies in the band end before it.
    void DeleteRange(const TXlsCellRange &range, std::int64_t rowCount, std::int64_t columnCount);

    void SaveToStream(Stream &stream);
    void SaveRangeToStream(Stream &stream, const TXlsCellRange &range);
    std::int64_t TotalSize() const;
    std::int64_t TotalRangeSize(const TXlsCellRange &range) const;

private:
    void Sort();
    std::vector<std::unique_ptr<THLinkRecord>> items_;
};

} // namespace spreadsheet
