// The BIFF8 file object: opening, saving, sheets, cells, formats, rows,
// columns and page setup of the active sheet.
#include "spreadsheet/file/TXLSFile.h"

#include "spreadsheet/biff/SheetRecords.h"
#include "spreadsheet/biff/TCellRecord.h"
#include "spreadsheet/biff/TRowRecord.h"
#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/cfb/TOle2Stream.h"
#include "spreadsheet/cfb/TTemplateStore.h"
#include "spreadsheet/cfb/TXlsStorage.h"
#include "spreadsheet/cfb/WorkbookStorage.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/MemoryStream.h"
#include "spreadsheet/file/DateTimeText.h"
#include "spreadsheet/file/DelimitedText.h"
#include "spreadsheet/file/EmptyWorkbook.h"
#include "spreadsheet/file/ExcelUtils.h"
#include "spreadsheet/file/FormulaResults.h"
#include "spreadsheet/file/TSheetAdapter.h"
#include "spreadsheet/formula/TNameRecord.h"
#include "spreadsheet/workbook/TWorkSheet.h"

#include "platform/file/ReplacingFile.h"

#include <charconv>
#include <filesystem>

namespace spreadsheet {

namespace {

// Callers number columns from 1, so the valid numbers are 1 to 256, and the sheet behind them sees
// 0 to 255.
constexpr int ColumnCount = 256;

// Used by the column methods that hand col - 1 straight to the sheet. For column 0 or 257 a getter
// then answers its default and a setter does nothing, with no error raised.
bool ColumnInRange(int col)
{
    return col >= 1 && col <= ColumnCount;
}

} // namespace

// The file keeps the plain pointer to this adapter, so the adapter must outlive it. The overwrite
// setting is copied now and later changes to it do not reach this file, whereas SaveFormat and
// TemplateStore are read from the adapter each time they are needed.
std::unique_ptr<TExcelFile> TBiffAdapter::GetWorkbook()
{
    return std::make_unique<TXLSFile>(this, AllowOverwritingFiles);
}

// No workbook exists yet: Connect has to come before any opening or cell call. A null adapter is
// allowed; OpenFile then goes to the disk, and Save writes the native format alone.
TXLSFile::TXLSFile(TBiffAdapter *adapter, bool allowOverwritingFiles)
    : adapter_(adapter), allowOverwritingFiles_(allowOverwritingFiles)
{
}

// Releasing the workbook in the body destroys it while all the other members are still alive,
// whatever order they are declared in.
TXLSFile::~TXLSFile()
{
    workbook_.reset();
}

// Puts a fresh, unloaded workbook in place, dropping one that was there. The opening methods load
// into this object and do not make one themselves.
void TXLSFile::Connect()
{
    workbook_ = std::make_unique<TWorkbook>();
}

// From here on whatever goes through Book raises NoOpenFile until Connect is called again. The
// kept storages are left alone; the next opening clears them.
void TXLSFile::Disconnect()
{
    workbook_.reset();
}

// The single gate to the workbook: callers get a valid reference or an exception, so none of them
// tests for null.
TWorkbook &TXLSFile::Book() const
{
    if (!workbook_)
        RaiseMessage(MessageId::NoOpenFile);
    return *workbook_;
}

// Null means that the active number is outside the book or that the sheet there is not a
// worksheet. The cell, row and page methods take it as "answer a default" or "do nothing". A
// missing workbook is different: Book raises here before any null can be returned.
TWorkSheet *TXLSFile::ActiveWorkSheet() const
{
    TWorkbook &book = Book();
    const std::int32_t index = ActiveIndex();
    return index >= 0 && index < book.SheetCount() ? book.Sheet(index).AsWorkSheet() : nullptr;
}

// Opening.

void TXLSFile::LoadWorkbookBytes(std::vector<std::uint8_t> bytes)
{
    MemoryStream stream(std::move(bytes));
    LoadWorkbook(stream);
}

// Shared end of every opening. The workbook counts its active sheet from 0 and this class from 1,
// hence the + 1. A stored number past the end falls back to the first sheet: with three sheets, a
// stored 4 becomes 5, which exceeds 3, so 1 is used.
void TXLSFile::LoadWorkbook(Stream &stream)
{
    Book().LoadFromStream(stream);
    activeSheet_ = Book().ActiveSheet() + 1;
    if (activeSheet_ > Book().SheetCount())
        activeSheet_ = 1;
}

// The list goes to OpenStream along with the storage and is kept in ownStorages_, because
// WriteNative passes it on when the book is saved. The workbook stream is read inside this call,
// while the caller's storage object is still alive.
void TXLSFile::OpenStorage(TOle2Storage &storage)
{
    ownStorages_ = std::make_unique<TXlsStorageList>();
    const std::unique_ptr<Stream> workbook = WorkbookStorage::OpenStream(storage, *ownStorages_);
    // Set only once OpenStream has returned. If that throws, storages_ stays null, as the callers
    // left it, and a later save uses an empty list.
    storages_ = ownStorages_.get();
    LoadWorkbook(*workbook);
}

void TXLSFile::OpenFile(const std::string &fileName)
{
    // The pointer is cleared before the list it may point to is destroyed. Doing this first also
    // keeps the storages of an earlier file from being saved with the new one if the opening
    // fails.
    storages_ = nullptr;
    ownStorages_.reset();
    // Called only for its check: without Connect this raises before any file or template is looked
    // up.
    Book();
    if (adapter_ && adapter_->TemplateStore) {
        // With a template store the disk is not touched. The list is not copied: storages_ keeps
        // its address, so the store must hold it until the last save or the next opening.
        const TXlsStorageList &list = adapter_->TemplateStore->GetStorages(fileName);
        storages_ = &list;
        LoadWorkbookBytes(TXlsStorage::FindStream(list, WorkbookStorage::WorkbookName));
        return;
    }
    // Blanks around the name are dropped before the template search. A name made of blanks alone
    // skips the search and is used as it stands.
    const QString trimmed = QString::fromStdString(fileName).trimmed();
    const std::filesystem::path path =
        trimmed.isEmpty() ? std::filesystem::path(fileName) : FindTemplateFile(trimmed.toStdString());
    // The records are parsed as they come from the file: the "Workbook"
    // stream, nearly all of it, is never held whole.
    TOle2Storage storage(path, WorkbookStorage::WorkbookName);
    OpenStorage(storage);
}

// Same order as OpenFile: forget the old storages, check for a workbook, then read. The template
// store plays no part here.
void TXLSFile::OpenStream(Stream &stream)
{
    storages_ = nullptr;
    ownStorages_.reset();
    Book();
    TOle2Storage storage(stream, TOle2Storage::Mode::Read);
    OpenStorage(storage);
}

// A new file is an existing empty workbook opened from the program's resources, so it takes the
// same path as any opened stream. The resource's own sheet counts as the first one, hence
// sheetCount - 1 insertions: asking for 3 inserts 2 before position 2, asking for 1 inserts none.
void TXLSFile::NewFile(int sheetCount)
{
    if (sheetCount < 1)
        RaiseMessage(MessageId::InvalidSheetNumber,
                     {std::int64_t{sheetCount}, std::int64_t{1}, std::int64_t{255}});
    MemoryStream resource(EmptyWorkbookResource());
    OpenStream(resource);
    // Each new sheet goes in before the ones added earlier, under the next
    // unique name made from "Sheet": three sheets are Sheet1, Sheet2, Sheet.
    InsertSheets(-1, 2, sheetCount - 1);
}

// Saving.

void TXLSFile::WriteNative(const std::string &fileName, Stream *stream)
{
    // Stands in when no storages were kept. It is static so that the reference taken on the next
    // line stays valid beyond any single call.
    static const TXlsStorageList none;
    const TXlsStorageList &kept = storages_ ? *storages_ : none;
    // Must be able to run more than once: the file path below may start writing, give up and call
    // it again from the beginning.
    auto writeWorkbook = [this](TOle2Stream &workbook) { Book().SaveToStream(workbook); };
    if (stream) {
        TOle2Storage storage(*stream, TOle2Storage::Mode::Write);
        WorkbookStorage::Save(storage, kept, writeWorkbook);
        // Reached only when Save returned normally; an exception from Save leaves without Close
        // being called.
        storage.Close();
        return;
    }
    // The records go straight to the file as they are made, the sizes being
    // known first; a workbook whose size its totals did not foresee is laid
    // out in memory instead, as the save once was for every workbook.
    try {
        TOle2Storage storage(fileName, allowOverwritingFiles_, TOle2Storage::Mode::Write);
        // Has to be set before Save, which produces the streams.
        storage.WriteLastStreamThrough();
        WorkbookStorage::Save(storage, kept, writeWorkbook);
        storage.Close();
        return;
    } catch (const TOle2Storage::SizeUnforeseen &) {
    }
    // The first storage was destroyed while the exception left the try block, so the same file
    // name can be opened again here. Other exceptions are not caught and reach the caller without
    // a second attempt.
    TOle2Storage storage(fileName, allowOverwritingFiles_, TOle2Storage::Mode::Write);
    WorkbookStorage::Save(storage, kept, writeWorkbook);
    storage.Close();
}

void TXLSFile::WriteText(TSaveFormat format, const std::string &fileName, Stream *stream)
{
    // Anything that is neither of the two CSV formats gets a tab. The native format does not come
    // this way, since Save sends it to WriteNative.
    const char delimiter = format == TSaveFormat::snCSVComma       ? ','
                           : format == TSaveFormat::snCSVSemiColon ? ';'
                                                                   : '\t';
    // A caller's stream receives the text as it is made, so an error midway can leave part of it
    // there. Only the file path below has the protection of a buffer.
    if (stream) {
        SaveSheetAsText(*stream, *this, delimiter);
        return;
    }
    // The whole text is made first, so that a failure leaves the old file.
    MemoryStream text;
    SaveSheetAsText(text, *this, delimiter);
    const std::vector<std::uint8_t> &bytes = text.Bytes();
    // With overwriting off, Keep asks for an existing file to be left in place, and the refusal
    // comes back as a false result that turns into the exception below.
    const platform::ReplacingFile::Options options{platform::ReplacingFile::Access::Shared,
                                                   allowOverwritingFiles_
                                                       ? platform::ReplacingFile::Existing::Replace
                                                       : platform::ReplacingFile::Existing::Keep};
    // Filled in by replaceFile when it fails and carried along in the exception as the underlying
    // reason.
    std::string cause;
    if (!platform::replaceFile(fileName,
                               std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()),
                               &cause, options))
        throw EExcelWriteRefused(FormatMessage(MessageId::CantWriteFile, {fileName}), cause);
}

// Hands the active sheet's cell store over to a file at path. False is also the answer when the
// active sheet is not a worksheet. After a successful spill Save can still write the native format
// but refuses the text formats.
bool TXLSFile::SpillActiveSheet(const std::string &path)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    if (!sheet)
        return false;
    // The results the save would store, from the cells that are still here.
    StoreFormulaResults(sheet->CellList());
    return sheet->Cells().Store().Spill(path);
}

// Writes every wanted format in turn. The destination is chosen in this order: the target stream,
// then a stream from streamCallback, then a file whose name fileNameCallback may change. With a
// target, all wanted formats go into that same stream one after another. The first parameter is
// not used.
void TXLSFile::Save(bool, const std::string &fileName, const TFileNameCallback &fileNameCallback,
                    const TStreamCallback &streamCallback, Stream *target)
{
    // Every format carries the formulas' results: the workbook for readers
    // that do not recalculate, the text formats as the cells' values.
    StoreFormulaResults(Book());
    // Runs through the TSaveFormat values 0 to 3, each of which has its own bit in the adapter's
    // SaveFormat, so one call can produce up to four outputs.
    for (int number = 0; number <= 3; ++number) {
        const auto format = TSaveFormat(number);
        // Without an adapter there is no mask to read, and only snXLS is written.
        const bool wanted =
            adapter_ ? (adapter_->SaveFormat & SaveFormatBit(format)) != 0 : format == TSaveFormat::snXLS;
        if (!wanted)
            continue;
        // The text formats are made from cells a spill took away.
        if (format != TSaveFormat::snXLS)
            for (std::int32_t sheet = 0; sheet < Book().SheetCount(); ++sheet)
                if (Book().IsWorkSheet(sheet) && Book().WorkSheets(sheet).Cells().Store().Spilled())
                    RaiseMessage(MessageId::LogicalError);
        // A fresh copy for each format, so that a name changed by the callback for one format is
        // not the starting point for the next.
        std::string name = fileName;
        Stream *out = target;
        if (!out && streamCallback) {
            // If the callback returns null, the output goes to the file fileName, as out is still
            // null when the writers test it.
            out = streamCallback(*this, format);
        } else if (!out) {
            if (fileNameCallback)
                fileNameCallback(*this, format, name);
            // The overload with an error code does not throw. When the state of the file cannot be
            // read it answers false, and the write itself then has to report the trouble.
            std::error_code error;
            // Checked after the callback, because only then is the final name known.
            if (!allowOverwritingFiles_ && std::filesystem::exists(name, error))
                RaiseMessage(MessageId::CantWriteFile, {name});
        }
        if (format == TSaveFormat::snXLS)
            WriteNative(name, out);
        else
            WriteText(format, name, out);
    }
}

// Sheets.

void TXLSFile::SetActiveSheet(int sheet)
{
    // Moves only this object's notion of the active sheet, the one the cell and page methods work
    // on. The selection stored in the workbook changes through SelectSheet.
    if (sheet < 1 || sheet > SheetCount())
        RaiseMessage(MessageId::InvalidSheetNumber,
                     {std::int64_t{sheet}, std::int64_t{1}, std::int64_t{SheetCount()}});
    activeSheet_ = sheet;
}

int TXLSFile::SheetCount()
{
    return Book().Globals().SheetCount();
}

bool TXLSFile::IsWorkSheet(int sheet)
{
    return Book().IsWorkSheet(sheet - 1);
}

// Changes the workbook's selection and leaves activeSheet_ as it is, so the cell methods go on
// working on the same sheet.
void TXLSFile::SelectSheet(int sheet)
{
    Book().SelectSheet(sheet - 1);
}

QString TXLSFile::GetActiveSheetName()
{
    return QString::fromStdU16String(Book().Globals().GetSheetName(ActiveIndex()));
}

void TXLSFile::SetActiveSheetName(const QString &name)
{
    Book().Globals().SetSheetName(ActiveIndex(), name.toStdU16String());
}

QString TXLSFile::GetActiveSheetCodeName()
{
    return QString::fromStdU16String(Book().Sheet(ActiveIndex()).CodeName());
}

// The search for a duplicate is finished before anything is written, so a refused name leaves
// every sheet unchanged. Sheets without a code name are passed over.
void TXLSFile::SetActiveSheetCodeName(const QString &name)
{
    const std::u16string text = name.toStdU16String();
    for (int i = 0; i < Book().SheetCount(); ++i)
        if (Book().Sheet(i).HasCodeName() && Book().Sheet(i).CodeName() == text)
            RaiseMessage(MessageId::SheetNameExists, {name.toStdString()});
    Book().Sheet(ActiveIndex()).SetCodeName(text);
}

// In BIFF8 sheet states 0 is visible, 1 hidden and 2 very hidden, so despite the method's name a 0
// means the sheet shows. The value 3 has no meaning there and is reported as visible.
int TXLSFile::GetActiveSheetVisible()
{
    const int state = Book().Globals().GetSheetVisible(ActiveIndex());
    return state == 3 ? 0 : state;
}

// Only 1 and 2 are passed on; any other number, such as 3 or -1, makes the sheet visible. The test
// comes before the narrowing to a byte, so 257 cannot turn into 1.
void TXLSFile::SetActiveSheetVisible(int state)
{
    Book().Globals().SetSheetVisible(ActiveIndex(), std::uint8_t(state == 1 || state == 2 ? state : 0));
}

// Any copyFrom of 0 or less becomes -1, which NewFile uses to get sheets without a source.
// activeSheet_ is a position and is not moved: after an insertion before the active sheet, the
// same number stands for a different sheet.
void TXLSFile::InsertSheets(int copyFrom, int beforeSheet, int count)
{
    Book().InsertSheets(copyFrom <= 0 ? -1 : copyFrom - 1, beforeSheet - 1, count);
}

// The selection is made after the reset, so that it applies to the emptied sheet. A sheet that is
// not a worksheet is neither emptied nor selected.
void TXLSFile::ClearSheet()
{
    if (TWorkSheet *sheet = ActiveWorkSheet()) {
        sheet->ResetToEmpty();
        SelectSheet(activeSheet_);
    }
}

void TXLSFile::DeleteSheets(int count)
{
    // At least one sheet has to remain: of three sheets two may go, but a count of 3 raises before
    // anything is deleted.
    if (count >= SheetCount() || SheetCount() < 0)
        RaiseMessage(MessageId::NoVisibleSheets);
    Book().DeleteSheets(ActiveIndex(), count);
    // Keeps the active number inside the book. With three sheets and the third active, deleting
    // one leaves two, and sheet 2 becomes active.
    if (activeSheet_ > SheetCount())
        activeSheet_ = SheetCount();
}

// Cells.

// The plain cell operations address absolute columns; the window forms count
// from the column window's first column.

Variant TXLSFile::GetCellValue(int row, int col)
{
    // The window form adds columnWindowFirst_ back, so the window cancels out and only the step
    // from 1-based to 0-based remains. With a window starting at 2, column 5 becomes window column
    // 2, and 2 + 2 gives the 0-based column 4.
    return GetWindowCellValue(row, col - columnWindowFirst_ - 1);
}

void TXLSFile::SetCellValue(int row, int col, const Variant &value)
{
    SetWindowCellValue(row, col - columnWindowFirst_ - 1, value);
}

TCellValue TXLSFile::GetCellValueAndFormat(int row, int col)
{
    return GetWindowCellValueAndFormat(row, col - columnWindowFirst_ - 1);
}

void TXLSFile::SetCellValueAndFormat(int row, int col, const TCellValue &value)
{
    SetWindowCellValueAndFormat(row, col - columnWindowFirst_ - 1, value);
}

// Rows are counted from 1 here but window columns from 0, so only the row needs the - 1.
Variant TXLSFile::GetWindowCellValue(int row, int windowCol)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? sheet->CellList().GetValue(row - 1, columnWindowFirst_ + windowCol).Value : Variant{};
}

TCellValue TXLSFile::GetWindowCellValueAndFormat(int row, int windowCol)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? sheet->CellList().GetValue(row - 1, columnWindowFirst_ + windowCol) : TCellValue{};
}

// The -1 stands for "no format given", which leaves the cell with the format it has. The form
// taking a TCellValue passes the format along instead.
void TXLSFile::SetWindowCellValue(int row, int windowCol, const Variant &value)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->CellList().SetValue(row - 1, columnWindowFirst_ + windowCol, value, -1);
}

void TXLSFile::SetWindowCellValueEntry(int row, int windowCol, const Variant &value)
{
    SetWindowCellValue(row, windowCol, value);
}

void TXLSFile::SetWindowCellValueAndFormat(int row, int windowCol, const TCellValue &value)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->CellList().SetValue(row - 1, columnWindowFirst_ + windowCol, value);
}

// The runs are cleared first, so a caller that reuses its list does not see runs of an earlier
// cell when there is no worksheet. Run positions count characters from 0 here.
TCellValue TXLSFile::GetWindowCellRich(int row, int windowCol, TRTFRunList &runs)
{
    runs.clear();
    TCellValue value;
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->CellList().GetValueAndRuns(row - 1, columnWindowFirst_ + windowCol, runs, value);
    return value;
}

void TXLSFile::SetWindowCellRich(int row, int windowCol, const TCellValue &value, const TRTFRunList &runs)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->CellList().SetValueAndRuns(row - 1, columnWindowFirst_ + windowCol, value, runs);
}

TCellValue TXLSFile::GetCellRich(int row, int col, TRTFRunList &runs)
{
    // The window form counts run positions from 0 and this one from 1: a run starting at the first
    // character comes back with FirstChar 1.
    const TCellValue value = GetWindowCellRich(row, col - columnWindowFirst_ - 1, runs);
    for (TRTFRun &run : runs)
        ++run.FirstChar;
    return value;
}

void TXLSFile::SetCellRich(int row, int col, const TCellValue &value, const TRTFRunList &runs)
{
    // The caller's list is const, so a copy is shifted back to 0-based positions. This is the
    // exact reverse of GetCellRich, and what that returns can be passed in here unchanged.
    TRTFRunList zeroBased = runs;
    for (TRTFRun &run : zeroBased)
        --run.FirstChar;
    SetWindowCellRich(row, col - columnWindowFirst_ - 1, value, zeroBased);
}

QString TXLSFile::GetCellFormula(int row, int col)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    if (!sheet)
        return QString();
    // The workbook has to know which sheet the formula belongs to before its text is made, so this
    // comes before each formula call, for reading and for writing. Formula methods take absolute
    // columns and ignore the column window.
    Book().SetFormulaSheet(ActiveIndex());
    return sheet->CellList().GetFormulaText(row - 1, col - 1);
}

void TXLSFile::SetCellFormula(int row, int col, const QString &text)
{
    if (TWorkSheet *sheet = ActiveWorkSheet()) {
        Book().SetFormulaSheet(ActiveIndex());
        // The empty Variant means that no result is supplied along with the formula;
        // SetCellFormulaAndValue passes one.
        sheet->CellList().SetFormulaText(row - 1, col - 1, text, Variant{});
    }
}

void TXLSFile::SetCellFormulaAndValue(int row, int col, const Variant &value, const QString &text)
{
    if (TWorkSheet *sheet = ActiveWorkSheet()) {
        Book().SetFormulaSheet(ActiveIndex());
        sheet->CellList().SetFormulaText(row - 1, col - 1, text, value);
    }
}

namespace {

// Removes thousand separators where they stand as such (every group of three
// digits before the decimal separator), else leaves the text as it is.
QString WithoutThousands(const QString &text, QChar thousands, QChar decimal)
{
    const qsizetype point = text.indexOf(decimal);
    const QString integerPart = point < 0 ? text : text.left(point);
    const qsizetype lastThousands = text.lastIndexOf(thousands);
    // A separator at the very start or after the decimal separator cannot be a grouping one. The
    // text then stays as it is, and ReadNumber later refuses it because of that character.
    if (text.startsWith(thousands) || (point >= 0 && lastThousands >= point))
        return text;
    // Walks from the right in steps of four, three digits and a separator. In "1,234,567" the size
    // is 9, so indexes 5 and 1 are looked at and both hold the separator. In "12,34" index 1 holds
    // a 2, so the text is kept. "1234" is kept too, having no separator to lose.
    if (integerPart.size() >= 4) {
        for (qsizetype position = integerPart.size() - 3; position >= 1; position -= 4) {
            // The minus sign is accepted for numbers such as "-123,456", where the last step lands
            // on index 0.
            const QChar c = integerPart[position - 1];
            if (c != thousands && c != u'-')
                return text;
        }
    }
    QString result = text;
    result.remove(thousands);
    return result;
}

// Turns the program's decimal separator into a point, because std::from_chars reads numbers the
// same way in every locale. Any character outside digits, exponent letter and signs makes the text
// no number, including a point when the separator is a comma.
bool ReadNumber(const QString &text, QChar decimal, double &value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    std::string plain;
    for (QChar c : trimmed) {
        if (c == decimal)
            plain += '.';
        else if (c.unicode() < 128 && (c.isDigit() || c == u'e' || c == u'E' || c == u'+' || c == u'-'))
            plain += char(c.unicode());
        else
            return false;
    }
    const char *begin = plain.data();
    // std::from_chars does not accept a leading plus sign. Reading plain[0] is fine because
    // trimmed was not empty and each of its characters has added one to plain.
    if (plain[0] == '+')
        ++begin;
    const auto result = std::from_chars(begin, plain.data() + plain.size(), value);
    // The whole text has to be used up: "1-2" stops after the 1 and is refused. A number too large
    // for a double, such as 1e999, is refused by the error code. Both then go on as possible dates
    // or plain text.
    return result.ec == std::errc() && result.ptr == plain.data() + plain.size();
}

} // namespace

void TXLSFile::SetCellFromText(int row, int col, const QString &text, const QString &dateFormat,
                               const QString &timeFormat)
{
    SetCellFromTextAndFormat(row, col, text, nullptr, dateFormat, timeFormat);
}

void TXLSFile::SetCellFromTextAndFormat(int row, int col, const QString &text, const TZuzFormat *format,
                                        const QString &dateFormat, const QString &timeFormat)
{
    // The text is tried as a number, then as a truth value, then as a date or time, and is stored
    // as text if nothing fits. The order matters: whatever reads as a plain number never reaches
    // the date parser.
    TWorkSheet *sheet = ActiveWorkSheet();
    if (!sheet)
        return;
    // Without a format the cell keeps its own, except for a date.
    const auto store = [&](const Variant &value) {
        // The format is registered only when a value is stored, so a text that turns out to be a
        // date does not add the unchanged format to the workbook.
        SetCellValueAndFormat(row, col, TCellValue{value, format ? AddFormat(*format) : -1, false});
    };
    const SystemFormats &formats = SystemFormats::Program();
    const QString plain = WithoutThousands(text, formats.ThousandSeparator, formats.DecimalSeparator);
    double number = 0;
    if (ReadNumber(plain, formats.DecimalSeparator, number)) {
        store(number);
        return;
    }
    // Only the input is put in upper case, so typing in any case matches as long as the two
    // message texts are themselves in upper case.
    const QString upper = text.toUpper();
    if (upper == QLatin1String(MessageText(MessageId::TrueText)) ||
        upper == QLatin1String(MessageText(MessageId::FalseText))) {
        store(upper == QLatin1String(MessageText(MessageId::TrueText)));
        return;
    }
    QString numberFormat;
    bool hasDate = false, hasTime = false;
    if (TryParseDateTimeText(text, number, numberFormat, dateFormat, timeFormat, hasDate, hasTime)) {
        // A date needs a number format to show as one, so this branch always sets a format. It
        // starts from the given format, or else from the cell's current one, and replaces just the
        // number format; font, borders and the rest stay.
        TZuzFormat cellFormat = format ? *format : GetFormat(GetCellFormat(row, col));
        cellFormat.Format = numberFormat.toStdU16String();
        SetCellValueAndFormat(row, col, TCellValue{number, AddFormat(cellFormat), false});
        return;
    }
    // Stores the text as it was given, with blanks and separators, not the copy prepared for
    // reading a number.
    store(text.toStdU16String());
}

int TXLSFile::MaxRow()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? int(sheet->Cells().RowRecords().Count()) : 0;
}

int TXLSFile::MaxCol()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? sheet->Cells().RowRecords().MaxRowColumn() : 0;
}

// Decided by the row record alone. Row numbers below 1 and sheets without cells count as empty.
bool TXLSFile::IsEmptyRow(int row)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return !sheet || row < 1 || !sheet->Cells().RowRecords().HasRow(row - 1);
}

// The index is a position among the cells the row holds, counted from 1, not a column number. Both
// conversions happen here: index - 1 on the way in and + 1 on the column coming out.
int TXLSFile::CellColumnAt(int row, int index)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    if (!sheet || row < 1 || index < 1)
        return 0;
    return sheet->CellList().CellColumnAt(row - 1, std::size_t(index - 1)) + 1;
}

int TXLSFile::CellPositionOfColumn(int row, int col)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    // Positions found below start at 1, so 0 is free to mean that the row has no cells.
    if (!sheet || row < 1 || sheet->CellList().CellCount(row - 1) == 0)
        return 0;
    return int(sheet->CellList().CellPosition(row - 1, col)) + 1;
}

int TXLSFile::CellCountInRow(int row)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    if (!sheet || row < 1)
        return 0;
    return int(sheet->CellList().CellCount(row - 1));
}

// Rows and columns of the active sheet.

int TXLSFile::GetColumnWidth(int col)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet && ColumnInRange(col) ? sheet->GetColWidth(col - 1) : 0;
}

void TXLSFile::SetColumnWidth(int col, int width)
{
    // A changed width shifts what lies to the right, so FixDrawing follows the change. The setters
    // for row height and for hiding do the same, and a new setter that alters the size of cells
    // needs it too.
    if (TWorkSheet *sheet = ActiveWorkSheet(); sheet && ColumnInRange(col)) {
        sheet->SetColWidth(col - 1, width);
        sheet->FixDrawing();
    }
}

int TXLSFile::GetRowHeight(int row)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    if (!sheet)
        return 0;
    const CellStore &rows = sheet->Cells().RowRecords();
    // A row without a record has no height of its own and shows the sheet's default, so the record
    // is read only after HasRow.
    return rows.HasRow(row - 1) ? rows.RowHeight(row - 1) : sheet->DefRowHeight();
}

void TXLSFile::SetRowHeight(int row, int height)
{
    if (TWorkSheet *sheet = ActiveWorkSheet()) {
        // The height is narrowed to 16 bits, so it must lie in 0 to 65535; 65536 would arrive as
        // 0.
        sheet->Cells().RowRecords().SetRowHeight(row - 1, std::uint16_t(height));
        sheet->FixDrawing();
    }
}

bool TXLSFile::GetRowHidden(int row)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    // HasRow has to come first: a row without a record has nothing for GetRow to read and is not
    // hidden.
    return sheet && sheet->Cells().RowRecords().HasRow(row - 1) &&
           sheet->Cells().RowRecords().GetRow(row - 1).IsHidden();
}

void TXLSFile::SetRowHidden(int row, bool hidden)
{
    if (TWorkSheet *sheet = ActiveWorkSheet()) {
        // The flag lives in the row record, so the row is added before GetRow asks for it. As a
        // result, even SetRowHidden with false asks for a record.
        sheet->Cells().RowRecords().AddRow(row - 1);
        sheet->Cells().RowRecords().GetRow(row - 1).SetHidden(hidden);
        sheet->FixDrawing();
    }
}

bool TXLSFile::GetColumnHidden(int col)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet && ColumnInRange(col) && sheet->GetColHidden(col - 1);
}

void TXLSFile::SetColumnHidden(int col, bool hidden)
{
    if (TWorkSheet *sheet = ActiveWorkSheet(); sheet && ColumnInRange(col)) {
        sheet->SetColHidden(col - 1, hidden);
        sheet->FixDrawing();
    }
}

int TXLSFile::DefaultColWidth()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? sheet->DefColWidth() : 10;
}

int TXLSFile::DefaultRowHeight()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? sheet->DefRowHeight() : TWorkSheet::StandardRowHeight;
}

bool TXLSFile::GetAutoRowHeight(int row)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    // Without a worksheet the answer is true, automatic height being the default state.
    return !sheet || sheet->Cells().RowRecords().IsAutoRowHeight(row - 1);
}

void TXLSFile::SetAutoRowHeight(int row, bool automatic)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->Cells().RowRecords().SetAutoRowHeight(row - 1, automatic);
}

int TXLSFile::GetColumnFormat(int col)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet && ColumnInRange(col) ? sheet->GetColXF(col - 1) : -1;
}

void TXLSFile::SetColumnFormat(int col, int xf)
{
    if (TWorkSheet *sheet = ActiveWorkSheet(); sheet && ColumnInRange(col))
        sheet->SetColXF(col - 1, xf);
}

void TXLSFile::SetRowFormat(int row, int xf)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetRowXF(row - 1, xf);
}

int TXLSFile::GetRowOutlineLevel(int row)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? sheet->GetRowOutlineLevel(row - 1) : 0;
}

void TXLSFile::SetRowOutlineLevel(int firstRow, int lastRow, int level)
{
    // Both ends are included, and a firstRow above lastRow changes nothing.
    if (TWorkSheet *sheet = ActiveWorkSheet())
        for (int row = firstRow; row <= lastRow; ++row)
            sheet->SetRowOutlineLevel(row - 1, level);
}

int TXLSFile::GetColOutlineLevel(int col)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet && ColumnInRange(col) ? sheet->GetColOutlineLevel(col - 1) : 0;
}

void TXLSFile::SetColOutlineLevel(int firstCol, int lastCol, int level)
{
    // The range is cut to the sheet instead of being refused: 0 to 300 sets columns 1 to 256, and
    // a range wholly outside sets none.
    if (TWorkSheet *sheet = ActiveWorkSheet())
        for (int col = std::max(firstCol, 1); col <= std::min(lastCol, ColumnCount); ++col)
            sheet->SetColOutlineLevel(col - 1, level);
}

int TXLSFile::GetRowFormat(int row)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    if (!sheet || !sheet->Cells().RowRecords().HasRow(row - 1))
        return -1;
    // The format number in a row record counts only when its formatted flag is set. Otherwise -1
    // says that the row has no format of its own, the same answer as for a row without a record.
    const RowFields record = sheet->Cells().RowRecords().GetRow(row - 1);
    return record.IsFormatted() ? record.XF() : -1;
}

int TXLSFile::GetCellFormat(int row, int col)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? sheet->CellList().GetXF(row - 1, col - 1) : -1;
}

void TXLSFile::SetCellFormat(int row, int col, int xf)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->CellList().SetXF(row - 1, col - 1, xf);
}

std::uint32_t TXLSFile::GetPaletteColor(int index)
{
    // Only the low seven bits count, and colors are numbered from 1: index 1 gives entry 0, and so
    // does 129. An index whose low bits are 0 gives -1. SetPaletteColor uses the same mapping, so
    // both reach the same entry.
    return Book().Globals().GetPaletteColor((index & 127) - 1);
}

void TXLSFile::SetPaletteColor(int index, std::uint32_t color)
{
    Book().Globals().SetPaletteColor((index & 127) - 1, color);
}

// Does not fail on a bad number: -1, the "no format" answer of GetCellFormat, and numbers past the
// end are read as format 0. An empty list gives a default format.
TZuzFormat TXLSFile::GetFormat(int xf)
{
    TWorkbookGlobals &globals = Book().Globals();
    if (globals.XFList.Count() == 0)
        return TZuzFormat{};
    if (xf < 0 || std::size_t(xf) >= globals.XFList.Count())
        xf = 0;
    const auto *record = dynamic_cast<const TXFRecord *>(globals.XFList.Item(std::size_t(xf)));
    return record ? record->GetFormat(globals.FontList, globals.FormatList) : TZuzFormat{};
}

// Replaces the record in place, so every cell, row or column that uses this number changes its
// look. A number outside the list changes format 0. To format a single cell, take a number from
// AddFormat and set that.
void TXLSFile::SetFormat(int xf, const TZuzFormat &format)
{
    TWorkbookGlobals &globals = Book().Globals();
    if (globals.XFList.Count() == 0)
        return;
    if (xf < 0 || std::size_t(xf) >= globals.XFList.Count())
        xf = 0;
    // The two lists are needed because a BIFF8 format record holds no font or number format
    // itself, only references into them.
    globals.XFList.SetItem(std::size_t(xf),
                           TXFRecord::CreateFromFormat(format, globals.FontList, globals.FormatList));
}

// One more than the records, to make up for the missing index 4. Five fonts have the indexes 0 to
// 3 and 5, so a loop from 0 up to but not including 6 reaches them all.
int TXLSFile::FontCount()
{
    return int(Book().Globals().FontList.Count()) + 1;
}

namespace {

// The list position of a font index: index 4 does not exist in the file and
// means the first font, as an index outside the list does.
std::size_t FontPosition(const TFontRecordList &fonts, int index)
{
    // Indexes above 4 move down by one: 3 stays 3, and 5 becomes position 4. The result is 0 even
    // for an empty list, so callers check Count before they use it.
    const int position = index == 4 ? 0 : index > 4 ? index - 1 : index;
    return position >= 0 && std::size_t(position) < fonts.Count() ? std::size_t(position) : 0;
}

} // namespace

TZuzFont TXLSFile::GetFont(int index)
{
    const TFontRecordList &fonts = Book().Globals().FontList;
    if (fonts.Count() == 0)
        return TZuzFont{};
    const auto *font = dynamic_cast<const TFontRecord *>(fonts.Item(FontPosition(fonts, index)));
    return font ? font->GetFont() : TZuzFont{};
}

void TXLSFile::SetFont(int index, const TZuzFont &font)
{
    TFontRecordList &fonts = Book().Globals().FontList;
    // Index 4 reads as the first font in GetFont, but writing through it is ignored, so the first
    // font is not overwritten by way of an index that does not exist.
    if (index == 4 || fonts.Count() == 0)
        return;
    fonts.SetItem(FontPosition(fonts, index), TFontRecord::CreateFromFont(font));
}

std::vector<bool> TXLSFile::GetUsedPaletteColors()
{
    const TWorkbookGlobals &globals = Book().Globals();
    return globals.XFList.UsedColors(57, globals.FontList);
}

int TXLSFile::FormatCount()
{
    return int(Book().Globals().XFList.Count());
}

int TXLSFile::AddFormat(const TZuzFormat &format)
{
    TWorkbookGlobals &globals = Book().Globals();
    // The record is built before the search because FindXF compares whole records. If an equal one
    // exists, this one is dropped and the existing number returned, so adding the same format
    // repeatedly does not lengthen the list.
    std::unique_ptr<TXFRecord> xf = TXFRecord::CreateFromFormat(format, globals.FontList, globals.FormatList);
    const std::int32_t found = globals.XFList.FindXF(*xf);
    if (found >= 0)
        return found;
    return int(globals.XFList.Add(std::move(xf)));
}

int TXLSFile::AddFont(const TZuzFont &font)
{
    return Book().Globals().FontList.AddFont(font);
}

// Page setup and window.

QString TXLSFile::GetPageHeader()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    // The pattern of all the page setup pairs below: without a worksheet the getter answers a
    // fixed default and the setter does nothing.
    return sheet ? QString::fromStdU16String(sheet->PageHeader()) : QString();
}
void TXLSFile::SetPageHeader(const QString &text)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetPageHeader(text.toStdU16String());
}
QString TXLSFile::GetPageFooter()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? QString::fromStdU16String(sheet->PageFooter()) : QString();
}
void TXLSFile::SetPageFooter(const QString &text)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetPageFooter(text.toStdU16String());
}
bool TXLSFile::GetShowGridLines()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    // Without a worksheet the answer is true. The "!sheet ||" form is used where the default is
    // true, "sheet &&" where it is false.
    return !sheet || sheet->ShowGridLines();
}
void TXLSFile::SetShowGridLines(bool value)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetShowGridLines(value);
}
bool TXLSFile::GetPrintGridLines()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return !sheet || sheet->PrintGridLines();
}
void TXLSFile::SetPrintGridLines(bool value)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetPrintGridLines(value);
}
int TXLSFile::GetZoom()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? sheet->Zoom() : 100;
}
void TXLSFile::SetZoom(int zoom)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetZoom(zoom);
}
TSheetMargins TXLSFile::GetMargins()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    // The margins are in inches: 0.748 is 19 mm and 0.984 is 25 mm.
    return sheet ? sheet->Margins()
                 : TSheetMargins{
                       0.7480314960629921, 0.984251968503937, 0.7480314960629921, 0.984251968503937, 0, 0};
}
void TXLSFile::SetMargins(const TSheetMargins &margins)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetMargins(margins);
}
int TXLSFile::GetPrintScale()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? sheet->PrintScale() : 100;
}
void TXLSFile::SetPrintScale(int value)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetPrintScale(value);
}
int TXLSFile::GetPrintCopies()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? sheet->PrintCopies() : 1;
}
void TXLSFile::SetPrintCopies(int value)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetPrintCopies(value);
}
int TXLSFile::GetPrintPaperSize()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? sheet->PrintPaperSize() : 1;
}
void TXLSFile::SetPrintPaperSize(int value)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetPrintPaperSize(value);
}
int TXLSFile::GetPrintXResolution()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? sheet->PrintXResolution() : 600;
}
void TXLSFile::SetPrintXResolution(int value)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetPrintXResolution(value);
}
int TXLSFile::GetPrintYResolution()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? sheet->PrintYResolution() : 600;
}
void TXLSFile::SetPrintYResolution(int value)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetPrintYResolution(value);
}

// Workbook options.

bool TXLSFile::GetDates1904()
{
    // With the 1904 system the same serial number means a day 1462 days later than with the 1900
    // system.
    return Book().Globals().Dates1904();
}
void TXLSFile::SetDates1904(bool value)
{
    Book().Globals().SetDates1904(value);
}
bool TXLSFile::GetPrecisionAsDisplayed()
{
    return Book().Globals().PrecisionAsDisplayed();
}
void TXLSFile::SetPrecisionAsDisplayed(bool value)
{
    Book().Globals().SetPrecisionAsDisplayed(value);
}
bool TXLSFile::GetSaveExternalLinkValues()
{
    return Book().Globals().BookBool();
}
void TXLSFile::SetSaveExternalLinkValues(bool value)
{
    Book().Globals().SetBookBool(value);
}
bool TXLSFile::GetR1C1()
{
    // Each worksheet holds the setting itself. The first worksheet answers for the whole book,
    // which is right as long as it is changed through SetR1C1, since that sets all of them. A book
    // without worksheets gives false.
    for (int i = 0; i < Book().SheetCount(); ++i)
        if (Book().IsWorkSheet(i))
            return Book().WorkSheets(i).R1C1();
    return false;
}
void TXLSFile::SetR1C1(bool value)
{
    for (int i = 0; i < Book().SheetCount(); ++i)
        if (Book().IsWorkSheet(i))
            Book().WorkSheets(i).SetR1C1(value);
}

// Rows and columns inserted and deleted.

void TXLSFile::InsertAndCopyRows(int firstRow, int lastRow, int destRow, int count, bool onlyFormulas)
{
    // One workbook call serves rows and columns: the first four numbers describe the rows, the
    // next four the columns. The zeros, with a count of 0, leave the columns alone;
    // InsertAndCopyCols fills the other half.
    Book().InsertAndCopyRows(ActiveIndex(), firstRow - 1, lastRow - 1, destRow - 1, count, 0, 0, 0, 0,
                             onlyFormulas);
}

void TXLSFile::InsertAndCopyCols(int firstCol, int lastCol, int destCol, int count, bool onlyFormulas)
{
    Book().InsertAndCopyRows(ActiveIndex(), 0, 0, 0, 0, firstCol - 1, lastCol - 1, destCol - 1, count,
                             onlyFormulas);
}

void TXLSFile::DeleteRows(int row, int count)
{
    // As with insertion, the unused half is passed as 0, 0, so a single call deletes either rows
    // or columns.
    Book().DeleteRowsAndCols(ActiveIndex(), row - 1, count, 0, 0);
}

void TXLSFile::DeleteCols(int col, int count)
{
    Book().DeleteRowsAndCols(ActiveIndex(), 0, 0, col - 1, count);
}

// Page breaks and marked rows.

void TXLSFile::AddHPageBreak(int row)
{
    // Page break numbers go to the sheet unchanged, without the - 1 used by the cell and row
    // methods. This holds for adding, deleting and asking alike, so the three agree.
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->AddHPageBreak(row);
}
void TXLSFile::AddVPageBreak(int col)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->AddVPageBreak(col);
}
void TXLSFile::DeleteHPageBreak(int row)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->DeleteHPageBreak(row);
}
void TXLSFile::DeleteVPageBreak(int col)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->DeleteVPageBreak(col);
}
bool TXLSFile::HasHPageBreak(int row)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet && sheet->HasHPageBreak(row);
}
bool TXLSFile::HasVPageBreak(int col)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet && sheet->HasVPageBreak(col);
}

namespace {

// A row is marked when its cell in column 1 holds text equal to the whole mark, case included.
// Numbers and empty cells do not match. The column is absolute, so a column window makes no
// difference.
bool RowMarked(TXLSFile &file, int row, const QString &mark)
{
    const Variant value = file.GetCellValue(row, 1);
    const auto *text = std::get_if<std::u16string>(&value);
    return text && QString::fromStdU16String(*text) == mark;
}

} // namespace

void TXLSFile::DeleteMarkedRows(const QString &mark)
{
    // Goes from the bottom up, because a deletion moves the rows below it. With rows 4 and 5
    // marked, deleting 5 leaves 4 in place; going down, deleting 4 would move the old row 5 to 4
    // and the loop would step over it.
    for (int row = MaxRow(); row >= 1; --row)
        if (RowMarked(*this, row, mark))
            DeleteRows(row, 1);
}

void TXLSFile::MarkersToPageBreaks(const QString &mark)
{
    for (int row = MaxRow(); row >= 1; --row)
        if (RowMarked(*this, row, mark)) {
            // Only the marker text goes. The row stays, and the cell keeps its format because
            // SetCellValue passes none.
            SetCellValue(row, 1, Variant{});
            AddHPageBreak(row - 1);
        }
}

// Merged cells.

TXlsCellRange TXLSFile::GetMergedRangeOfCell(int row, int col)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    if (!sheet)
        return {col, row, col, row};
    // The sheet works with 0-based cells, so 1 is taken off on the way in and added to both
    // directions of the range on the way out. Without a worksheet the cell itself is returned as a
    // range of one cell.
    const TXlsCellRange range = sheet->CellMergedBounds(row - 1, col - 1);
    return OffsetRange(range, 1, 1);
}

void TXLSFile::MergeCells(int firstRow, int firstCol, int lastRow, int lastCol)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->MergeCells(firstRow - 1, firstCol - 1, lastRow - 1, lastCol - 1);
}

void TXLSFile::UnMergeCells(int firstRow, int firstCol, int lastRow, int lastCol)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->UnMergeCells(firstRow - 1, firstCol - 1, lastRow - 1, lastCol - 1);
}

// The index counts from 0 to MergedCellCount() - 1, unlike the names below, which count from 1.
// The range returned is 1-based, and an index outside gives an empty-initialized one.
TXlsCellRange TXLSFile::GetMergedRange(int index)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    if (!sheet || index < 0 || index >= sheet->MergedCount())
        return {};
    return OffsetRange(sheet->MergedCell(std::size_t(index)), 1, 1);
}

int TXLSFile::MergedCellCount()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? sheet->MergedCount() : 0;
}

// Defined names.

int TXLSFile::NamedRangeCount()
{
    return int(Book().Globals().Names.Count());
}

// Names are numbered from 1 to NamedRangeCount(), and the caller must stay within that: 0 would
// become a huge position in the unsigned conversion. An entry that is not a name record gives an
// empty string.
QString TXLSFile::GetNamedRangeName(int index)
{
    const auto *name = dynamic_cast<const TNameRecord *>(Book().Globals().Names.Item(std::size_t(index - 1)));
    return name ? name->GetName() : QString();
}

} // namespace spreadsheet
