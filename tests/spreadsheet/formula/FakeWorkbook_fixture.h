// A small workbook for the formula tests: sheet names, an external-sheet
// table, defined names, external names and ARRAY/TABLE records by cell.
#pragma once

#include "spreadsheet/formula/FormulaContext.h"

#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace formula_test {

class FakeWorkbook : public spreadsheet::FormulaContext, public spreadsheet::FormulaNames
{
public:
    struct Name
    {
        QString text;
        int sheet; // -1 for a workbook name
    };

    std::vector<QString> sheets{QStringLiteral("Sheet1"), QStringLiteral("Sheet Two"),
                                QStringLiteral("O'Brien")};
    std::vector<std::pair<int, int>> externSheets; // first, last sheet
    std::vector<Name> names;
    std::map<std::pair<int, int>, QString> externNames; // (extern sheet, 1-based index)
    std::map<std::pair<int, int>, std::vector<uint8_t>> arrays;
    std::map<std::pair<int, int>, std::vector<uint8_t>> tables;

    std::vector<uint8_t> ArrayFormulaData(int row, int col) const override;
    std::vector<uint8_t> TableData(int row, int col) const override;
    QString SheetPrefix(int externSheetIndex) const override;
    QString ExternNameText(int externSheetIndex, int nameIndex) const override;
    int FindSheet(const QString &name) const override;
    int ExternRefOfSheets(int firstSheet, int lastSheet) override;

    int Count() const override { return int(names.size()); }
    QString NameText(int index) const override { return names.at(size_t(index)).text; }
    int NameSheet(int index) const override { return names.at(size_t(index)).sheet; }
};

// Bytes from a hex text such as "1e 01 00 03" (blanks ignored).
std::vector<uint8_t> Hex(const std::string &text);
// Bytes as lower-case hex separated by blanks.
std::string ToHex(const std::vector<uint8_t> &bytes);
// The tokens with their u16 size in front, as a FORMULA keeps them.
std::vector<uint8_t> WithSize(const std::vector<uint8_t> &tokens, const std::vector<uint8_t> &extra = {});

} // namespace formula_test
