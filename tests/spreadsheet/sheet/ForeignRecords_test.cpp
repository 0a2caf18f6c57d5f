// Workbooks holding records as other writers put them (made by
// tests/corpus/sources/foreign_records.py): ROW records declaring the column
// span (0, 0), two records for one cell, a FORMULA under its old id, drawing
// data continued in CONTINUE records after OBJ and TXO. Each is read, saved
// and filled through the workbook model, and compared with what python3-xlrd
// reads.
#include "Sheet_fixture.h"

#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/cfb/TXlsStorageList.h"
#include "spreadsheet/cfb/WorkbookStorage.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace spreadsheet;
using namespace sheet_test;

namespace {

const QString Corpus = QStringLiteral(QUENTA_CORPUS_DIR "/xls/");

// Cell lines of both readers in one form: numbers compare as numbers,
// formats are the corpus tests' business, and a formula cell is only there
// (a save works out the results the other writer left empty).
QStringList Comparable(const QString &text, const QSet<QString> &formulas)
{
    QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    for (QString &line : lines) {
        QStringList fields = line.split('\t');
        if (fields.size() != 4)
            continue;
        if (formulas.contains(fields[0])) {
            line = fields[0] + QStringLiteral("\tformula");
            continue;
        }
        if (fields[1] == "n")
            fields[2] = QString::number(fields[2].toDouble(), 'g', 17);
        fields[3] = QStringLiteral("?");
        line = fields.join('\t');
    }
    return lines;
}

QString OurDump(const QString &file)
{
    const ToolRun run = Xlsdump({"--cells", file});
    EXPECT_EQ(run.status, 0) << file.toStdString() << ": " << run.err.toStdString();
    return run.out;
}

// The places of the formula cells xlsdump finds in a workbook.
QSet<QString> FormulaCells(const QString &file)
{
    QSet<QString> places;
    for (const QString &line : OurDump(file).split('\n', Qt::SkipEmptyParts))
        if (line.section('\t', 1, 1).startsWith('f'))
            places.insert(line.section('\t', 0, 0));
    return places;
}

QStringList XlrdCells(const QString &file, const QSet<QString> &formulas)
{
    const ToolRun run = RunTool("/usr/bin/python3",
                                {QStringLiteral(QUENTA_SOURCE_DIR "/tests/spreadsheet/sheet/xlrdcheck.py"),
                                 QStringLiteral("cells"), file});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    return Comparable(run.out, formulas);
}

QStringList OurCells(const QString &file, const QSet<QString> &formulas)
{
    return Comparable(OurDump(file), formulas);
}

std::vector<std::uint8_t> WorkbookOf(const QString &file)
{
    TXlsStorageList kept;
    TOle2Storage storage(file.toStdString(), false, TOle2Storage::Mode::Read);
    return WorkbookStorage::Open(storage, kept);
}

TEST(ForeignRecords, EveryCellIsReadAndSavedAsXlrdReadsIt)
{
    const char *books[] = {
        "xlwt_zero_spans.xls",      // ROW records with the span (0, 0)
        "xlwt_duplicate_cells.xls", // a BLANK, then a value for the same cell
        "xlwt_formula_0406.xls",    // a FORMULA with the old id
        "lo_drawing_continue.xls",  // drawing data in CONTINUE after OBJ and TXO
    };
    for (const char *name : books) {
        SCOPED_TRACE(name);
        const QString book = Corpus + name;
        const QSet<QString> formulas = FormulaCells(book);
        const QStringList reference = XlrdCells(book, formulas);
        ASSERT_FALSE(reference.isEmpty());
        EXPECT_EQ(OurCells(book, formulas), reference);

        // Opened and saved through the workbook model.
        QTemporaryDir dir;
        const QString saved = dir.filePath("saved.xls");
        const ToolRun run = XlsdumpFill(book, saved, "");
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(XlrdCells(saved, formulas), reference);
        EXPECT_EQ(OurCells(saved, formulas), reference);
    }
}

TEST(ForeignRecords, FillingAWorkbookWithZeroSpansKeepsEveryCell)
{
    const QString book = Corpus + "xlwt_zero_spans.xls";
    QTemporaryDir dir;
    const QString filled = dir.filePath("filled.xls");
    const ToolRun run = XlsdumpFill(book, filled, "sheet 2\nvalue 14 2 n 99\nsheet 1\nvalue 2 6 s nou\n");
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QSet<QString> formulas = FormulaCells(book);
    const QStringList expected = XlrdCells(book, formulas);
    ASSERT_GT(expected.size(), 200);
    const QStringList seen = XlrdCells(filled, formulas);
    for (const QString &line :
         {QStringLiteral("Date!F2\ts\tnou\t?"), QStringLiteral("Fara coloana A!B14\tn\t99\t?")})
        EXPECT_TRUE(seen.contains(line)) << line.toStdString();
    for (const QString &line : expected)
        EXPECT_TRUE(seen.contains(line)) << "lost: " << line.toStdString();
    EXPECT_EQ(seen.size(), expected.size() + 2);
}

TEST(ForeignRecords, TextExportTakesItsColumnsFromTheCells)
{
    const QString book = Corpus + "xlwt_zero_spans.xls";
    QTemporaryDir dir;
    const QString csv = dir.filePath("foaie.csv");
    const ToolRun run = XlsdumpFill(book, csv, "sheet 2\n", {"--as", "csv"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(file.readAll()).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 12);
    for (int r = 0; r < 12; ++r) {
        // Columns A and B are empty; C..F hold r x 10 + column.
        const QStringList fields = lines[r].split(',');
        ASSERT_EQ(fields.size(), 6) << lines[r].toStdString();
        EXPECT_EQ(fields[0], "");
        EXPECT_EQ(fields[2], QString::number(r * 10 + 2));
        EXPECT_EQ(fields[5], QString::number(r * 10 + 5));
    }
}

TEST(ForeignRecords, DrawingDataAfterObjectsIsReadAndSavedAsUsual)
{
    // The same drawings as lo_features.xls, whose pieces after OBJ and TXO
    // are CONTINUE records: the layout reads the same, and a save writes
    // them as the engine writes any drawing, byte for byte the same.
    const QString patched = Corpus + "lo_drawing_continue.xls", plain = Corpus + "lo_features.xls";
    const ToolRun ours = Xlsdump({"--layout", patched}), theirs = Xlsdump({"--layout", plain});
    ASSERT_EQ(ours.status, 0) << ours.err.toStdString();
    EXPECT_EQ(ours.out, theirs.out);
    EXPECT_TRUE(ours.out.contains("note")) << ours.out.toStdString();

    QTemporaryDir dir;
    const QString a = dir.filePath("a.xls"), b = dir.filePath("b.xls");
    ASSERT_EQ(XlsdumpFill(patched, a, "").status, 0);
    ASSERT_EQ(XlsdumpFill(plain, b, "").status, 0);
    EXPECT_EQ(WorkbookOf(a), WorkbookOf(b));
}

TEST(ForeignRecords, AFormulaUnderTheOldIdIsAFormula)
{
    const ToolRun run = Xlsdump({"--formulas", Corpus + "xlwt_formula_0406.xls"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Foaie!A2\t=A1+B1")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Foaie!B2\t=SUM(A1:B1)*2")) << run.out.toStdString();
}

} // namespace
