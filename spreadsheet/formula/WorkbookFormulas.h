// The formulas of a workbook read straight from its records, for tools and
// checks that need no workbook model: sheet names from BOUNDSHEET, the
// external-sheet table from SUPBOOK/EXTERNSHEET, defined names from NAME,
// shared formulas expanded through SHRFMLA, ARRAY and TABLE found by cell.
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"
#include "spreadsheet/formula/FormulaContext.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace spreadsheet {

class TFormulaRecord;
class TNameRecord;

class WorkbookFormulas : public FormulaContext, public FormulaNames
{
public:
    struct Cell
    {
        int sheet;
        int row;
        int col;
        TFormulaRecord *record;
    };

    // Takes the records of a "Workbook" stream in file order, read with the
    // formula record classes registered (RegisterFormulaRecords).
    explicit WorkbookFormulas(std::vector<std::unique_ptr<TBaseRecord>> records);
    ~WorkbookFormulas() override;

    const std::vector<QString> &SheetNames() const { return m_sheets; }
    // The formula cells in sheet, row, column order, shared formulas expanded.
    const std::vector<Cell> &Cells() const { return m_cells; }
    const std::vector<TNameRecord *> &NameRecords() const { return m_names; }

    // A cell's formula text; the engine's error when its tokens cannot be read.
    QString CellText(const Cell &cell);
    // A defined name's formula text (empty for a name without a formula).
    QString NameFormulaText(const TNameRecord &name);

    std::vector<uint8_t> ArrayFormulaData(int row, int col) const override;
    std::vector<uint8_t> TableData(int row, int col) const override;
    QString SheetPrefix(int externSheetIndex) const override;
    QString ExternNameText(int externSheetIndex, int nameIndex) const override;
    int FindSheet(const QString &name) const override;
    int ExternRefOfSheets(int firstSheet, int lastSheet) override;

    int Count() const override { return int(m_names.size()); }
    QString NameText(int index) const override;
    int NameSheet(int index) const override;

private:
    struct SupBook
    {
        bool local = false;
        QString fileName;
        std::vector<QString> sheetNames;
        std::vector<QString> externNames;
    };
    struct ExternSheet
    {
        int supBook;
        int first;
        int last;
    };

    void ReadGlobals(const TBaseRecord &record);
    const TFormulaRecord *FormulaAt(int row, int col) const;

    std::vector<std::unique_ptr<TBaseRecord>> m_records;
    std::vector<QString> m_sheets;
    std::vector<SupBook> m_supBooks;
    std::vector<ExternSheet> m_externSheets;
    std::vector<TNameRecord *> m_names;
    std::vector<Cell> m_cells;
    std::map<std::tuple<int, int, int>, TFormulaRecord *> m_byCell;
    int m_currentSheet = 0;
};

} // namespace spreadsheet
