// The facade: each call checks that a file is open and forwards.
#include "spreadsheet/file/TZuzImport.h"

#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/file/TExcelFile.h"
#include "spreadsheet/file/TSheetAdapter.h"

namespace spreadsheet {

// Holds at most one file object, which the cell, row and save calls reach through Open(). OpenFile
// and NewFile share Attach, which closes the held object before taking another from the adapter.
// The name is kept apart from the object and is empty until an open or save succeeds.
TZuzImport::~TZuzImport()
{
    CloseFile();
}

TExcelFile &TZuzImport::Open()
{
    if (!workbook_)
        RaiseMessage(MessageId::NoOpenFile);
    return *workbook_;
}

void TZuzImport::Attach(const std::function<void(TExcelFile &)> &fill)
{
    // Checked before CloseFile, so a missing adapter leaves the current file open.
    if (!Adapter)
        RaiseMessage(MessageId::NoAdapter);
    CloseFile();
    workbook_ = Adapter->GetWorkbook();
    workbook_->Connect();
    fill(*workbook_);
    // The active sheet stays valid: sheet 1 when the kept one is past the end.
    const int active = workbook_->GetActiveSheet();
    // With three sheets, a kept 4 or 0 becomes 1, while 3 stays.
    if (active > workbook_->SheetCount() || active < 1)
        workbook_->SetActiveSheet(1);
    workbook_->SelectSheet(workbook_->GetActiveSheet());
}

void TZuzImport::OpenFile(const std::string &fileName)
{
    Attach([&fileName](TExcelFile &file) { file.OpenFile(fileName); });
    // Set after Attach, whose CloseFile clears the name; a failed open leaves it empty.
    fileName_ = fileName;
}

void TZuzImport::NewFile(int sheetCount)
{
    Attach([sheetCount](TExcelFile &file) { file.NewFile(sheetCount); });
}

void TZuzImport::CloseFile()
{
    fileName_.clear();
    // The destructor and Attach call this whether or not a file is open.
    if (!workbook_)
        return;
    workbook_->CloseFile();
    workbook_->Disconnect();
    // Released last, since both calls above need the object.
    workbook_.reset();
}

void TZuzImport::SetActiveSheet(int sheet)
{
    Open().SetActiveSheet(sheet);
    Open().SelectSheet(sheet);
}

Variant TZuzImport::GetCellValue(int row, int col)
{
    return Open().GetCellValue(row, col);
}

void TZuzImport::SetCellValue(int row, int col, const Variant &value)
{
    Open().SetCellValue(row, col, value);
}

int TZuzImport::MaxRow()
{
    return Open().MaxRow();
}

int TZuzImport::MaxCol()
{
    return Open().MaxCol();
}

void TZuzImport::InsertAndCopyRows(int firstRow, int lastRow, int destRow, int count)
{
    Open().InsertAndCopyRows(firstRow, lastRow, destRow, count, false);
}

void TZuzImport::DeleteRows(int row, int count)
{
    Open().DeleteRows(row, count);
}

void TZuzImport::AddHPageBreak(int row)
{
    Open().AddHPageBreak(row);
}

void TZuzImport::Save(const std::string &fileName)
{
    Open().Save(true, fileName, nullptr, nullptr, nullptr);
    // Reached only when the save did not throw; otherwise the earlier name stays.
    fileName_ = fileName;
}

} // namespace spreadsheet
