// --formulas lists every formula cell and defined name of a workbook as this
// engine renders it; --parse shows the tokens the parser makes for a formula.
#include "Commands.h"
#include "Printable.h"

#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/file/TSheetAdapter.h"
#include "spreadsheet/file/TXLSFile.h"
#include "spreadsheet/formula/FormulaTokensToText.h"
#include "spreadsheet/formula/TNameRecord.h"
#include "spreadsheet/formula/TParseString.h"
#include "spreadsheet/workbook/TWorkbook.h"
#include "spreadsheet/workbook/TWorkbookGlobals.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace xlsdump {

// Walks the worksheets cell by cell, then the defined names, printing a label, a tab and the
// formula text. A formula that cannot be rendered does not stop the listing: its line carries the
// error instead, and the exit status becomes 1.
int formulas(const Args &args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: xlsdump --formulas FILE\n");
        return 1;
    }
    // The workbook opened by the engine; every formula is the text its file
    // object gives for the cell.
    spreadsheet::TBiffAdapter adapter;
    spreadsheet::TXLSFile file(&adapter, false);
    file.Connect();
    file.OpenFile(args[0]);

    int status = 0;
    std::string failed; // the first formula that could not be rendered
    // Returns the text to print in place of the formula, and keeps only the first failure for the
    // closing message on standard error.
    const auto fail = [&](const std::string &where, const std::exception &e) {
        status = 1;
        if (failed.empty())
            failed = where + ": " + e.what();
        return std::string("error: ") + e.what();
    };
    for (int sheet = 1; sheet <= file.SheetCount(); ++sheet) {
        if (!file.IsWorkSheet(sheet))
            continue;
        file.SetActiveSheet(sheet);
        const std::string name = printable(file.GetActiveSheetName().toStdString());
        for (int row = 1; row <= file.MaxRow(); ++row)
            for (int index = 1; index <= file.CellCountInRow(row); ++index) {
                // The index counts the cells present in the row; the real column number has to be
                // looked up.
                const int col = file.CellColumnAt(row, index);
                // FormulaCellText takes a zero-based row and a column word whose two top bits mark
                // row and column as relative, which keeps "$" out of the address. Row 3, column 2
                // becomes 2 and 0xC001, printed as B3.
                const std::string address =
                    spreadsheet::FormulaCellText(std::uint16_t(row - 1), std::uint16_t((col - 1) | 0xC000))
                        .toStdString();
                std::string text;
                try {
                    text = file.GetCellFormula(row, col).toStdString();
                } catch (const std::exception &e) {
                    text = fail(name + "!" + address, e);
                }
                // An empty text stands for a cell without a formula. A failed one is never empty,
                // since it starts with "error: ".
                if (!text.empty())
                    std::printf("%s!%s\t%s\n", name.c_str(), address.c_str(), text.c_str());
            }
    }
    spreadsheet::TWorkbook &workbook = *file.Workbook();
    const spreadsheet::TNameRecordList &names = workbook.Globals().Names;
    for (std::size_t i = 0; i < names.Count(); ++i) {
        // Entries of any other record class are passed over.
        const auto *name = dynamic_cast<const spreadsheet::TNameRecord *>(names.Item(i));
        if (!name)
            continue;
        // A name made of the single character with code 6 is listed as "name:\x06".
        const std::string label = "name:" + printable(name->GetName().toStdString());
        std::string text;
        try {
            text = workbook.NameFormulaText(*name).toStdString();
        } catch (const std::exception &e) {
            text = fail(label, e);
        }
        // Unlike cells, names are printed even when their formula text is empty.
        std::printf("%s\t%s\n", label.c_str(), text.c_str());
    }
    // A failure is said on standard error too, where scripts look for it.
    if (status)
        std::fprintf(stderr, "xlsdump: %s\n", failed.c_str());
    return status;
}

// Parses the text, then prints the token bytes in hex and, on a second line, the formula rendered
// back from those bytes, so the two directions can be compared.
int parse(const Args &args)
{
    // "=TEXT", optionally followed by --sheets NAME,NAME,... (default Sheet1).
    QStringList sheets{QStringLiteral("Sheet1")};
    // The position in this list is the sheet index used by the context below: "A,B" makes A sheet
    // 0 and B sheet 1.
    if (args.size() == 3 && args[1] == "--sheets")
        sheets = QString::fromUtf8(args[2].c_str()).split(u',');
    if ((args.size() != 1 && args.size() != 3) || (args.size() == 3 && args[1] != "--sheets")) {
        std::fprintf(stderr, "usage: xlsdump --parse \"=TEXT\" [--sheets NAME,NAME,...]\n");
        return 1;
    }
    const QString text = QString::fromUtf8(args[0].c_str());
    // A workbook of these sheets, so that 3-D references to them parse; each
    // pair of sheets a reference names gets its own external-sheet entry.
    class Sheets : public spreadsheet::FormulaContext
    {
    public:
        explicit Sheets(QStringList names) : m_names(std::move(names)) {}
        std::vector<uint8_t> ArrayFormulaData(int, int) const override { return {}; }
        std::vector<uint8_t> TableData(int, int) const override { return {}; }
        QString SheetPrefix(int index) const override
        {
            // An index that was never handed out is rendered as the sheet "?" instead of reading
            // past the table.
            if (index < 0 || size_t(index) >= m_refs.size())
                return spreadsheet::SheetPrefixText(QStringLiteral("?"));
            // With sheets A and B, the pair (0, 0) gives the prefix text of "A" and (0, 1) that of
            // "A:B".
            const auto [first, last] = m_refs[size_t(index)];
            return spreadsheet::SheetPrefixText(first == last ? m_names[first]
                                                              : m_names[first] + u':' + m_names[last]);
        }
        QString ExternNameText(int, int) const override { return QString(); }
        int FindSheet(const QString &name) const override
        {
            for (int i = 0; i < m_names.size(); ++i)
                if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        }
        // Returns the index of the pair, adding it on first use. Entries are only appended, so an
        // index stored in the tokens stays valid: (0, 0) gets 0, (0, 1) gets 1, and a second (0,
        // 0) gets 0 again.
        int ExternRefOfSheets(int first, int last) override
        {
            for (size_t i = 0; i < m_refs.size(); ++i)
                if (m_refs[i] == std::pair(first, last))
                    return int(i);
            m_refs.emplace_back(first, last);
            return int(m_refs.size() - 1);
        }

    private:
        QStringList m_names;
        // Filled by the parser through ExternRefOfSheets and read back by SheetPrefix, so parsing
        // and rendering must share one context object.
        std::vector<std::pair<int, int>> m_refs;
    } context(sheets);
    try {
        spreadsheet::TParseString parser(text, spreadsheet::TParseString::ValueClass, &context, nullptr);
        parser.Parse();
        // The total size is known only after Parse. The first two bytes come before the tokens,
        // which is why both the hex loop and the rendering start at offset 2.
        std::vector<std::uint8_t> data(std::size_t(parser.TotalSize()));
        parser.CopyToPtr(data, 0);
        std::string hex;
        // Room for a space, two hex digits and the terminating zero.
        char byte[4];
        for (std::size_t i = 2; i < data.size(); ++i) {
            std::snprintf(byte, sizeof byte, i > 2 ? " %02x" : "%02x", data[i]);
            hex += byte;
        }
        std::printf("%s\n%s\n", hex.c_str(),
                    spreadsheet::FormulaTokensToText(data, 2, nullptr, &context).toStdString().c_str());
    } catch (const spreadsheet::EExcelException &e) {
        std::fprintf(stderr, "xlsdump: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace xlsdump
