// The BIFF8 implementation of the engine's interface: one TWorkbook, the
// other entries of the compound file it was opened from, the active sheet.
#pragma once

#include "spreadsheet/cfb/TXlsStorageList.h"
#include "spreadsheet/file/TExcelFile.h"
#include "spreadsheet/workbook/TWorkbook.h"

#include <memory>

namespace spreadsheet {

class TBiffAdapter;
class TWorkSheet;

class TXLSFile : public TExcelFile
{
public:
    explicit TXLSFile(TBiffAdapter *adapter, bool allowOverwritingFiles);
    ~TXLSFile() override;

    TWorkbook *Workbook() const { return workbook_.get(); }

    Variant GetCellValue(int row, int col) override;
    void SetCellValue(int row, int col, const Variant &value) override;
    TCellValue GetCellValueAndFormat(int row, int col) override;
    void SetCellValueAndFormat(int row, int col, const TCellValue &value) override;
    QString GetCellFormula(int row, int col) override;
    void SetCellFormula(int row, int col, const QString &text) override;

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

private:
    TWorkbook &Book() const;
    // The active worksheet, or null when the active sheet is another kind.
    TWorkSheet *ActiveWorkSheet() const;
    std::int32_t ActiveIndex() const { return activeSheet_ - 1; }
    void LoadWorkbookBytes(std::vector<std::uint8_t> bytes);
    void OpenStorage(class TOle2Storage &storage);
    void WriteNative(const std::string &fileName, Stream *stream);
    void WriteText(TSaveFormat format, const std::string &fileName, Stream *stream);

    TBiffAdapter *adapter_;
    int activeSheet_ = 1;
    std::unique_ptr<TWorkbook> workbook_;
    const TXlsStorageList *storages_ = nullptr;
    std::unique_ptr<TXlsStorageList> ownStorages_;
    bool allowOverwritingFiles_;
};

} // namespace spreadsheet
