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
        }
        std::printf("name:%s\t%s\n", printable(name->GetName().toStdString()).c_str(), text.c_str());
    }
    return status;
}

int parse(const Args &args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: xlsdump --parse \"=TEXT\"\n");
        return 1;
    }
    const QString text = QString::fromUtf8(args[0].c_str());
    // A workbook of one sheet, so that 3D references to "Sheet1" parse.
    class OneSheet : public spreadsheet::FormulaContext
    {
    public:
        std::vector<uint8_t> ArrayFormulaData(int, int) const override { return {}; }
        std::vector<uint8_t> TableData(int, int) const override { return {}; }
        QString SheetPrefix(int) const override
        {
            return spreadsheet::SheetPrefixText(QStringLiteral("Sheet1"));
        }
        QString ExternNameText(int, int) const override { return QString(); }
        int FindSheet(const QString &name) const override
        {
            return name.compare(QStringLiteral("Sheet1"), Qt::CaseInsensitive) == 0 ? 0 : -1;
        }
        int ExternRefOfSheets(int, int) override { return 0; }
    } context;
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
