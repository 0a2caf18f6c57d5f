// The spreadsheet template filler: marker matching, the band filled from rows,
// the invoice lines written twice, the report names and the save, read back by xlrd.
#include "documents/xls/TExportXLSModel.h"

#include "DocumentsTest.h"
#include "FullDisk.h"
#include "Workstation.h"
#include "Xls_fixture.h"
#include "platform/file/Temporaries.h"
#include "platform/sql/Database.h"
#include "spreadsheet/file/TExcelFile.h"
#include "spreadsheet/file/TZuzImport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <set>

using documents::MemoryRows;
using documents::TExportXLSModel;
using documents_test::cellValues;
using documents_test::MakeWorkbook;
using documents_test::money;

namespace {

// Each test runs on a new fixture object and so gets a folder of its own, which holds the template
// and the reports and is removed when the test ends.
class XlsFiller : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.path() + u'/' + name; }
    // Opens a template of the given cells in model.
    void open(TExportXLSModel &model, const std::vector<documents_test::TemplateCell> &cells)
    {
        // The template is written again under the same name at each call, so a test that opens
        // several models never reads cells left by an earlier one.
        MakeWorkbook(path(QStringLiteral("model.xls")), cells);
        // ASSERT_TRUE in a helper leaves just the helper. A test goes on after a template that
        // failed to open, and its later checks then fail too.
        ASSERT_TRUE(model.OpenTemplate(path(QStringLiteral("model.xls"))));
    }
    // Saves without showing the report and gives the cells back as "A1=text" entries. It reads the
    // sheet "Raport", so it suits a report that stays on one sheet: a band that runs over gives
    // "Raport 1", "Raport 2" and so on.
    QStringList saved(TExportXLSModel &model)
    {
        const auto result = model.SaveAndShow(dir.path(), false);
        EXPECT_FALSE(result.path.isEmpty()) << result.message.toStdString();
        return cellValues(result.path, QStringLiteral("Raport"));
    }
};

TEST_F(XlsFiller, MarkersMatchTheWholeCellWithoutRegardToCaseOrBlanks)
{
    TExportXLSModel model;
    // " #nume " and "#NUME" are hits for "#Nume", since case and outer blanks don't count.
    // "#NUME2" and "x #NUME" are not, because the marker has to be the whole cell.
    open(model, {{1, 1, " #nume "},
                 {1, 2, "#NUME2"},
                 {1, 3, "x #NUME"},
                 {2, 1, "#NUME"},
                 {3, 1, "#SUMA"},
                 {4, 1, "#SUMA"},
                 {5, 1, "#NR"}});
    // Quotes, a backslash and a letter outside Latin-1 must reach the sheet as they are, neither
    // escaped nor replaced.
    model.ReplaceText(QStringLiteral("#Nume"), QStringLiteral("Ana \"Mare\" \\ \u0219"));
    // The 4 is the first row that may be changed: the "#SUMA" in row 3 stays in the report as
    // text, and the one in row 4 becomes 2.5.
    model.ReplaceFloatFrom(QStringLiteral("#SUMA"), 4, 2.5);
    model.ReplaceCurr(QStringLiteral("#NR"), money("-12.34"));
    EXPECT_EQ(saved(model), (QStringList{"A1=Ana \"Mare\" \\ \u0219", "B1=#NUME2", "C1=x #NUME",
                                         "A2=Ana \"Mare\" \\ \u0219", "A3=#SUMA", "A4=2.5", "A5=-12.34"}));
}

TEST_F(XlsFiller, BandRowsFromMemoryWithNumberingMeterKindsDatesAndZeroAsEmpty)
{
    TExportXLSModel model;
    // "#DBF" marks row 2 as the band row. Three records take rows 2 to 4 and push "Total" from row
    // 3 to row 5; the marker's own cell comes out empty, so no G cell is expected.
    open(model, {{1, 1, "Lista"},
                 {2, 1, "%nrcrt"},
                 {2, 2, " #nume "},
                 {2, 3, "#TIP"},
                 {2, 4, "#SUMA", "0.00"},
                 {2, 5, "#DATA", "dd.mm.yyyy"},
                 {2, 6, "fix"},
                 {2, 7, "#DBF"},
                 {2, 8, "#NUMEX"},
                 {3, 1, "Total"}});
    // The kinds 0, 1 and 2 under TIP come out as PAUSAL, INDIVIDUAL and COMUN, whether they arrive
    // as whole numbers or as a double. The sum 0.0 and the null date leave their cells out, hence
    // no D3 and no E4.
    MemoryRows rows({"NUME", "TIP", "SUMA", "DATA"},
                    {{std::string("Pop"), std::int64_t(0), 12.5, std::string("2026-03-05")},
                     {std::string("Ion"), std::int64_t(1), 0.0, std::string("2026-03-06")},
                     {std::string("Dan"), 2.0, std::int64_t(3), platform::Value{}}});
    // Without this the dates would be plain texts. The name is given in small letters though the
    // column is DATA, and 2026-03-05 becomes the sheet's day number 46086.
    rows.dateColumns = {QStringLiteral("data")};
    EXPECT_EQ(model.FillFromDataSet(rows), 3);
    // "#NUMEX" names no column of the rows, so it is copied as it stands into each band row, just
    // like the fixed text "fix".
    EXPECT_EQ(saved(model),
              (QStringList{"A1=Lista", "A2=1",      "B2=Pop",  "C2=PAUSAL", "D2=12.5",       "E2=46086",
                           "F2=fix",   "H2=#NUMEX", "A3=2",    "B3=Ion",    "C3=INDIVIDUAL", "E3=46087",
                           "F3=fix",   "H3=#NUMEX", "A4=3",    "B4=Dan",    "C4=COMUN",      "D4=3",
                           "F4=fix",   "H4=#NUMEX", "A5=Total"}));
}

// A long band keeps each text once however many cells show it: every cell still gets its own
// text or number, texts told apart by one character or a case, numbers beside texts.
TEST_F(XlsFiller, ABandHoldingEachTextOnceGivesEveryCellItsOwnValue)
{
    TExportXLSModel model;
    open(model, {{1, 1, "%NRCRT"}, {1, 2, "#NUME"}, {1, 3, "#SERIE"}, {1, 4, "#SUMA"}, {1, 5, "#DBF"}});
    // Texts that differ by one letter or just by case: a store that keeps each text once must not
    // take "Ana" and "ana" for the same one.
    const std::string names[] = {"Ana", "Ana\u0219", "ana", "Bob"};
    std::vector<std::vector<platform::Value>> records;
    QStringList expected;
    // The band begins in row 1, so record i lands in row i and its number is i too. Record 4 gives
    // A4=4, B4=Ana and C4=S4, with no D4 because its sum is zero.
    for (int i = 1; i <= 400; ++i) {
        const std::string name = names[std::size_t(i) % std::size(names)];
        // A text of its own every row, so that the texts held grow while the band is read.
        const std::string series = "S" + std::to_string(i);
        // Every fourth sum is zero and leaves its cell out, so empty cells are mixed in among the
        // numbers and texts.
        const double sum = i % 4 == 0 ? 0.0 : i + 0.5;
        records.push_back({name, series, sum});
        const QString row = QString::number(i);
        expected << QStringLiteral("A") + row + u'=' + row << QStringLiteral("B") + row + u'=' + QString::fromStdString(name)
                 << QStringLiteral("C") + row + u'=' + QString::fromStdString(series);
        if (sum != 0)
            expected << QStringLiteral("D") + row + u'=' + QString::number(sum);
    }
    // The records are moved into the rows, so the expected list has to be built in the same loop
    // and not from the records afterwards.
    MemoryRows rows({"NUME", "SERIE", "SUMA"}, std::move(records));
    EXPECT_EQ(model.FillFromDataSet(rows), 400);
    EXPECT_EQ(saved(model), expected);
}

// A band holds most numbers in a word of their own: every number comes back bit for bit, those
// the word cannot give back exactly included, between texts.
TEST(BandValues, EveryNumberComesBackBitForBit)
{
    // 536870911 is 2^29 - 1, and 5368709.11 has the same digits counted in hundredths, so the list
    // stands on both sides of that power of two. 0.1 + 0.2 and 1.0 / 3 have no short decimal form,
    // and the rest are very large, very small or special values.
    const double numbers[] = {1,          -1,         12.34,     -7.01,     0.1 + 0.2,  45000,
                              5368709.11, -5368709.11, 536870911, 536870912, -536870912, 1e300,
                              1e-300,     -0.0,       2.675,     1.0 / 3,   std::numeric_limits<double>::infinity(),
                              std::nan("")};
    documents::BandValues band;
    // The columns are set before the first record. value() takes the position within this list,
    // not the column number: 0 is column 1 and 1 is column 2.
    band.columns = {1, 2};
    for (const double number : numbers) {
        // startRecord comes first, and then one value for each column, in the order of the
        // columns.
        band.startRecord();
        band.addNumber(number);
        // size() already counts the record just started, so the first text is "tb" (1 % 3). The
        // check below therefore uses (i + 1) % 3.
        band.addText(u"t" + std::u16string(1, char16_t(u'a' + band.size() % 3)));
    }
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        SCOPED_TRACE(numbers[i]);
        const auto &number = band.value(i, 0);
        ASSERT_TRUE(std::holds_alternative<double>(number));
        // The bits are compared because == would take -0.0 for 0 and would find a NaN unequal to
        // itself.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(std::get<double>(number)), std::bit_cast<std::uint64_t>(numbers[i]));
        EXPECT_EQ(band.value(i, 1), spreadsheet::Variant(u"t" + std::u16string(1, char16_t(u'a' + (i + 1) % 3))));
    }
}

// A long band's cells are held in blocks of words: each comes back as it went in on either side of
// a block's edge, numbers of every kind and texts alike.
TEST(BandValues, ALongBandComesBackCellByCellAcrossItsBlocks)
{
    constexpr std::size_t records = 200000; // three cells each: some 600,000 words
    // The three numbers of a record are of different kinds: a whole number, hundredths from 0 to
    // 49.99, and a third that no short decimal gives. Record 5001 holds 5001, 0.01 and 5001.333...
    const auto number = [](std::size_t record, std::size_t t) {
        return t == 0 ? double(record) : t == 1 ? double(record % 5000) / 100 : double(record) + 1.0 / 3;
    };
    documents::BandValues band;
    band.columns = {1, 2, 3, 4};
    for (std::size_t r = 0; r < records; ++r) {
        band.startRecord();
        for (std::size_t t = 0; t < 3; ++t)
            band.addNumber(number(r, t));
        // The seven letters take turns, so a few texts are shared by many records and stand right
        // after the numbers.
        band.addText(u"n" + std::u16string(1, char16_t(u'a' + r % 7)));
    }
    ASSERT_EQ(band.size(), records);
    for (std::size_t r = 0; r < records; ++r) {
        // ASSERT stops at the first wrong cell; with EXPECT a shifted block could print a failure
        // for each of up to 800,000 cells.
        for (std::size_t t = 0; t < 3; ++t)
            ASSERT_EQ(band.value(r, t), spreadsheet::Variant(number(r, t))) << r << " " << t;
        ASSERT_EQ(band.value(r, 3), spreadsheet::Variant(u"n" + std::u16string(1, char16_t(u'a' + r % 7)))) << r;
    }
}

TEST_F(XlsFiller, NoRecordsLeaveTheSheetWithoutTheBandRow)
{
    TExportXLSModel model;
    // Row 2 is the band row. With nothing to put in it, it is taken out altogether, markers
    // included, and "Total" moves up from row 3 to row 2.
    open(model, {{1, 1, "Lista"}, {2, 1, "%NRCRT"}, {2, 2, "#DBF"}, {3, 1, "Total"}});
    MemoryRows rows({"NUME"}, {});
    // Zero means a band filled with no records, which is a good report. A band that is refused
    // gives -1 instead.
    EXPECT_EQ(model.FillFromDataSet(rows), 0);
    EXPECT_EQ(saved(model), (QStringList{"A1=Lista", "A2=Total"}));
}

// A band that would run past the sheet's last row goes on on copies of the sheet, named in order;
// one that would pass the workbook's sheets is not written at all: the caller refuses the report
// with its message instead of the engine failing half way.
TEST_F(XlsFiller, ABandPastTheLastRowGoesOnOnTheNextSheet)
{
    // With nothing under the band the sheet can be filled to its end; with three rows under it,
    // room has to be kept for them on each sheet.
    for (const int rowsBelow : {0, 3}) {
        SCOPED_TRACE(rowsBelow);
        TExportXLSModel model;
        // The band row 65530, with rowsBelow rows under it: 6 - rowsBelow band rows fit a sheet
        // (the band row stays while they are copied in).
        std::vector<documents_test::TemplateCell> cells{
            {1, 1, "Lista"}, {65530, 1, "%NRCRT"}, {65530, 2, "#NUME"}, {65530, 3, "#DBF"}};
        for (int r = 1; r <= rowsBelow; ++r)
            cells.push_back({65530 + r, 1, "Total"});
        open(model, cells);
        // A sheet ends at row 65536, so seven rows are left from 65530 on. One goes to the band
        // row itself and rowsBelow to the totals: 6 records fit with none below, 3 with three
        // below.
        const int fitting = 6 - rowsBelow;
        // One record more than all the sheets of a workbook can take, the smallest number that has
        // to be refused.
        std::vector<std::vector<platform::Value>> many(
            std::size_t(fitting * documents::WorkbookSheetLimit + 1), {std::string("x")});
        MemoryRows tooMany({"NUME"}, many);
        EXPECT_EQ(model.FillFromDataSet(tooMany), -1);
        // After the refusal the template must be as it was: the same last row and still one sheet,
        // with no copies left from a try.
        EXPECT_EQ(model.Cells().MaxRow(), 65530 + rowsBelow);
        EXPECT_EQ(model.Cells().Workbook()->SheetCount(), 1);

        // The same model is filled again without opening the template anew, which works just
        // because the refusal changed nothing. One record over a sheet's room is the least that
        // needs a second sheet.
        many.resize(std::size_t(fitting + 1));
        MemoryRows oneMore({"NUME"}, many);
        EXPECT_EQ(model.FillFromDataSet(oneMore), fitting + 1);
        const auto result = model.SaveAndShow(dir.path(), false);
        ASSERT_FALSE(result.path.isEmpty()) << result.message.toStdString();
        const QStringList first = cellValues(result.path, QStringLiteral("Raport 1"));
        const QStringList second = cellValues(result.path, QStringLiteral("Raport 2"));
        // The last band row of the first sheet. With none below, record 6 is in row 65535; with
        // three below, record 3 is in row 65532.
        EXPECT_TRUE(first.contains(QStringLiteral("A%1=%2").arg(65529 + fitting).arg(fitting)))
            << first.join(u' ').toStdString();
        // The next sheet: the template's rows again, the numbering running on.
        EXPECT_TRUE(second.contains(QStringLiteral("A1=Lista"))) << second.join(u' ').toStdString();
        // The one record left over is number 7 or 4, depending on rowsBelow, and stands in the
        // band's first row.
        EXPECT_TRUE(second.contains(QStringLiteral("A65530=%1").arg(fitting + 1)))
            << second.join(u' ').toStdString();
        // No further record follows: the second sheet is not padded with rows numbered past the
        // last one.
        EXPECT_FALSE(second.contains(QStringLiteral("A65531=%1").arg(fitting + 2)));
    }
}

// A band over many sheets: each finished sheet waits for the save in the scratch folder, and the
// workbook is the one the sheets held in memory make, byte for byte; nothing stays behind.
TEST_F(XlsFiller, FinishedSheetsWaitingInScratchFilesMakeTheSameWorkbook)
{
    const QString scratch = path(QStringLiteral("Temp"));
    ASSERT_TRUE(QDir().mkpath(scratch));
    // fullScratch: the disk refuses the scratch files (not the report): the sheets stay in memory.
    const auto written = [&](const QString &tempFolder, const QString &folder, bool fullScratch = false) {
        TExportXLSModel model;
        // The folder has to be known before the band is filled, since that is when the finished
        // sheets are put aside.
        model.SetTempFolder(tempFolder);
        // Four band rows a sheet, a total under the band: 30 records take eight sheets.
        open(model, {{1, 1, "Lista"},
                     {65530, 1, "%NRCRT"},
                     {65530, 2, "#NUME"},
                     {65530, 3, "#SUMA"},
                     {65530, 4, "#DBF"},
                     {65531, 1, "Total"},
                     {65531, 3, "=SUM(C65530:C65530)"}});
        // Each record has a text of its own, from thirty x's down to one, so a sheet mixed up with
        // another would change the bytes. The first sum is zero and leaves its cell empty.
        std::vector<std::vector<platform::Value>> records;
        for (int i = 0; i < 30; ++i)
            records.push_back({std::string("nume ") + std::string(std::size_t(30 - i), 'x'), 1.25 * i});
        MemoryRows rows({"NUME", "SUMA"}, records);
        {
            // The cap lasts as long as this block. It is lifted before SaveAndShow, so that it
            // hits the scratch files and not the report.
            std::optional<quenta_test::FileSizeCap> full;
            if (fullScratch)
                full.emplace(16);
            // Scratch files that cannot be written must not fail the fill: the count is 30 with
            // the cap as well.
            EXPECT_EQ(model.FillFromDataSet(rows), 30);
        }
        EXPECT_TRUE(QDir().mkpath(path(folder)));
        const auto result = model.SaveAndShow(path(folder), false);
        // ASSERT cannot be used here because it returns without a value, and this lambda returns
        // the file's bytes.
        EXPECT_FALSE(result.path.isEmpty()) << result.message.toStdString();
        QFile file(result.path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    // The three runs differ in nothing but the place where sheets wait, and each saves into a
    // folder of its own. The first gives the bytes the other two are held against.
    const QByteArray inMemory = written(QString(), QStringLiteral("memory"));
    const QByteArray spilled = written(scratch, QStringLiteral("spilled"));
    const QByteArray refused = written(scratch, QStringLiteral("refused"), true);
    ASSERT_FALSE(inMemory.isEmpty());
    // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print both workbooks.
    EXPECT_TRUE(spilled == inMemory);
    EXPECT_TRUE(refused == inMemory);
    // The models are gone by now, since each lived inside its call of written. Hidden files are
    // listed too, so a leftover with a dotted name is found.
    EXPECT_TRUE(QDir(scratch).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << QDir(scratch).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u' ').toStdString();
}

TEST_F(XlsFiller, ATotalStartingAboveTheBandCoversTheFilledRows)
{
    TExportXLSModel model;
    // The sum starts at the title row, above the band, and ends at the band row. Three records
    // take rows 2 to 4, so the formula moves from row 3 to row 5 and its range grows from A1:A2 to
    // A1:A4.
    open(model, {{1, 1, "Suma"}, {2, 1, "#SUMA"}, {2, 2, "#DBF"}, {3, 1, "=SUM(A1:A2)"}});
    MemoryRows rows({"SUMA"}, {{2.0}, {3.0}, {4.5}});
    model.FillFromDataSet(rows);
    const auto result = model.SaveAndShow(dir.path(), false);
    ASSERT_FALSE(result.path.isEmpty());
    // The formula's text is looked up by opening the saved file in a second model, so what is
    // checked is what reached the disk.
    TExportXLSModel check;
    ASSERT_TRUE(check.OpenTemplate(result.path));
    EXPECT_EQ(check.Cells().Workbook()->GetCellFormula(5, 1), QStringLiteral("=SUM(A1:A4)"));
}

TEST_F(XlsFiller, BandFromAStatementBeingRead)
{
    platform::Database db(QDir::toNativeSeparators(dir.path()).toStdString());
    // The column names come from the first SELECT of the union. The bound 1 and the literal 2
    // under TIP come out as INDIVIDUAL and COMUN, as they do for rows held in memory.
    platform::Statement query = db.prepare("SELECT 'Ana' AS NUME, ? AS TIP UNION ALL SELECT 'Bob', 2");
    query.bind(1, std::int64_t(1));
    TExportXLSModel model;
    open(model, {{1, 1, "%NRCRT"}, {1, 2, "#NUME"}, {1, 3, "#TIP"}, {1, 4, "#DBF"}});
    // The query must stay alive until the band is filled, because its records are read during the
    // fill.
    documents::StatementRows rows(query);
    EXPECT_EQ(model.FillFromDataSet(rows), 2);
    EXPECT_EQ(saved(model), (QStringList{"A1=1", "B1=Ana", "C1=INDIVIDUAL", "A2=2", "B2=Bob", "C2=COMUN"}));
}

TEST_F(XlsFiller, LinesWrittenIntoTwoTablesByTwoCalls)
{
    TExportXLSModel model;
    // Two lines go in at the first marker, in rows 2 and 3. "Total" moves from row 3 to 4, "Copia
    // 2" from 5 to 6 and the second marker from 6 to 7. That marker is in small letters and still
    // counts.
    open(model, {{1, 1, "Copia 1"}, {2, 10, "#DBF"}, {3, 1, "Total"}, {5, 1, "Copia 2"}, {6, 10, "#dbf"}});
    model.ClearLines();
    // The price includes the 9% tax. 3 at 10 make 30, which splits into 27.52 without tax and 2.48
    // of tax; the unit price is 10 / 1.09 = 9.17. The 27.52 comes from the total, as 3 x 9.17
    // would give 27.51.
    ASSERT_TRUE(
        model.AddLine(QStringLiteral("Apa"), QStringLiteral("mc"), money("3"), money("10"), money("9")));
    ASSERT_TRUE(
        model.AddLine(QStringLiteral("Canal"), QStringLiteral("luna"), money("1"), money("5"), money("9")));
    // Each call uses up one "#DBF" marker and writes the same lines again, since writing does not
    // clear them. The third call finds no marker left and returns false.
    EXPECT_TRUE(model.WriteLines(1));
    EXPECT_TRUE(model.WriteLines(1));
    EXPECT_FALSE(model.WriteLines(1));
    const QStringList first{"A2=1", "B2=Apa",   "E2=mc",   "F2=3", "G2=9.17", "H2=27.52", "I2=2.48",
                            "A3=2", "B3=Canal", "E3=luna", "F3=1", "G3=4.59", "H3=4.59",  "I3=0.41"};
    QStringList second;
    for (const QString &cell : first) {
        // The second table has the same cells five rows lower, so "A2=1" becomes "A7=1". The
        // replacement is sound because no value here contains "=".
        QString moved = cell;
        moved.replace(QStringLiteral("2="), QStringLiteral("7="))
            .replace(QStringLiteral("3="), QStringLiteral("8="));
        second << moved;
    }
    const QStringList expected =
        QStringList{"A1=Copia 1"} + first + QStringList{"A4=Total", "A6=Copia 2"} + second;
    EXPECT_EQ(saved(model), expected);
}

TEST_F(XlsFiller, ReportNamesSkipHeldFilesAndEndAtOneHundred)
{
    const QString folder = dir.path();
    EXPECT_EQ(TExportXLSModel::FreeOutputName(folder), folder + QStringLiteral("/Rap0.xls"));
    // The unnamed QFile is closed at the end of the statement and leaves an empty file behind.
    QFile(path(QStringLiteral("Rap0.xls"))).open(QIODevice::WriteOnly);
    // A report that merely exists may be replaced; it is this lock file, named as LibreOffice
    // names its own, that makes Rap0 count as open and moves the search on to Rap1.
    QFile(path(QStringLiteral(".~lock.Rap0.xls#"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(TExportXLSModel::FreeOutputName(folder), folder + QStringLiteral("/Rap1.xls"));
    // Looking for a name must not remove or rename the report that is passed over.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Rap0.xls"))));
    // Together with Rap0 from above, the names up to Rap100 are now all held, and the search gives
    // up instead of going on to Rap101.
    for (int n = 1; n <= 100; ++n) {
        QFile(path(QStringLiteral("Rap%1.xls").arg(n))).open(QIODevice::WriteOnly);
        QFile(path(QStringLiteral(".~lock.Rap%1.xls#").arg(n))).open(QIODevice::WriteOnly);
    }
    EXPECT_EQ(TExportXLSModel::FreeOutputName(folder), QString());

    // No free name: the workbook is closed, nothing written, the caller told why.
    TExportXLSModel model;
    open(model, {{1, 1, "#X"}});
    // Showing is asked for, but with no file written there is nothing to show; the result carries
    // just the message.
    const auto result = model.SaveAndShow(folder, true);
    EXPECT_EQ(result.path, QString());
    EXPECT_EQ(result.message, QStringLiteral("\rNu pot scrie in ") + QDir::toNativeSeparators(folder) + u'!');
    EXPECT_EQ(model.LastOutputName(), QString());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Rap100.xls.part"))));
}

// Workstations sharing the program folder save their reports at the same moment: each takes a
// name of its own, and each file is its own workbook, whole, while the workstations run.
TEST_F(XlsFiller, WorkstationsSavingAtOnceEachGetTheirOwnWholeWorkbook)
{
    // The template is made once, before any workstation starts, because all of them read the same
    // file.
    MakeWorkbook(path(QStringLiteral("model.xls")), {{1, 1, "#X"}, {2, 1, "#NUME"}, {2, 2, "#DBF"}});
    const QString folder = path(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(folder));
    constexpr int stations = 6;
    // The gates count their openings: start and leave are opened once for each workstation, while
    // saved is opened by each workstation and waited for six times.
    const test_support::Gate start;
    const test_support::Gate saved;
    const test_support::Gate leave;
    std::vector<std::unique_ptr<test_support::Workstation>> running;
    for (int k = 0; k < stations; ++k) {
        // A workstation hands back just a number: 0 saved, 1 no report, 2 template not opened, 3
        // its note not written. The path and the message therefore travel in a text file of its
        // own.
        running.push_back(std::make_unique<test_support::Workstation>(
            [&, k] {
                TExportXLSModel model;
                if (!model.OpenTemplate(path(QStringLiteral("model.xls"))))
                    return 2;
                model.ReplaceText(QStringLiteral("#X"), QStringLiteral("statia %1").arg(k));
                // Enough rows that the writes overlap.
                MemoryRows rows({"NUME"}, std::vector<std::vector<platform::Value>>(3000, {std::string("x")}));
                model.FillFromDataSet(rows);
                const auto result = model.SaveAndShow(folder, false);
                QFile out(path(QStringLiteral("statia%1.txt").arg(k)));
                if (!out.open(QIODevice::WriteOnly))
                    return 3;
                out.write((result.path + u'\n' + result.message).toUtf8());
                out.close();
                // Each workstation keeps its report while it runs.
                saved.open();
                leave.wait();
                return result.path.isEmpty() ? 1 : 0;
            },
            &start));
        ASSERT_TRUE(running.back()->started());
    }
    // No workstation begins before all six are running, so that their searches for a free name
    // meet.
    start.open(stations);
    for (int k = 0; k < stations; ++k)
        ASSERT_TRUE(saved.wait());
    // The workstations are let go once all six have saved, so no name becomes free because its
    // owner has already ended.
    leave.open(stations);
    std::set<QString> names;
    for (int k = 0; k < stations; ++k) {
        SCOPED_TRACE(k);
        const int status = running[std::size_t(k)]->finish();
        QFile told(path(QStringLiteral("statia%1.txt").arg(k)));
        ASSERT_TRUE(told.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(told.readAll()).split(u'\n');
        EXPECT_EQ(status, 0) << lines.value(1).toStdString();
        const QString written = lines.value(0);
        ASSERT_FALSE(written.isEmpty());
        // insert gives false for a path already in the set, which would mean that two workstations
        // took the same name.
        EXPECT_TRUE(names.insert(written).second) << written.toStdString();
        const QStringList cells = cellValues(written, QStringLiteral("Raport"));
        // One title cell and 3000 band rows, in rows 2 to 3001. A workbook cut short or mixed with
        // another would miss the count or the last cell.
        ASSERT_EQ(cells.size(), 3001) << written.toStdString();
        EXPECT_EQ(cells.first(), QStringLiteral("A1=statia %1").arg(k));
        EXPECT_EQ(cells.last(), QStringLiteral("A3001=x"));
    }
    EXPECT_EQ(int(names.size()), stations);
    // Hidden files are counted too: six reports and nothing else, with no ".part" or lock file
    // left over.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), stations);
}

// A report name whose ".part" a live workstation holds is passed over and its claim left alone;
// one that a workstation which died left behind is taken over.
TEST_F(XlsFiller, ANameHeldByALiveWorkstationIsPassedOverAndOneLeftByADeadOneTakenOver)
{
    MakeWorkbook(path(QStringLiteral("model.xls")), {{1, 1, "#X"}});
    for (const bool alive : {true, false}) {
        SCOPED_TRACE(alive);
        // A new folder for each pass, so that Rap0 is the first name tried both times.
        QTemporaryDir folder;
        const QString part = folder.filePath(QStringLiteral("Rap0.xls.part"));
        const test_support::Gate ready;
        const test_support::Gate leave;
        test_support::Workstation other([&] {
            // The claim belongs to the other workstation and lasts while it runs. ready is opened
            // after the claim is taken, so the save below cannot come before it.
            platform::NameClaim claim = platform::NameClaim::take(QFile::encodeName(part).toStdString());
            ready.open();
            if (alive)
                leave.wait();
            return claim.held() ? 0 : 1;
        });
        ASSERT_TRUE(ready.wait());
        // For the dead one, finish() makes sure the workstation has ended before the save begins;
        // otherwise its claim could still be live.
        if (!alive)
            EXPECT_EQ(other.finish(), 0);

        TExportXLSModel model;
        ASSERT_TRUE(model.OpenTemplate(path(QStringLiteral("model.xls"))));
        model.ReplaceText(QStringLiteral("#X"), QStringLiteral("aici"));
        const auto result = model.SaveAndShow(folder.path(), false);
        EXPECT_EQ(result.path, folder.filePath(alive ? QStringLiteral("Rap1.xls") : QStringLiteral("Rap0.xls")))
            << result.message.toStdString();
        EXPECT_EQ(cellValues(result.path, QStringLiteral("Raport")), QStringList{QStringLiteral("A1=aici")});
        // The live workstation's ".part" must still be there, while the one left behind is gone
        // once the save has taken the name and finished.
        EXPECT_EQ(QFile::exists(part), alive);
        leave.open();
        EXPECT_EQ(other.finish(), 0);
    }
}

TEST_F(XlsFiller, SavedWorkbookIsShownThroughTheDesktop)
{
    const QString record = path(QStringLiteral("opened.txt"));
    // With this variable set, the path handed to the desktop is written to the record file, where
    // the test can read it.
    qputenv("QUENTA_OPEN_RECORD", QFile::encodeName(record));
    TExportXLSModel model;
    open(model, {{1, 1, "#X"}});
    QFile(path(QStringLiteral("Rap0.xls"))).open(QIODevice::WriteOnly); // an old report, replaced
    const auto result = model.SaveAndShow(dir.path(), true);
    // It is unset right after the save, because the environment belongs to the whole process and
    // would reach the tests that follow.
    qunsetenv("QUENTA_OPEN_RECORD");
    EXPECT_EQ(result.path, path(QStringLiteral("Rap0.xls")));
    QFile opened(record);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(opened.readAll()).trimmed(), result.path);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
}

TEST_F(XlsFiller, TemplateMessages)
{
    TExportXLSModel model;
    // The message names the file without its folder.
    EXPECT_EQ(documents::OpenTemplateMessage(model, path(QStringLiteral("Lipsa.xls"))),
              QStringLiteral("\rNu gasesc modelul Lipsa.xls!"));
    // The file exists but is not a workbook, so the refusal has to come from reading it and not
    // from looking for it.
    QFile text(path(QStringLiteral("Text.xls")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("nu este un registru\n");
    text.close();
    const QString message = documents::OpenTemplateMessage(model, text.fileName());
    EXPECT_TRUE(message.startsWith(QStringLiteral("\rModelul Text.xls nu poate fi folosit:\r")))
        << message.toStdString();
    // The fixed beginning is 39 characters long, so more than 40 means that a reason follows it.
    EXPECT_GT(message.size(), 40);
    EXPECT_FALSE(model.Loaded());
}

} // namespace
