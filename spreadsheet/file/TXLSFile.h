// The BIFF8 implementation of the engine's interface: one TWorkbook, the
// other entries of the compound file it was opened from, the active sheet.
#pragma once

#include "spreadsheet/cfb/TXlsStorageList.h"
#include "spreadsheet/file/TExcelFile.h"
#include "spreadsheet/workbook/TWorkbook.h"

#include <map>
#include <memory>

namespace spreadsheet {

class TBiffAdapter;
class TWorkSheet;

// Numbering changes at this boundary: sheets, rows, columns, defined names and hyperlinks count
// from 1 for callers and from 0 in the workbook classes, so methods subtract one on the way in and
// add it on the way out. Note positions, picture positions and drawing indexes count from 0 on
// both sides. Comment, picture, hyperlink, pane and page setup calls work on the active worksheet;
// when the active sheet is another kind, their getters answer with a default and their setters do
// nothing, except that hyperlink calls taking an index raise the range message.
class TXLSFile : public TExcelFile
{
public:
    explicit TXLSFile(TBiffAdapter *adapter, bool allowOverwritingFiles);
    ~TXLSFile() override;

    // The workbook stays owned by workbook_, so the pointer dangles once that member is reset or
    // replaced. It is null while workbook_ is empty.
    TWorkbook *Workbook() const { return workbook_.get(); }

    Variant GetCellValue(int row, int col) override;
    void SetCellValue(int row, int col, const Variant &value) override;
    TCellValue GetCellValueAndFormat(int row, int col) override;
    void SetCellValueAndFormat(int row, int col, const TCellValue &value) override;
    QString GetCellFormula(int row, int col) override;
    void SetCellFormula(int row, int col, const QString &text) override;

    // Counts from 1; code that indexes the workbook's sheets needs ActiveIndex() instead.
    int GetActiveSheet() override { return activeSheet_; }
    void SetActiveSheet(int sheet) override;
    QString GetActiveSheetName() override;
    void SetActiveSheetName(const QString &name) override;
    QString GetActiveSheetCodeName() override;
    void SetActiveSheetCodeName(const QString &name) override;
    int GetActiveSheetVisible() override;
    void SetActiveSheetVisible(int state) override;

    int GetColumnWidth(int col) override;
    int GetRowHeight(int row) override;
    void SetColumnWidth(int col, int width) override;
    void SetRowHeight(int row, int height) override;
    bool GetRowHidden(int row) override;
    bool GetColumnHidden(int col) override;
    void SetRowHidden(int row, bool hidden) override;
    void SetColumnHidden(int col, bool hidden) override;
    int DefaultColWidth() override;
    int DefaultRowHeight() override;
    bool GetAutoRowHeight(int row) override;
    void SetAutoRowHeight(int row, bool automatic) override;
    int GetColumnFormat(int col) override;
    int GetRowFormat(int row) override;
    int GetCellFormat(int row, int col) override;
    void SetCellFormat(int row, int col, int xf) override;
    std::uint32_t GetPaletteColor(int index) override;
    void SetPaletteColor(int index, std::uint32_t color) override;
    TZuzFormat GetFormat(int xf) override;
    int FormatCount() override;
    int AddFormat(const TZuzFormat &format) override;
    int AddFont(const TZuzFont &font) override;

    QString GetPageHeader() override;
    void SetPageHeader(const QString &text) override;
    QString GetPageFooter() override;
    void SetPageFooter(const QString &text) override;
    bool GetShowGridLines() override;
    void SetShowGridLines(bool value) override;
    bool GetPrintGridLines() override;
    void SetPrintGridLines(bool value) override;
    int GetZoom() override;
    void SetZoom(int zoom) override;
    TSheetMargins GetMargins() override;
    void SetMargins(const TSheetMargins &margins) override;
    int GetPrintScale() override;
    void SetPrintScale(int value) override;
    int GetPrintCopies() override;
    void SetPrintCopies(int value) override;
    int GetPrintPaperSize() override;
    void SetPrintPaperSize(int value) override;
    int GetPrintXResolution() override;
    void SetPrintXResolution(int value) override;
    int GetPrintYResolution() override;
    void SetPrintYResolution(int value) override;

    bool GetDates1904() override;
    void SetDates1904(bool value) override;
    bool GetR1C1() override;
    void SetR1C1(bool value) override;
    bool GetPrecisionAsDisplayed() override;
    void SetPrecisionAsDisplayed(bool value) override;
    bool GetSaveExternalLinkValues() override;
    void SetSaveExternalLinkValues(bool value) override;

    void Connect() override;
    void Disconnect() override;
    void OpenFile(const std::string &fileName) override;
    void OpenStream(Stream &stream) override;
    void NewFile(int sheetCount) override;
    // Does nothing: the workbook, the storage list and the active sheet number stay as they were,
    // and getters go on answering from them.
    void CloseFile() override {}
    void InsertSheets(int copyFrom, int beforeSheet, int count) override;
    void ClearSheet() override;
    void DeleteSheets(int count) override;
    int SheetCount() override;
    void SelectSheet(int sheet) override;
    bool IsWorkSheet(int sheet) override;

    void DeleteMarkedRows(const QString &mark) override;
    void MarkersToPageBreaks(const QString &mark) override;
    void AddHPageBreak(int row) override;
    void AddVPageBreak(int col) override;
    void DeleteHPageBreak(int row) override;
    void DeleteVPageBreak(int col) override;
    bool HasHPageBreak(int row) override;
    bool HasVPageBreak(int col) override;

    void Save(bool flag, const std::string &fileName, const TFileNameCallback &fileNameCallback,
              const TStreamCallback &streamCallback, Stream *target) override;
    bool SpillActiveSheet(const std::string &path) override;

    void InsertAndCopyRows(int firstRow, int lastRow, int destRow, int count, bool onlyFormulas) override;
    void InsertAndCopyCols(int firstCol, int lastCol, int destCol, int count, bool onlyFormulas) override;
    void DeleteRows(int row, int count) override;
    void DeleteCols(int col, int count) override;
    void SetCellFromText(int row, int col, const QString &text, const QString &dateFormat,
                         const QString &timeFormat) override;
    int MaxRow() override;
    int MaxCol() override;
    bool IsEmptyRow(int row) override;
    int CellCountInRow(int row) override;

    TXlsCellRange GetMergedRangeOfCell(int row, int col) override;
    void MergeCells(int firstRow, int firstCol, int lastRow, int lastCol) override;
    int MergedCellCount() override;

    int NamedRangeCount() override;
    QString GetNamedRangeName(int index) override;

    // Comments, pictures, hyperlinks, names, panes, printer settings and the
    // clipboard (TXLSFileParts.cpp), and the rest of the cell operations.
    void SetCellFormulaAndValue(int row, int col, const Variant &value, const QString &text) override;
    TCellValue GetCellRich(int row, int col, TRTFRunList &runs) override;
    void SetCellRich(int row, int col, const TCellValue &value, const TRTFRunList &runs) override;
    Variant GetWindowCellValue(int row, int windowCol) override;
    TCellValue GetWindowCellValueAndFormat(int row, int windowCol) override;
    TCellValue GetWindowCellRich(int row, int windowCol, TRTFRunList &runs) override;
    void SetWindowCellValue(int row, int windowCol, const Variant &value) override;
    void SetWindowCellValueEntry(int row, int windowCol, const Variant &value) override;
    void SetWindowCellValueAndFormat(int row, int windowCol, const TCellValue &value) override;
    void SetWindowCellRich(int row, int windowCol, const TCellValue &value, const TRTFRunList &runs) override;
    // Takes the 1-based index of a defined name and copies its first and last column once. Moving
    // the name's range afterwards does not move the window; call this again to follow it.
    void SetColumnWindow(int nameIndex) override;
    int GetColumnWindowFirst() override;
    // The width is the same for each row that the cell list reaches and 0 for rows outside it, so
    // a caller can use 0 as the sign that there is nothing to walk.
    int ColumnWindowWidth(int row) override;
    void SetColumnFormat(int col, int xf) override;
    void SetRowFormat(int row, int xf) override;
    int GetRowOutlineLevel(int row) override;
    void SetRowOutlineLevel(int firstRow, int lastRow, int level) override;
    int GetColOutlineLevel(int col) override;
    void SetColOutlineLevel(int firstCol, int lastCol, int level) override;
    void SetFormat(int xf, const TZuzFormat &format) override;
    int FontCount() override;
    TZuzFont GetFont(int index) override;
    void SetFont(int index, const TZuzFont &font) override;
    std::vector<bool> GetUsedPaletteColors() override;
    bool GetShowHeaders() override;
    void SetShowHeaders(bool value) override;
    int GetPrintFitWidth() override;
    void SetPrintFitWidth(int value) override;
    int GetPrintFitHeight() override;
    void SetPrintFitHeight(int value) override;
    int GetPrintOptions() override;
    void SetPrintOptions(int value) override;
    bool GetPrintFitToPage() override;
    void SetPrintFitToPage(bool value) override;
    TPrinterDriverSettings GetPrinterDriverSettings() override;
    void SetPrinterDriverSettings(const TPrinterDriverSettings &settings) override;
    bool GetSummaryColsRight() override;
    void SetSummaryColsRight(bool value) override;
    bool GetSummaryRowsBelow() override;
    void SetSummaryRowsBelow(bool value) override;
    bool GetAutoOutlineStyles() override;
    void SetAutoOutlineStyles(bool value) override;
    void FreezePanes(int row, int col) override;
    void GetFrozenPanes(int &row, int &col) override;
    void SplitWindow(int horizontal, int vertical) override;
    void GetSplitWindow(int &horizontal, int &vertical) override;
    int CellColumnAt(int row, int index) override;
    int CellPositionOfColumn(int row, int col) override;
    void SetCellFromTextAndFormat(int row, int col, const QString &text, const TZuzFormat *format,
                                  const QString &dateFormat, const QString &timeFormat) override;
    void UnMergeCells(int firstRow, int firstCol, int lastRow, int lastCol) override;
    TXlsCellRange GetMergedRange(int index) override;
    int GetNamedRangeFirstRow(int index) override;
    int GetNamedRangeLastRow(int index) override;
    int GetNamedRangeFirstCol(int index) override;
    int GetNamedRangeLastCol(int index) override;
    void SetNamedRangeFirstRow(int index, int value) override;
    void SetNamedRangeLastRow(int index, int value) override;
    void SetNamedRangeFirstCol(int index, int value) override;
    void SetNamedRangeLastCol(int index, int value) override;
    // The sheet number counts from 1, like the numbers SetActiveSheet takes, and is looked up
    // through the workbook's external sheet references.
    int GetNamedRangeSheet(int index) override;
    // NameSheetIndex is a 1-based sheet number; 0 becomes -1 inside, so it selects no particular
    // sheet. A formula text in the range is resolved with the active sheet as its context, so the
    // active sheet matters when this is called.
    void AddNamedRange(const TNamedRange &range) override;
    // Gives the bound for the position argument of the three note methods below: valid positions
    // run from 0 to this count minus one, from left to right.
    int GetNoteCountInRow(int row) override;
    QString GetNoteText(int row, int position) override;
    // Returns 1 when there is no note at the position, which is also the answer for a note in the
    // first column. Check the position against GetNoteCountInRow to tell the two apart.
    int GetNoteColumn(int row, int position) override;
    // Empty text deletes the note, after which the notes to its right move down one position; a
    // loop that deletes several should run from the last position to the first. A position without
    // a note is ignored, and no note is created.
    void SetNoteText(int row, int position, const QString &text) override;
    // An empty result stands both for a cell without a note and for a note whose text is empty.
    QString GetCellComment(int row, int col) override;
    // Creates, changes or deletes, depending on the cell and the text. The box has 1-based corners
    // and is used only when a new note is created; an existing note keeps its place.
    void SetCellComment(int row, int col, const TImageProperties &box, const QString &text) override;
    // Must run before pictures are addressed by a row of 1 or more. The index is a snapshot of the
    // sheet active at the time: AddImage, DeleteImage and SetImageAnchor do not refresh it, so
    // call this again after them.
    void BuildImageRowIndex() override;
    // A row below 1 asks for the number of pictures on the whole sheet, and needs no row index.
    int ImageCountInRow(int row) override;
    QString GetImageName(int row, int position) override;
    // Empty data puts in the default picture as a bitmap, and the type argument is then ignored.
    void AssignImage(int row, int position, const std::vector<std::uint8_t> &data,
                     TXlsImgTypes type) override;
    void SetImageAnchor(int row, int position, const TImageAnchor &anchor) override;
    void AssignImageAndAnchor(int row, int position, const std::vector<std::uint8_t> &data, TXlsImgTypes type,
                              const TImageAnchor &anchor) override;
    // Both pointers may be null. The type is written only when data is also asked for, because it
    // is found while the picture bytes are read.
    TImageAnchor GetImage(int row, int position, std::vector<std::uint8_t> *data,
                          TXlsImgTypes *type) override;
    // Takes a 0-based drawing index, not a position within a row, as does ClearImage.
    void DeleteImage(int index) override;
    // Swaps the picture's content for the default one and leaves the object and its anchor in
    // place, unlike DeleteImage.
    void ClearImage(int index) override;
    void AddImage(const std::vector<std::uint8_t> &data, TXlsImgTypes type,
                  const TImageProperties &properties) override;
    int HyperLinkCount() override;
    THyperLink GetHyperLink(int index) override;
    // Replaces the link's content only; the cells it covers are changed through
    // SetHyperLinkCellRange.
    void SetHyperLink(int index, const THyperLink &link) override;
    TXlsCellRange GetHyperLinkCellRange(int index) override;
    void SetHyperLinkCellRange(int index, const TXlsCellRange &range) override;
    void AddHyperLink(const TXlsCellRange &range, const THyperLink &link) override;
    void DeleteHyperLink(int index) override;
    // Stores the range in two forms, a BIFF8 workbook and tab-separated text. An inverted range,
    // or one starting before row or column 1, leaves the clipboard as it was.
    void CopyToClipboard(const TXlsCellRange &range) override;
    void CopyAllToClipboard() override;
    // The row and column name the top left cell of the target area. A workbook on the clipboard is
    // preferred; text is read only when there is none.
    void PasteFromClipboard(int row, int col) override;

private:
    TWorkbook &Book() const;
    // The active worksheet, or null when the active sheet is another kind.
    TWorkSheet *ActiveWorkSheet() const;
    // The sheet index as the workbook counts it: active sheet 1 gives 0.
    std::int32_t ActiveIndex() const { return activeSheet_ - 1; }
    void LoadWorkbookBytes(std::vector<std::uint8_t> bytes);
    void LoadWorkbook(Stream &stream);
    void OpenStorage(class TOle2Storage &storage);
    void WriteNative(const std::string &fileName, Stream *stream);
    // The drawing index of a picture by row and position (row < 1: the
    // position is the index); "ImageIndex" range message when there is none.
    std::size_t ImageIndex(int row, int position);
    // "HyperLinkIndex" range message outside 1..count.
    class THLinkRecord &HyperLinkAt(int index);
    void WriteText(TSaveFormat format, const std::string &fileName, Stream *stream);

    TBiffAdapter *adapter_;
    // Counts from 1, so the starting value means the first sheet and makes ActiveIndex() 0.
    int activeSheet_ = 1;
    std::unique_ptr<TWorkbook> workbook_;
    // Null until a list is chosen. If it points at the list held by ownStorages_, it has to be set
    // anew whenever that one is replaced, or it would dangle.
    const TXlsStorageList *storages_ = nullptr;
    // Owns its list and frees it with this object; storages_ is the plain pointer beside it.
    std::unique_ptr<TXlsStorageList> ownStorages_;
    bool allowOverwritingFiles_;
    // The window's bounds are 0-based and both inclusive: a name over columns C to F gives 2 and
    // 5, which is a width of 4. The starting values 0 and 0 describe a window of one column, not
    // an empty one.
    int columnWindowFirst_ = 0;
    int columnWindowLast_ = 0;
    // Pictures of the active sheet by 1-based anchor row, as last indexed.
    std::map<int, std::vector<std::size_t>> rowImages_;
};

} // namespace spreadsheet
