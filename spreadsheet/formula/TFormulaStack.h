// The operand stack of the token-to-text walker with the white space that
// attribute tokens leave waiting for the next item.
#pragma once

#include "spreadsheet/formula/TStringStack.h"

namespace spreadsheet {

class TFormulaStack : public TStringStack
{
public:
    // Every push consumes whatever white space was waiting.
    void Push(const QString &text) override;

    QString BeforeNext;       // before the next operand or operator
    QString BeforeOpenParen;  // before the next "("
    QString BeforeCloseParen; // before the next ")"
};

} // namespace spreadsheet
