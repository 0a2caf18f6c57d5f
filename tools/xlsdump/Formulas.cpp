// --formulas lists every formula cell and defined name of a workbook as this
// engine renders it; --parse shows the tokens the parser makes for a formula.
#include "Commands.h"
#include "Printable.h"

#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/cfb/CompoundEntry.h"
#include "spreadsheet/cfb/CompoundFileReader.h"
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/core/MemoryStream.h"
#include "spreadsheet/formula/FormulaRecords.h"
#include "spreadsheet/formula/FormulaTokensToText.h"
#include "spreadsheet/formula/TNameRecord.h"
#include "spreadsheet/formula/TParseString.h"
#include "spreadsheet/formula/WorkbookFormulas.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace xlsdump {

int formulas(const Args &args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: xlsdump --formulas FILE\n");
        return 1;
    }
    QFile file(QString::fromStdString(args[0]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "xlsdump: cannot open %s\n", args[0].c_str());
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const auto root = spreadsheet::CompoundFileReader::read(
        std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())));
    const spreadsheet::CompoundEntry *workbook = root->findChild(u"Workbook");
    if (!workbook || workbook->isStorage()) {
        std::fprintf(stderr, "xlsdump: %s has no Workbook stream\n", args[0].c_str());
        return 1;
    }
    spreadsheet::RegisterFormulaRecords();
    spreadsheet::MemoryStream stream(workbook->data);
    spreadsheet::WorkbookFormulas book(spreadsheet::ReadRecordStream(stream).Records);

    int status = 0;
    std::string failed; // the first formula that could not be rendered
    for (const auto &cell : book.Cells()) {
        const QString sheet = size_t(cell.sheet) < book.SheetNames().size()
                                  ? book.SheetNames()[size_t(cell.sheet)]
                                  : QString::number(cell.sheet);
        const QString address = spreadsheet::FormulaCellText(cell.row, std::uint16_t(cell.col | 0xC000));
        std::string text;
        try {
            text = book.CellText(cell).toStdString();
        } catch (const std::exception &e) {
            text = std::string("error: ") + e.what();
            status = 1;
            if (failed.empty())
                failed = printable(sheet.toStdString()) + "!" + address.toStdString() + ": " + e.what();
        }
        std::printf("%s!%s\t%s\n", printable(sheet.toStdString()).c_str(), address.toStdString().c_str(),
                    text.c_str());
    }
    for (const spreadsheet::TNameRecord *name : book.NameRecords()) {
        std::string text;
        try {
            text = book.NameFormulaText(*name).toStdString();
        } catch (const std::exception &e) {
            text = std::string("error: ") + e.what();
            status = 1;
            if (failed.empty())
                failed = "name:" + printable(name->GetName().toStdString()) + ": " + e.what();
        }
        std::printf("name:%s\t%s\n", printable(name->GetName().toStdString()).c_str(), text.c_str());
    }
    // A failure is said on standard error too, where scripts look for it.
    if (status)
        std::fprintf(stderr, "xlsdump: %s\n", failed.c_str());
    return status;
}

int parse(const Args &args)
{
    // "=TEXT", optionally followed by --sheets NAME,NAME,... (default Sheet1).
    QStringList sheets{QStringLiteral("Sheet1")};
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
            if (index < 0 || size_t(index) >= m_refs.size())
                return spreadsheet::SheetPrefixText(QStringLiteral("?"));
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
        std::vector<std::pair<int, int>> m_refs;
    } context(sheets);
    try {
        spreadsheet::TParseString parser(text, spreadsheet::TParseString::ValueClass, &context, nullptr);
        parser.Parse();
        std::vector<std::uint8_t> data(std::size_t(parser.TotalSize()));
        parser.CopyToPtr(data, 0);
        std::string hex;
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
