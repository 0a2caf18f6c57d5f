// Chart records.
#include "spreadsheet/drawing/ChartRecords.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/formula/ETokenException.h"
#include "spreadsheet/formula/ShiftContextFrom.h"

#include <algorithm>

namespace spreadsheet {

namespace {

// Loads a chart's records as a flat list and adjusts the cell references in its series formulas
// when cells or sheets move. The list's arrange calls pick out the AI records by their dynamic
// type and leave the others untouched; each AI record then hands its token bytes, FormulaSize of
// them from byte 8, to the shift functions. A token they cannot handle surfaces as an engine
// error.
constexpr std::size_t FormulaOffset = 8;

// Runs one shift and turns a token failure into the engine's chart message with the token id;
// other exceptions pass through.
template <class F> void Shifting(F &&shift)
{
    try {
        shift();
    } catch (const ETokenException &e) {
        RaiseMessage(MessageId::ChartFormulaError, {std::int64_t{e.TokenId()}});
    }
}

} // namespace

std::uint16_t TChartAIRecord::FormulaSize() const
{
    if (DataSize() < FormulaOffset)
        return 0;
    // The stored length may exceed the record: a 20-byte record that claims 30 gives 12, so a
    // shift stays inside the data.
    return static_cast<std::uint16_t>(std::min<std::size_t>(GetWord(Data(), 6), DataSize() - FormulaOffset));
}

void TChartAIRecord::ArrangeCopy(std::int64_t rowOffset, std::int64_t columnOffset)
{
    if (FormulaSize() == 0)
        return;
    // A copy inserts nothing: positions and counts are 0 and only the offsets are given, with an
    // empty context.
    Shifting([&] {
        ShiftTokensOnInsert(Data(), FormulaOffset, FormulaOffset + FormulaSize(), 0, 0, int(rowOffset), 0, 0,
                            int(columnOffset), ShiftContext{}, true);
    });
}

void TChartAIRecord::ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount,
                                   std::int64_t columnPosition, std::int64_t columnCount,
                                   const TSheetInfo &sheetInfo)
{
    if (FormulaSize() == 0)
        return;
    const ShiftContext context = ShiftContextFrom(sheetInfo, nullptr);
    Shifting([&] {
        ShiftTokensOnInsert(Data(), FormulaOffset, FormulaOffset + FormulaSize(), int(rowPosition),
                            int(rowCount), 0, int(columnPosition), int(columnCount), 0, context, false);
    });
}

void TChartAIRecord::ArrangeInsertSheets(const TSheetInfo &sheetInfo)
{
    if (FormulaSize() == 0)
        return;
    const ShiftContext context = ShiftContextFrom(sheetInfo, nullptr);
    Shifting([&] { ShiftTokensOnSheetCopy(Data(), FormulaOffset, FormulaOffset + FormulaSize(), context); });
}

void TChartRecordList::LoadFromStream(Stream &stream, std::unique_ptr<TBaseRecord> bof)
{
    Add(std::move(bof));
    // The BOF handed in counts as one open level. A nested BOF adds one and its EOF takes it off,
    // so BOF, BOF, EOF, EOF goes 1, 2, 1, 0 and ends at the outer EOF.
    int depth = 1;
    while (depth > 0) {
        std::uint32_t header;
        if (!ReadRecordHeader(stream, header))
            RaiseMessage(MessageId::FileInvalid);
        auto record = LoadRecord(stream, header);
        if (record->Id() == RecordId::Bof)
            ++depth;
        else if (record->Id() == RecordId::Eof)
            --depth;
        // Added after its id is looked at, since the move empties the pointer.
        Add(std::move(record));
    }
}

void TChartRecordList::ArrangeCopyRowsAndCols(std::int64_t rowOffset, std::int64_t columnOffset)
{
    for (std::size_t i = 0; i < Count(); ++i)
        if (auto *ai = dynamic_cast<TChartAIRecord *>(Item(i)))
            ai->ArrangeCopy(rowOffset, columnOffset);
}

void TChartRecordList::ArrangeInsertRowsAndCols(std::int64_t rowPosition, std::int64_t rowCount,
                                                std::int64_t columnPosition, std::int64_t columnCount,
                                                const TSheetInfo &sheetInfo)
{
    for (std::size_t i = 0; i < Count(); ++i)
        if (auto *ai = dynamic_cast<TChartAIRecord *>(Item(i)))
            ai->ArrangeInsert(rowPosition, rowCount, columnPosition, columnCount, sheetInfo);
}

void TChartRecordList::ArrangeInsertSheets(const TSheetInfo &sheetInfo)
{
    for (std::size_t i = 0; i < Count(); ++i)
        if (auto *ai = dynamic_cast<TChartAIRecord *>(Item(i)))
            ai->ArrangeInsertSheets(sheetInfo);
}

} // namespace spreadsheet
