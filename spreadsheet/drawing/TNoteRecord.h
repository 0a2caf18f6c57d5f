// Comments of a worksheet: NOTE records tied to cells, each naming the object
// id of its comment box in the sheet's drawing, kept per row.
#pragma once

#include "spreadsheet/biff/TBaseRecordList.h"
#include "spreadsheet/biff/TBaseRowColRecord.h"
#include "spreadsheet/drawing/TDrawing.h"

#include <memory>
#include <string>
#include <vector>

namespace spreadsheet {

namespace NoteRecordId {
inline constexpr std::uint16_t Note = 0x001C;
} // namespace NoteRecordId

// NOTE (0x001C): row, column, options, object id, author.
class TNoteRecord : public RecordClass<TNoteRecord, TBaseRowColRecord>
{
public:
    // Fewer than 8 data bytes raise "Record with ID 0x%x is invalid".
    TNoteRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    // A new comment at a cell (0-based): its box in the drawing at the anchor,
    // and the text. A cell outside the sheet raises "The index ... Row" or "Column".
    static std::unique_ptr<TNoteRecord> CreateFromData(std::int32_t row, std::int32_t column,
                                                       const std::u16string &text, TDrawing &drawing,
                                                       const TImageProperties &anchor);
    std::uint16_t ObjectId() const;
    void SetObjectId(std::uint16_t id);
    // The comment's text; empty when its box is not in the drawing.
    std::u16string GetText(const TDrawing &drawing) const;
    void SetText(TDrawing &drawing, const std::u16string &text);
};

class TNoteRecordList : public TBaseRowColRecordList
{
};

// The notes of a sheet, one list per row.
class TNoteList
{
public:
    std::size_t Count() const { return rows_.size(); }
    TNoteRecordList *Row(std::size_t row) const { return row < rows_.size() ? rows_[row].get() : nullptr; }
    // Every note in row and column order.
    std::vector<TNoteRecord *> Notes() const;
    void AddRecord(std::unique_ptr<TNoteRecord> record);
    TNoteRecord &AddNewComment(std::int32_t row, std::int32_t column, const std::u16string &text,
                               TDrawing &drawing, const TImageProperties &anchor);
    // Deletes the note at a cell and its box; false when there is none.
    bool DeleteNote(std::int32_t row, std::int32_t column, TDrawing &drawing);
    void Clear() { rows_.clear(); }
    // Notes of another sheet, whose drawing this sheet copied.
    void CopyFrom(const TNoteList &other);

    // Notes and their boxes move with inserted (count > 0) or deleted cells;
    // notes in deleted rows go with their boxes.
    void ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                       std::int64_t columnCount, const TSheetInfo &sheetInfo, TDrawing &drawing);
    void DeleteRows(std::int64_t row, std::int64_t count, const TSheetInfo &sheetInfo, TDrawing &drawing);
    // Inserts count copies of rows first..last before dest, the notes of the
    // band copied into each with their boxes.
    void InsertAndCopyRows(std::int64_t first, std::int64_t last, std::int64_t dest, std::int64_t count,
                           const TSheetInfo &sheetInfo, TDrawing &drawing);

    void SaveToStream(Stream &stream) const;
    void SaveRangeToStream(Stream &stream, const TXlsCellRange &range) const;
    std::int64_t TotalSize() const;
    std::int64_t TotalRangeSize(const TXlsCellRange &range) const;

private:
    void Rebuild(std::vector<std::unique_ptr<TNoteRecord>> notes);
    std::vector<std::unique_ptr<TNoteRecord>> TakeAll();
    std::vector<std::unique_ptr<TNoteRecordList>> rows_;
};

} // namespace spreadsheet
