// xlsdump --formulas and --parse as a person uses them from the shell: the
// output lines, their order, and the exit status on a malformed formula.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// Runs the built xlsdump program as a child process and compares its standard output, error text
// and exit status with what a shell user should see. Each test passes its arguments to one helper,
// which hands back all three results together, so the tests share no state. Expected text is
// either written out in full or, for the generated workbook, rebuilt from the JSON file beside it.
// A success must give status 0; a malformed formula or a missing file must give status 1 with a
// single line of error.
struct ToolRun
{
    // Stays apart from the 0 and 1 the tests expect: -1 stands for a run that crashed and so has
    // no exit code of its own.
    int status = -1;
    QString out;
    QString err;
};

ToolRun xlsdump(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(QUENTA_BINARY_DIR "/bin/xlsdump"), args);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Takes a zero-based row and column, as the JSON keys hold them, and gives the A1 name.
QString cellName(int row, int col)
{
    QString letters;
    // Column letters have no zero digit, hence the c - 1 in both places. Column 25 starts as c =
    // 26 and gives Z, then c = 0 ends the loop; column 26 starts as c = 27 and gives A, then c = 1
    // gives another A: AA.
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar('A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

} // namespace

TEST(XlsdumpParse, PrintsTokenBytesThenTheTextRenderedBack)
{
    struct Case
    {
        const char *formula;
        const char *tokens;
    };
    // In the last case the doubled quote is stored as one 22 byte, so the length is 3, and
    // rendering must double it again.
    const Case cases[] = {
        {"=1+2", "1e 01 00 1e 02 00 03"},
        {"=A1", "44 00 00 00 c0"},
        {"=\"a\"\"b\"", "17 03 00 61 22 62"},
    };
    for (const Case &c : cases) {
        const ToolRun run = xlsdump({"--parse", c.formula});
        ASSERT_EQ(run.status, 0) << c.formula << ": " << run.err.toStdString();
        EXPECT_EQ(run.out, QString("%1\n%2\n").arg(c.tokens, c.formula)) << c.formula;
    }
}

TEST(XlsdumpParse, MalformedFormulaPrintsTheEngineMessageAndFails)
{
    const char *bad[] = {"=SUM(1,", "=(1+2", "=\"open", "=ROUND(1)"};
    for (const char *formula : bad) {
        const ToolRun run = xlsdump({"--parse", formula});
        EXPECT_EQ(run.status, 1) << formula;
        EXPECT_TRUE(run.out.isEmpty()) << formula;
        EXPECT_TRUE(run.err.startsWith("xlsdump: ")) << run.err.toStdString();
        // Exactly one newline: the message is a single line.
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    }
}

TEST(XlsdumpFormulas, ListsEveryFormulaCellInSheetRowColumnOrder)
{
    const QString book = QStringLiteral(QUENTA_CORPUS_DIR "/xls/xlwt_formulas.xls");
    QFile json(book + ".json");
    // Stop here if the JSON is missing: an empty document would only make the expected text empty.
    ASSERT_TRUE(json.open(QIODevice::ReadOnly)) << json.fileName().toStdString();
    const QJsonObject source = QJsonDocument::fromJson(json.readAll()).object()["source"].toObject();
    const QJsonArray sheets = source["sheets"].toArray();
    const QJsonObject formulas = source["formulas"].toObject();

    // The generator's own formula texts, ordered as the tool must print them.
    std::vector<std::tuple<int, int, int, QString>> expected;
    for (int s = 0; s < sheets.size(); ++s) {
        const QString sheet = sheets[s].toString();
        const QJsonObject cells = formulas[sheet].toObject();
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            const QStringList rc = it.key().split(',');
            const int row = rc[0].toInt(), col = rc[1].toInt();
            expected.emplace_back(s, row, col,
                                  sheet + "!" + cellName(row, col) + "\t" + it.value().toString());
        }
    }
    // The object yields its keys in text order, where "10,0" comes before "2,0"; sorting on the
    // numbers gives sheet, row, column.
    std::sort(expected.begin(), expected.end());
    QString want;
    for (const auto &line : expected)
        want += std::get<3>(line) + "\n";

    const ToolRun run = xlsdump({"--formulas", book});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, want);
}

TEST(XlsdumpFormulas, DefinedNamesFollowTheCells)
{
    const QString book = QStringLiteral(QUENTA_CORPUS_DIR "/xls/lo_features.xls");
    const ToolRun run = xlsdump({"--formulas", book});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), QString::fromUtf8("name:CotaTVA\t='Situație lunară'!$I$9"));
    // The last line alone would not show that the name is printed just once.
    EXPECT_EQ(lines.filter(QRegularExpression("^name:")).size(), 1);
}

TEST(XlsdumpFormulas, MissingFileIsOneLineAndStatusOne)
{
    const ToolRun run = xlsdump({"--formulas", "/nonexistent/book.xls"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
}

TEST(XlsdumpFormulas, AReferenceToAnotherWorkbookReadsAsTheEngineRendersIt)
{
    // LibreOffice stored the other workbook's path with its folder; the tool
    // shows it as the engine renders the cell's formula, separators and all.
    const ToolRun run = xlsdump(
        {"--formulas", QStringLiteral(QUENTA_SOURCE_DIR "/tests/corpus/xls/lo_external_reference.xls")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("Foaie!A1\t='\\data\\date.xls'!C2*2\n"
                                      "Foaie!B1\t=SUM('\\data\\date.xls'!A1:B3)\n"));
}
