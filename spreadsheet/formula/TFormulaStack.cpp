// The walker's stack: pushing clears the pending white space.
#include "spreadsheet/formula/TFormulaStack.h"

namespace spreadsheet {

void TFormulaStack::Push(const QString &text)
{
    TStringStack::Push(text);
    BeforeNext.clear();
    BeforeOpenParen.clear();
    BeforeCloseParen.clear();
}

} // namespace spreadsheet
