// A workbook template described as text, one command a line ("#" starts a comment):
//   sheet NAME                      the name of sheet 1
//   style NAME [format=F] [bold] [italic] [size=N] [font=NAME] [border] [box]
//               [align=left|center|right] [wrap]
//   width COLUMN CHARACTERS         e.g. "width B 30"
//   height ROW POINTS
//   text CELL STYLE TEXT...         STYLE "-" for none; the text runs to the end of the line
//   number CELL STYLE VALUE
//   formula CELL STYLE =EXPRESSION
//   merge FIRST:LAST                e.g. "merge A1:C1"
//   copy FIRST LAST DEST            rows FIRST..LAST copied once to row DEST
//   page portrait|landscape         the sheet printed on A4 paper, upright or across
//   fit WIDE TALL                   printed scaled to WIDE pages across and TALL pages down
//                                   (0: as many as the sheet needs), e.g. "fit 1 0"
#pragma once

#include <QString>

#include <stdexcept>

namespace spreadsheet {
class TZuzImport;
}

namespace xlstemplate {

class DescriptionError : public std::runtime_error
{
public:
    DescriptionError(int line, const std::string &message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message)
    {
    }
};

// Runs the description on the workbook open in facade (sheet 1 active).
void Apply(spreadsheet::TZuzImport &facade, const QString &description);

// "B12" as row 12, column 2; false when it is no cell name.
bool ParseCell(const QString &name, int &row, int &col);

} // namespace xlstemplate
