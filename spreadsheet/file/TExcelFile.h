// The engine's interface: one open workbook addressed with 1-based rows,
// columns and sheets, acting on the active sheet. TXLSFile implements it over
// the BIFF8 workbook model; the facade TZuzImport forwards to it.
#pragma once

#include "spreadsheet/core/ValueTypes.h"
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
    virtual int GetCellFormat(int row, int col) = 0;
    virtual void SetCellFormat(int row, int col, int xf) = 0;
    virtual std::uint32_t GetPaletteColor(int index) = 0;
    virtual void SetPaletteColor(int index, std::uint32_t color) = 0;
    virtual TZuzFormat GetFormat(int xf) = 0;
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

    // Merged cells (corners 1-based, inclusive).
    virtual TXlsCellRange GetMergedRangeOfCell(int row, int col) = 0;
    virtual void MergeCells(int firstRow, int firstCol, int lastRow, int lastCol) = 0;
    virtual int MergedCellCount() = 0;

    // Defined names.
    virtual int NamedRangeCount() = 0;
    virtual QString GetNamedRangeName(int index) = 0;
};

} // namespace spreadsheet
