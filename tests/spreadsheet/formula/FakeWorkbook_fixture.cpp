// The formula tests' small workbook.
#include "FakeWorkbook_fixture.h"

#include "spreadsheet/core/EExcelException.h"

#include <cstdio>
#include <stdexcept>

namespace formula_test {

// The lookup takes the exact cell the record is stored under. A missing record raises the engine's
// own exception type, so a test sees it as an engine error.
std::vector<uint8_t> FakeWorkbook::ArrayFormulaData(int row, int col) const
{
    const auto it = arrays.find({row, col});
    if (it == arrays.end())
        throw spreadsheet::EExcelException("no array formula");
    return it->second;
}

std::vector<uint8_t> FakeWorkbook::TableData(int row, int col) const
{
    const auto it = tables.find({row, col});
    if (it == tables.end())
        throw spreadsheet::EExcelException("no table");
    return it->second;
}

// A range of sheets is joined before it goes to SheetPrefixText, so the pair {0, 1} is passed as
// the one text "Sheet1:Sheet Two". An index outside either list throws std::out_of_range from
// at().
QString FakeWorkbook::SheetPrefix(int externSheetIndex) const
{
    const auto &[first, last] = externSheets.at(size_t(externSheetIndex));
    QString text = sheets.at(size_t(first));
    if (last != first)
        text += u':' + sheets.at(size_t(last));
    return spreadsheet::SheetPrefixText(text);
}

QString FakeWorkbook::ExternNameText(int externSheetIndex, int nameIndex) const
{
    const auto it = externNames.find({externSheetIndex, nameIndex});
    if (it == externNames.end())
        throw spreadsheet::EExcelException("no external name");
    return it->second;
}

// Case is ignored, so "SHEET1" finds index 0; an unknown name gives -1.
int FakeWorkbook::FindSheet(const QString &name) const
{
    for (size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Returns the entry for exactly this pair, adding one at the end if there is none. Earlier indexes
// stay valid, since parsed tokens refer to them by number.
int FakeWorkbook::ExternRefOfSheets(int firstSheet, int lastSheet)
{
    for (size_t i = 0; i < externSheets.size(); ++i)
        if (externSheets[i] == std::pair{firstSheet, lastSheet})
            return int(i);
    externSheets.emplace_back(firstSheet, lastSheet);
    return int(externSheets.size() - 1);
}

// Blanks are dropped before the digits are paired, so "0100 02" and "01 00 02" give the same
// bytes. An odd number of digits throws.
std::vector<uint8_t> Hex(const std::string &text)
{
    std::vector<uint8_t> bytes;
    std::string digits;
    for (char c : text)
        if (c != ' ')
            digits += c;
    if (digits.size() % 2)
        throw std::invalid_argument("odd hex text");
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string ToHex(const std::vector<uint8_t> &bytes)
{
    std::string text;
    // Room for a blank, two digits and the closing zero.
    char buffer[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, i ? " %02x" : "%02x", bytes[i]);
        text += buffer;
    }
    return text;
}

// The size is stored low byte first and counts the tokens alone: 14 tokens bytes begin with 0e 00
// whatever extra holds.
std::vector<uint8_t> WithSize(const std::vector<uint8_t> &tokens, const std::vector<uint8_t> &extra)
{
    std::vector<uint8_t> data{uint8_t(tokens.size()), uint8_t(tokens.size() >> 8)};
    data.insert(data.end(), tokens.begin(), tokens.end());
    data.insert(data.end(), extra.begin(), extra.end());
    return data;
}

} // namespace formula_test
