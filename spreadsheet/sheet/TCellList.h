// A worksheet's cells as the engine's callers see them: reading and writing a
// cell's value picks the record kind; saving writes DIMENSIONS and the rows in
// blocks of 32 with their cells, runs joined into MULBLANK and MULRK. The
// cells and the ROW records live in the sheet's compact CellStore (TCells
// owns it); a cell record object exists only for formulas and the rare cells
// kept whole, and as a view handed out by Cell().
#pragma once

#include "spreadsheet/core/ValueTypes.h"
#include "spreadsheet/formula/FormulaContext.h"
#include "spreadsheet/sheet/CellStore.h"

#include <functional>
#include <memory>
#include <vector>

namespace spreadsheet {

class TCellRecord;
class TMultipleValueRecord;
class TSST;
struct TSheetInfo;

struct TCellValue
{
    Variant Value;
    std::int32_t XF = -1; // -1: none (keep the present format when writing)
    bool IsFormula = false;
};

class TCellList : public FormulaContext
{
public:
    explicit TCellList(CellStore &store);
    ~TCellList() override;
    TCellList(const TCellList &) = delete;
    TCellList &operator=(const TCellList &) = delete;

    // Where the sheet and name lookups of formulas go (the workbook); the list
    // answers the ARRAY and TABLE lookups itself.
    void SetWorkbookContext(FormulaContext *context, const FormulaNames *names);
    // The XF of a column's COLINFO entry, or -1 (the worksheet binds it).
    void SetColumnXF(std::function<std::int32_t(std::int32_t column)> columnXF);

    // Rows in the list (the highest row with cells + 1).
    std::size_t Count() const { return store_.CellRowCount(); }
    // The cells of a row: how many, the column of the index-th (0-based), and
    // the index of a column or where it would go.
    std::size_t CellCount(std::int64_t row) const { return store_.CellCount(row); }
    std::int32_t CellColumnAt(std::int64_t row, std::size_t index) const;
    std::size_t CellPosition(std::int64_t row, std::int64_t column) const;
    // The cell at (row, column) as a record, or null. Formulas and the cells
    // kept whole are the records themselves; any other cell is a view made for
    // this call, valid until the next one, whose changes stay in the view.
    TCellRecord *Cell(std::int64_t row, std::int64_t column) const;
    // Adds a cell read from a file to its row.
    void AddRecord(std::unique_ptr<TCellRecord> record);
    // Splits a MULBLANK or MULRK into its cells.
    void AddMultipleRecord(TMultipleValueRecord &record);

    void GetValueAndRuns(std::int64_t row, std::int64_t column, TRTFRunList &runs, TCellValue &value) const;
    TCellValue GetValue(std::int64_t row, std::int64_t column) const;
    void SetValueAndRuns(std::int64_t row, std::int64_t column, const TCellValue &value,
                         const TRTFRunList &runs);
    void SetValue(std::int64_t row, std::int64_t column, const TCellValue &value);
    // The same for a value and an XF (-1: the cell keeps its format).
    void SetValue(std::int64_t row, std::int64_t column, const Variant &value, std::int32_t xf);
    // The cell's XF, or -1 without a cell.
    std::int32_t GetXF(std::int64_t row, std::int64_t column) const;
    void SetXF(std::int64_t row, std::int64_t column, std::int32_t xf);

    // The formula of a FORMULA cell ("=..."), empty for any other cell.
    QString GetFormulaText(std::int64_t row, std::int64_t column) const;
    // Parses text into a FORMULA cell with value as its cached result; an empty
    // text removes the cell.
    void SetFormulaText(std::int64_t row, std::int64_t column, const QString &text, const Variant &value);

    std::vector<std::uint8_t> GetArrayData(std::int64_t row, std::int64_t column) const;
    std::vector<std::uint8_t> GetTableData(std::int64_t row, std::int64_t column) const;

    // Puts the tokens of the shared formula into every FORMULA that only
    // points at one; find gives the SHRFMLA record of a key, or null for a
    // key that names none (the cells of an array formula point the same way).
    void ExpandSharedFormulas(const std::function<const TBaseRecord *(std::uint32_t key)> &find);

    // Row and column fix-ups of every cell.
    void ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                       std::int64_t columnCount, const TSheetInfo &sheetInfo);
    // Blocks of rows or columns: count copies of first..last inserted at the
    // destination (only FORMULA cells when onlyFormulas), or count rows or
    // columns deleted; every other cell and every formula follows.
    void InsertAndCopyRows(std::int64_t firstRow, std::int64_t lastRow, bool onlyFormulas,
                           const TSheetInfo &sheetInfo, std::int64_t count, std::int64_t destRow);
    void InsertAndCopyCols(std::int64_t firstCol, std::int64_t lastCol, bool onlyFormulas,
                           const TSheetInfo &sheetInfo, std::int64_t count, std::int64_t destCol);
    void DeleteRows(std::int64_t firstRow, std::int64_t count, const TSheetInfo &sheetInfo);
    void DeleteCols(std::int64_t firstCol, std::int64_t count, const TSheetInfo &sheetInfo);
    // Each ROW record's column span from the cells of its row.
    void FixRowSpans() { store_.FixRowSpans(); }
    void Clear() { store_.Clear(); }

    // FormulaContext.
    std::vector<uint8_t> ArrayFormulaData(int row, int col) const override;
    std::vector<uint8_t> TableData(int row, int col) const override;
    QString SheetPrefix(int externSheetIndex) const override;
    QString ExternNameText(int externSheetIndex, int nameIndex) const override;
    int FindSheet(const QString &name) const override;
    int ExternRefOfSheets(int firstSheet, int lastSheet) override;

    // The store the cells and the ROW records live in.
    CellStore &RowRecords() const { return store_; }
    CellStore &Store() const { return store_; }
    TSST &SST() const { return store_.SST(); }

private:
    // The FORMULA at a place for its ARRAY or TABLE record, and that record's data.
    const class TFormulaRecord &AttachedFormulaAt(std::int64_t row, std::int64_t column) const;
    static std::vector<std::uint8_t> AttachedData(const TBaseRecord *attached, std::int64_t row,
                                                  std::int64_t column);
    std::uint16_t DefaultXF(std::int64_t row, std::int64_t column) const;
    void Write(std::int64_t row, std::int64_t column, const Variant &value, std::int32_t xf,
               const TRTFRunList &runs);
    // Writes or removes the cell at a place (steps 6 to 9 of a write).
    void Replace(std::int64_t row, std::int64_t column, const PackedCell *cell);

    CellStore &store_;
    FormulaContext *workbook_ = nullptr;
    const FormulaNames *names_ = nullptr;
    std::function<std::int32_t(std::int32_t)> columnXF_;
    mutable std::unique_ptr<TCellRecord> view_;
};

// The single cell container of a sheet: its ROW records and its cells, both
// kept in one compact store.
class TCells
{
public:
    explicit TCells(TSST &sst);
    CellStore &RowRecords() { return store_; }
    const CellStore &RowRecords() const { return store_; }
    TCellList &CellList() { return cells_; }
    const TCellList &CellList() const { return cells_; }
    CellStore &Store() { return store_; }
    const CellStore &Store() const { return store_; }

    void Clear();
    // A copy of another sheet's rows and cells.
    void CopyFrom(const TCells &other);
    // A cell goes to the cell list, a ROW record to the row list, a MULBLANK or
    // MULRK is split into cells; anything else raises "Zuz: Logical Error".
    void AddRecord(std::unique_ptr<TBaseRecord> record);
    void ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                       std::int64_t columnCount, const TSheetInfo &sheetInfo);

    // The range of the sheet's rows and their columns as DIMENSIONS says it.
    TXlsCellRange Dimensions() const { return store_.Dimensions(); }
    // Adds the ROW records every row with cells needs (before any save).
    void FixRows() { store_.FixRows(); }
    // DIMENSIONS, then rows in blocks of 32: ROW records, then cells.
    void SaveToStream(Stream &stream);
    void SaveRangeToStream(Stream &stream, const TXlsCellRange &range);
    std::int64_t TotalSize();
    std::int64_t TotalRangeSize(const TXlsCellRange &range);

private:
    CellStore store_;
    TCellList cells_;
};

} // namespace spreadsheet
