// The cell records of one row, sorted by column. Saving joins runs of cells
// that can share one multiple-cell record (MULBLANK, MULRK).
#pragma once

#include "spreadsheet/biff/TBaseRecordList.h"

namespace spreadsheet {

class TCellRecordList : public TBaseRowColRecordList
{
public:
    // Columns 0..255 of rows 0..65535.
    static constexpr TXlsCellRange WholeSheet{0, 0, 255, 65535};

    std::int64_t TotalSize() const override { return TotalRangeSize(WholeSheet); }
    void SaveToStream(Stream &stream) const override { SaveRangeToStream(stream, WholeSheet); }
    void SaveRangeToStream(Stream &stream, const TXlsCellRange &range) const override;
    std::int64_t TotalRangeSize(const TXlsCellRange &range) const override;

private:
    // The run-joining walk: writes when stream is given, and returns the size.
    std::int64_t Walk(Stream *stream, const TXlsCellRange &range) const;
};

} // namespace spreadsheet
