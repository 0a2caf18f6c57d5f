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

// A worksheet's cells read through the cell list.
class SheetCells : public EvaluatedSheet
{
public:
    explicit SheetCells(const TCellList &cells) : cells_(cells) {}

    int RowCount() const override { return int(cells_.Count()); }

    Variant Value(int row, int col) const override { return cells_.GetValue(row, col).Value; }

    std::optional<Formula> FormulaAt(int row, int col) const override
    {
        const auto *formula = dynamic_cast<const TFormulaRecord *>(cells_.Cell(row, col));
        if (!formula)
            return std::nullopt;
        std::uint16_t firstRow = 0, firstCol = 0;
        if (!formula->IsArrayFormulaPart(firstRow, firstCol))
            return Formula{formula->TokenData()};
        // A cell of an array formula: the formula its first cell holds.
        const auto *first = dynamic_cast<const TFormulaRecord *>(cells_.Cell(firstRow, firstCol));
        const TArrayRecord *array = first ? first->ArrayRecord() : nullptr;
        if (!array)
            return Formula{};
        return Formula{array->TokenData(), firstRow, firstCol};
    }

private:
    const TCellList &cells_;
};

} // namespace

void StoreFormulaResults(TCellList &cells)
{
    const SheetCells sheet(cells);
    FormulaEvaluator evaluator(sheet);
    for (std::size_t row = 0; row < cells.Count(); ++row) {
        const TCellRecordList *list = cells.Row(row);
        if (!list)
            continue;
        for (std::size_t i = 0; i < list->Count(); ++i)
            if (auto *formula = dynamic_cast<TFormulaRecord *>(list->Item(i)))
                formula->SetCachedResult(evaluator.Result(int(row), formula->Column()));
    }
}

void StoreFormulaResults(TWorkbook &workbook)
{
    for (std::int32_t sheet = 0; sheet < workbook.SheetCount(); ++sheet)
        if (workbook.IsWorkSheet(sheet))
            StoreFormulaResults(workbook.WorkSheets(sheet).CellList());
}

} // namespace spreadsheet
