// xlstemplate DESCRIPTION OUT.xls: writes a new workbook from its text description
// (see SheetDescription.h). Exit 0 written; 1 with the reason on standard error; 2 usage.
#include "SheetDescription.h"

#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/file/TExcelFile.h"
#include "spreadsheet/file/TSheetAdapter.h"
#include "spreadsheet/file/TZuzImport.h"

#include <QFile>

#include <iostream>

namespace {

// A workbook of one empty sheet.
void OpenEmpty(spreadsheet::TZuzImport &facade)
{
    facade.NewFile(1);
    facade.SetActiveSheet(1);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: xlstemplate DESCRIPTION OUT.xls\n";
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::cerr << "xlstemplate: cannot read " << argv[1] << "\n";
        return 1;
    }
    const QString description = QString::fromUtf8(source.readAll());
    spreadsheet::TBiffAdapter adapter;
    adapter.AllowOverwritingFiles = true;
    spreadsheet::TZuzImport facade;
    facade.Adapter = &adapter;
    try {
        OpenEmpty(facade);
        xlstemplate::Apply(facade, description);
        QFile::remove(QString::fromLocal8Bit(argv[2]));
        facade.Save(argv[2]);
    } catch (const std::exception &error) {
        std::cerr << "xlstemplate: " << argv[1] << ": " << error.what() << "\n";
        QFile::remove(QString::fromLocal8Bit(argv[2]));
        return 1;
    }
    return 0;
}
