// The results stored with the formulas of a workbook about to be saved.
#pragma once

namespace spreadsheet {

class TCellList;
class TWorkbook;

// Every formula of every worksheet gets the result the formula evaluator
// computes from the sheet's cells, or an empty text where it computes none.
void StoreFormulaResults(TWorkbook &workbook);
// The same for the formulas of one sheet's cells.
void StoreFormulaResults(TCellList &cells);

} // namespace spreadsheet
