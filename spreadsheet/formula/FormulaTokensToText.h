// Formula tokens (reverse Polish BIFF8) to the text a user would type.
#pragma once

#include "spreadsheet/formula/FormulaContext.h"

#include <QString>

#include <cstdint>
#include <span>

namespace spreadsheet {

// Renders the tokens of data from start on; the u16 just before start is the
// token byte count (cce) and the additional data of array constants and
// memory areas follow the tokens. Names and context may be null as long as no
// token needs them. Every read stays inside data: a malformed token array is
// the engine's error.
QString FormulaTokensToText(std::span<const uint8_t> data, size_t start, const FormulaNames *names,
                            const FormulaContext *context);

// The text of a cell reference: "$" before the column unless bit 14 of the
// column word is set, "$" before the row unless bit 15 is set.
QString FormulaCellText(int row, uint16_t columnWord);

// Column letters of a 0-based column (A..IV).
QString FormulaColumnLetters(int column);

// The literal text of a BIFF8 error code ("#UNKNOWN!" for codes outside the table).
QString ErrorCodeText(uint8_t code);

} // namespace spreadsheet
