// The walker's context from the records' sheet info.
#include "spreadsheet/formula/ShiftContextFrom.h"

namespace spreadsheet {

// Builds the walker's context by copying both sheet numbers and wrapping each lookup that is set
// in a lambda owning its copy; an unset lookup stays empty, and names is kept as a bare pointer.
ShiftContext ShiftContextFrom(const TSheetInfo &sheetInfo, const NameListNames *names)
{
    ShiftContext context;
    context.TargetSheet = sheetInfo.InsertedSheet;
    context.OwnSheet = sheetInfo.FormulaSheet;
    if (sheetInfo.GetSheet)
        context.SheetOfExternRef = [get = sheetInfo.GetSheet](int index) { return int(get(index)); };
    if (sheetInfo.ExternRefOfSheet)
        context.ExternRefOfSheet = [find = sheetInfo.ExternRefOfSheet](int sheet) { return int(find(sheet)); };
    context.Names = names;
    return context;
}

} // namespace spreadsheet
