// Conditional formats: a CONDFMT record (its cell ranges and bounding range)
// followed by its CF records, kept as one range entry of the sheet.
#pragma once

#include "spreadsheet/biff/TBaseRecordList.h"
#include "spreadsheet/sheet/TRangeList.h"

namespace spreadsheet {

namespace CondFmtRecordId {
inline constexpr std::uint16_t CondFmt = 0x01B0;
inline constexpr std::uint16_t CF = 0x01B1;
} // namespace CondFmtRecordId

// CONDFMT (0x01B0): CF count, options, bounding range, range count, ranges.
class TCondFmtRecord : public RecordClass<TCondFmtRecord, TBaseRecord>
{
public:
    // A range count past the data raises "Record with ID 0x%x is invalid".
    TCondFmtRecord(std::uint16_t id, std::vector<std::uint8_t> data);
};

// CF (0x01B1): type, operator, the two formula lengths, the format block,
// formula 1, formula 2 (the formulas end the data).
class TCFRecord : public RecordClass<TCFRecord, TBaseRecord>
{
public:
    // Formula lengths past the data raise "Record with ID 0x%x is invalid".
    TCFRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    std::uint16_t Formula1Size() const;
    std::uint16_t Formula2Size() const;
    // Shifts both formulas ("Bad Conditional format. Token Id: 0x%2x").
    void ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                       std::int64_t columnCount, const struct TSheetInfo &sheetInfo);
};

class TCFRecordList : public TBaseRecordList
{
};

class TCondFmt : public TRangeEntry
{
public:
    TCondFmt();
    // Reads the CF records after the CONDFMT from the stream; a record other
    // than CF raises "Invalid conditional format record".
    void LoadFromStream(Stream &stream, const TBaseRecord &condFmt);
    TRangeValuesList &Ranges() { return ranges_; }
    const TRangeValuesList &Ranges() const { return ranges_; }
    const TCFRecordList &Rules() const { return rules_; }
    TRangeValue Bounds() const { return bounds_; }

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
    void Write(Stream *stream, const std::vector<TRangeValue> &ranges, std::int64_t &total) const;
    TRangeValuesList ranges_;
    std::uint16_t options_ = 0;
    TRangeValue bounds_;
    TCFRecordList rules_;
};

} // namespace spreadsheet
