// The interface's small helpers.
#include "spreadsheet/file/ExcelUtils.h"

#include "spreadsheet/core/EngineMessages.h"

namespace spreadsheet {

// Stateless helpers that turn 1-based column and text positions, file names and cell ranges into
// the form callers need.
QString ColumnLetters(int column)
{
    auto letter = [](int index) { return QChar(u'A' + index); };
    if (column <= 26)
        return QString(letter(column - 1));
    // Letters have no zero digit, so 1 comes off before dividing: 52 gives 1 and 25, "AZ"; 53
    // gives 2 and 0, "BA".
    return ColumnLetters((column - 1) / 26) + letter((column - 1) % 26);
}

std::filesystem::path FindTemplateFile(const std::string &fileName)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (const fs::path &candidate : {fs::path(fileName), fs::path(fileName + ".xls")}) {
        // With an error code passed, a path that cannot be queried counts as no match instead of
        // throwing.
        if (fs::is_regular_file(candidate, error))
            return fs::absolute(candidate, error);
    }
    RaiseMessage(MessageId::FileNotFound, {fileName});
}

QString WideUpperCaseSafe(const QString &text)
{
    return text.toUpper();
}

int PosFrom(const QString &pattern, const QString &text, int start)
{
    if (start < 1)
        start = 1;
    // indexOf counts from 0: "b" in "abcb" from 3 searches at 2, finds 3 and returns 4.
    const qsizetype at = text.indexOf(pattern, start - 1);
    return at < 0 ? -1 : int(at) + 1;
}

TXlsCellRange OffsetRange(const TXlsCellRange &range, int rowOffset, int columnOffset)
{
    return {range.Left + columnOffset, range.Top + rowOffset, range.Right + columnOffset,
            range.Bottom + rowOffset};
}

} // namespace spreadsheet
