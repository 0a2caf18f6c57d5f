// Registration of the sheet and drawing record classes with the record reader.
#include "spreadsheet/drawing/SheetRecordClasses.h"

#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/drawing/ChartRecords.h"
#include "spreadsheet/drawing/TDrawing.h"
#include "spreadsheet/drawing/THLinkRecord.h"
#include "spreadsheet/drawing/TNoteRecord.h"
#include "spreadsheet/sheet/CellFormats.h"
#include "spreadsheet/sheet/CellRecords.h"
#include "spreadsheet/sheet/PageBreaks.h"
#include "spreadsheet/sheet/TCondFmt.h"
#include "spreadsheet/sheet/TRangeList.h"
#include "spreadsheet/sheet/TReferences.h"

namespace spreadsheet {

namespace {
template <class T> std::unique_ptr<TBaseRecord> Create(std::uint16_t id, std::vector<std::uint8_t> data)
{
    return std::make_unique<T>(id, std::move(data));
}
} // namespace

void RegisterSheetRecords()
{
    RegisterRecordClass(CellRecordId::Blank, &Create<TBlankRecord>);
    RegisterRecordClass(CellRecordId::Number, &Create<TNumberRecord>);
    RegisterRecordClass(CellRecordId::BoolErr, &Create<TBoolErrRecord>);
    RegisterRecordClass(CellRecordId::RK, &Create<TRKRecord>);
    RegisterRecordClass(CellRecordId::MulBlank, &Create<TMulBlankRecord>);
    RegisterRecordClass(CellRecordId::MulRK, &Create<TMulRKRecord>);
    RegisterRecordClass(FormatRecordId::Font, &Create<TFontRecord>);
    RegisterRecordClass(FormatRecordId::XF, &Create<TXFRecord>);
    RegisterRecordClass(FormatRecordId::Style, &Create<TStyleRecord>);
    RegisterRecordClass(FormatRecordId::Format, &Create<TFormatRecord>);
    RegisterRecordClass(RangeRecordId::MergedCells, &Create<TCellMergingRecord>);
    RegisterRecordClass(ReferenceRecordId::SupBook, &Create<TSupBookRecord>);
    RegisterRecordClass(ReferenceRecordId::ExternName, &Create<TExternNameRecord>);
    RegisterRecordClass(ReferenceRecordId::ExternName2, &Create<TExternNameRecord>);
    RegisterRecordClass(ReferenceRecordId::ExternSheet, &Create<TExternSheetRecord>);
    RegisterRecordClass(PageBreakRecordId::Horizontal, &Create<THPageBreakRecord>);
    RegisterRecordClass(PageBreakRecordId::Vertical, &Create<TVPageBreakRecord>);
    RegisterRecordClass(DrawingRecordId::DrawingGroup, &Create<TDrawingGroupRecord>);
    RegisterRecordClass(DrawingRecordId::Drawing, &Create<TDrawingRecord>);
    RegisterRecordClass(NoteRecordId::Note, &Create<TNoteRecord>);
    RegisterRecordClass(RecordId::HLink, &Create<THLinkRecord>);
    RegisterRecordClass(RecordId::HLinkTooltip, &Create<TScreenTipRecord>);
    RegisterRecordClass(ChartRecordId::AI, &Create<TChartAIRecord>);
    RegisterRecordClass(CondFmtRecordId::CondFmt, &Create<TCondFmtRecord>);
    RegisterRecordClass(CondFmtRecordId::CF, &Create<TCFRecord>);
}

} // namespace spreadsheet
