// A worksheet section: the records before WINDOW2 (head) and from WINDOW2 on
// (tail) kept in order, the column formats, the cells, and the page setup,
// window and column properties the file object exposes.
#pragma once

#include "spreadsheet/biff/TBaseRecordList.h"
#include "spreadsheet/drawing/TDrawing.h"
#include "spreadsheet/drawing/THLinkRecord.h"
#include "spreadsheet/drawing/TNoteRecord.h"
#include "spreadsheet/sheet/PageBreaks.h"
#include "spreadsheet/sheet/TCellList.h"
#include "spreadsheet/sheet/TRangeList.h"
#include "spreadsheet/workbook/TSheet.h"

namespace spreadsheet {

class TWorkSheet : public TSheet
{
public:
    // Column widths count in 1/256 of a character; a width in characters
    // becomes a width in those units by this factor.
    static constexpr std::int32_t ColumnWidthFactor = 293;
    static constexpr std::int32_t StandardRowHeight = 255;

    explicit TWorkSheet(TWorkbookGlobals &globals);
    TWorkSheet *AsWorkSheet() override { return this; }
    ~TWorkSheet() override;
    // A new sheet made from the empty-worksheet resource.
    static std::unique_ptr<TWorkSheet> CreateEmpty(TWorkbookGlobals &globals);

    void Clear() override;
    std::int64_t TotalSize() const override;
    void LoadFromStream(Stream &stream, std::unique_ptr<TBOFRecord> first, TSST &sst) override;
    void SaveToStream(Stream &stream) const override;
    // The sheet cut to a range, what the clipboard gets: the page breaks, column
    // settings, cells, notes, merged and conditional ranges and links of the range;
    // the head and tail records whole; no drawing.
    std::int64_t TotalCellRangeSize(const TXlsCellRange &range) const override;
    void SaveCellRangeToStream(Stream &stream, const TXlsCellRange &range) const override;
    void RelinkRecords() override;
    std::unique_ptr<TSheet> Clone() const override;
    // Empties the sheet and loads the empty worksheet again.
    void ResetToEmpty();

    const TBaseRecordList &HeadRecords() const { return head_; }
    const TBaseRecordList &TailRecords() const { return tail_; }
    TCells &Cells() { return *cells_; }
    const TCells &Cells() const { return *cells_; }
    TCellList &CellList() { return cells_->CellList(); }
    const TCellList &CellList() const { return cells_->CellList(); }
    TColInfoList &ColInfo() { return colInfo_; }
    const TColInfoList &ColInfo() const { return colInfo_; }
    std::int32_t DefRowHeight() const { return defRowHeight_; }
    // Pictures and comment boxes, the comments tied to cells, the hyperlinks.
    TDrawing &Drawing() const { return *drawing_; }
    TNoteList &Notes() { return notes_; }
    const TNoteList &Notes() const { return notes_; }
    THLinkList &HyperLinks() const { return *hlinks_; }
    // Anchors that keep their place or size are placed again after column
    // widths or row heights changed.
    void FixDrawing() override;
    std::int32_t DefColWidth() const { return defColWidth_; }

    // Window and print options.
    bool ShowGridLines() const;
    void SetShowGridLines(bool value);
    bool ShowRowColHeaders() const;
    void SetShowRowColHeaders(bool value);
    bool PrintGridLines() const;
    void SetPrintGridLines(bool value);
    bool R1C1() const;
    void SetR1C1(bool value);
    std::u16string PageHeader() const;
    void SetPageHeader(const std::u16string &text);
    std::u16string PageFooter() const;
    void SetPageFooter(const std::u16string &text);
    TSheetMargins Margins() const;
    void SetMargins(const TSheetMargins &margins);
    std::int32_t Zoom() const;
    void SetZoom(std::int32_t zoom);

    // Page setup read from SETUP, with the values shown when there is none.
    std::int32_t PrintScale() const;
    void SetPrintScale(std::int32_t value);
    std::int32_t PrintFitWidth() const;
    void SetPrintFitWidth(std::int32_t value);
    std::int32_t PrintFitHeight() const;
    void SetPrintFitHeight(std::int32_t value);
    std::int32_t PrintPaperSize() const;
    void SetPrintPaperSize(std::int32_t value);
    std::int32_t PrintCopies() const;
    void SetPrintCopies(std::int32_t value);
    std::int32_t PrintXResolution() const;
    void SetPrintXResolution(std::int32_t value);
    std::int32_t PrintYResolution() const;
    void SetPrintYResolution(std::int32_t value);
    std::int32_t PrintOptions() const;
    void SetPrintOptions(std::int32_t value);
    bool WsBoolFlag(std::uint16_t bit, bool absent) const;
    void SetWsBoolFlag(std::uint16_t bit, bool value);

    // Panes, 0-based: frozen above row and left of column, or split at
    // positions as PANE stores them. (0, 0) when there are none.
    void SetFrozenPanes(std::int32_t row, std::int32_t column);
    std::pair<std::int32_t, std::int32_t> FrozenPanes() const; // (row, column)
    void SetSplit(std::int32_t x, std::int32_t y);
    std::pair<std::int32_t, std::int32_t> Split() const; // (x, y)

    // The printer driver's settings (PLS); empty data removes them.
    std::vector<std::uint8_t> PrinterDriverData(std::uint16_t &environment) const;
    void SetPrinterDriverData(std::uint16_t environment, const std::vector<std::uint8_t> &data);

    // Columns 0..255.
    std::int32_t GetColWidth(std::int32_t column, bool hiddenGivesZero = false) const;
    void SetColWidth(std::int32_t column, std::int32_t width);
    bool GetColHidden(std::int32_t column) const;
    void SetColHidden(std::int32_t column, bool hidden);
    std::int32_t GetColXF(std::int32_t column) const;
    // Gives the column (or row) the format, and every cell it holds.
    void SetColXF(std::int32_t column, std::int32_t xf);
    void SetRowXF(std::int32_t row, std::int32_t xf);
    std::int32_t GetRowOutlineLevel(std::int32_t row) const;
    void SetRowOutlineLevel(std::int32_t row, std::int32_t level);
    std::int32_t GetColOutlineLevel(std::int32_t column) const;
    void SetColOutlineLevel(std::int32_t column, std::int32_t level);

    // Manual page breaks: a break at row r stands before row r (0-based).
    void AddHPageBreak(std::int32_t row) override { hBreaks_.AddBreak(row); }
    void AddVPageBreak(std::int32_t column) override { vBreaks_.AddBreak(column); }
    void DeleteHPageBreak(std::int32_t row) override { hBreaks_.DeleteBreak(row); }
    void DeleteVPageBreak(std::int32_t column) override { vBreaks_.DeleteBreak(column); }
    bool HasHPageBreak(std::int32_t row) const { return hBreaks_.HasBreak(row); }
    bool HasVPageBreak(std::int32_t column) const { return vBreaks_.HasBreak(column); }
    const THPageBreakList &HPageBreaks() const { return hBreaks_; }

    // Merged cells, 0-based.
    TXlsCellRange CellMergedBounds(std::int32_t row, std::int32_t column) const
    {
        return ranges_.CellMergedBounds(row, column);
    }
    int MergedCount() const { return int(ranges_.MergedCount()); }
    TXlsCellRange MergedCell(std::size_t index) const { return ranges_.MergedCell(index); }
    void MergeCells(std::int32_t firstRow, std::int32_t firstCol, std::int32_t lastRow, std::int32_t lastCol)
    {
        ranges_.MergeCells(firstRow, firstCol, lastRow, lastCol);
    }
    void UnMergeCells(std::int32_t firstRow, std::int32_t firstCol, std::int32_t lastRow,
                      std::int32_t lastCol)
    {
        ranges_.UnMergeCells(firstRow, firstCol, lastRow, lastCol);
    }

    void ArrangeInsert(std::int32_t rowPosition, std::int32_t rowCount, std::int32_t columnPosition,
                       std::int32_t columnCount, const TSheetInfo &sheetInfo) override;
    void ArrangeSheets(const TSheetInfo &sheetInfo) override;
    void InsertAndCopyRowsAndCols(std::int32_t firstRow, std::int32_t lastRow, std::int32_t destRow,
                                  std::int32_t rowCount, std::int32_t firstCol, std::int32_t lastCol,
                                  std::int32_t destCol, std::int32_t colCount, const TSheetInfo &sheetInfo,
                                  bool onlyFormulas) override;
    void DeleteRowsAndCols(std::int32_t firstRow, std::int32_t rowCount, std::int32_t firstCol,
                           std::int32_t colCount, const TSheetInfo &sheetInfo) override;

private:
    // The sheet's column widths and row heights as the drawing measures them.
    class Grid : public TSheetGrid
    {
    public:
        explicit Grid(const TWorkSheet &sheet) : sheet_(sheet) {}
        std::int64_t ColumnWidth(std::int32_t column) const override;
        std::int64_t RowHeight(std::int32_t row) const override;

    private:
        const TWorkSheet &sheet_;
    };

    TBaseRecordList &ListHolding(const TBaseRecord *record);
    void SetPaneRecord(bool on);
    static void CheckHeaderFooterLength(const std::u16string &text, const char *property);
    void EnsureGuts();
    void CheckSetupValue(std::int32_t value, const char *property) const;
    TSetupRecord *Setup() const;
    void InsertMargin(std::uint16_t id, double value);

    TBaseRecordList head_;
    TBaseRecordList tail_;
    // Sizes are counted by walking the rows, which the cells do on a
    // non-const object.
    std::unique_ptr<TCells> cells_;
    TColInfoList colInfo_;
    THPageBreakList hBreaks_;
    TVPageBreakList vBreaks_;
    TRangeList ranges_;
    // Writing brings picture references up to date and sorts the links.
    std::unique_ptr<TDrawing> drawing_;
    TNoteList notes_;
    std::unique_ptr<THLinkList> hlinks_;
    Grid grid_{*this};
    std::int32_t defRowHeight_ = StandardRowHeight;
    std::int32_t defColWidth_ = 10 * ColumnWidthFactor;
};

// The engine's empty worksheet: the records of a new sheet's substream, BOF
// first and EOF last, as the empty-worksheet resource holds them.
const std::vector<std::uint8_t> &EmptyWorksheetResource();

} // namespace spreadsheet
