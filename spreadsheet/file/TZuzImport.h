// The facade the program's fillers call: open a template, choose a sheet,
// read and write cells, copy band rows, delete rows, add page breaks, save
// and close; 1-based rows, columns and sheets, forwarded to a file object
// taken from the adapter.
#pragma once

#include "spreadsheet/core/ValueTypes.h"

#include <functional>
#include <memory>
#include <string>

namespace spreadsheet {

class TExcelFile;
class TSheetAdapter;

class TZuzImport
{
public:
    TZuzImport() = default;
    ~TZuzImport();
    TZuzImport(const TZuzImport &) = delete;
    TZuzImport &operator=(const TZuzImport &) = delete;

    // Not owned; the adapter's owner calls AdapterRemoved when it goes.
    TSheetAdapter *Adapter = nullptr;
    void AdapterRemoved(const TSheetAdapter *adapter)
    {
        if (adapter == Adapter)
            Adapter = nullptr;
    }

    const std::string &FileName() const { return fileName_; }
    // The open file object, or null.
    TExcelFile *Workbook() const { return workbook_.get(); }

    // "There is no Adapter linked to the report" without an adapter. A failed
    // open leaves the new file object attached; CloseFile drops it.
    void OpenFile(const std::string &fileName);
    // A new workbook of sheetCount empty worksheets, named as none yet.
    void NewFile(int sheetCount);
    void CloseFile();
    void SetActiveSheet(int sheet);
    Variant GetCellValue(int row, int col);
    void SetCellValue(int row, int col, const Variant &value);
    int MaxRow();
    int MaxCol();
    void InsertAndCopyRows(int firstRow, int lastRow, int destRow, int count);
    void DeleteRows(int row, int count);
    void AddHPageBreak(int row);
    void Save(const std::string &fileName);

private:
    // "There is no open file" when none is.
    TExcelFile &Open();
    // Takes a new file object from the adapter, lets fill open it, selects its
    // active sheet.
    void Attach(const std::function<void(TExcelFile &)> &fill);

    std::string fileName_;
    std::unique_ptr<TExcelFile> workbook_;
};

} // namespace spreadsheet
