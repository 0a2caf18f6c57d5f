/*
 * Builds a new one-sheet workbook in memory, enters each cell according to how its text begins,
 * gives it a number format where one is named, and saves it in place of an earlier file of that
 * name.
 */
#include "Xls_fixture.h"

#include "spreadsheet/file/TExcelFile.h"
#include "spreadsheet/file/TSheetAdapter.h"
#include "spreadsheet/file/TZuzImport.h"
#include "spreadsheet/sheet/CellFormats.h"

#include <QFile>

namespace documents_test {

void MakeWorkbook(const QString &path, const std::vector<TemplateCell> &cells)
{
    using namespace spreadsheet;
    TBiffAdapter adapter;
    adapter.AllowOverwritingFiles = true;
    TZuzImport facade;
    facade.Adapter = &adapter;
    facade.NewFile(1);
    facade.SetActiveSheet(1);
    facade.Workbook()->SetActiveSheetName(QStringLiteral("Raport"));
    for (const TemplateCell &cell : cells) {
        // "n:2.5" is stored as the number 2.5, while "2.5" alone stays a text; a marker such as
        // "#NUME" is a text too.
        if (cell.text.startsWith(u'='))
            facade.Workbook()->SetCellFormula(cell.row, cell.col, cell.text);
        else if (cell.text.startsWith(QStringLiteral("n:")))
            facade.SetCellValue(cell.row, cell.col, cell.text.mid(2).toDouble());
        else
            facade.SetCellValue(cell.row, cell.col, cell.text.toStdU16String());
        if (!cell.format.isEmpty()) {
            TZuzFormat format;
            format.Font.Name = u"Arial";
            format.Format = cell.format.toStdU16String();
            // AddFormat comes first, because the cell refers to the format by what it returns.
            facade.Workbook()->SetCellFormat(cell.row, cell.col, facade.Workbook()->AddFormat(format));
        }
    }
    QFile::remove(path);
    facade.Save(QFile::encodeName(path).toStdString());
}

} // namespace documents_test
