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

// Each call pairs a record id with a pointer to the CreateRecordOf instance for one class, so
// choosing a class for an id is a table matter and the reader needs no knowledge of the sheet and
// drawing classes. An id absent from this list gets no class from here, so a new record class has
// to be added both as a type and as a line below.
void RegisterSheetRecords()
{
    RegisterRecordClass(CellRecordId::Blank, &CreateRecordOf<TBlankRecord>);
    RegisterRecordClass(CellRecordId::Number, &CreateRecordOf<TNumberRecord>);
    RegisterRecordClass(CellRecordId::BoolErr, &CreateRecordOf<TBoolErrRecord>);
    RegisterRecordClass(CellRecordId::RK, &CreateRecordOf<TRKRecord>);
    RegisterRecordClass(CellRecordId::MulBlank, &CreateRecordOf<TMulBlankRecord>);
    RegisterRecordClass(CellRecordId::MulRK, &CreateRecordOf<TMulRKRecord>);
    RegisterRecordClass(FormatRecordId::Font, &CreateRecordOf<TFontRecord>);
    RegisterRecordClass(FormatRecordId::XF, &CreateRecordOf<TXFRecord>);
    RegisterRecordClass(FormatRecordId::Style, &CreateRecordOf<TStyleRecord>);
    RegisterRecordClass(FormatRecordId::Format, &CreateRecordOf<TFormatRecord>);
    RegisterRecordClass(RangeRecordId::MergedCells, &CreateRecordOf<TCellMergingRecord>);
    RegisterRecordClass(ReferenceRecordId::SupBook, &CreateRecordOf<TSupBookRecord>);
    RegisterRecordClass(ReferenceRecordId::ExternName, &CreateRecordOf<TExternNameRecord>);
    // Two ids share one class here. The mapping goes from id to class, so records under the second
    // id need their own entry even though TExternNameRecord is already registered.
    RegisterRecordClass(ReferenceRecordId::ExternName2, &CreateRecordOf<TExternNameRecord>);
    RegisterRecordClass(ReferenceRecordId::ExternSheet, &CreateRecordOf<TExternSheetRecord>);
    RegisterRecordClass(PageBreakRecordId::Horizontal, &CreateRecordOf<THPageBreakRecord>);
    RegisterRecordClass(PageBreakRecordId::Vertical, &CreateRecordOf<TVPageBreakRecord>);
    // TDrawingGroup and TDrawing each start loading from a record that has already been read, and
    // these two classes are the ones built for the ids they pass to LoadEscherTree.
    RegisterRecordClass(DrawingRecordId::DrawingGroup, &CreateRecordOf<TDrawingGroupRecord>);
    RegisterRecordClass(DrawingRecordId::Drawing, &CreateRecordOf<TDrawingRecord>);
    RegisterRecordClass(NoteRecordId::Note, &CreateRecordOf<TNoteRecord>);
    RegisterRecordClass(RecordId::HLink, &CreateRecordOf<THLinkRecord>);
    RegisterRecordClass(RecordId::HLinkTooltip, &CreateRecordOf<TScreenTipRecord>);
    RegisterRecordClass(ChartRecordId::AI, &CreateRecordOf<TChartAIRecord>);
    RegisterRecordClass(CondFmtRecordId::CondFmt, &CreateRecordOf<TCondFmtRecord>);
    RegisterRecordClass(CondFmtRecordId::CF, &CreateRecordOf<TCFRecord>);
}

} // namespace spreadsheet
