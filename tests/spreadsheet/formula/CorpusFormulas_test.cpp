// The formulas of the corpus workbooks (written by LibreOffice and
// python3-xlwt) render to the texts their generators wrote, and parsing each
// rendered text again gives tokens that render the same.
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
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

using namespace spreadsheet;

namespace {

const QString corpus = QStringLiteral(QUENTA_CORPUS_DIR "/xls/");

std::unique_ptr<WorkbookFormulas> Load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.readAll();
    const auto root = CompoundFileReader::read(
        std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())));
    const CompoundEntry *workbook = root->findChild(u"Workbook");
    if (!workbook)
        return nullptr;
    RegisterFormulaRecords();
    MemoryStream stream(workbook->data);
    return std::make_unique<WorkbookFormulas>(ReadRecordStream(stream).Records);
}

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
    const auto book = Load(corpus + name);
    ASSERT_TRUE(book);

    // A sheet-less formula map (xlwt_styles) belongs to the first sheet.
    if (!expected.isEmpty() && !expected.begin().value().isObject())
        expected = QJsonObject{{book->SheetNames().at(0), expected}};

    int compared = 0;
    for (const auto &cell : book->Cells()) {
        const QString sheet = book->SheetNames().at(size_t(cell.sheet));
        const QString key = QString::number(cell.row) + u',' + QString::number(cell.col);
        SCOPED_TRACE((sheet + u'!' + key).toStdString());
        QString want = expected.value(sheet).toObject().value(key).toString();
        ASSERT_FALSE(want.isEmpty()) << "a formula the generator did not write";
        if (const auto it = rewrittenByLibreOffice.find(want); it != rewrittenByLibreOffice.end())
            want = it->second;
        const QString text = book->CellText(cell);
        EXPECT_EQ(text.toStdString(), QuotePrefixes(want).toStdString());
        ++compared;

        // The parser takes no defined names and never writes the intersection
        // operator: those texts are refused.
        TParseString parser(text, TParseString::ValueClass, book.get(), book.get());
        if (text.contains(QStringLiteral("CotaTVA")) || text == QStringLiteral("=B2:B3 C2:C3")) {
            EXPECT_THROW(parser.Parse(), EExcelException);
            continue;
        }
        ASSERT_NO_THROW(parser.Parse());
        std::vector<std::uint8_t> data(std::size_t(parser.TotalSize()));
        parser.CopyToPtr(data, 0);
        EXPECT_EQ(FormulaTokensToText(data, 2, book.get(), book.get()).toStdString(), text.toStdString());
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
    const auto book = Load(corpus + QStringLiteral("lo_features.xls"));
    ASSERT_TRUE(book);
    ASSERT_EQ(book->NameRecords().size(), 1u);
    const TNameRecord &name = *book->NameRecords()[0];
    EXPECT_EQ(name.GetName().toStdString(), "CotaTVA");
    EXPECT_EQ(book->NameFormulaText(name).toStdString(), "='Situație lunară'!$I$9");
    EXPECT_EQ(name.FirstRow(), 8);
    EXPECT_EQ(name.LastCol(), 8);
}

} // namespace
