// libFuzzer target: bytes read as a "Workbook" stream with every record class
// of the engine registered: cells split and joined again, formats converted,
// ranges, breaks, drawings with their objects and texts, notes, hyperlinks and
// conditional formats loaded and written. Bad input must end in the engine's
// error, never a crash, and what is written must measure what TotalSize says.
#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TSST.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/core/MemoryStream.h"
#include "spreadsheet/drawing/SheetRecordClasses.h"
#include "spreadsheet/drawing/TDrawing.h"
#include "spreadsheet/drawing/THLinkRecord.h"
#include "spreadsheet/drawing/TNoteRecord.h"
#include "spreadsheet/formula/FormulaRecords.h"
#include "spreadsheet/sheet/CellFormats.h"
#include "spreadsheet/sheet/CellRecords.h"
#include "spreadsheet/sheet/PageBreaks.h"
#include "spreadsheet/sheet/TCellList.h"
#include "spreadsheet/sheet/TCondFmt.h"
#include "spreadsheet/sheet/TRangeList.h"
#include "spreadsheet/sheet/TReferences.h"

#include <cstdlib>

using namespace spreadsheet;

namespace {

// Writes the object to a fresh stream and compares the bytes written with TotalSize. It aborts
// rather than throws because the fuzz target catches the engine's exception as an accepted
// outcome, while libFuzzer reports an abort as a crash.
template <class T> void CheckSize(T &object)
{
    MemoryStream out;
    object.SaveToStream(out);
    if (static_cast<std::int64_t>(out.Size()) != object.TotalSize())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // libFuzzer calls this function many times in one process; the static initializer makes the
    // registration happen on the first call only.
    static const bool registered = [] {
        RegisterFormulaRecords();
        RegisterSheetRecords();
        return true;
    }();
    (void)registered;
    // The lists are built anew on each call, so no input sees what an earlier one left and a crash
    // can be reproduced from its input alone. The cells refer to sst and the drawing to group, so
    // both are declared before their users and destroyed after them.
    TSST sst(0x1000);
    TDrawingGroup group;
    TCells cells(sst);
    TRangeList ranges;
    THPageBreakList breaks;
    TDrawing drawing(group);
    TNoteList notes;
    THLinkList links;
    TReferences references;
    TXFRecordList xfs;
    TFontRecordList fonts;
    TFormatRecordList formats;
    try {
        MemoryStream stream(data, size);
        std::uint32_t header;
        // The header is looked at only after a successful read. An all-zero header ends the walk,
        // so a tail of zero bytes is not taken for a run of empty records.
        while (ReadRecordHeader(stream, header) && header != 0) {
            auto record = LoadRecord(stream, header);
            // Taken before the branches, since several of them move the record away.
            const std::uint16_t id = record->Id();
            if (dynamic_cast<TCellRecord *>(record.get()) ||
                dynamic_cast<TMultipleValueRecord *>(record.get()) || id == RecordId::Row) {
                // No branch here fills sst, so a LabelSst cell would point to a string that is not
                // there. Such records are left out and freed at the end of the turn.
                if (!dynamic_cast<TCellRecord *>(record.get()) || id != RecordId::LabelSst)
                    cells.AddRecord(std::move(record));
            } else if (dynamic_cast<TXFRecord *>(record.get())) {
                xfs.Add(std::move(record));
            } else if (dynamic_cast<TFontRecord *>(record.get())) {
                fonts.Add(std::move(record));
            } else if (dynamic_cast<TFormatRecord *>(record.get())) {
                formats.Add(std::move(record));
            } else if (auto *merged = dynamic_cast<TCellMergingRecord *>(record.get())) {
                // Merged ranges and conditional formats go into the same list, so the moves
                // further down work on both kinds together.
                auto entry = std::make_unique<TMergedCells>();
                entry->LoadFromRecord(*merged);
                ranges.Add(std::move(entry));
            } else if (auto *condFmt = dynamic_cast<TCondFmtRecord *>(record.get())) {
                auto entry = std::make_unique<TCondFmt>();
                // The entry is given the stream as well as its first record, so it can read the
                // records that follow; the loop goes on from wherever the stream then stands.
                entry->LoadFromStream(stream, *condFmt);
                ranges.Add(std::move(entry));
            } else if (id == 0x001B) {
                breaks.LoadFromRecord(*record);
            } else if (id == DrawingRecordId::DrawingGroup && !group.HasGroup()) {
                // Only the first drawing group is loaded. A later one matches no other branch and
                // is dropped; the same holds for drawings below.
                group.LoadFromStream(stream, *record);
            } else if (id == DrawingRecordId::Drawing && !drawing.HasDrawing()) {
                drawing.LoadFromStream(stream, *record);
            } else if (dynamic_cast<TNoteRecord *>(record.get())) {
                // The cast in the condition has proved the type, so the static_cast is valid. The
                // release hands ownership to the new pointer without a moment of two owners.
                notes.AddRecord(std::unique_ptr<TNoteRecord>(static_cast<TNoteRecord *>(record.release())));
            } else if (dynamic_cast<THLinkRecord *>(record.get())) {
                links.Add(std::unique_ptr<THLinkRecord>(static_cast<THLinkRecord *>(record.release())));
            } else if (auto *book = dynamic_cast<TSupBookRecord *>(record.get())) {
                // The record gives up ownership before the new pointer takes book; otherwise both
                // would delete the same object.
                record.release();
                references.AddSupBook(std::unique_ptr<TSupBookRecord>(book));
            } else if (dynamic_cast<TExternSheetRecord *>(record.get())) {
                references.LoadExternSheet(*record);
            }
        }
        // Everything read is written again at the size it says.
        CheckSize(cells);
        CheckSize(ranges);
        CheckSize(breaks);
        CheckSize(group);
        CheckSize(drawing);
        CheckSize(notes);
        CheckSize(links);
        CheckSize(references);
        // The results of these reads are discarded. The input may refer to fonts, formats, texts
        // or images that it does not hold, and such a reference may end only in the engine's
        // error.
        for (std::size_t i = 0; i < xfs.Count(); ++i)
            static_cast<TXFRecord *>(xfs.Item(i))->GetFormat(fonts, formats);
        for (TNoteRecord *note : notes.Notes())
            note->GetText(drawing);
        for (std::size_t i = 0; i < links.Count(); ++i)
            links.Item(i)->GetHyperLink();
        for (std::size_t i = 0; i < drawing.ObjectCount(); ++i) {
            TXlsImgTypes kind;
            drawing.GetImage(i, kind);
        }
        // Rows move: inserted, copied and deleted.
        TSheetInfo own;
        // Both sheet indexes are 0, so the moves below treat the formulas as standing on the very
        // sheet that changes.
        own.InsertedSheet = own.FormulaSheet = 0;
        ranges.InsertAndCopy(1, 2, 4, 2, false, own);
        ranges.DeleteRowsOrCols(0, 3, false, own);
        notes.InsertAndCopyRows(1, 2, 4, 2, own, drawing);
        drawing.InsertAndCopyRowsAndCols(1, 2, 4, 2, 0, 0, 0, 0, own);
        drawing.DeleteRows(0, 3, own);
        links.InsertAndCopyRange(TXlsCellRange{0, 1, 255, 2}, 4, 0, 2, 0);
        links.DeleteRange(TXlsCellRange{0, 0, 255, 0}, 3, 0);
        // Measured again because moving rows can add, split or remove entries, and TotalSize has
        // to follow what is then written.
        CheckSize(ranges);
        CheckSize(drawing);
        CheckSize(links);
    } catch (const EExcelException &) {
    }
    // Reached both after a full run and after an engine error, which counts as a proper end for
    // bad input.
    return 0;
}
