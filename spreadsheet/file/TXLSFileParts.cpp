// The file object's comments, pictures, hyperlinks, defined names and column
// window, panes, the rest of the page setup, and the clipboard.
#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/SheetRecords.h"
#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/cfb/TOle2Stream.h"
#include "spreadsheet/cfb/WorkbookStorage.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/MemoryStream.h"
#include "spreadsheet/file/DelimitedText.h"
#include "spreadsheet/file/ExcelUtils.h"
#include "spreadsheet/file/TClipboard.h"
#include "spreadsheet/file/TXLSFile.h"
#include "spreadsheet/formula/TNameRecord.h"
#include "spreadsheet/workbook/TWorkSheet.h"

namespace spreadsheet {

namespace {

// What the clipboard holds when the program has installed none.
class ProcessClipboard : public TClipboardService
{
public:
    // Copies both forms and replaces both together, so the workbook and the text always come from
    // the same copy.
    void Put(const std::vector<std::uint8_t> &biff8, const std::vector<std::uint8_t> &text) override
    {
        biff8_ = biff8;
        text_ = text;
        full_ = true;
    }
    // The output is overwritten even when the answer is false. An empty workbook counts as none,
    // which lets a paste fall back to the text.
    bool GetBiff8(std::vector<std::uint8_t> &bytes) override
    {
        bytes = biff8_;
        return full_ && !biff8_.empty();
    }
    // Unlike the workbook form, empty text counts as content once something has been put.
    bool GetText(std::vector<std::uint8_t> &text) override
    {
        text = text_;
        return full_;
    }

private:
    std::vector<std::uint8_t> biff8_, text_;
    bool full_ = false;
};

ProcessClipboard processClipboard;
// Null means processClipboard is in use. The pointer is not owned here.
TClipboardService *installedClipboard = nullptr;

// Callers rely on this not returning: they go on to use the index with no check of their own.
void RaiseIndex(std::int64_t index, const char *property, std::int64_t low, std::int64_t high)
{
    RaiseMessage(MessageId::PropertyIndexOutOfRange, {index, std::string(property), low, high});
}

// Turns a 1-based name index into its record. With three names, 1 to 3 reach items 0 to 2, while 0
// and 4 raise the range message.
TNameRecord &NameAt(TWorkbook &book, int index)
{
    TNameRecordList &names = book.Globals().Names;
    if (index < 1 || std::size_t(index) > names.Count())
        RaiseIndex(index, "NamedRangeIndex", 1, std::int64_t(names.Count()));
    // The list hands out a more general record type, so an entry that is not a name record is
    // reported as a logical error instead of being dereferenced as null.
    auto *name = dynamic_cast<TNameRecord *>(names.Item(std::size_t(index - 1)));
    if (!name)
        RaiseMessage(MessageId::LogicalError);
    return *name;
}

} // namespace

TClipboardService &Clipboard()
{
    return installedClipboard ? *installedClipboard : processClipboard;
}

// The service must outlive its use here, since only the pointer is kept. Passing null goes back to
// processClipboard, which still holds whatever was last put into it.
void SetClipboard(TClipboardService *service)
{
    installedClipboard = service;
}

// Defined names and the column window.

int TXLSFile::GetNamedRangeFirstRow(int index)
{
    return NameAt(Book(), index).FirstRow() + 1;
}
int TXLSFile::GetNamedRangeLastRow(int index)
{
    return NameAt(Book(), index).LastRow() + 1;
}
int TXLSFile::GetNamedRangeFirstCol(int index)
{
    return NameAt(Book(), index).FirstCol() + 1;
}
int TXLSFile::GetNamedRangeLastCol(int index)
{
    return NameAt(Book(), index).LastCol() + 1;
}
void TXLSFile::SetNamedRangeFirstRow(int index, int value)
{
    // The name list goes along with the new bound. The other three setters follow the same
    // pattern: a 1-based value in, a 0-based one stored.
    NameAt(Book(), index).SetFirstRow(value - 1, &Book().Globals().Names);
}
void TXLSFile::SetNamedRangeLastRow(int index, int value)
{
    NameAt(Book(), index).SetLastRow(value - 1, &Book().Globals().Names);
}
void TXLSFile::SetNamedRangeFirstCol(int index, int value)
{
    NameAt(Book(), index).SetFirstCol(value - 1, &Book().Globals().Names);
}
void TXLSFile::SetNamedRangeLastCol(int index, int value)
{
    NameAt(Book(), index).SetLastCol(value - 1, &Book().Globals().Names);
}

int TXLSFile::GetNamedRangeSheet(int index)
{
    const TReferences &references = Book().Globals().References;
    // The name refers to its sheet by an external sheet index, so the lambda translates that into
    // a sheet index of this workbook before one is added for the caller.
    return NameAt(Book(), index).RangeSheet([&references](int externSheet) {
        return int(references.GetSheetOfExternSheet(externSheet));
    }) + 1;
}

void TXLSFile::AddNamedRange(const TNamedRange &range)
{
    TWorkbook &book = Book();
    const int sheet = range.NameSheetIndex - 1;
    // Set before the name is built, so that the formula text is parsed against the active sheet.
    book.SetFormulaSheet(ActiveIndex());
    // AddName gets a factory instead of a finished record, and the record is built with the option
    // flags AddName passes back, not directly with those of the range. The lambda captures locals
    // by reference, so it must not be kept beyond this call.
    book.Globals().AddName(range.Name.toStdU16String(), range.OptionFlags, sheet,
                           [&](std::uint16_t optionFlags) -> std::unique_ptr<TBaseRecord> {
                               return TNameRecord::CreateFromText(range.Name, range.RangeFormula, optionFlags,
                                                                  sheet, GetActiveSheetName(), &book, &book);
                           });
}

void TXLSFile::SetColumnWindow(int nameIndex)
{
    TNameRecord &name = NameAt(Book(), nameIndex);
    // Stored 0-based, as the record gives them; GetColumnWindowFirst adds the one.
    columnWindowFirst_ = name.FirstCol();
    columnWindowLast_ = name.LastCol();
}

int TXLSFile::GetColumnWindowFirst()
{
    return columnWindowFirst_ + 1;
}

int TXLSFile::ColumnWindowWidth(int row)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    // The row is checked against the cell list only, not for filled cells within the window: a row
    // the list reaches gets the full width even if all its window cells are empty.
    if (!sheet || row < 1 || std::size_t(row - 1) >= sheet->CellList().Count())
        return 0;
    // Both bounds are inclusive, hence the one: columns 2 to 5 make 4.
    return columnWindowLast_ - columnWindowFirst_ + 1;
}

// Comments.

namespace {

// Finds a note by its place in the row. A missing sheet, a row below 1, a row without notes and a
// position out of range all give null, so callers need a single test.
TNoteRecord *NoteAt(TWorkSheet *sheet, int row, int position)
{
    TNoteRecordList *list = sheet && row >= 1 ? sheet->Notes().Row(std::size_t(row - 1)) : nullptr;
    if (!list || position < 0 || std::size_t(position) >= list->Count())
        return nullptr;
    // Positions count the notes of the row from left to right.
    if (!list->Sorted())
        list->Sort();
    return dynamic_cast<TNoteRecord *>(list->Item(std::size_t(position)));
}

// Finds a note by its cell, where NoteAt goes by position. The column is 1-based here and 0-based
// in the list.
TNoteRecord *NoteOfCell(TWorkSheet *sheet, int row, int col)
{
    TNoteRecordList *list = sheet && row >= 1 ? sheet->Notes().Row(std::size_t(row - 1)) : nullptr;
    std::size_t index = 0;
    if (!list || !list->Find(col - 1, index))
        return nullptr;
    return dynamic_cast<TNoteRecord *>(list->Item(index));
}

} // namespace

int TXLSFile::GetNoteCountInRow(int row)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    const TNoteRecordList *list = sheet && row >= 1 ? sheet->Notes().Row(std::size_t(row - 1)) : nullptr;
    return list ? int(list->Count()) : 0;
}

QString TXLSFile::GetNoteText(int row, int position)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    const TNoteRecord *note = NoteAt(sheet, row, position);
    // The note needs the sheet's drawing to give its text. Using the sheet here is sound because
    // NoteAt returns null for a null sheet.
    return note ? QString::fromStdU16String(note->GetText(sheet->Drawing())) : QString();
}

int TXLSFile::GetNoteColumn(int row, int position)
{
    const TNoteRecord *note = NoteAt(ActiveWorkSheet(), row, position);
    return note ? note->Column() + 1 : 1;
}

void TXLSFile::SetNoteText(int row, int position, const QString &text)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    TNoteRecord *note = NoteAt(sheet, row, position);
    if (!note)
        return;
    // Deletion goes through the sheet's note collection with the drawing passed along, since a
    // note has a part in both.
    if (text.isEmpty())
        sheet->Notes().DeleteNote(note->Row(), note->Column(), sheet->Drawing());
    else
        note->SetText(sheet->Drawing(), text.toStdU16String());
}

QString TXLSFile::GetCellComment(int row, int col)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    const TNoteRecord *note = NoteOfCell(sheet, row, col);
    return note ? QString::fromStdU16String(note->GetText(sheet->Drawing())) : QString();
}

void TXLSFile::SetCellComment(int row, int col, const TImageProperties &box, const QString &text)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    if (!sheet)
        return;
    // An existing note is changed or deleted and the method ends here, so a cell never gets a
    // second note from this call and the box is not looked at.
    if (TNoteRecord *note = NoteOfCell(sheet, row, col)) {
        if (text.isEmpty())
            sheet->Notes().DeleteNote(note->Row(), note->Column(), sheet->Drawing());
        else
            note->SetText(sheet->Drawing(), text.toStdU16String());
        return;
    }
    // Clearing the comment of a cell that has none must not create an empty note.
    if (text.isEmpty())
        return;
    // The box is the caller's and const, so the shift to 0-based corners is made on a copy. The
    // offsets within the cells need no shift.
    TImageProperties anchor = box;
    anchor.Col1 -= 1;
    anchor.Row1 -= 1;
    anchor.Col2 -= 1;
    anchor.Row2 -= 1;
    sheet->Notes().AddNewComment(row - 1, col - 1, text.toStdU16String(), sheet->Drawing(), anchor);
}

// Pictures.

void TXLSFile::BuildImageRowIndex()
{
    // Cleared before the sheet test, so that a sheet of another kind leaves an empty index and not
    // the rows of an earlier sheet.
    rowImages_.clear();
    TWorkSheet *sheet = ActiveWorkSheet();
    if (!sheet)
        return;
    // Pictures are visited in drawing order, so each row's list is ascending. Objects anchored at
    // 0-based rows 4, 1 and 4 give row 5 the indexes 0 and 2, and row 2 the index 1.
    const TDrawing &drawing = sheet->Drawing();
    for (std::size_t i = 0; i < drawing.ObjectCount(); ++i)
        rowImages_[drawing.ImageRow(i) + 1].push_back(i);
}

int TXLSFile::ImageCountInRow(int row)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    if (!sheet)
        return 0;
    // The whole-sheet count is read live from the drawing, while the count for a row below comes
    // from the last BuildImageRowIndex.
    if (row < 1)
        return int(sheet->Drawing().ObjectCount());
    const auto found = rowImages_.find(row);
    return found == rowImages_.end() ? 0 : int(found->second.size());
}

// Continuing the example of BuildImageRowIndex, row 5 with position 1 gives drawing index 2, while
// row 0 with position 1 gives index 1 directly.
std::size_t TXLSFile::ImageIndex(int row, int position)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    const std::size_t count = sheet ? sheet->Drawing().ObjectCount() : 0;
    std::int64_t index = position;
    if (row >= 1) {
        const auto found = rowImages_.find(row);
        const bool known =
            found != rowImages_.end() && position >= 0 && std::size_t(position) < found->second.size();
        // An unknown row or position becomes -1, so that it fails the same test as a bad plain
        // index; the message then reports -1 and not the position asked for.
        index = known ? std::int64_t(found->second[std::size_t(position)]) : -1;
    }
    // Tested against the live count also for indexes from rowImages_, because that map may be
    // older than the drawing. Without a worksheet the count is 0 and each index fails.
    if (index < 0 || std::size_t(index) >= count)
        RaiseIndex(index, "ImageIndex", 0, std::int64_t(count));
    return std::size_t(index);
}

QString TXLSFile::GetImageName(int row, int position)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? QString::fromStdU16String(sheet->Drawing().ImageName(ImageIndex(row, position)))
                 : QString();
}

void TXLSFile::AssignImage(int row, int position, const std::vector<std::uint8_t> &data, TXlsImgTypes type)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    if (!sheet)
        return;
    // Resolved before anything is changed, so a bad position raises with the drawing untouched.
    const std::size_t index = ImageIndex(row, position);
    if (data.empty())
        sheet->Drawing().AssignImage(index, DefaultPicture(), TXlsImgTypes::Bmp);
    else
        sheet->Drawing().AssignImage(index, data, type);
}

void TXLSFile::SetImageAnchor(int row, int position, const TImageAnchor &anchor)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    if (!sheet)
        return;
    // The anchor is a leading word followed by eight words of position, 2 + 8 * 2 = 18 bytes.
    // GetImage reads the same layout.
    std::vector<std::uint8_t> bytes(18, 0);
    SetWord(bytes, 0, anchor.Kind == 0 ? 0 : anchor.Kind == 2 ? 3 : 2);
    // The order is column, offset, row, offset for the first corner and then for the second. Only
    // the cell numbers are shifted to 0-based; the offsets go in as given.
    const int values[8] = {anchor.Col1 - 1, anchor.Dx1, anchor.Row1 - 1, anchor.Dy1,
                           anchor.Col2 - 1, anchor.Dx2, anchor.Row2 - 1, anchor.Dy2};
    // Each value is cut to its low 16 bits. Entry i lands at byte 2 + 2 * i, so the second
    // corner's column, entry 4, is at byte 10.
    for (std::size_t i = 0; i < 8; ++i)
        SetWord(bytes, 2 + 2 * i, std::uint16_t(values[i]));
    sheet->Drawing().SetAnchor(ImageIndex(row, position), bytes);
}

void TXLSFile::AssignImageAndAnchor(int row, int position, const std::vector<std::uint8_t> &data,
                                    TXlsImgTypes type, const TImageAnchor &anchor)
{
    // A bad position raises here, before either change is made. Assigning the content does not
    // alter the row index, so the second call resolves to the same picture.
    AssignImage(row, position, data, type);
    SetImageAnchor(row, position, anchor);
}

TImageAnchor TXLSFile::GetImage(int row, int position, std::vector<std::uint8_t> *data, TXlsImgTypes *type)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    if (!sheet)
        return TImageAnchor{};
    const std::size_t index = ImageIndex(row, position);
    const std::vector<std::uint8_t> bytes = sheet->Drawing().GetAnchor(index);
    TImageAnchor anchor;
    anchor.Kind = GetWord(bytes, 0);
    // Undoes the shift made in SetImageAnchor: a stored column 0 is reported as 1.
    anchor.Col1 = GetWord(bytes, 2) + 1;
    anchor.Dx1 = GetWord(bytes, 4);
    anchor.Row1 = GetWord(bytes, 6) + 1;
    anchor.Dy1 = GetWord(bytes, 8);
    anchor.Col2 = GetWord(bytes, 10) + 1;
    anchor.Dx2 = GetWord(bytes, 12);
    anchor.Row2 = GetWord(bytes, 14) + 1;
    anchor.Dy2 = GetWord(bytes, 16);
    // Callers that want only the anchor pass null and are spared reading the picture's bytes.
    if (data) {
        TXlsImgTypes kind = TXlsImgTypes::Unknown;
        *data = sheet->Drawing().GetImage(index, kind);
        if (type)
            *type = kind;
    }
    return anchor;
}

void TXLSFile::DeleteImage(int index)
{
    // Row 0 makes ImageIndex take the number as a drawing index, only checking its range; the row
    // index is not consulted.
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->Drawing().DeleteImage(ImageIndex(0, index));
}

void TXLSFile::ClearImage(int index)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->Drawing().AssignImage(ImageIndex(0, index), DefaultPicture(), TXlsImgTypes::Bmp);
}

void TXLSFile::AddImage(const std::vector<std::uint8_t> &data, TXlsImgTypes type,
                        const TImageProperties &properties)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    if (!sheet)
        return;
    // Shifted on a copy for the same reason as in SetCellComment. The new picture is appended to
    // the drawing only; rowImages_ does not learn of it.
    TImageProperties anchor = properties;
    anchor.Col1 -= 1;
    anchor.Row1 -= 1;
    anchor.Col2 -= 1;
    anchor.Row2 -= 1;
    sheet->Drawing().AddImage(data, type, TAnchorType::MoveAndResize, anchor);
}

// Hyperlinks.

THLinkRecord &TXLSFile::HyperLinkAt(int index)
{
    // Without a worksheet the count is 0, so each index raises. Past the check the sheet is
    // therefore known to exist, which the last line depends on.
    TWorkSheet *sheet = ActiveWorkSheet();
    const std::size_t count = sheet ? sheet->HyperLinks().Count() : 0;
    if (index < 1 || std::size_t(index) > count)
        RaiseIndex(index, "HyperLinkIndex", 1, std::int64_t(count));
    return *sheet->HyperLinks().Item(std::size_t(index - 1));
}

int TXLSFile::HyperLinkCount()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? int(sheet->HyperLinks().Count()) : 0;
}

THyperLink TXLSFile::GetHyperLink(int index)
{
    return HyperLinkAt(index).GetHyperLink();
}

void TXLSFile::SetHyperLink(int index, const THyperLink &link)
{
    HyperLinkAt(index).SetHyperLink(link);
}

TXlsCellRange TXLSFile::GetHyperLinkCellRange(int index)
{
    // OffsetRange moves all sides by one row and one column; the setter and AddHyperLink apply the
    // opposite shift.
    return OffsetRange(HyperLinkAt(index).GetRange(), 1, 1);
}

void TXLSFile::SetHyperLinkCellRange(int index, const TXlsCellRange &range)
{
    HyperLinkAt(index).SetRange(OffsetRange(range, -1, -1));
}

void TXLSFile::AddHyperLink(const TXlsCellRange &range, const THyperLink &link)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->HyperLinks().Add(THLinkRecord::CreateNew(OffsetRange(range, -1, -1), link));
}

void TXLSFile::DeleteHyperLink(int index)
{
    // Called for its range check alone. It also ensures that there is an active worksheet, so the
    // next line can use the pointer untested.
    HyperLinkAt(index);
    ActiveWorkSheet()->HyperLinks().Delete(std::size_t(index - 1));
}

// Panes.

void TXLSFile::FreezePanes(int row, int col)
{
    // Row 5 and column 3 are passed on as 4 and 2, and row 1 and column 1 as 0 and 0. The clamp
    // makes 0 or negative arguments behave like 1.
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetFrozenPanes(std::max(row - 1, 0), std::max(col - 1, 0));
}

void TXLSFile::GetFrozenPanes(int &row, int &col)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    // Without a worksheet the pair is value-initialised to zeros, so the caller gets row 1 and
    // column 1.
    const auto [frozenRow, frozenCol] =
        sheet ? sheet->FrozenPanes() : std::pair<std::int32_t, std::int32_t>{};
    row = frozenRow + 1;
    col = frozenCol + 1;
}

void TXLSFile::SplitWindow(int horizontal, int vertical)
{
    // The split values are handed on unshifted, since they are not cell numbers in the 1-based
    // sense used by FreezePanes.
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetSplit(horizontal, vertical);
}

void TXLSFile::GetSplitWindow(int &horizontal, int &vertical)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    const auto [x, y] = sheet ? sheet->Split() : std::pair<std::int32_t, std::int32_t>{};
    horizontal = x;
    vertical = y;
}

// The rest of the page setup.

bool TXLSFile::GetShowHeaders()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    // Headers count as shown when there is no worksheet. The getters below likewise pick a fixed
    // answer for that case: 1 for the fit sizes, 0 for the options word.
    return !sheet || sheet->ShowRowColHeaders();
}
void TXLSFile::SetShowHeaders(bool value)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetShowRowColHeaders(value);
}
int TXLSFile::GetPrintFitWidth()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? sheet->PrintFitWidth() : 1;
}
void TXLSFile::SetPrintFitWidth(int value)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetPrintFitWidth(value);
}
int TXLSFile::GetPrintFitHeight()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? sheet->PrintFitHeight() : 1;
}
void TXLSFile::SetPrintFitHeight(int value)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetPrintFitHeight(value);
}
int TXLSFile::GetPrintOptions()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet ? sheet->PrintOptions() : 0;
}
void TXLSFile::SetPrintOptions(int value)
{
    // Only the low byte is the caller's; the rest of the word stays.
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetPrintOptions((sheet->PrintOptions() & 0xFF00) | (value & 0xFF));
}
bool TXLSFile::GetPrintFitToPage()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    // The second argument matches the answer given without a worksheet: false here and for the
    // automatic styles, true for the two summary directions. Keep the pair equal when changing
    // one.
    return sheet && sheet->WsBoolFlag(TWsBoolRecord::FitToPage, false);
}
void TXLSFile::SetPrintFitToPage(bool value)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetWsBoolFlag(TWsBoolRecord::FitToPage, value);
}
bool TXLSFile::GetSummaryColsRight()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return !sheet || sheet->WsBoolFlag(TWsBoolRecord::ColSumsRight, true);
}
void TXLSFile::SetSummaryColsRight(bool value)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetWsBoolFlag(TWsBoolRecord::ColSumsRight, value);
}
bool TXLSFile::GetSummaryRowsBelow()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return !sheet || sheet->WsBoolFlag(TWsBoolRecord::RowSumsBelow, true);
}
void TXLSFile::SetSummaryRowsBelow(bool value)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetWsBoolFlag(TWsBoolRecord::RowSumsBelow, value);
}
bool TXLSFile::GetAutoOutlineStyles()
{
    TWorkSheet *sheet = ActiveWorkSheet();
    return sheet && sheet->WsBoolFlag(TWsBoolRecord::AutoOutlineStyles, false);
}
void TXLSFile::SetAutoOutlineStyles(bool value)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetWsBoolFlag(TWsBoolRecord::AutoOutlineStyles, value);
}
TPrinterDriverSettings TXLSFile::GetPrinterDriverSettings()
{
    TPrinterDriverSettings settings;
    // The call fills in Environment through its argument and returns the data. Without a worksheet
    // both keep their defaults.
    if (TWorkSheet *sheet = ActiveWorkSheet())
        settings.Data = sheet->PrinterDriverData(settings.Environment);
    return settings;
}
void TXLSFile::SetPrinterDriverSettings(const TPrinterDriverSettings &settings)
{
    if (TWorkSheet *sheet = ActiveWorkSheet())
        sheet->SetPrinterDriverData(settings.Environment, settings.Data);
}

// The clipboard.

void TXLSFile::CopyToClipboard(const TXlsCellRange &range)
{
    TWorkSheet *sheet = ActiveWorkSheet();
    // Two forms of the range are needed from here on: SaveRangeAsText works through this object
    // and takes the 1-based one, SaveRangeToStream works on the workbook and takes this 0-based
    // one.
    const TXlsCellRange cells = OffsetRange(range, -1, -1);
    if (!sheet || cells.Left < 0 || cells.Top < 0 || cells.Left > cells.Right || cells.Top > cells.Bottom)
        return;
    MemoryStream text;
    SaveRangeAsText(text, *this, '\t', range);
    std::vector<std::uint8_t> workbook;
    TOle2Storage storage(&workbook);
    // The workbook form is a complete compound file built in memory. It is saved with an empty
    // storage list, so the other entries of the opened file are not copied along.
    WorkbookStorage::Save(storage, TXlsStorageList(), [&](TOle2Stream &stream) {
        Book().SaveRangeToStream(stream, ActiveIndex(), cells);
    });
    // Closed before the buffer is passed on, so that the storage has finished with it when the
    // clipboard copies it.
    storage.Close();
    Clipboard().Put(workbook, text.Bytes());
}

void TXLSFile::CopyAllToClipboard()
{
    // The order is left, top, right, bottom. If either maximum is 0, the range is inverted after
    // the shift and CopyToClipboard returns without touching the clipboard.
    CopyToClipboard({1, 1, MaxCol(), MaxRow()});
}

void TXLSFile::PasteFromClipboard(int row, int col)
{
    TWorkSheet *target = ActiveWorkSheet();
    if (!target)
        return;
    std::vector<std::uint8_t> bytes;
    if (Clipboard().GetBiff8(bytes)) {
        TOle2Storage storage(std::move(bytes));
        // Receives the other entries of the clipboard's compound file; they are dropped when the
        // paste ends.
        TXlsStorageList kept;
        MemoryStream stream(WorkbookStorage::Open(storage, kept));
        TWorkbook source;
        source.LoadFromStream(stream);
        // Only the first sheet is pasted. If it is missing or not a worksheet the paste ends here,
        // without trying the text.
        if (source.SheetCount() < 1 || !source.IsWorkSheet(0))
            return;
        const TWorkSheet &sheet = source.WorkSheets(0);
        const TWorkbookGlobals &from = source.Globals();
        const TDimensionsData &area = sheet.FileDimensions();
        // The upper bounds are exclusive and the area's first cell lands on the target cell. With
        // FirstRow 2, LastRowPlusOne 5 and a target row of 10, source rows 2 to 4 go to rows 10 to
        // 12.
        for (std::uint32_t r = area.FirstRow; r < area.LastRowPlusOne; ++r)
            for (std::uint32_t c = area.FirstColumn; c < area.LastColumnPlusOne; ++c) {
                TCellValue value = sheet.CellList().GetValue(r, c);
                // Skips only cells with neither value nor format, leaving the target cell as it
                // is. An empty cell with a format is still pasted and overwrites its target.
                if (std::holds_alternative<std::monostate>(value.Value) && value.XF < 0)
                    continue;
                // A cell with a value but no format of its own has a negative XF and takes the
                // source's entry 0. The count test avoids asking an empty list for an item.
                const auto *xf = dynamic_cast<const TXFRecord *>(
                    from.XFList.Count() ? from.XFList.Item(std::size_t(std::max(value.XF, 0))) : nullptr);
                // Format numbers have meaning only within their own workbook, so the source format
                // is spelled out with the source's fonts and number formats and added to this
                // workbook, which gives the number to use here.
                value.XF = xf ? AddFormat(xf->GetFormat(from.FontList, from.FormatList)) : -1;
                // Cleared for each cell, so nothing is stored as a formula, whatever the source
                // cell was.
                value.IsFormula = false;
                SetCellValueAndFormat(row + int(r - area.FirstRow), col + int(c - area.FirstColumn), value);
            }
        return;
    }
    // Reached only when the clipboard offers no workbook. The text is split at tabs, matching what
    // CopyToClipboard writes, and filled in from the target cell.
    if (Clipboard().GetText(bytes)) {
        MemoryStream text(bytes);
        LoadDelimitedText(text, *this, '\t', row, col, {});
    }
}

} // namespace spreadsheet
