/*
 * Lays out the active sheet of an open workbook from a line-based text description. Apply goes
 * through the lines in order, wraps each in a Reader holding its number and words, and uses the
 * first word to pick a call on the facade or on the workbook object behind it. Named styles are
 * kept as format indices for the length of one Apply call, so a style line must come before the
 * lines that use it. A failed check throws DescriptionError with the line number, and the lines
 * before it stay applied.
 */
#include "SheetDescription.h"

#include "spreadsheet/file/TExcelFile.h"
#include "spreadsheet/file/TZuzImport.h"
#include "spreadsheet/sheet/CellFormats.h"

#include <QRegularExpression>
#include <QStringList>

#include <map>

namespace xlstemplate {

using namespace spreadsheet;

// Reads a cell name of one or two letters and one to five digits, in either case, into 1-based
// numbers. On false, row and col may already have been overwritten, so callers must not use them.
bool ParseCell(const QString &name, int &row, int &col)
{
    static const QRegularExpression cell(QStringLiteral("^([A-Z]{1,2})([0-9]{1,5})$"));
    const auto match = cell.match(name.toUpper());
    if (!match.hasMatch())
        return false;
    col = 0;
    // Base 26 with A as 1 and no zero digit: "AB" gives 1 * 26 + 2 = 28.
    for (const QChar letter : match.captured(1))
        col = col * 26 + (letter.unicode() - 'A' + 1);
    row = match.captured(2).toInt();
    // Turns away row 0, as in "A0", and columns past 256: "IV" is 9 * 26 + 22 = 256 and passes,
    // "IW" does not.
    return row >= 1 && col >= 1 && col <= 256;
}

namespace {

// One description line, kept both split and whole: the words serve the fixed fields, the text
// serves trailing values whose inner spacing must survive.
struct Reader
{
    int line;
    QStringList words;
    QString text; // the whole line, trimmed

    // Never returns, so the accessors below can use their value right after the check.
    [[noreturn]] void fail(const QString &message) const
    {
        throw DescriptionError(line, message.toStdString());
    }
    QString word(int i) const
    {
        if (i >= words.size())
            fail(QStringLiteral("too few words"));
        return words.at(i);
    }
    int number(int i) const
    {
        bool ok = false;
        const int value = word(i).toInt(&ok);
        if (!ok)
            fail(QStringLiteral("not a number: ") + word(i));
        return value;
    }
    std::pair<int, int> cell(int i) const
    {
        int row = 0, col = 0;
        if (!ParseCell(word(i), row, col))
            fail(QStringLiteral("not a cell: ") + word(i));
        return {row, col};
    }
    // The text after the first `count` words.
    QString rest(int count) const
    {
        static const QRegularExpression gap(QStringLiteral("\\s+"));
        QString remaining = text;
        // Cuts through one gap per word. With a count of 3, "text A1 - Big  sum" gives "Big  sum"
        // with both spaces kept; a line of only three words gives an empty string.
        for (int i = 0; i < count; ++i) {
            const auto match = gap.match(remaining);
            if (!match.hasMatch())
                return {};
            remaining = remaining.mid(match.capturedEnd());
        }
        return remaining;
    }
};

// Builds a format from the words after the style's name, starting from Arial, 10 points and
// "General". Later words override earlier ones, and an unknown word is an error.
TZuzFormat StyleOf(const Reader &in)
{
    TZuzFormat format;
    format.Font.Name = u"Arial";
    // In twentieths of a point, so 200 is 10 points; the "size" word is multiplied by 20 for the
    // same reason.
    format.Font.Size20 = 200;
    format.Format = u"General";
    for (int i = 2; i < in.words.size(); ++i) {
        const QString word = in.words.at(i);
        const QString key = word.section(u'=', 0, 0);
        // Everything after the first "=", so a value may itself contain "=". It cannot contain
        // spaces, because the line was split at them.
        const QString value = word.section(u'=', 1);
        if (key == QStringLiteral("format"))
            format.Format = value.toStdU16String();
        else if (key == QStringLiteral("bold"))
            format.Font.Style |= FontStyle::Bold;
        else if (key == QStringLiteral("italic"))
            format.Font.Style |= FontStyle::Italic;
        else if (key == QStringLiteral("size"))
            format.Font.Size20 = value.toInt() * 20;
        else if (key == QStringLiteral("font"))
            format.Font.Name = value.toStdU16String();
        else if (key == QStringLiteral("border") || key == QStringLiteral("box")) {
            // Both words set all four sides and differ only in the line style, so the later of the
            // two wins.
            const int style = key == QStringLiteral("box") ? 2 : 1;
            format.Left.Style = format.Right.Style = format.Top.Style = format.Bottom.Style = style;
        } else if (key == QStringLiteral("align")) {
            static const std::map<QString, std::uint8_t> aligns{
                {QStringLiteral("left"), 1}, {QStringLiteral("center"), 2}, {QStringLiteral("right"), 3}};
            const auto found = aligns.find(value);
            if (found == aligns.end())
                in.fail(QStringLiteral("unknown alignment ") + value);
            format.HAlign = found->second;
        } else if (key == QStringLiteral("wrap"))
            format.WrapText = true;
        else
            in.fail(QStringLiteral("unknown style word ") + word);
    }
    return format;
}

// The page setup's option bits as the sheet's print record keeps them.
constexpr int PortraitOption = 0x02;      // upright, not across
constexpr int NoPrinterDataOption = 0x04; // paper, scale and orientation are not given
constexpr int NoOrientationOption = 0x40; // the orientation is not given
constexpr int A4Paper = 9;

void SetPage(TExcelFile &file, const Reader &in)
{
    const QString orientation = in.word(1);
    if (orientation != QStringLiteral("portrait") && orientation != QStringLiteral("landscape"))
        in.fail(QStringLiteral("not portrait or landscape: ") + orientation);
    // All three bits are cleared first and the others kept, so the result does not depend on the
    // earlier orientation. Options of 0x44 become 0 for landscape and 0x02 for portrait.
    int options = file.GetPrintOptions() & ~(NoPrinterDataOption | NoOrientationOption | PortraitOption);
    if (orientation == QStringLiteral("portrait"))
        options |= PortraitOption;
    // Clearing "no printer data" makes the paper, scale, copies and resolution count: each is set.
    file.SetPrintOptions(options);
    file.SetPrintPaperSize(A4Paper);
    file.SetPrintScale(100);
    file.SetPrintCopies(1);
    file.SetPrintXResolution(600);
    file.SetPrintYResolution(600);
}

// Both counts are checked before the first setter runs, so a bad line leaves the fit settings
// untouched. Zero is accepted; 32767 is the largest signed 16-bit value.
void SetFit(TExcelFile &file, const Reader &in)
{
    const int wide = in.number(1);
    const int tall = in.number(2);
    if (wide < 0 || tall < 0 || wide > 32767 || tall > 32767)
        in.fail(QStringLiteral("not a page count"));
    file.SetPrintFitToPage(true);
    file.SetPrintFitWidth(wide);
    file.SetPrintFitHeight(tall);
}

} // namespace

void Apply(TZuzImport &facade, const QString &description)
{
    TExcelFile &file = *facade.Workbook();
    std::map<QString, int> styles;
    // Turns a style name into its format index. "-" gives -1, which makes styled leave the cell's
    // format alone.
    const auto styleIndex = [&](const Reader &in, int i) {
        const QString name = in.word(i);
        if (name == QStringLiteral("-"))
            return -1;
        const auto found = styles.find(name);
        if (found == styles.end())
            in.fail(QStringLiteral("unknown style ") + name);
        return found->second;
    };
    const auto styled = [&](int row, int col, int style) {
        if (style >= 0)
            file.SetCellFormat(row, col, style);
    };
    static const QRegularExpression gap(QStringLiteral("\\s+"));
    const QStringList lines = description.split(u'\n');
    for (int n = 0; n < lines.size(); ++n) {
        QString text = lines.at(n);
        // Only a "#" at the start of a line makes a comment; later in the line it is ordinary
        // text.
        if (text.trimmed().startsWith(u'#') || text.trimmed().isEmpty())
            continue;
        text = text.trimmed();
        // Skipped lines count as well, so the number matches the line's place in the description,
        // starting at 1.
        const Reader in{n + 1, text.split(gap, Qt::SkipEmptyParts), text};
        const QString command = in.word(0);
        if (command == QStringLiteral("sheet")) {
            file.SetActiveSheetName(in.rest(1));
        } else if (command == QStringLiteral("style")) {
            // Defining a name again changes it only for the lines that follow; cells already
            // styled keep the earlier index.
            styles[in.word(1)] = file.AddFormat(StyleOf(in));
        } else if (command == QStringLiteral("width")) {
            int row = 0, col = 0;
            // A column comes as letters alone; the added "1" makes it a cell name, so "C" is read
            // as "C1" and gives column 3.
            if (!ParseCell(in.word(1) + QStringLiteral("1"), row, col))
                in.fail(QStringLiteral("not a column: ") + in.word(1));
            // Column widths are in 1/256 of a character: 12 is stored as 3072.
            file.SetColumnWidth(col, in.number(2) * 256);
        } else if (command == QStringLiteral("height")) {
            // Row heights are in twentieths of a point: 15 points are stored as 300.
            file.SetRowHeight(in.number(1), in.number(2) * 20);
        } else if (command == QStringLiteral("text")) {
            const auto [row, col] = in.cell(1);
            // Word 1 is the cell and word 2 the style, so the value starts after three words. The
            // "-" must be written out, or the value's first word would be taken for a style.
            facade.SetCellValue(row, col, in.rest(3).toStdU16String());
            styled(row, col, styleIndex(in, 2));
        } else if (command == QStringLiteral("number")) {
            const auto [row, col] = in.cell(1);
            bool ok = false;
            const double value = in.word(3).toDouble(&ok);
            if (!ok)
                in.fail(QStringLiteral("not a number: ") + in.word(3));
            facade.SetCellValue(row, col, value);
            styled(row, col, styleIndex(in, 2));
        } else if (command == QStringLiteral("formula")) {
            const auto [row, col] = in.cell(1);
            file.SetCellFormula(row, col, in.rest(3));
            styled(row, col, styleIndex(in, 2));
        } else if (command == QStringLiteral("merge")) {
            const QStringList corners = in.word(1).split(u':');
            int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
            // The size test comes first, since indexing corners is valid only when there are
            // exactly two, as in "A1:C2".
            if (corners.size() != 2 || !ParseCell(corners[0], r1, c1) || !ParseCell(corners[1], r2, c2))
                in.fail(QStringLiteral("not a range: ") + in.word(1));
            file.MergeCells(r1, c1, r2, c2);
        } else if (command == QStringLiteral("copy")) {
            // Takes the first row, the last row and the destination row; the trailing 1 asks for a
            // single copy.
            facade.InsertAndCopyRows(in.number(1), in.number(2), in.number(3), 1);
        } else if (command == QStringLiteral("page")) {
            SetPage(file, in);
        } else if (command == QStringLiteral("fit")) {
            SetFit(file, in);
        } else {
            in.fail(QStringLiteral("unknown command ") + command);
        }
    }
}

} // namespace xlstemplate
