// xlsdump --fill TEMPLATE OUT [--as xls|csv|csv-semicolon|tab]: opens the
// template through the facade, runs the commands read from standard input and
// saves. Commands, one per line, 1-based as at the facade ("#" starts a
// comment):
//   sheet N | value R C n|s|b|blank TEXT | formula R C =TEXT
//   copyrows FIRST LAST DEST COUNT | deleterows ROW COUNT | hbreak ROW
//   merge R1 C1 R2 C2 | grid ROWS COLS
#include "Commands.h"

#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/file/TExcelFile.h"
#include "spreadsheet/file/TSheetAdapter.h"
#include "spreadsheet/file/TZuzImport.h"

#include <QString>

#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>

namespace xlsdump {

namespace {

using namespace spreadsheet;

// A command line the tool cannot read: its own message, not the engine's.
struct BadCommand
{
    std::string message;
};

// Reads the next whitespace-separated integer and moves the stream past it. A missing word, a word
// that does not start with a number and a value outside the range of int all end in the same
// BadCommand.
int Number(std::istringstream &in)
{
    int value = 0;
    if (!(in >> value))
        throw BadCommand{"a number is missing"};
    return value;
}

// Takes the rest of the line and drops exactly one leading space, the separator after the previous
// word. Further spaces belong to the text, so "value 1 1 s  x" stores " x".
std::string Rest(std::istringstream &in)
{
    std::string rest;
    std::getline(in, rest);
    if (!rest.empty() && rest[0] == ' ')
        rest.erase(0, 1);
    return rest;
}

// Runs one command line. Words are consumed from the stream strictly left to right, so the order
// of the reads below is the order of the arguments in the command.
void RunCommand(TZuzImport &facade, const std::string &line)
{
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "sheet") {
        facade.SetActiveSheet(Number(in));
    } else if (command == "value") {
        // Each number gets its own initializer because declarators run left to right. Two
        // Number(in) calls as arguments of one function call could run in either order and swap
        // row and column.
        const int row = Number(in), col = Number(in);
        std::string kind;
        in >> kind;
        const std::string text = Rest(in);
        // Stays default-constructed for the kind "blank", which passes through the chain below
        // without an assignment.
        Variant value;
        if (kind == "n")
            value = QString::fromStdString(text).toDouble();
        else if (kind == "s")
            value = QString::fromStdString(text).toStdU16String();
        else if (kind == "b")
            value = text == "1" || QString::fromStdString(text).compare("true", Qt::CaseInsensitive) == 0;
        else if (kind != "blank")
            throw BadCommand{"unknown value kind " + kind};
        facade.SetCellValue(row, col, value);
    } else if (command == "formula") {
        const int row = Number(in), col = Number(in);
        facade.Workbook()->SetCellFormula(row, col, QString::fromStdString(Rest(in)));
    } else if (command == "copyrows") {
        const int first = Number(in), last = Number(in), dest = Number(in), count = Number(in);
        facade.InsertAndCopyRows(first, last, dest, count);
    } else if (command == "deleterows") {
        const int row = Number(in), count = Number(in);
        facade.DeleteRows(row, count);
    } else if (command == "hbreak") {
        facade.AddHPageBreak(Number(in));
    } else if (command == "merge") {
        const int r1 = Number(in), c1 = Number(in), r2 = Number(in), c2 = Number(in);
        facade.Workbook()->MergeCells(r1, c1, r2, c2);
    } else if (command == "grid") {
        const int rows = Number(in), cols = Number(in);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                // Odd columns get numbers and even columns get text: row 2, column 3 holds 6.5 and
                // row 2, column 4 holds "t2_4".
                if (c % 2 == 1)
                    facade.SetCellValue(r, c, double(r) * c + 0.5);
                else
                    facade.SetCellValue(r, c, QStringLiteral("t%1_%2").arg(r).arg(c).toStdU16String());
            }
    } else {
        throw BadCommand{"unknown command " + command};
    }
}

} // namespace

// Applies commands as they are read and saves once at the end of input. The first failing line
// returns before Save, so OUT is not written in that case.
int fill(const Args &args)
{
    static const std::map<std::string, TSaveFormat> formats = {
        {"xls", TSaveFormat::snXLS},
        {"csv", TSaveFormat::snCSVComma},
        {"csv-semicolon", TSaveFormat::snCSVSemiColon},
        {"tab", TSaveFormat::snTabDelimited},
    };
    TSaveFormat format = TSaveFormat::snXLS;
    // Four arguments with an unlisted format name fail this test and then the size test below, so
    // they end in the usage message too.
    if (args.size() == 4 && args[2] == "--as" && formats.count(args[3])) {
        format = formats.at(args[3]);
    } else if (args.size() != 2) {
        std::fprintf(stderr, "usage: xlsdump --fill TEMPLATE OUT [--as xls|csv|csv-semicolon|tab]\n");
        return 1;
    }
    // Declared before the facade, which holds a plain pointer to it: locals are destroyed in
    // reverse order, so the adapter outlives its user.
    TBiffAdapter adapter;
    adapter.SaveFormat = SaveFormatBit(format);
    adapter.AllowOverwritingFiles = true;
    TZuzImport facade;
    facade.Adapter = &adapter;
    // Zero means that no command line is being run; the handlers below then leave the line number
    // out of the message.
    int lineNumber = 0;
    try {
        facade.OpenFile(args[0]);
        std::string line;
        while (std::getline(std::cin, line)) {
            ++lineNumber;
            // A "#" cuts the line wherever it stands, even inside a value's text: "value 1 1 s
            // a#b" stores "a".
            const std::size_t comment = line.find('#');
            if (comment != std::string::npos)
                line.erase(comment);
            // Skipped lines have already been counted, so reported numbers match the input.
            if (line.find_first_not_of(" \t\r") == std::string::npos)
                continue;
            RunCommand(facade, line);
        }
        // Back to zero, so that a failed save is not blamed on the last command.
        lineNumber = 0;
        facade.Save(args[1]);
    } catch (const BadCommand &bad) {
        std::fprintf(stderr, "xlsdump: line %d: %s\n", lineNumber, bad.message.c_str());
        return 1;
    } catch (const EExcelException &e) {
        if (lineNumber > 0)
            std::fprintf(stderr, "xlsdump: line %d: %s\n", lineNumber, e.what());
        else
            std::fprintf(stderr, "xlsdump: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace xlsdump
