// The token walker's context built from the sheet info the records receive.
#pragma once

#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/formula/FormulaShift.h"
#include "spreadsheet/formula/NameListNames.h"

#include <optional>

namespace spreadsheet {

// The walker's context for a row or column fix-up. The names adapter must
// outlive the context; pass one made over sheetInfo.Names when it is set.
ShiftContext ShiftContextFrom(const TSheetInfo &sheetInfo, const NameListNames *names);

} // namespace spreadsheet
