// The active sheet of a file object as delimited text (the CSV and tab save
// formats, the clipboard's text) and delimited text read back into cells.
#pragma once

#include "spreadsheet/core/ValueTypes.h"
#include "spreadsheet/file/TExcelFile.h"

#include <vector>

namespace spreadsheet {

class Stream;

// Rows Top..Bottom and columns Left..Right (1-based) of the active sheet, each
// cell shown through its number format; a field holding the delimiter, a
// double quote, CR or LF is quoted with inner quotes doubled; rows end in CR LF.
void SaveRangeAsText(Stream &stream, TExcelFile &workbook, char delimiter, const TXlsCellRange &range);
// The used part of the active sheet (1..MaxCol, 1..MaxRow).
void SaveSheetAsText(Stream &stream, TExcelFile &workbook, char delimiter);

// Reads delimited text from the stream's position into the active sheet from
// (firstRow, firstCol); columnTypes says how each column is stored (columns
// past its end are converted like ColumnGeneral).
void LoadDelimitedText(Stream &stream, TExcelFile &workbook, char delimiter, int firstRow, int firstCol,
                       const std::vector<TColumnImportType> &columnTypes);

} // namespace spreadsheet
