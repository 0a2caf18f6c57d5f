// Makes the record reader build the formula layer's record classes.
#pragma once

namespace spreadsheet {

// Registers FORMULA, NAME, ARRAY, TABLE, SHRFMLA and STRING with the record
// reader; call once before loading a workbook (repeating it is harmless).
void RegisterFormulaRecords();

} // namespace spreadsheet
