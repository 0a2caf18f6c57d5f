// Delimited text out of and into a sheet.
#include "spreadsheet/file/DelimitedText.h"

#include "spreadsheet/biff/TBaseRecord.h"
#include "spreadsheet/core/Stream.h"
#include "spreadsheet/file/FormatCellValue.h"

#include <string>

namespace spreadsheet {

namespace {

// One field as the delimited text writes it: quoted, with its quotes doubled,
// when it holds the delimiter, a quote or a line end.
void AppendField(std::string &line, const std::string &text, char delimiter)
{
    if (text.find_first_of(std::string{delimiter, '"', '\n', '\r'}) == std::string::npos) {
        line += text;
        return;
    }
    line += '"';
    for (char c : text) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

} // namespace

void SaveRangeAsText(Stream &stream, TExcelFile &workbook, char delimiter, const TXlsCellRange &range)
{
    // Only the cells each row holds are formatted: a column without one is an
    // empty field, whatever its format, so a sheet with one far cell is not
    // walked cell by cell over the whole rectangle.
    std::string line;
    for (int row = range.Top; row <= range.Bottom; ++row) {
        line.clear();
        if (range.Left <= range.Right) {
            int at = range.Left; // the field the line has reached
            const int count = workbook.CellCountInRow(row);
            for (int index = 1; index <= count; ++index) {
                const int col = workbook.CellColumnAt(row, index);
                if (col < at || col > range.Right)
                    continue;
                line.append(std::size_t(col - at), delimiter);
                at = col;
                const TZuzFormat format = workbook.GetFormat(workbook.GetCellFormat(row, col));
                std::uint32_t color = 0;
                const QString shown = FormatCellValue(workbook.GetCellValue(row, col),
                                                      QString::fromStdU16String(format.Format), color);
                AppendField(line, shown.toStdString(), delimiter);
            }
            line.append(std::size_t(range.Right - at), delimiter);
        }
        line += "\r\n";
        WriteExactly(stream, line.data(), line.size());
    }
}

void SaveSheetAsText(Stream &stream, TExcelFile &workbook, char delimiter)
{
    SaveRangeAsText(stream, workbook, delimiter, TXlsCellRange{1, 1, workbook.MaxCol(), workbook.MaxRow()});
}

void LoadDelimitedText(Stream &stream, TExcelFile &workbook, char delimiter, int firstRow, int firstCol,
                       const std::vector<TColumnImportType> &columnTypes)
{
    int row = firstRow, col = firstCol;
    auto next = [&](char &c) { return stream.Read(&c, 1) == 1; };
    auto store = [&](const std::string &bytes) {
        const QString text = QString::fromStdString(bytes);
        const std::size_t k = std::size_t(col - firstCol);
        const TColumnImportType type =
            k < columnTypes.size() ? columnTypes[k] : TColumnImportType::ColumnGeneral;
        if (type == TColumnImportType::ColumnText)
            workbook.SetCellValue(row, col, text.toStdU16String());
        else if (type != TColumnImportType::ColumnSkip)
            workbook.SetCellFromText(row, col, text, QString(), QString());
    };
    char c = 0;
    bool have = next(c);
    while (have) {
        if (c == '"') {
            std::string field;
            have = next(c);
            while (have) {
                if (c == '"') {
                    have = next(c);
                    if (have && c == '"') {
                        field += '"';
                        have = next(c);
                        continue;
                    }
                    break;
                }
                field += c;
                have = next(c);
            }
            store(field);
        } else if (c == delimiter) {
            ++col;
            have = next(c);
        } else if (c == '\n') {
            ++row;
            col = firstCol;
            have = next(c);
        } else if (c == '\r') {
            have = next(c);
        } else {
            std::string field(1, c);
            have = next(c);
            while (have && c != delimiter && c != '\r' && c != '\n') {
                field += c;
                have = next(c);
            }
            store(field);
        }
    }
}

} // namespace spreadsheet
