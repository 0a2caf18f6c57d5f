// The ROW records of a sheet, indexed by row number, with empty slots for
// rows that have none.
#pragma once

#include "spreadsheet/biff/TBaseRecordList.h"

namespace spreadsheet {

class TGutsRecord;
class TRowRecord;
struct TSheetInfo;

class TRowRecordList : public TBaseRowColRecordList
{
public:
    // Puts the record in the slot of its row (empty slots are appended up to
    // it); a row that already has a record raises "Duplicated ROW record".
    // Returns the row number.
    std::size_t AddRecord(std::unique_ptr<TRowRecord> record);
    // An empty or missing slot raises "Missing ROW Record for row %d".
    TRowRecord &GetRow(std::int64_t row) const;
    bool HasRow(std::int64_t row) const;
    // Adds a default ROW record when the row has none.
    void AddRow(std::int64_t row);
    // The height in twips, 0 without a record.
    std::uint16_t RowHeight(std::int64_t row) const;
    // Adds the row when missing, stores the height and marks it set by hand.
    void SetRowHeight(std::int64_t row, std::uint16_t height);
    bool IsAutoRowHeight(std::int64_t row) const;
    void SetAutoRowHeight(std::int64_t row, bool automatic);
    // Deletes rows row..row+count-1 and moves the later rows up.
    void DeleteRows(std::int64_t row, std::int64_t count, const TSheetInfo &sheetInfo);
    // Moves the rows from destRow on down and inserts count copies of the ROW
    // records of firstRow..lastRow at destRow.
    void InsertAndCopyRows(std::int64_t firstRow, std::int64_t lastRow, std::int64_t destRow,
                           std::int64_t count, const TSheetInfo &sheetInfo);
    // The largest outline level of the rows goes into the GUTS record.
    void CalcGuts(TGutsRecord &guts) const;
    // The ROW records of rows Top..Bottom, each of which must exist.
    std::int64_t TotalRangeSize(const TXlsCellRange &range) const override;
};

} // namespace spreadsheet
