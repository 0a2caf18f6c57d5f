// The engine's interface: one open workbook addressed with 1-based rows,
// columns and sheets, acting on the active sheet. TXLSFile implements it over
// the BIFF8 workbook model; the facade TZuzImport forwards to it.
#pragma once

#include "spreadsheet/core/ValueTypes.h"
#include "spreadsheet/drawing/TDrawing.h"
#include "spreadsheet/drawing/THLinkRecord.h"
#include "spreadsheet/sheet/CellFormats.h"
#include "spreadsheet/sheet/TCellList.h"
#include "spreadsheet/workbook/TSheet.h"

#include <functional>
#include <string>
#include <vector>

namespace spreadsheet {

class Stream;
class TExcelFile;

enum class TSaveFormat : std::uint8_t { snXLS = 0, snCSVComma = 1, snCSVSemiColon = 2, snTabDelimited = 3 };
// A set of save formats, bit n for format n.
using TSaveFormats = std::uint8_t;
inline constexpr TSaveFormats SaveFormatBit(TSaveFormat format)
{
    return TSaveFormats(1u << unsigned(format));
}

// Called for each format written: may change the output file name.
using TFileNameCallback = std::function<void(TExcelFile &file, TSaveFormat format, std::string &fileName)>;
// Called for each format written: gives the stream to write to.
using TStreamCallback = std::function<Stream *(TExcelFile &file, TSaveFormat format)>;

// How a column of imported text is stored.
enum class TColumnImportType : std::uint8_t {
    ColumnGeneral = 0, // number, date, boolean or text, as the text reads
    ColumnText = 1,    // the text unchanged
    ColumnSkip = 2,    // not stored
};

// The printer driver's settings of a sheet's page setup.
struct TPrinterDriverSettings
{
    std::uint16_t Environment = 0;
    std::vector<std::uint8_t> Data;
};

// A defined name to add: its text, the formula of its range, its option flags
// and the 1-based sheet it belongs to (0 for a name of the whole workbook).
struct TNamedRange
{
    QString Name;
    QString RangeFormula;
    std::uint16_t OptionFlags = 0;
    int NameSheetIndex = 0;
};

// Where a picture stands: its anchor kind (0 moves and sizes with the cells,
// 2 moves only, 3 neither) and its corners, cells 1-based.
struct TImageAnchor
{
    int Kind = 0;
    int Col1 = 1, Dx1 = 0, Row1 = 1, Dy1 = 0, Col2 = 1, Dx2 = 0, Row2 = 1, Dy2 = 0;
};

class TExcelFile
{
public:
    virtual ~TExcelFile() = default;

    // Values and formulas.
    virtual Variant GetCellValue(int row, int col) = 0;
    virtual void SetCellValue(int row, int col, const Variant &value) = 0;
    virtual TCellValue GetCellValueAndFormat(int row, int col) = 0;
    virtual void SetCellValueAndFormat(int row, int col, const TCellValue &value) = 0;
    virtual QString GetCellFormula(int row, int col) = 0;
    virtual void SetCellFormula(int row, int col, const QString &text) = 0;
    virtual void SetCellFormulaAndValue(int row, int col, const Variant &value, const QString &text) = 0;
    // Text with its runs; run positions 1-based here, 0-based in the window forms.
    virtual TCellValue GetCellRich(int row, int col, TRTFRunList &runs) = 0;
    virtual void SetCellRich(int row, int col, const TCellValue &value, const TRTFRunList &runs) = 0;

    // Cells addressed from the column window's first column (0 = that column).
    virtual Variant GetWindowCellValue(int row, int windowCol) = 0;
    virtual TCellValue GetWindowCellValueAndFormat(int row, int windowCol) = 0;
    virtual TCellValue GetWindowCellRich(int row, int windowCol, TRTFRunList &runs) = 0;
    virtual void SetWindowCellValue(int row, int windowCol, const Variant &value) = 0;
    virtual void SetWindowCellValueEntry(int row, int windowCol, const Variant &value) = 0;
    virtual void SetWindowCellValueAndFormat(int row, int windowCol, const TCellValue &value) = 0;
    virtual void SetWindowCellRich(int row, int windowCol, const TCellValue &value,
                                   const TRTFRunList &runs) = 0;
    // The column window: the columns of a defined name's area.
    virtual void SetColumnWindow(int nameIndex) = 0;
    virtual int GetColumnWindowFirst() = 0;
    virtual int ColumnWindowWidth(int row) = 0;

    // Sheets.
    virtual int GetActiveSheet() = 0;
    virtual void SetActiveSheet(int sheet) = 0;
    virtual QString GetActiveSheetName() = 0;
    virtual void SetActiveSheetName(const QString &name) = 0;
    virtual QString GetActiveSheetCodeName() = 0;
    virtual void SetActiveSheetCodeName(const QString &name) = 0;
    virtual int GetActiveSheetVisible() = 0;
    virtual void SetActiveSheetVisible(int state) = 0;

    // Rows, columns and formats.
    virtual int GetColumnWidth(int col) = 0;
    virtual int GetRowHeight(int row) = 0;
    virtual void SetColumnWidth(int col, int width) = 0;
    virtual void SetRowHeight(int row, int height) = 0;
    virtual bool GetRowHidden(int row) = 0;
    virtual bool GetColumnHidden(int col) = 0;
    virtual void SetRowHidden(int row, bool hidden) = 0;
    virtual void SetColumnHidden(int col, bool hidden) = 0;
    virtual int DefaultColWidth() = 0;
    virtual int DefaultRowHeight() = 0;
    virtual bool GetAutoRowHeight(int row) = 0;
    virtual void SetAutoRowHeight(int row, bool automatic) = 0;
    virtual int GetColumnFormat(int col) = 0;
    virtual int GetRowFormat(int row) = 0;
    virtual void SetColumnFormat(int col, int xf) = 0;
    virtual void SetRowFormat(int row, int xf) = 0;
    virtual int GetRowOutlineLevel(int row) = 0;
    virtual void SetRowOutlineLevel(int firstRow, int lastRow, int level) = 0;
    virtual int GetColOutlineLevel(int col) = 0;
    virtual void SetColOutlineLevel(int firstCol, int lastCol, int level) = 0;
    virtual int GetCellFormat(int row, int col) = 0;
    virtual void SetCellFormat(int row, int col, int xf) = 0;
    virtual std::uint32_t GetPaletteColor(int index) = 0;
    virtual void SetPaletteColor(int index, std::uint32_t color) = 0;
    virtual TZuzFormat GetFormat(int xf) = 0;
    virtual void SetFormat(int xf, const TZuzFormat &format) = 0;
    virtual int FontCount() = 0;
    virtual TZuzFont GetFont(int index) = 0;
    virtual void SetFont(int index, const TZuzFont &font) = 0;
    // 57 flags: entry i set when some format uses palette colour i.
    virtual std::vector<bool> GetUsedPaletteColors() = 0;
    virtual int FormatCount() = 0;
    virtual int AddFormat(const TZuzFormat &format) = 0;
    virtual int AddFont(const TZuzFont &font) = 0;

    // Page setup and window.
    virtual QString GetPageHeader() = 0;
    virtual void SetPageHeader(const QString &text) = 0;
    virtual QString GetPageFooter() = 0;
    virtual void SetPageFooter(const QString &text) = 0;
    virtual bool GetShowGridLines() = 0;
    virtual void SetShowGridLines(bool value) = 0;
    virtual bool GetPrintGridLines() = 0;
    virtual void SetPrintGridLines(bool value) = 0;
    virtual int GetZoom() = 0;
    virtual void SetZoom(int zoom) = 0;
    virtual TSheetMargins GetMargins() = 0;
    virtual void SetMargins(const TSheetMargins &margins) = 0;
    virtual int GetPrintScale() = 0;
    virtual void SetPrintScale(int value) = 0;
    virtual int GetPrintCopies() = 0;
    virtual void SetPrintCopies(int value) = 0;
    virtual int GetPrintPaperSize() = 0;
    virtual void SetPrintPaperSize(int value) = 0;
    virtual int GetPrintXResolution() = 0;
    virtual void SetPrintXResolution(int value) = 0;
    virtual int GetPrintYResolution() = 0;
    virtual void SetPrintYResolution(int value) = 0;
    virtual bool GetShowHeaders() = 0;
    virtual void SetShowHeaders(bool value) = 0;
    virtual int GetPrintFitWidth() = 0;
    virtual void SetPrintFitWidth(int value) = 0;
    virtual int GetPrintFitHeight() = 0;
    virtual void SetPrintFitHeight(int value) = 0;
    virtual int GetPrintOptions() = 0;
    virtual void SetPrintOptions(int value) = 0;
    virtual bool GetPrintFitToPage() = 0;
    virtual void SetPrintFitToPage(bool value) = 0;
    virtual TPrinterDriverSettings GetPrinterDriverSettings() = 0;
    virtual void SetPrinterDriverSettings(const TPrinterDriverSettings &settings) = 0;
    virtual bool GetSummaryColsRight() = 0;
    virtual void SetSummaryColsRight(bool value) = 0;
    virtual bool GetSummaryRowsBelow() = 0;
    virtual void SetSummaryRowsBelow(bool value) = 0;
    virtual bool GetAutoOutlineStyles() = 0;
    virtual void SetAutoOutlineStyles(bool value) = 0;

    // Panes: frozen above and left of a cell, or split at window positions.
    virtual void FreezePanes(int row, int col) = 0;
    virtual void GetFrozenPanes(int &row, int &col) = 0;
    virtual void SplitWindow(int horizontal, int vertical) = 0;
    virtual void GetSplitWindow(int &horizontal, int &vertical) = 0;

    // Workbook options.
    virtual bool GetDates1904() = 0;
    virtual void SetDates1904(bool value) = 0;
    virtual bool GetR1C1() = 0;
    virtual void SetR1C1(bool value) = 0;
    virtual bool GetPrecisionAsDisplayed() = 0;
    virtual void SetPrecisionAsDisplayed(bool value) = 0;
    virtual bool GetSaveExternalLinkValues() = 0;
    virtual void SetSaveExternalLinkValues(bool value) = 0;

    // The file and its sheets.
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual void OpenFile(const std::string &fileName) = 0;
    virtual void OpenStream(Stream &stream) = 0;
    // A new workbook of sheetCount empty worksheets named Sheet1, Sheet2...
    virtual void NewFile(int sheetCount) = 0;
    virtual void CloseFile() = 0;
    virtual void InsertSheets(int copyFrom, int beforeSheet, int count) = 0;
    virtual void ClearSheet() = 0;
    virtual void DeleteSheets(int count) = 0;
    virtual int SheetCount() = 0;
    virtual void SelectSheet(int sheet) = 0;
    virtual bool IsWorkSheet(int sheet) = 0;

    // Page breaks and marked rows.
    virtual void DeleteMarkedRows(const QString &mark) = 0;
    virtual void MarkersToPageBreaks(const QString &mark) = 0;
    virtual void AddHPageBreak(int row) = 0;
    virtual void AddVPageBreak(int col) = 0;
    virtual void DeleteHPageBreak(int row) = 0;
    virtual void DeleteVPageBreak(int col) = 0;
    virtual bool HasHPageBreak(int row) = 0;
    virtual bool HasVPageBreak(int col) = 0;

    // Writes one output per save format; flag is not read.
    virtual void Save(bool flag, const std::string &fileName, const TFileNameCallback &fileNameCallback,
                      const TStreamCallback &streamCallback, Stream *target) = 0;
    // Once the active sheet is finished (nothing will change its cells again), its cells may
    // wait for the save in a new scratch file at `path`, deleted when the workbook goes: true
    // when they do. Only the workbook format can be saved after it.
    virtual bool SpillActiveSheet(const std::string &path)
    {
        (void)path;
        return false;
    }

    // Rows and columns.
    virtual void InsertAndCopyRows(int firstRow, int lastRow, int destRow, int count, bool onlyFormulas) = 0;
    virtual void InsertAndCopyCols(int firstCol, int lastCol, int destCol, int count, bool onlyFormulas) = 0;
    virtual void DeleteRows(int row, int count) = 0;
    virtual void DeleteCols(int col, int count) = 0;
    virtual void SetCellFromText(int row, int col, const QString &text, const QString &dateFormat,
                                 const QString &timeFormat) = 0;
    virtual int MaxRow() = 0;
    virtual int MaxCol() = 0;
    virtual bool IsEmptyRow(int row) = 0;
    virtual int CellCountInRow(int row) = 0;
    virtual int CellColumnAt(int row, int index) = 0;
    virtual int CellPositionOfColumn(int row, int col) = 0;
    virtual void SetCellFromTextAndFormat(int row, int col, const QString &text, const TZuzFormat *format,
                                          const QString &dateFormat, const QString &timeFormat) = 0;

    // Merged cells (corners 1-based, inclusive).
    virtual TXlsCellRange GetMergedRangeOfCell(int row, int col) = 0;
    virtual void MergeCells(int firstRow, int firstCol, int lastRow, int lastCol) = 0;
    virtual int MergedCellCount() = 0;
    virtual void UnMergeCells(int firstRow, int firstCol, int lastRow, int lastCol) = 0;
    // The merged range at a 0-based index among all of the sheet's.
    virtual TXlsCellRange GetMergedRange(int index) = 0;

    // Defined names.
    virtual int NamedRangeCount() = 0;
    virtual QString GetNamedRangeName(int index) = 0;
    virtual int GetNamedRangeFirstRow(int index) = 0;
    virtual int GetNamedRangeLastRow(int index) = 0;
    virtual int GetNamedRangeFirstCol(int index) = 0;
    virtual int GetNamedRangeLastCol(int index) = 0;
    virtual void SetNamedRangeFirstRow(int index, int value) = 0;
    virtual void SetNamedRangeLastRow(int index, int value) = 0;
    virtual void SetNamedRangeFirstCol(int index, int value) = 0;
    virtual void SetNamedRangeLastCol(int index, int value) = 0;
    virtual int GetNamedRangeSheet(int index) = 0;
    virtual void AddNamedRange(const TNamedRange &range) = 0;

    // Comments of the active sheet, by row and 0-based position in the row.
    virtual int GetNoteCountInRow(int row) = 0;
    virtual QString GetNoteText(int row, int position) = 0;
    virtual int GetNoteColumn(int row, int position) = 0;
    virtual void SetNoteText(int row, int position, const QString &text) = 0;
    virtual QString GetCellComment(int row, int col) = 0;
    virtual void SetCellComment(int row, int col, const TImageProperties &box, const QString &text) = 0;

    // Pictures of the active sheet, by row (after BuildImageRowIndex) and
    // 0-based position in the row, or by drawing index when row < 1.
    virtual void BuildImageRowIndex() = 0;
    virtual int ImageCountInRow(int row) = 0;
    virtual QString GetImageName(int row, int position) = 0;
    virtual void AssignImage(int row, int position, const std::vector<std::uint8_t> &data,
                             TXlsImgTypes type) = 0;
    virtual void SetImageAnchor(int row, int position, const TImageAnchor &anchor) = 0;
    virtual void AssignImageAndAnchor(int row, int position, const std::vector<std::uint8_t> &data,
                                      TXlsImgTypes type, const TImageAnchor &anchor) = 0;
    virtual TImageAnchor GetImage(int row, int position, std::vector<std::uint8_t> *data,
                                  TXlsImgTypes *type) = 0;
    // By 0-based drawing index.
    virtual void DeleteImage(int index) = 0;
    virtual void ClearImage(int index) = 0;
    virtual void AddImage(const std::vector<std::uint8_t> &data, TXlsImgTypes type,
                          const TImageProperties &properties) = 0;

    // Hyperlinks of the active sheet, 1-based.
    virtual int HyperLinkCount() = 0;
    virtual THyperLink GetHyperLink(int index) = 0;
    virtual void SetHyperLink(int index, const THyperLink &link) = 0;
    virtual TXlsCellRange GetHyperLinkCellRange(int index) = 0;
    virtual void SetHyperLinkCellRange(int index, const TXlsCellRange &range) = 0;
    virtual void AddHyperLink(const TXlsCellRange &range, const THyperLink &link) = 0;
    virtual void DeleteHyperLink(int index) = 0;

    // The clipboard: a workbook of the range in the "Biff8" format and the
    // same cells as tab-delimited text.
    virtual void CopyToClipboard(const TXlsCellRange &range) = 0;
    virtual void CopyAllToClipboard() = 0;
    virtual void PasteFromClipboard(int row, int col) = 0;
};

} // namespace spreadsheet
