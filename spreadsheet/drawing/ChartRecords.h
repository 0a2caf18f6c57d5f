// The records of a chart substream, kept as bytes, and the series formulas
// (AI records) that move when rows, columns or sheets move.
#pragma once

#include "spreadsheet/biff/TBaseRecordList.h"

namespace spreadsheet {

class Stream;
struct TSheetInfo;

namespace ChartRecordId {
inline constexpr std::uint16_t AI = 0x1051;
} // namespace ChartRecordId

class TChartRecord : public RecordClass<TChartRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
};

// AI (0x1051): link id and reference type at 0, formula length at 6, the
// formula tokens from 8.
class TChartAIRecord : public RecordClass<TChartAIRecord, TChartRecord>
{
public:
    using RecordClass::RecordClass;
    // The formula length, bounded by the data there.
    std::uint16_t FormulaSize() const;
    void ArrangeCopy(std::int64_t rowOffset, std::int64_t columnOffset);
    void ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                       std::int64_t columnCount, const TSheetInfo &sheetInfo);
    void ArrangeInsertSheets(const TSheetInfo &sheetInfo);
};

// A chart's records from its BOF to its EOF; the AI records among them are
// the ones the arrange operations reach.
class TChartRecordList : public TBaseRecordList
{
public:
    // Reads records after the BOF up to and including the matching EOF; a
    // stream that ends first raises "Error reading Excel records. File invalid".
    void LoadFromStream(Stream &stream, std::unique_ptr<TBaseRecord> bof);
    void ArrangeCopyRowsAndCols(std::int64_t rowOffset, std::int64_t columnOffset);
    void ArrangeInsertRowsAndCols(std::int64_t rowPosition, std::int64_t rowCount,
                                  std::int64_t columnPosition, std::int64_t columnCount,
                                  const TSheetInfo &sheetInfo);
    void ArrangeInsertSheets(const TSheetInfo &sheetInfo);
};

} // namespace spreadsheet
