// Workbook load, save and the operations carried to every section.
#include "spreadsheet/workbook/TWorkbook.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TCellRecord.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/biff/WorkbookRecords.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/Stream.h"
#include "spreadsheet/drawing/SheetRecordClasses.h"
#include "spreadsheet/formula/FormulaRecords.h"
#include "spreadsheet/formula/FormulaTokensToText.h"
#include "spreadsheet/formula/TArrayRecord.h"
#include "spreadsheet/formula/TFormulaRecord.h"
#include "spreadsheet/formula/TNameRecord.h"
#include "spreadsheet/formula/TTableRecord.h"
#include "spreadsheet/workbook/TPaletteRecord.h"
#include "spreadsheet/workbook/TRecordSheet.h"
#include "spreadsheet/workbook/TWorkSheet.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace spreadsheet {

namespace {

// Rows 0..65535 and columns 0..255.
constexpr std::int64_t RowLimit = 65536;
// Both limits are one past the last valid index, so tests against them use a strict less-than.
// They are 64-bit so that sums of a start and a count are compared without 32-bit overflow.
constexpr std::int64_t ColumnLimit = 256;

// Being noreturn, it lets callers go straight on to index the sheet list after their check. The
// two bounds are inclusive and only fill the message; in an empty workbook the upper one comes out
// as -1. InsertSheets and DeleteSheets also use it to report a negative count.
[[noreturn]] void RaiseSheetNumber(std::int64_t sheet, std::int64_t low, std::int64_t high)
{
    RaiseMessage(MessageId::InvalidSheetNumber, {sheet, low, high});
}

} // namespace

// The first constructed workbook does the registration for the whole process. With call_once, a
// second thread building a workbook waits until the classes are in place, and if registering
// throws, the next call tries again.
void RegisterWorkbookRecords()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterFormulaRecords();
        RegisterSheetRecords();
        RegisterRecordClass(
            TPaletteRecord::RecordIdPalette, [](std::uint16_t id, std::vector<std::uint8_t> data) {
                return std::unique_ptr<TBaseRecord>(std::make_unique<TPaletteRecord>(id, std::move(data)));
            });
    });
}

TWorkbook::TWorkbook() : globals_(std::make_unique<TWorkbookGlobals>())
{
    RegisterWorkbookRecords();
}

TWorkbook::~TWorkbook()
{
    // Sheets hold strings of the globals' table, which goes with them: they
    // need not give their references back one by one.
    globals_->SST.DetachCells();
    // The sheets are cleared while globals_ still exists, since each was built on a reference to
    // it.
    sheets_.clear();
}

// Gives a worksheet's cell list this workbook as its context, in both roles the call asks for.
// Sections without cells answer null from AsWorkSheet and are left as they are. Every path here
// that puts a sheet into sheets_ calls this first.
void TWorkbook::Adopt(TSheet &sheet)
{
    if (TWorkSheet *workSheet = sheet.AsWorkSheet())
        workSheet->CellList().SetWorkbookContext(this, this);
}

// The checked way to a section of any kind; an index outside the list raises. The reference is
// good only until that sheet is deleted or another load clears the list.
TSheet &TWorkbook::Sheet(std::int32_t index) const
{
    if (index < 0 || index >= SheetCount())
        RaiseSheetNumber(index, 0, SheetCount() - 1);
    return *sheets_[std::size_t(index)];
}

// An index out of range gives false instead of raising, so callers can test a sheet number they
// are unsure of. The range tests must stay in front of the indexing.
bool TWorkbook::IsWorkSheet(std::int32_t sheet) const
{
    return sheet >= 0 && sheet < SheetCount() && sheets_[std::size_t(sheet)]->AsWorkSheet();
}

// Fails in two ways: a bad index raises the sheet number message from Sheet, while a valid index
// of a chart or unsupported section raises LogicalError. Callers that may meet such a section ask
// IsWorkSheet first.
TWorkSheet &TWorkbook::WorkSheets(std::int32_t sheet) const
{
    TWorkSheet *workSheet = Sheet(sheet).AsWorkSheet();
    if (!workSheet)
        RaiseMessage(MessageId::LogicalError);
    return *workSheet;
}

// Walks the stream one substream at a time: each BOF picks the object that reads on from there,
// and the loop goes on where that object stopped. The former contents are dropped before anything
// is read, so a load that raises does not bring them back.
void TWorkbook::LoadFromStream(Stream &stream)
{
    // The sheets go before globals_ is replaced, because they still hold strings of the old
    // shared-string table.
    sheets_.clear();
    globals_ = std::make_unique<TWorkbookGlobals>();
    stream.Seek(0);
    RefuseEnciphered(stream);
    for (;;) {
        std::uint32_t header = 0;
        // A record id of zero counts as the end, so zero padding after the last section closes the
        // load normally instead of raising FileInvalid.
        if (!ReadRecordHeader(stream, header) || HeaderId(header) == 0)
            break;
        std::unique_ptr<TBaseRecord> record = LoadRecord(stream, header);
        if (auto *bof = dynamic_cast<TBOFRecord *>(record.get())) {
            // Ownership moves from the general pointer to the typed one: first takes the record,
            // then record lets go of it, leaving one owner to hand on to the section.
            std::unique_ptr<TBOFRecord> first(bof);
            record.release();
            const std::uint16_t kind = first->BofType();
            if (kind == std::uint16_t(TBOFRecord::Kind::Globals)) {
                globals_->LoadFromStream(stream, std::move(first), globals_->SST);
                continue;
            }
            std::unique_ptr<TSheet> sheet;
            // A BOF of any other kind still becomes a section. Skipping it would leave fewer
            // sheets than the globals list, and PrepareSave refuses to save when those counts
            // differ.
            if (kind == std::uint16_t(TBOFRecord::Kind::Worksheet))
                sheet = std::make_unique<TWorkSheet>(*globals_);
            else if (kind == std::uint16_t(TBOFRecord::Kind::Chart))
                sheet = std::make_unique<TZuzChart>(*globals_);
            else
                sheet = std::make_unique<TZuzUnsupportedSheet>(*globals_);
            // Adopted before loading, so the cell list has its workbook context by the time the
            // sheet's records arrive.
            Adopt(*sheet);
            sheets_.push_back(std::move(sheet));
            sheets_.back()->LoadFromStream(stream, std::move(first), globals_->SST);
            continue;
        }
        // An EOF met between substreams is passed over; any other record outside a substream makes
        // the file invalid.
        if (record->Id() == RecordId::Eof)
            continue;
        RaiseMessage(MessageId::FileInvalid);
    }
    // The shared-string table puts itself in order when it is first searched
    // or written, by then without the stream beside it.
}

// Gives each sheet without a code name one made from its sheet name, and does nothing in a
// workbook without macros. Names are compared in upper case, against the workbook's own code name
// too. Both save paths call it before sizes are taken, as a new code name can change a sheet's
// size.
void TWorkbook::FixCodeNames()
{
    if (!globals_->HasMacros())
        return;
    // All existing names are gathered before any is given out, so a new name cannot clash with one
    // that a later sheet already has.
    std::set<QString> taken;
    taken.insert(QString::fromStdU16String(globals_->CodeName()).toUpper());
    for (const auto &sheet : sheets_)
        if (sheet->HasCodeName())
            taken.insert(QString::fromStdU16String(sheet->CodeName()).toUpper());
    for (std::int32_t i = 0; i < SheetCount(); ++i) {
        TSheet &sheet = *sheets_[std::size_t(i)];
        if (sheet.HasCodeName())
            continue;
        QString base =
            i < globals_->SheetCount() ? QString::fromStdU16String(globals_->GetSheetName(i)) : QString();
        qsizetype digits = base.size();
        // Splits off the trailing digits. The bound of 255 keeps digits of other scripts in the
        // base, leaving only 0 to 9 for the number conversion.
        while (digits > 0 && base[digits - 1].unicode() < 255 && base[digits - 1].isDigit())
            --digits;
        QString digitText = base.mid(digits);
        base.truncate(digits);
        // With no digits, or too many for 64 bits, the number is 0 and a clash starts counting at
        // 1.
        qint64 number = digitText.isEmpty() ? 0 : digitText.toLongLong();
        QString candidate = base.toUpper() + digitText;
        // Counts up until the name is free. For a sheet named Sheet2 with SHEET2 and SHEET3 taken,
        // the number goes from 2 to 3 to 4 and the result is Sheet4. Leading zeros are lost on a
        // clash: Data007 becomes Data8.
        while (taken.count(candidate)) {
            ++number;
            digitText = QString::number(number);
            candidate = base.toUpper() + digitText;
        }
        sheet.SetCodeName((base + digitText).toStdU16String());
        taken.insert(candidate);
    }
}

// Settles everything that affects sizes, then works out where each sheet's BOF will stand, counted
// from the start of the workbook. With globals of 1000 bytes and sheets of 300 and 500, the
// offsets are 1000 and 1300 and the result is 1800. Raises if the directory and the sheets differ
// in number, if a hidden sheet is selected, or if none is visible.
std::int64_t TWorkbook::PrepareSave(std::vector<std::uint32_t> &offsets)
{
    FixCodeNames();
    // Must come before TotalSize, because dropped strings no longer count towards the globals.
    globals_->SST.DropUnused();
    if (globals_->SheetCount() != SheetCount())
        RaiseMessage(MessageId::SheetDirectoryMismatch,
                     {std::int64_t{globals_->SheetCount()}, std::int64_t{SheetCount()}});
    std::int32_t firstVisible = -1;
    // Runs from the last sheet down, so the value left in firstVisible is the lowest visible
    // index. A visibility of 0 means visible.
    for (std::int32_t i = SheetCount(); i-- > 0;) {
        if (globals_->GetSheetVisible(i) == 0)
            firstVisible = i;
        else if (sheets_[std::size_t(i)]->Selected())
            RaiseMessage(MessageId::SelectVisibleSheet);
    }
    if (firstVisible < 0)
        RaiseMessage(MessageId::NoVisibleSheets);
    globals_->SetFirstVisibleTab(firstVisible);
    std::int64_t position = globals_->TotalSize();
    offsets.clear();
    for (std::int32_t i = 0; i < SheetCount(); ++i) {
        offsets.push_back(std::uint32_t(position));
        globals_->SetSheetOffset(i, std::uint32_t(position));
        position += sheets_[std::size_t(i)]->TotalSize();
    }
    return position;
}

// Writes globals and sheets in one pass with the offsets foreseen by PrepareSave, noting where
// each sheet really begins. When both lists agree, nothing is written twice.
void TWorkbook::SaveToStream(Stream &stream)
{
    std::vector<std::uint32_t> offsets;
    stream.Reserve(std::uint64_t(PrepareSave(offsets)));
    const std::uint64_t start = stream.Position();
    globals_->SaveToStream(stream);
    std::vector<std::uint32_t> written;
    for (const auto &sheet : sheets_) {
        // Taken relative to start, as the foreseen offsets are, so the comparison holds even if
        // the stream did not begin at 0.
        written.push_back(std::uint32_t(stream.Position() - start));
        sheet->SaveToStream(stream);
    }
    if (written == offsets)
        return;
    // A size the totals did not foresee: point every BOUNDSHEET at the BOF
    // really written, so that every sheet stays readable.
    const std::uint64_t end = stream.Position();
    std::uint64_t at = globals_->BoundSheetsPosition();
    for (std::int32_t i = 0; i < SheetCount(); ++i) {
        globals_->SetSheetOffset(i, written[std::size_t(i)]);
        std::uint8_t bytes[4];
        SetLongWord(bytes, 0, written[std::size_t(i)]);
        // The offset is the first field after the record header, so four bytes are overwritten in
        // place and no length changes.
        stream.Seek(at + RecordHeaderSize);
        WriteExactly(stream, bytes, sizeof bytes);
        // BOUNDSHEET records differ in length with the sheet name, so each step uses the record's
        // own size.
        at += std::uint64_t(globals_->BoundSheets.BoundSheets.Item(std::size_t(i))->TotalSize());
    }
    // Leaves the stream at its end again, so that further writing does not land in the directory.
    stream.Seek(end);
}

// Writes a workbook holding only the one sheet, cut to the range. It shares the first steps of
// PrepareSave but not its checks on visibility and selection.
void TWorkbook::SaveRangeToStream(Stream &stream, std::int32_t sheet, const TXlsCellRange &range)
{
    FixCodeNames();
    globals_->SST.DropUnused();
    if (globals_->SheetCount() != SheetCount())
        RaiseMessage(MessageId::SheetDirectoryMismatch,
                     {std::int64_t{globals_->SheetCount()}, std::int64_t{SheetCount()}});
    // The single sheet follows straight after the reduced globals, so their size is its offset.
    // The next full save sets every sheet's offset anew.
    globals_->SetSheetOffset(sheet, std::uint32_t(globals_->TotalRangeSize(sheet)));
    globals_->SaveRangeToStream(stream, sheet);
    Sheet(sheet).SaveCellRangeToStream(stream, range);
}

// Leaves exactly one sheet selected. Visibility is not looked at here: a hidden sheet can be
// selected, and PrepareSave then raises.
void TWorkbook::SelectSheet(std::int32_t sheet)
{
    if (sheet < 0 || sheet >= SheetCount())
        RaiseSheetNumber(sheet, 0, SheetCount() - 1);
    for (const auto &each : sheets_)
        each->SetSelected(false);
    globals_->SetActiveSheet(sheet);
    sheets_[std::size_t(sheet)]->SetSelected(true);
}

// Bundles what the reference adjusters need: the sheet that changes, the sheet whose formulas are
// being walked, and lookups between sheets and extern references. The lookups point into the
// current globals_, so the result must not be kept across a load. Names are given only when sheets
// are copied.
TSheetInfo TWorkbook::MakeSheetInfo(std::int32_t insertedSheet, std::int32_t formulaSheet, bool withNames)
{
    TSheetInfo info;
    info.InsertedSheet = insertedSheet;
    info.FormulaSheet = formulaSheet;
    TReferences *references = &globals_->References;
    info.GetSheet = [references](std::int32_t index) { return references->GetSheetOfExternSheet(index); };
    info.ExternRefOfSheet = [references](std::int32_t sheet) {
        return references->GetExternSheetOfSheet(sheet);
    };
    info.Names = withNames ? &globals_->Names : nullptr;
    return info;
}

// Checks all arguments before touching anything, then changes the sheet itself, the references in
// the other sheets, and last the globals. A count of 0 is allowed, which is how rows are inserted
// without columns or the reverse.
void TWorkbook::InsertAndCopyRows(std::int32_t sheet, std::int32_t firstRow, std::int32_t lastRow,
                                  std::int32_t destRow, std::int32_t rowCount, std::int32_t firstCol,
                                  std::int32_t lastCol, std::int32_t destCol, std::int32_t colCount,
                                  bool onlyFormulas)
{
    // The block height times the number of copies: rows 2 to 4 copied twice insert 6 rows.
    const std::int64_t rowsInserted = std::int64_t(lastRow - firstRow + 1) * rowCount;
    const std::int64_t colsInserted = std::int64_t(lastCol - firstCol + 1) * colCount;
    // The destination may not fall inside the copied block: for rows 2 to 4, destinations up to 2
    // or from 5 on pass, while 3 and 4 are refused. Destination plus inserted rows must stay below
    // 65536.
    const bool rowsOk = lastRow >= firstRow && firstRow >= 0 && lastRow < RowLimit &&
                        (firstRow >= destRow || lastRow < destRow) && destRow + rowsInserted < RowLimit &&
                        destRow >= 0 && rowCount >= 0;
    const bool colsOk = firstCol <= lastCol && firstCol >= 0 && lastCol < ColumnLimit &&
                        (firstCol >= destCol || destCol > lastCol) && colsInserted + destCol < ColumnLimit &&
                        destCol >= 0 && colCount >= 0;
    if (!rowsOk || !colsOk)
        RaiseMessage(MessageId::InvalidInsertAndCopyArguments);
    if (sheet < 0 || sheet >= SheetCount())
        RaiseSheetNumber(sheet, 0, SheetCount() - 1);
    const TSheetInfo info = MakeSheetInfo(sheet, sheet, false);
    sheets_[std::size_t(sheet)]->InsertAndCopyRowsAndCols(firstRow, lastRow, destRow, rowCount, firstCol,
                                                          lastCol, destCol, colCount, info, onlyFormulas);
    for (std::int32_t i = 0; i < SheetCount(); ++i) {
        if (i == sheet)
            continue;
        // InsertedSheet stays the changed sheet while FormulaSheet becomes the sheet being walked,
        // so that the two can be told apart when references are adjusted.
        TSheetInfo other = info;
        other.FormulaSheet = i;
        sheets_[std::size_t(i)]->ArrangeInsert(destRow, std::int32_t(rowsInserted), destCol,
                                               std::int32_t(colsInserted), other);
    }
    globals_->InsertAndCopyRowsAndCols(firstRow, lastRow, destRow, rowCount, firstCol, lastCol, destCol,
                                       colCount, info);
}

// The same order as an insert: the sheet, the other sheets, then the globals. Only the starting
// row and column are held to the sheet limits here; the counts need only not be negative.
void TWorkbook::DeleteRowsAndCols(std::int32_t sheet, std::int32_t firstRow, std::int32_t rowCount,
                                  std::int32_t firstCol, std::int32_t colCount)
{
    if (sheet < 0 || sheet >= SheetCount())
        RaiseSheetNumber(sheet, 0, SheetCount() - 1);
    if (firstRow < 0 || rowCount < 0 || firstCol < 0 || colCount < 0 || firstRow >= RowLimit ||
        firstCol >= ColumnLimit)
        RaiseMessage(MessageId::InvalidInsertAndCopyArguments);
    const TSheetInfo info = MakeSheetInfo(sheet, sheet, false);
    sheets_[std::size_t(sheet)]->DeleteRowsAndCols(firstRow, rowCount, firstCol, colCount, info);
    for (std::int32_t i = 0; i < SheetCount(); ++i) {
        if (i == sheet)
            continue;
        TSheetInfo other = info;
        other.FormulaSheet = i;
        // For the other sheets a deletion is an insert with negative counts, as only their
        // references have to move.
        sheets_[std::size_t(i)]->ArrangeInsert(firstRow, -rowCount, firstCol, -colCount, other);
    }
    globals_->DeleteRowsAndCols(firstRow, rowCount, firstCol, colCount, info);
}

// A negative copyFrom inserts empty worksheets, otherwise copies of that sheet. beforeSheet may
// equal the number of sheets, which appends. The globals are extended first, then one section is
// added for each new entry.
void TWorkbook::InsertSheets(std::int32_t copyFrom, std::int32_t beforeSheet, std::int32_t count)
{
    if (copyFrom >= SheetCount())
        RaiseSheetNumber(copyFrom, -1, SheetCount() - 1);
    if (beforeSheet < 0 || beforeSheet > SheetCount())
        RaiseSheetNumber(beforeSheet, 0, SheetCount());
    if (count < 0)
        RaiseSheetNumber(count, 0, RowLimit);
    if (count == 0)
        return;
    // The pointer stays good during the loop: inserting into sheets_ moves the owning pointers,
    // not the sheets.
    TSheet *source = copyFrom >= 0 ? sheets_[std::size_t(copyFrom)].get() : nullptr;
    const std::uint16_t flags = source ? globals_->GetSheetOptionFlags(copyFrom) : 0;
    TSheetInfo info = MakeSheetInfo(-1, copyFrom, true);
    globals_->InsertSheets(copyFrom, beforeSheet, count, u"Sheet", flags, info);
    for (std::int32_t i = 0; i < count; ++i) {
        // Each new sheet goes in at beforeSheet and pushes the earlier ones right, so the first
        // made ends up last. With count 2 and beforeSheet 1 the final places are 2, then 1. A
        // source at 3 then stands at 5, while a source at 0 stays at 0.
        info.InsertedSheet = count + beforeSheet - 1 - i;
        // The copied sheet's place once the new sheets stand before it.
        info.FormulaSheet = copyFrom + (beforeSheet <= copyFrom ? count : 0);
        std::unique_ptr<TSheet> sheet = source ? source->Clone() : TWorkSheet::CreateEmpty(*globals_);
        TSheet *raw = sheet.get();
        Adopt(*raw);
        sheets_.insert(sheets_.begin() + beforeSheet, std::move(sheet));
        if (source)
            raw->ArrangeSheets(info);
    }
}

// Deleting every sheet is not refused here; a later save then raises NoVisibleSheets.
void TWorkbook::DeleteSheets(std::int32_t firstSheet, std::int32_t count)
{
    if (firstSheet < 0 || firstSheet >= SheetCount())
        RaiseSheetNumber(firstSheet, 0, SheetCount() - 1);
    if (count < 0)
        RaiseSheetNumber(count, 0, SheetCount());
    globals_->DeleteSheets(firstSheet, count);
    // The index stays at firstSheet because the next sheet slides into the gap. A count past the
    // end stops at the last sheet: with 5 sheets, deleting 4 from index 3 removes two sections.
    for (std::int32_t i = 0; i < count && firstSheet < SheetCount(); ++i) {
        sheets_[std::size_t(firstSheet)]->Clear();
        sheets_.erase(sheets_.begin() + firstSheet);
    }
}

void TWorkbook::AddHPageBreak(std::int32_t sheet, std::int32_t row)
{
    Sheet(sheet).AddHPageBreak(row);
}

void TWorkbook::FixDrawing(std::int32_t sheet)
{
    Sheet(sheet).FixDrawing();
}

std::vector<QString> TWorkbook::SheetNames() const
{
    std::vector<QString> names;
    for (std::int32_t i = 0; i < globals_->SheetCount(); ++i)
        names.push_back(QString::fromStdU16String(globals_->GetSheetName(i)));
    return names;
}

// The sheet is not an argument: formulaSheet_ must already name the one the formula belongs to.
// Row and column are 0-based, and the message shows them 1-based.
std::vector<uint8_t> TWorkbook::ArrayFormulaData(int row, int col) const
{
    if (!IsWorkSheet(formulaSheet_))
        RaiseMessage(MessageId::UnsupportedFormulaAt,
                     {std::int64_t{row} + 1, std::int64_t{col} + 1, std::int64_t{1}});
    return WorkSheets(formulaSheet_).CellList().ArrayFormulaData(row, col);
}

std::vector<uint8_t> TWorkbook::TableData(int row, int col) const
{
    if (!IsWorkSheet(formulaSheet_))
        RaiseMessage(MessageId::UnsupportedFormulaAt,
                     {std::int64_t{row} + 1, std::int64_t{col} + 1, std::int64_t{2}});
    return WorkSheets(formulaSheet_).CellList().TableData(row, col);
}

// A sheet number the directory does not have, such as a negative one, gives an empty name instead
// of raising.
QString TWorkbook::SheetPrefix(int externSheetIndex) const
{
    const std::vector<QString> names = SheetNames();
    return globals_->References.GetExternSheetName(externSheetIndex, [&names](std::int32_t sheet) {
        return sheet >= 0 && std::size_t(sheet) < names.size() ? names[std::size_t(sheet)] : QString();
    });
}

QString TWorkbook::ExternNameText(int externSheetIndex, int nameIndex) const
{
    // Through the workbook's own SUPBOOK the index counts in its NAME records.
    const TReferences &references = globals_->References;
    if (externSheetIndex >= 0 && std::size_t(externSheetIndex) < references.Count() &&
        references.Ref(std::size_t(externSheetIndex)).SupBook == references.LocalSupBook()) {
        const TNameRecordList &names = globals_->Names;
        // Name indexes are 1-based here, so index 1 is the first NAME record. Index 0 or one past
        // the count gives an empty text.
        if (nameIndex < 1 || std::size_t(nameIndex) > names.Count())
            return QString();
        const auto *name = dynamic_cast<const TNameRecord *>(names.Item(std::size_t(nameIndex - 1)));
        return name ? name->GetName() : QString();
    }
    return references.ExternNameText(externSheetIndex, nameIndex);
}

// Ignores case and searches the names in the globals, giving the first match or -1.
int TWorkbook::FindSheet(const QString &name) const
{
    const QString upper = name.toUpper();
    for (std::int32_t i = 0; i < globals_->SheetCount(); ++i)
        if (QString::fromStdU16String(globals_->GetSheetName(i)).toUpper() == upper)
            return i;
    return -1;
}

int TWorkbook::ExternRefOfSheets(int firstSheet, int lastSheet)
{
    return globals_->References.GetExternSheet(firstSheet, lastSheet);
}

// Builds the layout the renderer expects: a two-byte token size, low byte first, then the record's
// data from the tokens on. A token size of 0x0107 is stored as 07 01, and rendering starts at
// offset 2. A record too short or without tokens gives an empty text.
QString TWorkbook::NameFormulaText(const TNameRecord &name)
{
    if (name.DataSize() < TNameRecord::NameOffset + 1 || name.TokenSize() == 0)
        return QString();
    // The renderer reads the token size just before the tokens.
    std::vector<std::uint8_t> data{std::uint8_t(name.TokenSize()), std::uint8_t(name.TokenSize() >> 8)};
    data.insert(data.end(), name.Data().begin() + std::ptrdiff_t(name.TokenStart()), name.Data().end());
    // A negative sheet number is taken as the first sheet. The setting stays in force after the
    // call.
    SetFormulaSheet(std::max(0, name.Sheet()));
    return FormulaTokensToText(data, 2, this, this);
}

int TWorkbook::Count() const
{
    return int(globals_->Names.Count());
}

// Takes a 0-based index, unlike ExternNameText.
QString TWorkbook::NameText(int index) const
{
    const auto *name = dynamic_cast<const TNameRecord *>(globals_->Names.Item(std::size_t(index)));
    return name ? name->GetName() : QString();
}

// The result -1 also stands for an entry that is not a TNameRecord.
int TWorkbook::NameSheet(int index) const
{
    const auto *name = dynamic_cast<const TNameRecord *>(globals_->Names.Item(std::size_t(index)));
    return name ? name->Sheet() : -1;
}

} // namespace spreadsheet
