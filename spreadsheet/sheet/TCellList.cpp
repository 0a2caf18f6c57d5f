// The cell list and the sheet's cell container.
#include "spreadsheet/sheet/TCellList.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/TLabelSSTRecord.h"
#include "spreadsheet/biff/TRowRecord.h"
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

void CheckPlace(std::int64_t row, std::int64_t column)
{
    if (row < 0 || row > MaxRowIndex)
        RaiseMessage(MessageId::InvalidRow, {row});
    if (column < 0 || column > MaxColumnIndex)
        RaiseMessage(MessageId::InvalidColumn, {column});
}

TCellRecord &AsCell(TBaseRecord &record)
{
    auto *cell = dynamic_cast<TCellRecord *>(&record);
    if (!cell)
        RaiseMessage(MessageId::LogicalError);
    return *cell;
}

// Token id 1 (a reference to a shared, array or table formula) is what a
// formula without its ARRAY or TABLE record cannot be rendered past.
constexpr std::int64_t AttachedFormulaToken = 1;

} // namespace

TCellList::TCellList(TRowRecordList &rows, TSST &sst) : rowRecords_(rows), sst_(sst) {}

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

TCellRecordList *TCellList::Row(std::size_t row) const
{
    return row < rows_.size() ? rows_[row].get() : nullptr;
}

TCellRecord *TCellList::Cell(std::int64_t row, std::int64_t column) const
{
    if (row < 0 || column < 0)
        return nullptr;
    TCellRecordList *list = Row(static_cast<std::size_t>(row));
    std::size_t index;
    if (!list || !list->Find(static_cast<std::int32_t>(column), index))
        return nullptr;
    return &AsCell(*list->Item(index));
}

TCellRecordList &TCellList::EnsureRow(std::size_t row)
{
    while (rows_.size() <= row)
        rows_.push_back(nullptr);
    if (!rows_[row])
        rows_[row] = std::make_unique<TCellRecordList>();
    return *rows_[row];
}

void TCellList::AddRecord(std::unique_ptr<TCellRecord> record)
{
    EnsureRow(record->Row()).Add(std::move(record));
}

void TCellList::AddMultipleRecord(TMultipleValueRecord &record)
{
    while (!record.Eof())
        AddRecord(record.NextCell());
}

void TCellList::GetValueAndRuns(std::int64_t row, std::int64_t column, TRTFRunList &runs,
                                TCellValue &value) const
{
    CheckPlace(row, column);
    runs.clear();
    value = TCellValue{};
    const TCellRecord *cell = Cell(row, column);
    if (!cell)
        return;
    value.XF = cell->XF();
    value.IsFormula = dynamic_cast<const TFormulaRecord *>(cell) != nullptr;
    if (const auto *label = dynamic_cast<const TLabelSSTRecord *>(cell))
        runs = label->GetRuns();
    value.Value = cell->GetValue();
}

TCellValue TCellList::GetValue(std::int64_t row, std::int64_t column) const
{
    TRTFRunList runs;
    TCellValue value;
    GetValueAndRuns(row, column, runs, value);
    return value;
}

std::uint16_t TCellList::DefaultXF(std::int64_t row, std::int64_t column) const
{
    if (rowRecords_.HasRow(row) && rowRecords_.GetRow(row).IsFormatted())
        return rowRecords_.GetRow(row).XF();
    if (columnXF_) {
        const std::int32_t xf = columnXF_(static_cast<std::int32_t>(column));
        if (xf >= 0)
            return static_cast<std::uint16_t>(xf);
    }
    return TRowRecord::DefaultXF;
}

void TCellList::SetValue(std::int64_t row, std::int64_t column, const TCellValue &value)
{
    SetValueAndRuns(row, column, value, {});
}

void TCellList::SetValueAndRuns(std::int64_t row, std::int64_t column, const TCellValue &value,
                                const TRTFRunList &runs)
{
    CheckPlace(row, column);
    rowRecords_.AddRow(row);
    const std::uint16_t defaultXF = DefaultXF(row, column);
    const TCellRecord *existing = Cell(row, column);
    const std::uint16_t xf = value.XF >= 0 ? static_cast<std::uint16_t>(value.XF)
                             : existing    ? existing->XF()
                                           : defaultXF;
    const auto r = static_cast<std::uint16_t>(row), c = static_cast<std::uint16_t>(column);

    std::unique_ptr<TCellRecord> record;
    const auto blankUnlessDefault = [&] {
        if (xf != defaultXF)
            record = std::make_unique<TBlankRecord>(r, c, xf);
    };
    if (std::holds_alternative<std::monostate>(value.Value)) {
        blankUnlessDefault();
    } else if (const double *number = std::get_if<double>(&value.Value)) {
        if (const auto rk = EncodeRK(*number))
            record = std::make_unique<TRKRecord>(r, c, xf, *rk);
        else
            record = std::make_unique<TNumberRecord>(r, c, xf);
    } else if (std::holds_alternative<bool>(value.Value) || std::holds_alternative<TCellError>(value.Value)) {
        record = std::make_unique<TBoolErrRecord>(r, c, xf);
    } else if (const auto *text = std::get_if<std::u16string>(&value.Value)) {
        if (text->empty())
            blankUnlessDefault();
        else
            record = TLabelSSTRecord::CreateNew(r, c, xf, sst_);
    }
    if (record) {
        auto *label = dynamic_cast<TLabelSSTRecord *>(record.get());
        if (label && !runs.empty())
            label->SetRichValue(std::get<std::u16string>(value.Value), runs);
        else
            record->SetValue(value.Value);
    }
    Replace(row, column, std::move(record));
}

void TCellList::Replace(std::int64_t row, std::int64_t column, std::unique_ptr<TCellRecord> record)
{
    const auto r = static_cast<std::size_t>(row);
    bool removed = false;
    if (TCellRecordList *list = Row(r)) {
        std::size_t index;
        if (list->Find(static_cast<std::int32_t>(column), index)) {
            list->Delete(index);
            removed = true;
        }
    }
    TRowRecord &rowRecord = rowRecords_.GetRow(row);
    if (removed && !record) {
        TCellRecordList *list = Row(r);
        if (list && list->Count() > 0) {
            rowRecord.SetMinCol(AsCell(*list->Item(0)).Column());
            rowRecord.SetMaxCol(
                static_cast<std::uint16_t>(AsCell(*list->Item(list->Count() - 1)).Column() + 1));
        } else if ((rowRecord.Options() & 0xFF) != 0 || (rowRecord.Options() >> 8) != 1) {
            rowRecord.SetMinCol(0);
            rowRecord.SetMaxCol(0);
        } else {
            rowRecords_.SetItem(r, nullptr);
        }
    }
    TrimEnd(record ? row : -1);
    if (!record)
        return;
    TRowRecord &kept = rowRecords_.GetRow(row);
    if (kept.MaxCol() < column + 1)
        kept.SetMaxCol(static_cast<std::uint16_t>(column + 1));
    if (kept.MinCol() > column)
        kept.SetMinCol(static_cast<std::uint16_t>(column));
    TCellRecordList &list = EnsureRow(r);
    std::size_t index;
    list.Find(static_cast<std::int32_t>(column), index);
    list.Insert(index, std::move(record));
}

void TCellList::TrimEnd(std::int64_t keepRow)
{
    while (rowRecords_.Count() > 0) {
        const std::size_t last = rowRecords_.Count() - 1;
        if (keepRow >= 0 && static_cast<std::int64_t>(last) <= keepRow)
            break;
        const bool hasCells = last < rows_.size() && rows_[last] && rows_[last]->Count() > 0;
        const bool keptRow = rowRecords_.HasRow(static_cast<std::int64_t>(last)) &&
                             rowRecords_.GetRow(static_cast<std::int64_t>(last)).IsModified();
        if (hasCells || keptRow)
            break;
        rowRecords_.Delete(last);
        if (last < rows_.size())
            rows_.resize(last);
    }
    while (!rows_.empty() && (!rows_.back() || rows_.back()->Count() == 0) &&
           rows_.size() > rowRecords_.Count())
        rows_.pop_back();
}

std::int32_t TCellList::GetXF(std::int64_t row, std::int64_t column) const
{
    CheckPlace(row, column);
    const TCellRecord *cell = Cell(row, column);
    return cell ? cell->XF() : -1;
}

void TCellList::SetXF(std::int64_t row, std::int64_t column, std::int32_t xf)
{
    CheckPlace(row, column);
    if (TCellRecord *cell = Cell(row, column)) {
        cell->SetXF(static_cast<std::uint16_t>(xf));
        return;
    }
    TCellValue value;
    value.XF = xf;
    SetValue(row, column, value);
}

QString TCellList::GetFormulaText(std::int64_t row, std::int64_t column) const
{
    CheckPlace(row, column);
    const auto *formula = dynamic_cast<const TFormulaRecord *>(Cell(row, column));
    if (!formula)
        return QString();
    return FormulaTokensToText(formula->Data(), TFormulaRecord::TokensOffset, names_, this);
}

void TCellList::SetFormulaText(std::int64_t row, std::int64_t column, const QString &text,
                               const Variant &value)
{
    CheckPlace(row, column);
    rowRecords_.AddRow(row);
    const TCellRecord *existing = Cell(row, column);
    const std::uint16_t xf = existing ? existing->XF() : DefaultXF(row, column);
    std::unique_ptr<TCellRecord> record;
    if (!text.isEmpty()) {
        TParseString parser(text, TParseString::ValueClass, this, names_);
        parser.Parse();
        const auto size = static_cast<std::size_t>(parser.TotalSize());
        auto formula =
            TFormulaRecord::CreateForCell(RecordId::Formula, static_cast<std::uint16_t>(row),
                                          static_cast<std::uint16_t>(column), xf, 20 + size, value);
        parser.CopyToPtr(formula->Data(), TFormulaRecord::TokenSizeOffset);
        record = std::move(formula);
    }
    Replace(row, column, std::move(record));
}

const TFormulaRecord &TCellList::AttachedFormulaAt(std::int64_t row, std::int64_t column) const
{
    if (row < 0 || row >= static_cast<std::int64_t>(Count()))
        RaiseMessage(MessageId::InvalidRow, {row});
    if (column < 0 || column > MaxColumnIndex)
        RaiseMessage(MessageId::InvalidColumn, {column});
    const auto *formula = dynamic_cast<const TFormulaRecord *>(Cell(row, column));
    if (!formula)
        RaiseMessage(MessageId::SharedFormulaNotFound);
    return *formula;
}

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
    for (const auto &list : rows_) {
        if (!list)
            continue;
        for (std::size_t i = 0; i < list->Count(); ++i) {
            auto *formula = dynamic_cast<TFormulaRecord *>(list->Item(i));
            std::uint32_t key;
            if (!formula || !formula->IsSharedFormulaRef(key))
                continue;
            // A key that names no shared formula is a cell of an array
            // formula (its first cell holds the ARRAY record): kept as it is.
            if (const TBaseRecord *shared = find(key))
                list->AdaptSize(formula->ExpandSharedFormula(shared->Data()));
        }
    }
}

void TCellList::ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                              std::int64_t columnCount, const TSheetInfo &sheetInfo)
{
    for (const auto &list : rows_)
        if (list) {
            const std::int64_t before = list->TotalSize();
            list->ArrangeInsertAll(rowPosition, rowCount, columnPosition, columnCount, sheetInfo);
            std::int64_t after = 0;
            for (std::size_t i = 0; i < list->Count(); ++i)
                after += list->Item(i) ? list->Item(i)->TotalSize() : 0;
            list->AdaptSize(after - before);
        }
}

void TCellList::CopyFrom(const TCellList &other)
{
    Clear();
    for (const auto &list : other.rows_) {
        rows_.push_back(nullptr);
        if (list) {
            rows_.back() = std::make_unique<TCellRecordList>();
            rows_.back()->CopyFrom(*list);
        }
    }
}

void TCellList::Clear()
{
    rows_.clear();
}

std::int64_t TCellList::TotalRangeSize(const TXlsCellRange &range) const
{
    std::int64_t total = 0;
    for (std::size_t row = 0; row < rows_.size(); ++row)
        if (rows_[row] && static_cast<std::int64_t>(row) >= range.Top &&
            static_cast<std::int64_t>(row) <= range.Bottom)
            total += rows_[row]->TotalRangeSize(range);
    return total;
}

void TCellList::SaveRowRange(Stream &stream, std::size_t row, const TXlsCellRange &range) const
{
    if (TCellRecordList *list = Row(row)) {
        if (!list->Sorted())
            list->Sort();
        list->SaveRangeToStream(stream, range);
    }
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
    if (!workbook_)
        RaiseMessage(MessageId::InvalidSheetNumber, {std::int64_t{firstSheet}, 0, 0});
    return workbook_->ExternRefOfSheets(firstSheet, lastSheet);
}

// TCells

TCells::TCells(TSST &sst) : cells_(rowRecords_, sst) {}

void TCells::Clear()
{
    cells_.Clear();
    rowRecords_.Clear();
}

void TCells::CopyFrom(const TCells &other)
{
    Clear();
    rowRecords_.CopyFrom(other.rowRecords_);
    cells_.CopyFrom(other.cells_);
}

void TCells::AddRecord(std::unique_ptr<TBaseRecord> record)
{
    if (auto *multiple = dynamic_cast<TMultipleValueRecord *>(record.get())) {
        cells_.AddMultipleRecord(*multiple);
        return;
    }
    if (dynamic_cast<TRowRecord *>(record.get())) {
        rowRecords_.AddRecord(std::unique_ptr<TRowRecord>(static_cast<TRowRecord *>(record.release())));
        return;
    }
    if (dynamic_cast<TCellRecord *>(record.get())) {
        cells_.AddRecord(std::unique_ptr<TCellRecord>(static_cast<TCellRecord *>(record.release())));
        return;
    }
    RaiseMessage(MessageId::LogicalError);
}

void TCells::ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                           std::int64_t columnCount, const TSheetInfo &sheetInfo)
{
    rowRecords_.ArrangeInsertAll(rowPosition, rowCount, columnPosition, columnCount, sheetInfo);
    cells_.ArrangeInsert(rowPosition, rowCount, columnPosition, columnCount, sheetInfo);
}

void TCells::FixRows()
{
    for (std::size_t row = 0; row < cells_.Count(); ++row)
        if (cells_.Row(row) && cells_.Row(row)->Count() > 0)
            rowRecords_.AddRow(static_cast<std::int64_t>(row));
    if (cells_.Count() > 0)
        rowRecords_.AddRow(static_cast<std::int64_t>(cells_.Count() - 1));
}

TXlsCellRange TCells::Dimensions() const
{
    TXlsCellRange range{0, 0, 0, -1};
    bool first = true;
    std::int32_t maxPlusOne = 0;
    for (std::size_t row = 0; row < rowRecords_.Count(); ++row) {
        if (!rowRecords_.HasRow(static_cast<std::int64_t>(row)))
            continue;
        const TRowRecord &record = rowRecords_.GetRow(static_cast<std::int64_t>(row));
        if (first) {
            range.Top = static_cast<std::int32_t>(row);
            range.Left = record.MinCol();
            first = false;
        }
        range.Left = std::min<std::int32_t>(range.Left, record.MinCol());
        maxPlusOne = std::max<std::int32_t>(maxPlusOne, record.MaxCol());
    }
    range.Bottom = static_cast<std::int32_t>(rowRecords_.Count()) - 1;
    range.Right = maxPlusOne == 0 ? 0 : maxPlusOne - 1;
    return range;
}

std::int64_t TCells::Write(Stream *stream, const TXlsCellRange &range)
{
    if (stream) {
        std::vector<std::uint8_t> dimensions(18, 0);
        SetWord(dimensions, 0, 0x0200);
        SetWord(dimensions, 2, 14);
        SetLongWord(dimensions, 4, static_cast<std::uint32_t>(range.Bottom < range.Top ? 0 : range.Top));
        SetLongWord(dimensions, 8, static_cast<std::uint32_t>(range.Bottom + 1));
        SetWord(dimensions, 12, static_cast<std::uint16_t>(range.Left));
        SetWord(dimensions, 14, static_cast<std::uint16_t>(range.Right + 1));
        WriteExactly(*stream, dimensions.data(), dimensions.size());
    }
    std::int64_t total = 18;
    for (std::int64_t block = range.Top; block <= range.Bottom; block += 32) {
        const std::int64_t end = std::min<std::int64_t>(block + 31, range.Bottom);
        for (std::int64_t row = block; row <= end; ++row)
            if (rowRecords_.HasRow(row)) {
                const TRowRecord &record = rowRecords_.GetRow(row);
                if (stream)
                    record.SaveRangeToStream(*stream, range.Left, range.Right);
                total += record.TotalSize();
            }
        for (std::int64_t row = block; row <= end; ++row) {
            TCellRecordList *list = cells_.Row(static_cast<std::size_t>(row));
            if (!list)
                continue;
            if (!list->Sorted())
                list->Sort();
            if (stream)
                list->SaveRangeToStream(*stream, range);
            total += list->TotalRangeSize(range);
        }
    }
    return total;
}

void TCells::SaveToStream(Stream &stream)
{
    FixRows();
    Write(&stream, Dimensions());
}

void TCells::SaveRangeToStream(Stream &stream, const TXlsCellRange &range)
{
    FixRows();
    Write(&stream, range);
}

std::int64_t TCells::TotalSize()
{
    FixRows();
    return Write(nullptr, Dimensions());
}

std::int64_t TCells::TotalRangeSize(const TXlsCellRange &range)
{
    FixRows();
    return Write(nullptr, range);
}

} // namespace spreadsheet
