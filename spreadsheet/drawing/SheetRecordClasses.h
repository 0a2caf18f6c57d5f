// Makes the record reader build the classes of the cells, formats, ranges,
// references, page breaks, drawings, objects, notes, hyperlinks, conditional
// formats and chart records.
#pragma once

namespace spreadsheet {

// Registers every record class of the sheet and drawing layers; call once
// before loading a workbook, beside RegisterFormulaRecords() (repeating it is
// harmless).
void RegisterSheetRecords();

} // namespace spreadsheet
