// The formulas of the corpus workbooks (written by LibreOffice and
// python3-xlwt) render through the engine to the texts their generators
// wrote, and parsing each rendered text again gives tokens that render the same.
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/file/TSheetAdapter.h"
#include "spreadsheet/file/TXLSFile.h"
#include "spreadsheet/formula/FormulaTokensToText.h"
#include "spreadsheet/formula/TNameRecord.h"
#include "spreadsheet/formula/TParseString.h"
#include "spreadsheet/workbook/TWorkbook.h"
#include "spreadsheet/workbook/TWorkbookGlobals.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

using namespace spreadsheet;

namespace {

const QString corpus = QStringLiteral(QUENTA_CORPUS_DIR "/xls/");

// A corpus workbook opened by the engine's file object.
struct Book
{
    struct Cell
    {
        int sheet; // 1-based, as the file object counts
        int row;   // 0-based, as the generators count
        int col;
    };
    explicit Book(const QString &path) : file(&adapter, false)
    {
        file.Connect();
        file.OpenFile(path.toStdString());
    }
    QString SheetName(int sheet)
    {
        file.SetActiveSheet(sheet);
        return file.GetActiveSheetName();
    }
    // The formula cells in sheet, row, column order.
    std::vector<Cell> Cells()
    {
        std::vector<Cell> cells;
        for (int sheet = 1; sheet <= file.SheetCount(); ++sheet) {
            file.SetActiveSheet(sheet);
            for (int row = 1; row <= file.MaxRow(); ++row)
                for (int index = 1; index <= file.CellCountInRow(row); ++index)
                    if (const int col = file.CellColumnAt(row, index);
                        file.GetCellFormula(row, col) != QString())
                        cells.push_back({sheet, row - 1, col - 1});
        }
        return cells;
    }
    // The formula text the engine gives for the cell.
    QString CellText(const Cell &cell)
    {
        file.SetActiveSheet(cell.sheet);
        return file.GetCellFormula(cell.row + 1, cell.col + 1);
    }
    TWorkbook &Workbook() { return *file.Workbook(); }

    TBiffAdapter adapter;
    TXLSFile file;
};

// The engine always quotes a sheet prefix; the generators' texts quote only
// names that need it.
QString QuotePrefixes(QString text)
{
    static const QRegularExpression bare(QStringLiteral("(^|[^'\\w])([A-Za-z_][\\w.]*)!"));
    return text.replace(bare, QStringLiteral("\\1'\\2'!"));
}

// Where LibreOffice stored a formula differently from its source text: an
// unknown name became a string, a one-cell 3D range a two-cell area.
const std::map<QString, QString> rewrittenByLibreOffice = {
    {QStringLiteral("=NumeInexistent*2"), QStringLiteral("=\"numeinexistent\"*2")},
    {QStringLiteral("=SUM('Date:Sheet Two'!B2)"), QStringLiteral("=SUM('Date:Sheet Two'!B2:B2)")},
};

class CorpusFormulas : public ::testing::TestWithParam<const char *>
{
};

TEST_P(CorpusFormulas, RenderAsWrittenAndParseAgain)
{
    const QString name = QString::fromLatin1(GetParam());
    QFile json(corpus + name + QStringLiteral(".json"));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly)) << json.fileName().toStdString();
    const QJsonObject source = QJsonDocument::fromJson(json.readAll()).object().value(u"source").toObject();
    QJsonObject expected = source.value(u"formulas").toObject();
    Book book(corpus + name);

    // A sheet-less formula map (xlwt_styles) belongs to the first sheet.
    if (!expected.isEmpty() && !expected.begin().value().isObject())
        expected = QJsonObject{{book.SheetName(1), expected}};

    int compared = 0;
    for (const auto &cell : book.Cells()) {
        const QString sheet = book.SheetName(cell.sheet);
        const QString key = QString::number(cell.row) + u',' + QString::number(cell.col);
        SCOPED_TRACE((sheet + u'!' + key).toStdString());
        QString want = expected.value(sheet).toObject().value(key).toString();
        ASSERT_FALSE(want.isEmpty()) << "a formula the generator did not write";
        if (const auto it = rewrittenByLibreOffice.find(want); it != rewrittenByLibreOffice.end())
            want = it->second;
        const QString text = book.CellText(cell);
        EXPECT_EQ(text.toStdString(), QuotePrefixes(want).toStdString());
        ++compared;

        // The parser takes no defined names and never writes the intersection
        // operator: those texts are refused.
        TParseString parser(text, TParseString::ValueClass, &book.Workbook(), &book.Workbook());
        if (text.contains(QStringLiteral("CotaTVA")) || text == QStringLiteral("=B2:B3 C2:C3")) {
            EXPECT_THROW(parser.Parse(), EExcelException);
            continue;
        }
        ASSERT_NO_THROW(parser.Parse());
        std::vector<std::uint8_t> data(std::size_t(parser.TotalSize()));
        parser.CopyToPtr(data, 0);
        EXPECT_EQ(FormulaTokensToText(data, 2, &book.Workbook(), &book.Workbook()).toStdString(),
                  text.toStdString());
    }
    int written = 0;
    for (const auto &sheet : expected)
        written += int(sheet.toObject().size());
    EXPECT_EQ(compared, written);
}

INSTANTIATE_TEST_SUITE_P(Workbooks, CorpusFormulas,
                         ::testing::Values("xlwt_formulas.xls", "lo_features.xls", "xlwt_styles.xls"));

TEST(CorpusFormulas, DefinedNameReadsAsXlrdReadsIt)
{
    Book book(corpus + QStringLiteral("lo_features.xls"));
    const TNameRecordList &names = book.Workbook().Globals().Names;
    ASSERT_EQ(names.Count(), 1u);
    const TNameRecord &name = static_cast<const TNameRecord &>(*names.Item(0));
    EXPECT_EQ(name.GetName().toStdString(), "CotaTVA");
    EXPECT_EQ(book.Workbook().NameFormulaText(name).toStdString(), "='Situație lunară'!$I$9");
    EXPECT_EQ(name.FirstRow(), 8);
    EXPECT_EQ(name.LastCol(), 8);
}

} // namespace
