// What the formula machinery asks of the workbook around a formula: the
// sheet names and external-sheet table, the ARRAY and TABLE records attached
// to formulas, and the defined names. The workbook model implements these.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace spreadsheet {

class FormulaContext
{
public:
    virtual ~FormulaContext() = default;

    // The data of the ARRAY record attached to the FORMULA at the cell
    // (0-based); the implementation raises the engine's error when there is none.
    virtual std::vector<uint8_t> ArrayFormulaData(int row, int col) const = 0;
    // The data of the TABLE record attached to the FORMULA at the cell.
    virtual std::vector<uint8_t> TableData(int row, int col) const = 0;
    // The text put before a 3D reference, ending in "!" (see SheetPrefixText).
    virtual QString SheetPrefix(int externSheetIndex) const = 0;
    // The text of an external name: a NameX token's name index counts in the
    // EXTERNNAME list of the SUPBOOK the external-sheet entry belongs to, or,
    // for the workbook's own SUPBOOK, in its NAME records. Empty when there
    // is no such name.
    virtual QString ExternNameText(int externSheetIndex, int nameIndex) const = 0;
    // The 0-based index of the sheet whose name equals this one, ignoring
    // case, or -1.
    virtual int FindSheet(const QString &name) const = 0;
    // The external-sheet index of a pair of sheets, adding the entry when missing.
    virtual int ExternRefOfSheets(int firstSheet, int lastSheet) = 0;
};

// The workbook's defined names as the formula machinery sees them.
class FormulaNames
{
public:
    virtual ~FormulaNames() = default;

    virtual int Count() const = 0;
    // The name text of entry index (0-based).
    virtual QString NameText(int index) const = 0;
    // The sheet (0-based) a name is local to, -1 for a workbook name.
    virtual int NameSheet(int index) const = 0;
};

// The prefix of a 3D reference to sheet text ("Sheet1", "Sheet1:Sheet3" or an
// external "[Book.xls]Sheet1"): always quoted, with every quote inside
// doubled so the text parses again, then "!". Empty text gives no prefix.
QString SheetPrefixText(const QString &sheetText);

} // namespace spreadsheet
