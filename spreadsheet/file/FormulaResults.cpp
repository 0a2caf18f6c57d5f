// The formula evaluator over a worksheet's cells.
#include "spreadsheet/file/FormulaResults.h"

#include "spreadsheet/formula/FormulaEvaluator.h"
#include "spreadsheet/formula/TArrayRecord.h"
#include "spreadsheet/formula/TFormulaRecord.h"
#include "spreadsheet/sheet/TCellList.h"
#include "spreadsheet/workbook/TWorkSheet.h"
#include "spreadsheet/workbook/TWorkbook.h"

namespace spreadsheet {

namespace {

// A worksheet's cells read through the cell list; formulas straight from the
// cell store, where they are kept whole.
class SheetCells : public EvaluatedSheet
{
public:
    explicit SheetCells(const TCellList &cells) : cells_(cells) {}

    int RowCount() const override { return int(cells_.Count()); }

    Variant Value(int row, int col) const override { return cells_.GetValue(row, col).Value; }

    std::optional<Formula> FormulaAt(int row, int col) const override
    {
        const auto *formula = FormulaRecordAt(row, col);
        if (!formula)
            return std::nullopt;
        std::uint16_t firstRow = 0, firstCol = 0;
        if (!formula->IsArrayFormulaPart(firstRow, firstCol))
            return Formula{formula->TokenData()};
        // A cell of an array formula: the formula its first cell holds.
        const auto *first = FormulaRecordAt(firstRow, firstCol);
        const TArrayRecord *array = first ? first->ArrayRecord() : nullptr;
        if (!array)
            return Formula{};
        return Formula{array->TokenData(), firstRow, firstCol};
    }

private:
    const TFormulaRecord *FormulaRecordAt(int row, int col) const
    {
        const PackedCell *cell = cells_.Store().Find(row, col);
        return cell ? dynamic_cast<const TFormulaRecord *>(cells_.Store().Record(*cell)) : nullptr;
    }

    const TCellList &cells_;
};

} // namespace

void StoreFormulaResults(TCellList &cells)
{
    const SheetCells sheet(cells);
    FormulaEvaluator evaluator(sheet);
    // The formulas are the store's kept records; each knows its place.
    cells.Store().ForEachRecord([&evaluator](TCellRecord &record) {
        if (auto *formula = dynamic_cast<TFormulaRecord *>(&record))
            formula->SetCachedResult(evaluator.Result(formula->Row(), formula->Column()));
    });
}

void StoreFormulaResults(TWorkbook &workbook)
{
    for (std::int32_t sheet = 0; sheet < workbook.SheetCount(); ++sheet)
        if (workbook.IsWorkSheet(sheet))
            StoreFormulaResults(workbook.WorkSheets(sheet).CellList());
}

} // namespace spreadsheet
