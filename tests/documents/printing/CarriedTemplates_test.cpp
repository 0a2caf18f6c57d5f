// The templates the program carries, as a first start writes them: read by xlrd and
// unrtf, with every marker and field where the fillers look for it.
#include "DocumentsTest.h"
#include "frame/core/Templates.h"
#include "spreadsheet/file/TExcelFile.h"
#include "spreadsheet/file/TSheetAdapter.h"
#include "spreadsheet/file/TZuzImport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <set>

namespace {

// The width of a character of Arial (as LibreOffice sets it, in Liberation Sans of the same
// metrics), in thousandths of the font's size; letters outside ASCII as an average letter.
int CharWidth(QChar c, bool bold)
{
    static const short regular[95] = {
        278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
        556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
        611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
        667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
        222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584};
    static const short heavy[95] = {
        278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
        556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667,
        611, 778, 722, 278, 556, 722, 611, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
        667, 611, 333, 278, 333, 584, 556, 333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556,
        278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};
    const int code = c.unicode();
    if (code < 32 || code > 126)
        return 556;
    return (bold ? heavy : regular)[code - 32];
}

// The width of a text on one line, in points.
double TextWidth(const QString &text, double size, bool bold)
{
    double w = 0;
    for (const QChar c : text)
        w += CharWidth(c, bold) * size / 1000.0;
    return w;
}

// The lines a wrapped text takes in a width, in points: word by word, a word wider than the
// line broken where it must.
int WrappedLines(const QString &text, double width, double size, bool bold)
{
    const auto measure = [&](const QString &piece) { return TextWidth(piece, size, bold); };
    int lines = 1;
    double used = 0;
    const double space = measure(QStringLiteral(" "));
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        const double w = measure(word);
        if (used > 0 && used + space + w <= width) {
            used += space + w;
            continue;
        }
        if (used > 0)
            ++lines;
        lines += int(std::ceil(w / width)) - 1;
        used = w - (std::ceil(w / width) - 1) * width;
    }
    return lines;
}

// Rows and columns of "A12" or "AB3", from 1; {0, 0} when it is none.
std::pair<int, int> CellOf(const QString &name)
{
    static const QRegularExpression cell(QStringLiteral("^([A-Z]+)([0-9]+)$"));
    const auto m = cell.match(name);
    if (!m.hasMatch())
        return {0, 0};
    int col = 0;
    for (const QChar c : m.captured(1))
        col = col * 26 + (c.unicode() - 'A' + 1);
    return {m.captured(2).toInt(), col};
}

// Marker text -> the cells holding it ("A12"), in order.
QMap<QString, QStringList> Markers(const QString &file)
{
    QMap<QString, QStringList> markers;
    for (const QString &line : documents_test::xlsCells(file)) {
        const QStringList parts = line.split(u'\t');
        const QString value = parts.value(2);
        if (parts.value(1) == QStringLiteral("text") && (value.startsWith(u'#') || value.startsWith(u'%')))
            markers[value.toUpper()] << parts[0].section(u'!', 1);
    }
    return markers;
}

TEST(CarriedTemplates, VatInvoiceHoldsTheInvoiceTwiceTwentyFiveRowsApart)
{
    QTemporaryDir dir;
    frame::ExtractTemplates(dir.path());
    const auto markers = Markers(dir.path() + QStringLiteral("/FacturaTVA4.xls"));
    const QMap<QString, QStringList> expected{
        {"#CUMPARATOR", {"C7", "C32"}},
        {"#CI", {"F8", "F33"}},
        {"#SR", {"G2", "G27"}},
        {"#CUIC", {"C8", "C33"}},
        {"#NR", {"I2", "I27"}},
        {"#DATA", {"G3", "G28"}},
        {"#ADRESAC", {"C9", "C34"}},
        {"#ROL", {"C10", "C35"}},
        {"%NRCRT", {"A12", "A37"}},
        {"#DENUMIRE", {"B12", "B37"}},
        {"#CANT", {"F12", "F37"}},
        {"#PRETU", {"G12", "G37"}},
        {"#DBF", {"J12", "J37"}},
        {"#INDEX", {"A15", "A40"}},
        {"#OBS1", {"A16", "A41"}},
        {"#OBS2", {"A17", "A42"}},
        {"#DETALII", {"A18", "A43"}},
        {"#RESTANTA", {"C19", "C44"}},
        {"#MAJORARI", {"G19", "G44"}},
        {"#PAGEBREAK", {"A49"}},
        {"#COTATVA", {"F4", "F29"}},
        // The service's own data, filled from the settings at each print.
        {"#FURNIZOR", {"A1", "A26"}},
        {"#CIFFURNIZOR", {"A2", "A27"}},
        {"#ADRESAFURNIZOR", {"A4", "A29"}},
        {"#CONTFURNIZOR", {"A5", "A30"}},
    };
    EXPECT_EQ(markers, expected);
    // The block is exactly 49 rows: nothing below the page break.
    const QStringList cells = documents_test::xlsCells(dir.path() + QStringLiteral("/FacturaTVA4.xls"));
    for (const QString &line : cells) {
        const int row = QRegularExpression(QStringLiteral("![A-Z]+(\\d+)\t")).match(line).captured(1).toInt();
        EXPECT_LE(row, 49) << line.toStdString();
    }
    EXPECT_TRUE(cells.contains(QStringLiteral("Factura!C19\ttext\t#RESTANTA\t0.00")));
}

TEST(CarriedTemplates, CashRegisterAndSewerageListBands)
{
    QTemporaryDir dir;
    frame::ExtractTemplates(dir.path());
    const auto rc = Markers(dir.path() + QStringLiteral("/RC.xls"));
    const QMap<QString, QStringList> rcExpected{
        {"#PERIOADA", {"A5"}},    {"#SOLDP", {"G6"}},  {"%NRCRT", {"A8"}}, {"#DOCJUS", {"B8"}},
        {"#DATAR", {"C8"}},       {"#SERIE", {"D8"}},  {"#NR", {"E8"}},    {"#REPREZ", {"F8"}},
        {"#INCASAT", {"G8"}},     {"#PLATIT", {"H8"}}, {"#DBF", {"I8"}},   {"#UNITATEA", {"A1"}},
        {"#CIFFURNIZOR", {"A2"}},
    };
    EXPECT_EQ(rc, rcExpected);

    const QString conCan = dir.path() + QStringLiteral("/ConCan.xls");
    frame::ExtractResource(QStringLiteral("ConCan"), QStringLiteral("MODEL"), conCan);
    const QStringList cells = documents_test::cellValues(conCan);
    EXPECT_TRUE(cells.contains(QStringLiteral("A1=LISTA CONSUMATORILOR CU CANALIZARE")));
    EXPECT_EQ(cells.filter(QRegularExpression(QStringLiteral("^[A-I]5="))),
              (QStringList{"A5=%NRCRT", "B5=#LOC", "C5=#ROL", "D5=#NUMEP", "E5=#ADRESA", "F5=#CNP", "G5=#TIP",
                           "H5=#NRPERS", "I5=#DBF"}));
}

TEST(CarriedTemplates, RtfTemplatesReadByUnrtfWithTheirFields)
{
    QTemporaryDir dir;
    frame::ExtractTemplates(dir.path());
    const struct
    {
        const char *file;
        QStringList fields;
    } cases[] = {
        {"ModelFact4.rtf", {"[SerieF]",         "[NrF]",          "[DataF]",
                            "[NUMEP]",          "[CNP]",          "[CI]",
                            "[Adresa]",         "[Loc]",          "[Den1]",
                            "[Cant1]",          "[N8]",           "[u8]",
                            "[Val8]",           "[Obs1]",         "[Obs2]",
                            "[Detalii]",        "[RESTANTA]",     "[Total]",
                            "[TotalG]",         "[Furnizor]",     "[CIFFurnizor]",
                            "[AdresaFurnizor]", "[ContFurnizor]", "[BancaFurnizor]"}},
        {"ModelChitanta2.rtf",
         {"[SERIEC]", "[NRC]", "[PLATITOR]", "[NUMEP]", "[Linia1]", "[TOTAL]", "[TotalLit]", "[Furnizor]",
          "[CIFFurnizor]", "[AdresaFurnizor]"}},
        {"ModelChitantaD.rtf",
         {"[SERIEC]", "[NRC]", "[DATA]", "[PLATITOR]", "[NUMEP]", "[ROL]", "[Adresa]", "[Loc]", "[CNP]",
          "[CF]", "[Linia1]", "[CURENT1]", "[Furnizor]", "[CIFFurnizor]", "[AdresaFurnizor]"}},
        {"Instiintare.rtf",
         {"[DATA]", "[NUMEP]", "[Furnizor]", "[CIFFurnizor]", "[AdresaFurnizor]", "[ContFurnizor]",
          "[BancaFurnizor]"}},
        {"Somatie.rtf", {"[Furnizor]", "[CIFFurnizor]", "[AdresaFurnizor]", "[ContFurnizor]"}},
        {"Titlu.rtf", {"[Furnizor]", "[CIFFurnizor]", "[AdresaFurnizor]", "[ContFurnizor]"}},
    };
    // No built-in template keeps a placeholder for the service's data.
    for (const char *file : {"ModelFact4.rtf", "ModelChitanta2.rtf", "ModelChitantaD.rtf", "Instiintare.rtf",
                             "Somatie.rtf", "Titlu.rtf"})
        EXPECT_FALSE(documents_test::rtfText(dir.path() + u'/' + QLatin1String(file))
                         .contains(QStringLiteral("de completat")))
            << file;
    for (const auto &c : cases) {
        const QString text = documents_test::rtfText(dir.path() + u'/' + QLatin1String(c.file));
        for (const QString &field : c.fields)
            EXPECT_TRUE(text.contains(field)) << c.file << " " << field.toStdString();
    }
}

// The letters read as Romanian is written, where words were once misspelled.
TEST(CarriedTemplates, LettersReadAsRomanianIsWritten)
{
    QTemporaryDir dir;
    frame::ExtractTemplates(dir.path());
    const struct
    {
        const char *file, *written;
    } cases[] = {
        {"Instiintare.rtf", "Vă aducem la cunoştinţă că la data de [DATA] figuraţi în evidenţele noastre"},
        {"Instiintare.rtf", "prezenta înştiinţare."},
        {"Somatie.rtf", "primirea prezentei somaţii, furnizarea apei poate fi sistată"},
        {"Titlu.rtf", "calculate până la data plăţii."},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(documents_test::rtfText(dir.path() + u'/' + QLatin1String(c.file))
                        .simplified()
                        .contains(QString::fromUtf8(c.written)))
            << c.file << ": " << c.written;
}

// Every title of a carried workbook fits its cell as LibreOffice prints it: a wrapped title takes
// no more lines than its rows' height holds (at 1.15 times the font's size a line), in its
// columns' width (5.25 points a character of the width, less the cell's margins). A title that
// needs more is clipped on the page, or, in a row of one line, climbs into the row above.
// A title on one line fits its width where it may not run on: in a ruled cell, or toward a
// neighbour that holds something (after the text, or before it when aligned right); so does a
// value of the length a band's column must show, in place of its marker.
TEST(CarriedTemplates, EveryTitleFitsItsCell)
{
    // A meter series as the meters carry it.
    const std::map<std::pair<QString, QString>, QString> values{
        {{QStringLiteral("SIT2.Incluse.sheet"), QStringLiteral("#SERIEC")}, QStringLiteral("ZENNER-12345678")},
    };
    const QDir folder(QStringLiteral(QUENTA_SOURCE_DIR "/resources/templates"));
    const QStringList sheets = folder.entryList({QStringLiteral("*.sheet")});
    ASSERT_GE(sheets.size(), 13);
    QStringList cut;
    for (const QString &sheet : sheets) {
        QFile file(folder.filePath(sheet));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << sheet.toStdString();
        struct Style
        {
            bool wrap = false, bold = false, ruled = false;
            QString align;
            double size = 10;
        };
        std::map<QString, Style> styles;
        std::map<int, double> widths, heights; // characters, points
        struct Title
        {
            int row, col;
            QString style, text;
        };
        std::vector<Title> titles;
        std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> merges;
        std::set<std::pair<int, int>> filled; // cells holding a text or a formula
        const QString description = QString::fromUtf8(file.readAll());
        for (const QString &line : description.split(u'\n')) {
            const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
            if (words.size() < 2 || words[0].startsWith(u'#'))
                continue;
            if (words[0] == QStringLiteral("style")) {
                Style style;
                for (const QString &word : words.mid(2)) {
                    style.wrap = style.wrap || word == QStringLiteral("wrap");
                    style.bold = style.bold || word == QStringLiteral("bold");
                    style.ruled = style.ruled || word == QStringLiteral("border");
                    if (word.startsWith(QStringLiteral("size=")))
                        style.size = word.mid(5).toDouble();
                    if (word.startsWith(QStringLiteral("align=")))
                        style.align = word.mid(6);
                }
                styles[words[1]] = style;
            } else if (words[0] == QStringLiteral("width") && words.size() == 3) {
                widths[CellOf(words[1] + QStringLiteral("1")).second] = words[2].toDouble();
            } else if (words[0] == QStringLiteral("height") && words.size() == 3) {
                heights[words[1].toInt()] = words[2].toDouble();
            } else if (words[0] == QStringLiteral("text") && words.size() >= 4) {
                const auto [row, col] = CellOf(words[1]);
                titles.push_back({row, col, words[2], words.mid(3).join(u' ')});
                filled.insert({row, col});
            } else if (words[0] == QStringLiteral("formula")) {
                filled.insert(CellOf(words[1]));
            } else if (words[0] == QStringLiteral("merge")) {
                merges.push_back({CellOf(words[1].section(u':', 0, 0)), CellOf(words[1].section(u':', 1))});
            }
        }
        // A neighbour holds something when a text or a formula stands in it, or a merge covers it.
        const auto holds = [&](int row, int col) {
            if (filled.count({row, col}))
                return true;
            for (const auto &[from, to] : merges)
                if (row >= from.first && row <= to.first && col >= from.second && col <= to.second)
                    return true;
            return false;
        };
        for (Title title : titles) {
            const auto style = styles.find(title.style);
            if (const auto value = values.find({sheet, title.text}); value != values.end())
                title.text = value->second;
            // Markers are replaced before the page is printed.
            if (style == styles.end() || title.text.startsWith(u'#') || title.text.startsWith(u'%') ||
                title.text.startsWith(u'['))
                continue;
            std::pair<int, int> last{title.row, title.col};
            for (const auto &[from, to] : merges)
                if (from == std::make_pair(title.row, title.col))
                    last = to;
            double width = 0, height = 0;
            for (int col = title.col; col <= last.second; ++col)
                width += (widths.count(col) ? widths[col] : 8.43) * 5.25;
            if (!style->second.wrap) {
                const QString &align = style->second.align;
                const bool after = align != QStringLiteral("right") && holds(title.row, last.second + 1);
                const bool before = (align == QStringLiteral("right") || align == QStringLiteral("center")) &&
                                    (title.col == 1 || holds(title.row, title.col - 1));
                if (TextWidth(title.text, style->second.size, style->second.bold) > width - 3 &&
                    (style->second.ruled || after || before))
                    cut << QStringLiteral("%1 %2: \"%3\" runs over its cell")
                               .arg(sheet, QStringLiteral("R%1C%2").arg(title.row).arg(title.col), title.text);
                continue;
            }
            for (int row = title.row; row <= last.first; ++row)
                height += heights.count(row) ? heights[row] : 12.75;
            const int lines = WrappedLines(title.text, width - 3, style->second.size, style->second.bold);
            const int room = int(std::floor(height / (style->second.size * 1.15) + 1e-9));
            if (lines > room)
                cut << QStringLiteral("%1 %2: \"%3\" takes %4 lines, its cell holds %5")
                           .arg(sheet, QStringLiteral("R%1C%2").arg(title.row).arg(title.col), title.text)
                           .arg(lines)
                           .arg(room);
        }
    }
    EXPECT_EQ(cut, QStringList()) << cut.join(u'\n').toStdString();
}

// Every workbook the program carries prints on A4, upright or across as its width needs,
// scaled to one page across and as many pages down as its rows take.
TEST(CarriedTemplates, WorkbooksFitTheirPageAcross)
{
    QTemporaryDir dir;
    frame::ExtractTemplates(dir.path());
    const struct
    {
        const char *type, *name;
        bool portrait;
    } cases[] = {
        {"FacturaTVA", "Incluse", true},    {"BORDSINTETIC", "Incluse", true},
        {"BordAnalitic", "Incluse", true},  {"SITFIN", "MODEL", true},
        {"BordApaF", "Incluse", false},     {"ConCan", "MODEL", false},
        {"DEINCASAT", "MODEL", false},      {"JurnalV", "Incluse", false},
        {"LISTAFACTPEN", "Incluse", false}, {"ListaChit", "Incluse", false},
        {"RC", "Incluse", false},           {"SIT2", "Incluse", false},
        {"SOLDURI", "MODEL", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const QString path = dir.filePath(QLatin1String(c.type) + QStringLiteral(".xls"));
        frame::ExtractResource(QLatin1String(c.type), QLatin1String(c.name), path);
        spreadsheet::TBiffAdapter adapter;
        spreadsheet::TZuzImport facade;
        facade.Adapter = &adapter;
        facade.OpenFile(path.toStdString());
        facade.SetActiveSheet(1);
        spreadsheet::TExcelFile &file = *facade.Workbook();
        const int options = file.GetPrintOptions();
        EXPECT_EQ(options & 0x04, 0); // the paper and orientation are given
        EXPECT_EQ((options & 0x02) != 0, c.portrait);
        EXPECT_EQ(file.GetPrintPaperSize(), 9); // A4
        EXPECT_TRUE(file.GetPrintFitToPage());
        EXPECT_EQ(file.GetPrintFitWidth(), 1);
        EXPECT_EQ(file.GetPrintFitHeight(), 0);
        facade.CloseFile();
    }
}

} // namespace
