// One workbook in memory: the globals and the sheets, read from and written to
// a "Workbook" stream, with the row, column and sheet operations carried to
// every section so that references follow. It is also the formula machinery's
// view of the workbook (sheet names, external sheets, defined names).
#pragma once

#include "spreadsheet/core/ValueTypes.h"
#include "spreadsheet/formula/FormulaContext.h"
#include "spreadsheet/workbook/TSheet.h"
#include "spreadsheet/workbook/TWorkbookGlobals.h"

#include <memory>
#include <vector>

namespace spreadsheet {

class TNameRecord;
class TWorkSheet;

class TWorkbook : public FormulaContext, public FormulaNames
{
public:
    TWorkbook();
    ~TWorkbook() override;
    TWorkbook(const TWorkbook &) = delete;
    TWorkbook &operator=(const TWorkbook &) = delete;

    TWorkbookGlobals &Globals() { return *globals_; }
    const TWorkbookGlobals &Globals() const { return *globals_; }
    std::int32_t SheetCount() const { return std::int32_t(sheets_.size()); }
    TSheet &Sheet(std::int32_t index) const;

    void LoadFromStream(Stream &stream);
    // The checks run before the first byte is written: a failed check leaves
    // the stream untouched.
    void SaveToStream(Stream &stream);
    void SaveRangeToStream(Stream &stream, std::int32_t sheet, const TXlsCellRange &range);

    std::int32_t ActiveSheet() const { return globals_->ActiveSheet(); }
    bool IsWorkSheet(std::int32_t sheet) const;
    TWorkSheet &WorkSheets(std::int32_t sheet) const;
    void SelectSheet(std::int32_t sheet);

    void InsertAndCopyRows(std::int32_t sheet, std::int32_t firstRow, std::int32_t lastRow,
                           std::int32_t destRow, std::int32_t rowCount, std::int32_t firstCol,
                           std::int32_t lastCol, std::int32_t destCol, std::int32_t colCount,
                           bool onlyFormulas);
    void DeleteRowsAndCols(std::int32_t sheet, std::int32_t firstRow, std::int32_t rowCount,
                           std::int32_t firstCol, std::int32_t colCount);
    // Sheets before beforeSheet: copies of copyFrom, or empty worksheets when
    // copyFrom is negative.
    void InsertSheets(std::int32_t copyFrom, std::int32_t beforeSheet, std::int32_t count);
    void DeleteSheets(std::int32_t firstSheet, std::int32_t count);
    void AddHPageBreak(std::int32_t sheet, std::int32_t row);
    void FixDrawing(std::int32_t sheet);

    // The sheet info for an operation on sheet, bound to this workbook's tables.
    TSheetInfo MakeSheetInfo(std::int32_t insertedSheet, std::int32_t formulaSheet, bool withNames);

    // FormulaContext: the sheet whose formulas are rendered or parsed is set
    // with SetFormulaSheet.
    void SetFormulaSheet(std::int32_t sheet) { formulaSheet_ = sheet; }
    std::vector<uint8_t> ArrayFormulaData(int row, int col) const override;
    std::vector<uint8_t> TableData(int row, int col) const override;
    QString SheetPrefix(int externSheetIndex) const override;
    QString ExternNameText(int externSheetIndex, int nameIndex) const override;
    int FindSheet(const QString &name) const override;
    int ExternRefOfSheets(int firstSheet, int lastSheet) override;
    // The formula of a defined name as text ("=..."; empty for a name
    // without a formula), with this workbook's sheets, references and names.
    QString NameFormulaText(const TNameRecord &name);
    // FormulaNames.
    int Count() const override;
    QString NameText(int index) const override;
    int NameSheet(int index) const override;

private:
    // Points a worksheet's formulas at this workbook's sheets and names.
    void Adopt(TSheet &sheet);
    void FixCodeNames();
    // Gets the sections ready and finds the sheets' offsets; returns the
    // size of the whole stream.
    std::int64_t PrepareSave(std::vector<std::uint32_t> &offsets);
    std::vector<QString> SheetNames() const;

    std::unique_ptr<TWorkbookGlobals> globals_;
    std::vector<std::unique_ptr<TSheet>> sheets_;
    std::int32_t formulaSheet_ = 0;
};

// Registers the record classes the workbook needs with the record reader;
// repeated calls are harmless.
void RegisterWorkbookRecords();

} // namespace spreadsheet
