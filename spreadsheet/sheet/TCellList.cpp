// The cell list and the sheet's cell container.
#include "spreadsheet/sheet/TCellList.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/TLabelSSTRecord.h"
#include "spreadsheet/biff/TRowRecord.h"
#include "spreadsheet/biff/TSST.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/Stream.h"
#include "spreadsheet/formula/FormulaTokensToText.h"
#include "spreadsheet/formula/TArrayRecord.h"
#include "spreadsheet/formula/TFormulaRecord.h"
#include "spreadsheet/formula/TParseString.h"
#include "spreadsheet/formula/TTableRecord.h"
#include "spreadsheet/sheet/CellRecords.h"

#include <algorithm>

namespace spreadsheet {

namespace {

// Presents a sheet's cells by row and column on top of the store, which holds them packed or as
// whole records. Reads find a cell and decode it through the store; value and formula writes
// choose a format, build a packed cell and end in Replace, which keeps the row's column span in
// step with its cells. The list passes itself to the formula parser and renderer, and answers
// their sheet and name questions from a workbook context that may be unset. TCells owns the store
// its list refers to and has it fixed up before a save or size count.
void CheckPlace(std::int64_t row, std::int64_t column)
{
    if (row < 0 || row > MaxRowIndex)
        RaiseMessage(MessageId::InvalidRow, {row});
    if (column < 0 || column > MaxColumnIndex)
        RaiseMessage(MessageId::InvalidColumn, {column});
}

// Token id 1 (a reference to a shared, array or table formula) is what a
// formula without its ARRAY or TABLE record cannot be rendered past.
constexpr std::int64_t AttachedFormulaToken = 1;

} // namespace

TCellList::TCellList(CellStore &store) : store_(store) {}

TCellList::~TCellList() = default;

void TCellList::SetWorkbookContext(FormulaContext *context, const FormulaNames *names)
{
    workbook_ = context;
    names_ = names;
}

void TCellList::SetColumnXF(std::function<std::int32_t(std::int32_t)> columnXF)
{
    columnXF_ = std::move(columnXF);
}

// Column of the index-th stored cell of the row, or -1 past the last one. A cell kept as a whole
// record is asked for its own column instead of the packed one.
std::int32_t TCellList::CellColumnAt(std::int64_t row, std::size_t index) const
{
    if (index >= store_.CellCount(row))
        return -1;
    const PackedCell &cell = store_.Cells(row)[index];
    if (const TCellRecord *record = store_.Record(cell))
        return record->Column();
    return cell.Column;
}

// Whether the cell was found is not reported: the caller gets the index FindIndex sets, or 0 if it
// sets none.
std::size_t TCellList::CellPosition(std::int64_t row, std::int64_t column) const
{
    std::size_t index = 0;
    store_.FindIndex(row, column, index);
    return index;
}

TCellRecord *TCellList::Cell(std::int64_t row, std::int64_t column) const
{
    if (row < 0 || column < 0)
        return nullptr;
    const PackedCell *cell = store_.Find(row, column);
    if (!cell)
        return nullptr;
    if (TCellRecord *record = store_.Record(*cell))
        return record;
    // A packed cell has no record object, so one is made and held in view_. The returned pointer
    // lasts only until a later call makes another, so do not keep it across calls.
    view_ = store_.MakeRecord(row, *cell);
    return view_.get();
}

void TCellList::AddRecord(std::unique_ptr<TCellRecord> record)
{
    store_.AddRecord(std::move(record));
}

void TCellList::AddMultipleRecord(TMultipleValueRecord &record)
{
    // The record checked its pieces when it was made; the cells it has not
    // handed out yet go to the store.
    while (!record.Eof())
        AddRecord(record.NextCell());
}

void TCellList::GetValueAndRuns(std::int64_t row, std::int64_t column, TRTFRunList &runs,
                                TCellValue &value) const
{
    CheckPlace(row, column);
    // Both results are reset before the search, so a missing cell gives empty runs and a default
    // value instead of what the caller passed in.
    runs.clear();
    value = TCellValue{};
    const PackedCell *cell = store_.Find(row, column);
    if (!cell)
        return;
    value.XF = store_.XF(*cell);
    value.IsFormula = store_.IsFormula(*cell);
    // A packed text cell holds its entry in the string table, which has the runs; a string cell
    // kept as a record hands out its own. Other kinds leave the runs empty.
    if (cell->Kind == CellKind::Text)
        runs = SST().Runs(cell->Value);
    else if (const auto *label = dynamic_cast<const TLabelSSTRecord *>(store_.Record(*cell)))
        runs = label->GetRuns();
    value.Value = store_.Value(*cell);
}

TCellValue TCellList::GetValue(std::int64_t row, std::int64_t column) const
{
    CheckPlace(row, column);
    TCellValue value;
    if (const PackedCell *cell = store_.Find(row, column)) {
        value.XF = store_.XF(*cell);
        value.IsFormula = store_.IsFormula(*cell);
        value.Value = store_.Value(*cell);
    }
    return value;
}

// Format of a place without a cell of its own: the row's format wins, then the column's, then the
// fixed default. A negative answer from either means it has none, and the column function may be
// unset.
std::uint16_t TCellList::DefaultXF(std::int64_t row, std::int64_t column) const
{
    const std::int32_t rowXF = store_.RowXF(row);
    if (rowXF >= 0)
        return static_cast<std::uint16_t>(rowXF);
    if (columnXF_) {
        const std::int32_t xf = columnXF_(static_cast<std::int32_t>(column));
        if (xf >= 0)
            return static_cast<std::uint16_t>(xf);
    }
    return TRowRecord::DefaultXF;
}

void TCellList::SetValue(std::int64_t row, std::int64_t column, const TCellValue &value)
{
    Write(row, column, value.Value, value.XF, {});
}

void TCellList::SetValue(std::int64_t row, std::int64_t column, const Variant &value, std::int32_t xf)
{
    Write(row, column, value, xf, {});
}

void TCellList::SetValueAndRuns(std::int64_t row, std::int64_t column, const TCellValue &value,
                                const TRTFRunList &runs)
{
    Write(row, column, value.Value, value.XF, runs);
}

// A negative valueXF keeps the existing cell's format, or takes the default when there is no cell.
// An empty value is stored as a blank cell only if its format differs from the default. With a row
// format of 20, clearing a cell of format 25 leaves a blank of 25, while clearing one of format 20
// removes the cell.
void TCellList::Write(std::int64_t row, std::int64_t column, const Variant &value, std::int32_t valueXF,
                      const TRTFRunList &runs)
{
    CheckPlace(row, column);
    store_.AddRow(row);
    const std::uint16_t defaultXF = DefaultXF(row, column);
    // The old cell is looked up before anything is replaced, as its format may have to carry over
    // to the new one.
    const PackedCell *existing = store_.Find(row, column);
    const std::uint16_t xf = valueXF >= 0 ? static_cast<std::uint16_t>(valueXF)
                             : existing   ? store_.XF(*existing)
                                          : defaultXF;
    const auto c = static_cast<std::uint8_t>(column);

    PackedCell cell{c, CellKind::Blank, xf, 0};
    bool made = false;
    if (std::holds_alternative<std::monostate>(value)) {
        made = xf != defaultXF;
    } else if (const double *number = std::get_if<double>(&value)) {
        cell = store_.MakeNumber(c, xf, *number);
        made = true;
    } else if (const bool *flag = std::get_if<bool>(&value)) {
        cell.Kind = CellKind::BoolErr;
        // On saving, this word lands at offset 6 of the BOOLERR data: the low byte is the value,
        // and a high byte of 0 marks a boolean.
        cell.Value = *flag ? 1 : 0;
        made = true;
    } else if (const TCellError *error = std::get_if<TCellError>(&value)) {
        // The error cell checks its code as a BOOLERR record does.
        TBoolErrRecord check(static_cast<std::uint16_t>(row), c, xf);
        check.SetValue(*error);
        cell.Kind = CellKind::BoolErr;
        // The same two bytes are taken from the checked record, low byte first. For #N/A they are
        // 0x2A and 1, giving 0x012A, where the 1 marks an error.
        cell.Value = static_cast<std::uint32_t>(check.Data()[6] | check.Data()[7] << 8);
        made = true;
    } else if (const auto *text = std::get_if<std::u16string>(&value)) {
        // An empty string counts as no value, so it never reaches the string table.
        if (text->empty()) {
            made = xf != defaultXF;
        } else {
            cell = store_.MakeText(c, xf, *text, runs);
            made = true;
        }
    }
    Replace(row, column, made ? &cell : nullptr);
}

// Stores the cell, or removes the one at this place when cell is null. MaxCol is one past the last
// column, so a span of 2 to 4 covers columns 2 and 3, and storing at column 5 makes it 2 to 6.
// Storing only widens the span; removing sets it again from the first and last cells left.
void TCellList::Replace(std::int64_t row, std::int64_t column, const PackedCell *cell)
{
    if (!cell) {
        if (store_.Remove(row, column)) {
            RowFields fields = store_.GetRow(row);
            const std::size_t count = store_.CellCount(row);
            if (count > 0) {
                fields.SetMinCol(static_cast<std::uint16_t>(CellColumnAt(row, 0)));
                // The cells must be in column order here, since the first and last are taken as
                // the ends of the span.
                fields.SetMaxCol(static_cast<std::uint16_t>(CellColumnAt(row, count - 1) + 1));
            } else if ((fields.Options() & 0xFF) != 0 || (fields.Options() >> 8) != 1) {
                fields.SetMinCol(0);
                fields.SetMaxCol(0);
            } else {
                store_.DropRow(row);
            }
        }
        store_.TrimEnd(-1);
        return;
    }
    store_.TrimEnd(row);
    RowFields kept = store_.GetRow(row);
    if (kept.MaxCol() < column + 1)
        kept.SetMaxCol(static_cast<std::uint16_t>(column + 1));
    if (kept.MinCol() > column)
        kept.SetMinCol(static_cast<std::uint16_t>(column));
    store_.Put(row, *cell);
}

std::int32_t TCellList::GetXF(std::int64_t row, std::int64_t column) const
{
    CheckPlace(row, column);
    const PackedCell *cell = store_.Find(row, column);
    return cell ? store_.XF(*cell) : -1;
}

// An existing cell changes format in place and keeps its value. Elsewhere an empty value is
// written, so a blank cell appears only if xf differs from the place's default.
void TCellList::SetXF(std::int64_t row, std::int64_t column, std::int32_t xf)
{
    CheckPlace(row, column);
    if (store_.Find(row, column)) {
        store_.SetXF(row, column, static_cast<std::uint16_t>(xf));
        return;
    }
    TCellValue value;
    value.XF = xf;
    SetValue(row, column, value);
}

QString TCellList::GetFormulaText(std::int64_t row, std::int64_t column) const
{
    CheckPlace(row, column);
    const PackedCell *cell = store_.Find(row, column);
    const auto *formula = cell ? dynamic_cast<const TFormulaRecord *>(store_.Record(*cell)) : nullptr;
    if (!formula)
        return QString();
    // The list goes along as context, so that the text of an array or table formula can be built
    // from data kept with its cell.
    return FormulaTokensToText(formula->Data(), TFormulaRecord::TokensOffset, names_, this);
}

void TCellList::SetFormulaText(std::int64_t row, std::int64_t column, const QString &text,
                               const Variant &value)
{
    CheckPlace(row, column);
    store_.AddRow(row);
    const PackedCell *existing = store_.Find(row, column);
    const std::uint16_t xf = existing ? store_.XF(*existing) : DefaultXF(row, column);
    // Empty text removes the cell together with its format, unlike an empty value given to Write,
    // which can leave a formatted blank.
    if (text.isEmpty()) {
        Replace(row, column, nullptr);
        return;
    }
    TParseString parser(text, TParseString::ValueClass, this, names_);
    // Parsing comes before Replace, so an error raised here leaves the old cell in place.
    parser.Parse();
    const auto size = static_cast<std::size_t>(parser.TotalSize());
    // The record is sized for 20 leading bytes plus what the parser will copy in, so TotalSize has
    // to be asked before the record is made.
    auto formula = TFormulaRecord::CreateForCell(RecordId::Formula, static_cast<std::uint16_t>(row),
                                                 static_cast<std::uint16_t>(column), xf, 20 + size, value);
    parser.CopyToPtr(formula->Data(), TFormulaRecord::TokenSizeOffset);
    const PackedCell cell = store_.MakeRecordCell(std::move(formula));
    Replace(row, column, &cell);
}

const TFormulaRecord &TCellList::AttachedFormulaAt(std::int64_t row, std::int64_t column) const
{
    // Tighter than CheckPlace: a row at or past the stored row count is refused as well, not only
    // one beyond the sheet's limit.
    if (row < 0 || row >= static_cast<std::int64_t>(Count()))
        RaiseMessage(MessageId::InvalidRow, {row});
    if (column < 0 || column > MaxColumnIndex)
        RaiseMessage(MessageId::InvalidColumn, {column});
    const PackedCell *cell = store_.Find(row, column);
    const auto *formula = cell ? dynamic_cast<const TFormulaRecord *>(store_.Record(*cell)) : nullptr;
    if (!formula)
        RaiseMessage(MessageId::SharedFormulaNotFound);
    return *formula;
}

// Raises with the cell's place and token id 1 when the formula has no such record; otherwise the
// caller gets its own copy of the data.
std::vector<std::uint8_t> TCellList::AttachedData(const TBaseRecord *attached, std::int64_t row,
                                                  std::int64_t column)
{
    if (!attached)
        RaiseMessage(MessageId::UnsupportedFormulaAt, {row, column, AttachedFormulaToken});
    return attached->Data();
}

std::vector<std::uint8_t> TCellList::GetArrayData(std::int64_t row, std::int64_t column) const
{
    return AttachedData(AttachedFormulaAt(row, column).ArrayRecord(), row, column);
}

std::vector<std::uint8_t> TCellList::GetTableData(std::int64_t row, std::int64_t column) const
{
    return AttachedData(AttachedFormulaAt(row, column).TableRecord(), row, column);
}

void TCellList::ExpandSharedFormulas(const std::function<const TBaseRecord *(std::uint32_t)> &find)
{
    store_.ForEachRecord([&find](TCellRecord &record) {
        auto *formula = dynamic_cast<TFormulaRecord *>(&record);
        std::uint32_t key;
        // The key is read only after IsSharedFormulaRef returns true; before that it has no value.
        if (!formula || !formula->IsSharedFormulaRef(key))
            return;
        // A key that names no shared formula is a cell of an array formula
        // (its first cell holds the ARRAY record): kept as it is.
        if (const TBaseRecord *shared = find(key))
            formula->ExpandSharedFormula(shared->Data());
    });
}

void TCellList::ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                              std::int64_t columnCount, const TSheetInfo &sheetInfo)
{
    store_.ArrangeInsert(rowPosition, rowCount, columnPosition, columnCount, sheetInfo);
}

void TCellList::InsertAndCopyRows(std::int64_t firstRow, std::int64_t lastRow, bool onlyFormulas,
                                  const TSheetInfo &sheetInfo, std::int64_t count, std::int64_t destRow)
{
    // The store takes the destination before the count, the reverse of this method. Both are
    // 64-bit integers, so a swap would compile unnoticed.
    store_.InsertAndCopyRows(firstRow, lastRow, destRow, count, onlyFormulas, sheetInfo);
}

void TCellList::InsertAndCopyCols(std::int64_t firstCol, std::int64_t lastCol, bool onlyFormulas,
                                  const TSheetInfo &sheetInfo, std::int64_t count, std::int64_t destCol)
{
    store_.InsertAndCopyCols(firstCol, lastCol, destCol, count, onlyFormulas, sheetInfo);
}

void TCellList::DeleteRows(std::int64_t firstRow, std::int64_t count, const TSheetInfo &sheetInfo)
{
    store_.DeleteRows(firstRow, count, sheetInfo);
}

void TCellList::DeleteCols(std::int64_t firstCol, std::int64_t count, const TSheetInfo &sheetInfo)
{
    store_.DeleteCols(firstCol, count, sheetInfo);
}

std::vector<uint8_t> TCellList::ArrayFormulaData(int row, int col) const
{
    return GetArrayData(row, col);
}

std::vector<uint8_t> TCellList::TableData(int row, int col) const
{
    return GetTableData(row, col);
}

QString TCellList::SheetPrefix(int externSheetIndex) const
{
    // Without a workbook there is no prefix to give, so this raises, while ExternNameText answers
    // with an empty string and FindSheet with -1.
    if (!workbook_)
        RaiseMessage(MessageId::IndexOutOfRange, {std::int64_t{externSheetIndex}, "Sheet Reference", 0, 0});
    return workbook_->SheetPrefix(externSheetIndex);
}

QString TCellList::ExternNameText(int externSheetIndex, int nameIndex) const
{
    return workbook_ ? workbook_->ExternNameText(externSheetIndex, nameIndex) : QString();
}

int TCellList::FindSheet(const QString &name) const
{
    return workbook_ ? workbook_->FindSheet(name) : -1;
}

int TCellList::ExternRefOfSheets(int firstSheet, int lastSheet)
{
    // Raises instead of returning a marker, since the caller expects an index it can use.
    if (!workbook_)
        RaiseMessage(MessageId::InvalidSheetNumber, {std::int64_t{firstSheet}, 0, 0});
    return workbook_->ExternRefOfSheets(firstSheet, lastSheet);
}

// TCells

TCells::TCells(TSST &sst) : store_(sst), cells_(store_) {}

void TCells::Clear()
{
    // The list works on this same store, so it is emptied too.
    store_.Clear();
}

void TCells::CopyFrom(const TCells &other)
{
    store_.CopyFrom(other.store_);
}

void TCells::AddRecord(std::unique_ptr<TBaseRecord> record)
{
    store_.AddRecord(std::move(record));
}

void TCells::ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                           std::int64_t columnCount, const TSheetInfo &sheetInfo)
{
    store_.ArrangeInsert(rowPosition, rowCount, columnPosition, columnCount, sheetInfo);
}

void TCells::SaveToStream(Stream &stream)
{
    // The fix-up has to run before Dimensions, whose result is worked out from the rows as they
    // then stand. Text cells are written with their index from the string table's last save, so
    // that table must be saved first.
    store_.FixForSave();
    store_.Write(&stream, store_.Dimensions());
}

void TCells::SaveRangeToStream(Stream &stream, const TXlsCellRange &range)
{
    store_.FixForSave();
    // The range also goes into the DIMENSIONS record and narrows the rows' spans as written; a
    // store already spilled to a file ignores it and copies everything.
    store_.Write(&stream, range);
}

std::int64_t TCells::TotalSize()
{
    store_.FixForSave();
    // With no stream, Write goes through the same steps and only counts, so the size agrees with
    // what SaveToStream writes as long as the cells do not change in between.
    return store_.Write(nullptr, store_.Dimensions());
}

std::int64_t TCells::TotalRangeSize(const TXlsCellRange &range)
{
    // The same fix-up as in SaveRangeToStream, so that both work on the same cells.
    store_.FixForSave();
    return store_.Write(nullptr, range);
}

} // namespace spreadsheet
