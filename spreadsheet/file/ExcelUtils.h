// Small helpers of the engine's interface: column letters, the template file
// search, upper-casing, searching text from a position, moving a cell range.
#pragma once

#include "spreadsheet/core/ValueTypes.h"

#include <QString>

#include <filesystem>
#include <string>

namespace spreadsheet {

// 1 -> "A", 27 -> "AA", 256 -> "IV".
QString ColumnLetters(int column);

// The full path of a template: the name as given when it exists, else the
// name with ".xls" added, else the same in the working folder;
// "Can't find the file "%s"" otherwise.
std::filesystem::path FindTemplateFile(const std::string &fileName);

QString WideUpperCaseSafe(const QString &text);

// 1-based position of pattern in text at or after start, -1 when none.
int PosFrom(const QString &pattern, const QString &text, int start);

TXlsCellRange OffsetRange(const TXlsCellRange &range, int rowOffset, int columnOffset);

} // namespace spreadsheet
