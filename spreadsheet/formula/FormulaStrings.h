// BIFF8 unicode strings as they stand inside formula tokens (one-byte
// length) and array constants (two-byte length), read within bounds.
#pragma once

#include "spreadsheet/formula/FormulaTokens.h"

#include <QString>

#include <vector>

namespace spreadsheet {

// Reads the string at the reader's position (length field, option byte,
// characters, rich-text runs and far-east data) and moves past it.
QString ReadTokenString(Tokens::ByteReader &reader, bool twoByteLength);

// Appends the string with a one-byte length: 8-bit characters when every
// character fits, else 16-bit. The caller keeps the length within 255.
void AppendTokenString(std::vector<uint8_t> &out, const QString &text);

} // namespace spreadsheet
