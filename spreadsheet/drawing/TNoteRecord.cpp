// Notes and their comment boxes.
#include "spreadsheet/drawing/TNoteRecord.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/drawing/ClientData.h"

#include <algorithm>

namespace spreadsheet {

namespace {

// Keeps the two halves of a comment in step: the NOTE record tied to a cell, and the box in the
// drawing that holds its text, joined by the object id. TextOf follows that id to the client data,
// up to its shape and down to the text box, giving null where a link is missing. The list files
// notes under their row number, so shifting rows means taking the notes out, changing them and
// filing them again. Methods that take a drawing need the one the ids belong to.
TTXO *TextOf(const TDrawing &drawing, std::uint16_t objectId)
{
    TEscherClientDataRecord *client = drawing.FindObjId(objectId);
    if (!client || !client->Parent())
        return nullptr;
    auto *box = client->Parent()->Find(EscherId::ClientTextbox);
    return box ? dynamic_cast<TTXO *>(box->ClientData()) : nullptr;
}

} // namespace

TNoteRecord::TNoteRecord(std::uint16_t id, std::vector<std::uint8_t> data)
    : RecordClass(id, std::move(data), 8)
{
}

std::unique_ptr<TNoteRecord> TNoteRecord::CreateFromData(std::int32_t row, std::int32_t column,
                                                         const std::u16string &text, TDrawing &drawing,
                                                         const TImageProperties &anchor)
{
    // Both checks come before the drawing is touched, so a refused cell leaves no box behind
    // without a note.
    if (row < 0 || row > MaxRowIndex)
        RaiseMessage(MessageId::IndexOutOfRange,
                     {std::int64_t{row}, std::string("Row"), std::int64_t{0}, std::int64_t{MaxRowIndex}});
    if (column < 0 || column > MaxColumnIndex)
        RaiseMessage(MessageId::IndexOutOfRange, {std::int64_t{column}, std::string("Column"),
                                                  std::int64_t{0}, std::int64_t{MaxColumnIndex}});
    // Row at byte 0, column at 2 and object id at 6; the words at 4 and 8 stay zero.
    std::vector<std::uint8_t> data(10, 0);
    SetWord(data, 0, static_cast<std::uint16_t>(row));
    SetWord(data, 2, static_cast<std::uint16_t>(column));
    auto note = std::make_unique<TNoteRecord>(NoteRecordId::Note, std::move(data));
    TEscherClientDataRecord *client = drawing.AddNewComment(anchor);
    // The id must be in the record before SetText, which finds the new box through it; otherwise
    // the text would be dropped silently.
    note->SetObjectId(static_cast<std::uint16_t>(client->ClientData()->ObjectId()));
    note->SetText(drawing, text);
    return note;
}

std::uint16_t TNoteRecord::ObjectId() const
{
    return GetWord(Data(), 6);
}

void TNoteRecord::SetObjectId(std::uint16_t id)
{
    SetWord(Data(), 6, id);
}

std::u16string TNoteRecord::GetText(const TDrawing &drawing) const
{
    const TTXO *text = TextOf(drawing, ObjectId());
    return text ? text->GetText() : std::u16string();
}

void TNoteRecord::SetText(TDrawing &drawing, const std::u16string &text)
{
    if (TTXO *box = TextOf(drawing, ObjectId()))
        box->SetText(text);
}

// TNoteList

std::vector<TNoteRecord *> TNoteList::Notes() const
{
    std::vector<TNoteRecord *> notes;
    for (const auto &row : rows_)
        if (row) {
            // Rows come in order from the index, but columns within a row only after this sort.
            // The returned pointers still belong to the list.
            row->Sort();
            for (std::size_t i = 0; i < row->Count(); ++i)
                notes.push_back(static_cast<TNoteRecord *>(row->Item(i)));
        }
    return notes;
}

void TNoteList::AddRecord(std::unique_ptr<TNoteRecord> record)
{
    const std::size_t row = record->Row();
    // The index is the row number, so rows without notes are padded with null. A first note in row
    // 5 makes six entries, five of them null.
    while (rows_.size() <= row)
        rows_.push_back(nullptr);
    if (!rows_[row])
        rows_[row] = std::make_unique<TNoteRecordList>();
    rows_[row]->Add(std::move(record));
}

TNoteRecord &TNoteList::AddNewComment(std::int32_t row, std::int32_t column, const std::u16string &text,
                                      TDrawing &drawing, const TImageProperties &anchor)
{
    auto note = TNoteRecord::CreateFromData(row, column, text, drawing, anchor);
    // The reference is taken before the move and stays good, since only the pointer changes hands,
    // not the note.
    TNoteRecord &made = *note;
    AddRecord(std::move(note));
    return made;
}

bool TNoteList::DeleteNote(std::int32_t row, std::int32_t column, TDrawing &drawing)
{
    TNoteRecordList *list = row >= 0 ? Row(static_cast<std::size_t>(row)) : nullptr;
    std::size_t index;
    if (!list || !list->Find(column, index))
        return false;
    const auto *note = static_cast<TNoteRecord *>(list->Item(index));
    // The box goes first, because its id is read from the note that the next step destroys. A note
    // without a box is still deleted.
    if (TEscherClientDataRecord *client = drawing.FindObjId(note->ObjectId()))
        drawing.RemoveShapeOf(*client);
    list->Delete(index);
    return true;
}

void TNoteList::CopyFrom(const TNoteList &other)
{
    Clear();
    // Clones keep their object ids, which is why the drawing must have been copied with the same
    // ids.
    for (TNoteRecord *note : other.Notes())
        AddRecord(std::unique_ptr<TNoteRecord>(static_cast<TNoteRecord *>(note->Clone().release())));
}

std::vector<std::unique_ptr<TNoteRecord>> TNoteList::TakeAll()
{
    std::vector<std::unique_ptr<TNoteRecord>> notes;
    // Empties each row list from the front and drops the lists, leaving the caller as sole owner
    // until Rebuild files the notes again.
    for (auto &row : rows_)
        if (row)
            while (row->Count() > 0)
                notes.emplace_back(static_cast<TNoteRecord *>(row->Extract(0).release()));
    rows_.clear();
    return notes;
}

void TNoteList::Rebuild(std::vector<std::unique_ptr<TNoteRecord>> notes)
{
    for (auto &note : notes)
        AddRecord(std::move(note));
}

void TNoteList::ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                              std::int64_t columnCount, const TSheetInfo &sheetInfo, TDrawing &drawing)
{
    // Cells inserted in another sheet, or a negative sheet index, leave these notes where they
    // are.
    if (sheetInfo.InsertedSheet < 0 || sheetInfo.InsertedSheet != sheetInfo.FormulaSheet)
        return;
    // A note's row may change below, and its list is chosen by row, so all are taken out before
    // any is moved.
    auto notes = TakeAll();
    for (auto &note : notes) {
        note->ArrangeInsert(rowPosition, rowCount, columnPosition, columnCount, sheetInfo);
        if (TEscherClientDataRecord *client = drawing.FindObjId(note->ObjectId()))
            drawing.ArrangeShapeOf(*client, rowPosition, rowCount, columnPosition, columnCount);
    }
    Rebuild(std::move(notes));
}

void TNoteList::DeleteRows(std::int64_t row, std::int64_t count, const TSheetInfo &sheetInfo,
                           TDrawing &drawing)
{
    auto notes = TakeAll();
    std::vector<std::unique_ptr<TNoteRecord>> kept;
    for (auto &note : notes) {
        // The band is half open: row 4 with count 2 removes rows 4 and 5.
        if (note->Row() >= row && note->Row() < row + count) {
            if (TEscherClientDataRecord *client = drawing.FindObjId(note->ObjectId()))
                drawing.RemoveShapeOf(*client);
            continue;
        }
        kept.push_back(std::move(note));
    }
    Rebuild(std::move(kept));
    TSheetInfo own = sheetInfo;
    // Makes both sheet numbers equal and not negative, so that ArrangeInsert does not return
    // early.
    own.InsertedSheet = own.FormulaSheet = std::max(0, sheetInfo.FormulaSheet);
    ArrangeInsert(row, -count, 0, 0, own, drawing);
}

void TNoteList::InsertAndCopyRows(std::int64_t first, std::int64_t last, std::int64_t dest,
                                  std::int64_t count, const TSheetInfo &sheetInfo, TDrawing &drawing)
{
    if (count <= 0)
        return;
    const std::int64_t height = last - first + 1;
    TSheetInfo own = sheetInfo;
    own.InsertedSheet = own.FormulaSheet = std::max(0, sheetInfo.FormulaSheet);
    ArrangeInsert(dest, height * count, 0, 0, own, drawing);
    // Room has already been made, so a source at or below dest has moved down. Copying rows 2 to 3
    // twice before row 0 inserts 4 rows, and the source now starts at row 6.
    const std::int64_t sourceFirst = first + (dest <= first ? height * count : 0);
    // Collected before any copy is added, so that copies are not copied again. The pointers
    // survive growth of the row table, which holds the notes by pointer.
    std::vector<TNoteRecord *> sources;
    for (TNoteRecord *note : Notes())
        if (note->Row() >= sourceFirst && note->Row() < sourceFirst + height)
            sources.push_back(note);
    for (std::int64_t k = 0; k < count; ++k)
        for (TNoteRecord *note : sources) {
            // For rows 2 to 3 copied before row 5, the offsets are 3 and then 5: the note of row 2
            // lands in rows 5 and 7.
            const std::int64_t offset = dest + height * k - sourceFirst;
            auto copy = std::unique_ptr<TNoteRecord>(static_cast<TNoteRecord *>(note->Clone().release()));
            if (TEscherClientDataRecord *client = drawing.FindObjId(note->ObjectId())) {
                TEscherClientDataRecord *shape = drawing.CopyShapeOf(*client, offset, 0);
                // Without an id of its own the copy would share the original's box, and changing
                // one text would change both.
                if (shape && shape->ClientData())
                    copy->SetObjectId(static_cast<std::uint16_t>(shape->ClientData()->ObjectId()));
            }
            // The row must be changed before AddRecord, which reads it to choose the list.
            IncWord(copy->Data(), 0, offset, MaxRowIndex);
            AddRecord(std::move(copy));
        }
}

void TNoteList::SaveToStream(Stream &stream) const
{
    for (TNoteRecord *note : Notes())
        note->SaveToStream(stream);
}

void TNoteList::SaveRangeToStream(Stream &stream, const TXlsCellRange &range) const
{
    for (const auto &row : rows_)
        if (row)
            row->SaveRangeToStream(stream, range);
}

std::int64_t TNoteList::TotalSize() const
{
    std::int64_t total = 0;
    for (const auto &row : rows_)
        if (row)
            total += row->TotalSize();
    return total;
}

std::int64_t TNoteList::TotalRangeSize(const TXlsCellRange &range) const
{
    std::int64_t total = 0;
    for (const auto &row : rows_)
        if (row)
            total += row->TotalRangeSize(range);
    return total;
}

} // namespace spreadsheet
