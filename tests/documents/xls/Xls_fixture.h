// Small workbooks for the filler's tests, written through the engine's facade.
#pragma once

#include <QString>

#include <initializer_list>
#include <vector>

namespace documents_test {

struct TemplateCell
{
    TemplateCell(int r, int c, const char *t, const char *f = "")
        : row(r), col(c), text(QString::fromUtf8(t)), format(QString::fromUtf8(f))
    {
    }
    int row;
    int col;
    QString text;   // "=..." a formula, "n:..." a number, anything else a text
    QString format; // a number format, or empty for none
};

// Writes a one-sheet workbook (sheet "Raport") holding only the given cells.
void MakeWorkbook(const QString &path, const std::vector<TemplateCell> &cells);

} // namespace documents_test
