// Each report's workbook written from the program's own template over a small folder and
// read back by xlrd: its single-value cells, its band and its totals' ranges; and the stops:
// a missing template, a band beyond one sheet.
#include "documents/reports/ReportWorkbooks.h"

#include "DocumentsTest.h"
#include "billing/CashRegister.h"
#include "documents/printing/Listings.h"
#include "documents/reports/BalanceRows.h"
#include "documents/reports/PeriodRows.h"
#include "documents/reports/SalesJournal.h"
#include "frame/core/SettingsStore.h"
#include "reports_fixture.h"

#include "frame/core/Folders.h"
#include "frame/core/Templates.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace documents;
using reports_test::ReportsData;

namespace {

// Each line "Sheet!A1<TAB>type<TAB>value<TAB>format" of xls_cells.py, by cell name.
QMap<QString, QString> readCells(const QString &path)
{
    // The sheet name is dropped from the key: "Incasari!A7", a tab, then "number", "1" and "0"
    // becomes key A7 with the last three still joined by tabs. In a workbook of several sheets a
    // later sheet's A7 would replace an earlier one, so the test of the two-sheet list reads its
    // sheets another way.
    QMap<QString, QString> cells;
    for (const QString &line : documents_test::xlsCells(path)) {
        const qsizetype bang = line.indexOf(u'!'), tab = line.indexOf(u'\t');
        cells.insert(line.mid(bang + 1, tab - bang - 1), line.mid(tab + 1));
    }
    return cells;
}

// Gives the text xlsdump prints for the workbook's formulas. Callers search it for "!G9", a tab
// and the formula; the leading "!" ends the sheet name, so that G9 cannot match inside a longer
// cell name such as AG9.
QString formulas(const QString &path)
{
    QProcess run;
    run.start(QStringLiteral(QUENTA_BINARY_DIR "/bin/xlsdump"), {QStringLiteral("--formulas"), path});
    // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void. If the
    // tool does not start or takes over a minute, the test fails here and the searches that follow
    // run on whatever was printed.
    EXPECT_TRUE(run.waitForFinished(60000));
    return QString::fromUtf8(run.readAllStandardOutput());
}

// Holds bare pointers, so the texts must outlive the call to expectCells. Literals do, and so does
// a c_str() of a temporary string written inside the call's own argument list.
struct Expected
{
    const char *cell;
    const char *value; // "type<TAB>value<TAB>format"
};

// A cell the reader did not return compares as "<empty>", so a caller demands an unwritten cell by
// expecting that word. Values are decoded as UTF-8 because names such as Ştefan occur in them.
void expectCells(const QMap<QString, QString> &cells, std::initializer_list<Expected> expected)
{
    for (const Expected &e : expected)
        EXPECT_EQ(cells.value(QString::fromLatin1(e.cell), QStringLiteral("<empty>")),
                  QString::fromUtf8(e.value))
            << e.cell;
}

// Gives the reports a small March 2026 to work on: two consumers, an invoice for each, and three
// collections of different kinds. Templates are read from the data folder and numbered reports
// land in the program folder, so a test can tell what was written from the files found there.
class Workbooks : public ::testing::Test
{
protected:
    Workbooks() : folders(frame::Folders::ForProgram(program.path()))
    {
        folders.setDataFolder(data.path());
        // The data folder has to hold the templates before a report runs;
        // MissingTemplateWritesNothing takes one away again to show what happens without it.
        frame::ExtractTemplates(data.path());
        context.show = false;
        // The quotes in this name and the Ş in the next one check that text passes through the
        // workbook unchanged. The opening balances have opposite signs, so that one consumer ends
        // owing and the other in advance.
        data.addConsumer(1, "Sibiu", "Popa \"Nea\" Ion", 10, "Str. Mare 1", "111");
        data.addConsumer(2, "Arad", "Ştefan Ana", -40, "Str. Mica 2", "222");
        // Date and series run in opposite orders: B 1 is of 1 March and A 7 of 15 March. The
        // register, sorted by date, starts with B 1, while the sales journal starts with A 7, so a
        // mix-up of the two orders shows.
        data.addInvoice(1, "2026-03-01", 79.57, "B", 1, 10, 0, 5.45, 2.18, 3.27, 1);
        data.addInvoice(2, "2026-03-15", 54.5, "A", 7, 10, 0, 5.45, 0, 0, 1);
        // One receipt, one payment order and one cash income, on 2, 3 and 5 March when sorted by
        // day. The receipt mode lists the first and the cash income, the transfer mode the payment
        // order alone.
        data.addReceipt(1, "2026-03-02", 20, 5, 1.5, "C", "CH", 3);
        data.addReceipt(2, "2026-03-05", 30, 0, 0, "O", "OP", 4);
        data.addCash("2026-03-03", "RC", 9, "Ionescu", 12.5);
    }

    // Lists the numbered reports in the program folder. Tests use it to show that a refused report
    // left no file and that a report meant for the temporary folder took no number.
    QStringList reportFiles() const
    {
        return QDir(program.path()).entryList({QStringLiteral("Rap*.xls")}, QDir::Files);
    }

    // Members are built in the order they are declared: folders needs the path of program, and
    // context is made from data, folders and settings. Moving one above what it uses would read an
    // object not yet built.
    QTemporaryDir program;
    ReportsData data;
    frame::Folders folders;
    frame::AdminSettings settings;
    // Tests change settings after this line has run and expect the reports to follow, so the
    // context must keep seeing the fixture's own settings and not an earlier state of them.
    ReportContext context{data.db(), folders, settings};
    const QDate d0{2026, 3, 1};
    const QDate d1{2026, 3, 31};
};

// March 2026 is at 11 %: 54.50 is 49.10 and 5.40; 79.57 is 71.69 and 7.88 (5.40 of water,
// 2.16 of sewerage, 0.32 of subscription).
TEST_F(Workbooks, SalesJournal)
{
    // With VAT left off, the same invoices give a rate of 0 and a base equal to the total, as
    // JournalWithoutVatAndAnEmptyPeriod shows.
    settings.CuTVA = true;
    const DocumentResult result = SalesJournalWorkbook(context, d0, d1);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(result.path, program.path() + QStringLiteral("/Rap0.xls"));
    const auto cells = readCells(result.path);
    // The two invoices fill rows 7 and 8 and push TOTAL from F8 to F9. Date 46096 is the
    // spreadsheet's day number for 15 March 2026. I8 shows that VAT is rounded part by part: 5.40
    // + 2.16 + 0.32 = 7.88, while 79.57 * 11 / 111 taken whole would round to 7.89.
    expectCells(cells, {{"A2", "text\tJURNAL VANZARI\tGeneral"},
                        {"A3", "text\tin perioada 01.03.2026 - 31.03.2026\tGeneral"},
                        {"I4", "text\t11\tGeneral"},
                        {"A7", "number\t1\t0"},
                        {"B7", "date\t46096\tdd.mm.yyyy"},
                        {"C7", "text\tA\tGeneral"},
                        {"D7", "number\t7\t0"},
                        {"E7", "text\tŞtefan Ana\tGeneral"},
                        {"G7", "number\t54.5\t0.00"},
                        {"H7", "number\t49.1\t0.00"},
                        {"I7", "number\t5.4\t0.00"},
                        {"C8", "text\tB\tGeneral"},
                        {"E8", "text\tPopa \"Nea\" Ion\tGeneral"},
                        {"H8", "number\t71.69\t0.00"},
                        {"I8", "number\t7.88\t0.00"},
                        {"F9", "text\tTOTAL\tGeneral"}});
    // The sum starts at row 6, one above the first data row, so it stays a valid range when there
    // are no rows: the empty period below gives G6:G6.
    const QString f = formulas(result.path);
    EXPECT_TRUE(f.contains(QStringLiteral("!G9\t=SUM(G6:G8)"))) << f.toStdString();
    EXPECT_TRUE(f.contains(QStringLiteral("!I9\t=SUM(I6:I8)"))) << f.toStdString();
}

// A period that holds the change of rate names both rates.
TEST_F(Workbooks, JournalAcrossTheChangeOfRate)
{
    settings.CuTVA = true;
    // The rate follows the invoice's own date, and these two stand on either side of the change:
    // 54.5 * 9 / 109 = 4.5 on 31 July and 55.5 * 11 / 111 = 5.5 on 1 August.
    data.addInvoice(1, "2025-07-31", 54.5, "C", 1, 10, 0, 5.45, 0, 0, 1);
    data.addInvoice(1, "2025-08-01", 55.5, "C", 2, 10, 0, 5.55, 0, 0, 1);
    const DocumentResult result = SalesJournalWorkbook(context, QDate(2025, 7, 1), QDate(2025, 8, 31));
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    expectCells(readCells(result.path),
                {{"I4", "text\t9 si 11\tGeneral"}, {"I7", "number\t4.5\t0.00"}, {"I8", "number\t5.5\t0.00"}});
}

TEST_F(Workbooks, JournalWithoutVatAndAnEmptyPeriod)
{
    DocumentResult result = SalesJournalWorkbook(context, d0, d1);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    // The VAT cell stays blank, not zero, and the whole 54.5 goes to the base. The rate in the
    // head is still written, as 0.
    expectCells(readCells(result.path),
                {{"I4", "text\t0\tGeneral"}, {"I7", "<empty>"}, {"H7", "number\t54.5\t0.00"}});

    // A period with no invoices is no error: the workbook is still written, its data row is
    // removed and TOTAL moves up from F8 to F7.
    result = SalesJournalWorkbook(context, QDate(2025, 1, 1), QDate(2025, 1, 31));
    ASSERT_TRUE(result.ok());
    const auto cells = readCells(result.path);
    expectCells(cells, {{"A7", "<empty>"}, {"F7", "text\tTOTAL\tGeneral"}});
    EXPECT_TRUE(formulas(result.path).contains(QStringLiteral("!G7\t=SUM(G6:G6)")));
}

TEST_F(Workbooks, BalancesByModeFromTheProgramsTemplate)
{
    struct Case
    {
        BalanceMode mode;
        const char *title;
        const char *firstName;
        const char *total; // the totals row's formula over the band
    };
    // Popa ends at 10 + 79.57 - 25 = 64.57 and Ştefan at -40 + 54.5 - 30 = -15.5, so the owing
    // list holds only the first and the advance list only the second. With both listed, Arad comes
    // before Sibiu and the total drops one row, to J9. The 1.5 of penalties lowers no balance.
    const Case cases[] = {
        {BalanceMode::All, "Lista soldurilor la data de 31.03.2026", "Ştefan Ana", "!J9\t=SUM(J6:J8)"},
        {BalanceMode::Owing, "Lista restantelor la data de 31.03.2026", "Popa \"Nea\" Ion",
         "!J8\t=SUM(J6:J7)"},
        {BalanceMode::Advance, "Lista plusurilor la data de 31.03.2026", "Ştefan Ana", "!J8\t=SUM(J6:J7)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const DocumentResult result = ListBalancesWorkbook(context, c.mode, d1);
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        const auto cells = readCells(result.path);
        // The joined strings are temporaries that live until the end of this statement, long
        // enough for expectCells to read their pointers.
        expectCells(cells, {{"A2", (std::string("text\t") + c.title + "\tGeneral").c_str()},
                            {"C7", (std::string("text\t") + c.firstName + "\tGeneral").c_str()}});
        EXPECT_TRUE(formulas(result.path).contains(QString::fromUtf8(c.total)));
    }
    const auto all = readCells(ListBalancesWorkbook(context, BalanceMode::All, d1).path);
    // The March invoice stands in the current column, H, and leaves the arrears in G blank,
    // because the list is drawn up for the last day of that same month. D7 holds the consumer's
    // number as text, not as a number.
    expectCells(all, {{"A7", "number\t1\t0"},
                      {"B7", "text\tArad\tGeneral"},
                      {"D7", "text\t2\tGeneral"},
                      {"E7", "text\tStr. Mica 2\tGeneral"},
                      {"F7", "number\t-40\t0.00"},
                      {"G7", "<empty>"},
                      {"H7", "number\t54.5\t0.00"},
                      {"I7", "number\t30\t0.00"},
                      {"J7", "number\t-15.5\t0.00"},
                      {"J8", "number\t64.57\t0.00"},
                      {"E9", "text\tTOTAL\tGeneral"}});
    // The template is written afresh to Temp at each run.
    EXPECT_TRUE(QFileInfo::exists(folders.TempFolder + QStringLiteral("/Soldt1.xls")));
}

TEST_F(Workbooks, CollectionsHeadsAndPricesByMode)
{
    // The fixed tariff takes both prices from the settings, and the list prints them under its
    // rows. They are set before the loop, so the three modes must show the same pair.
    settings.ModTarifApa = frame::TariffMode::Fix;
    settings.PretUApa = documents_test::money("4.2");
    settings.PretUC = documents_test::money("2.5");
    struct Case
    {
        ReceiptMode mode;
        const char *title, *head;
        int rows;
    };
    // The last field is the number of rows the fixture gives in that mode: receipt and cash
    // income, payment order alone, then the three together. The price cells are located from it.
    const Case cases[] = {{ReceiptMode::Receipts, "Lista chitantelor incasate", "Chitanta", 2},
                          {ReceiptMode::Transfers, "Lista viramentelor incasate", "O.P.", 1},
                          {ReceiptMode::All, "Lista incasarilor", "Doc.just.", 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const DocumentResult result = ListReceiptsWorkbook(context, c.mode, d0, d1);
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        const auto cells = readCells(result.path);
        // The template has the water price in B10 with one data row above it, and n rows push it
        // down by n - 1, to row 9 + n. Three rows put it in B12 and the sewerage price in B13.
        const QString price = QStringLiteral("B") + QString::number(9 + c.rows);
        expectCells(cells, {{"E2", (std::string("text\t") + c.title + "\tGeneral").c_str()},
                            {"E3", "text\t01.03.2026 - 31.03.2026\tGeneral"},
                            {"C5", (std::string("text\t") + c.head + "\tGeneral").c_str()}});
        // The prices are numbers, for the template's formulas.
        EXPECT_EQ(cells.value(price).toStdString(), "number\t4.2\t0.00");
        EXPECT_EQ(cells.value(QStringLiteral("B") + QString::number(10 + c.rows)).toStdString(),
                  "number\t2.5\t0.00");
    }
    const auto all = readCells(ListReceiptsWorkbook(context, ReceiptMode::All, d0, d1).path);
    // The cash income of 3 March between the receipt and the payment order, with no
    // receipt parts and no address.
    expectCells(all, {{"B7", "text\tCH\tGeneral"},
                      {"D7", "date\t46083\tdd.mm.yyyy"},
                      {"E7", "text\tPopa \"Nea\" Ion\tGeneral"},
                      {"F7", "text\tStr. Mare 1\tGeneral"},
                      {"G7", "number\t20\t0.00"},
                      {"H7", "number\t5\t0.00"},
                      {"I7", "number\t1.5\t0.00"},
                      {"B8", "text\tRC\tGeneral"},
                      {"E8", "text\tIonescu\tGeneral"},
                      {"F8", "<empty>"},
                      {"G8", "<empty>"},
                      {"J8", "number\t12.5\t0.00"},
                      {"B9", "text\tOP\tGeneral"}});
    // K9 adds up one row across its amounts and K10 adds those sums down. E12 takes the water
    // share of the receipts in proportion to the prices: G10 is 20 + 30 = 50, so 50 * 4.2 / 6.7 is
    // about 31.34. The IF avoids a division by zero when both prices are 0.
    const QString f = formulas(ListReceiptsWorkbook(context, ReceiptMode::All, d0, d1).path);
    EXPECT_TRUE(f.contains(QStringLiteral("!K9\t=SUM(G9:J9)"))) << f.toStdString();
    EXPECT_TRUE(f.contains(QStringLiteral("!K10\t=SUM(K6:K9)"))) << f.toStdString();
    EXPECT_TRUE(f.contains(QStringLiteral("!E12\t=IF(B12+B13=0,0,G10*B12/(B12+B13))"))) << f.toStdString();
}

TEST_F(Workbooks, RegisterOfOneLocalityOrAll)
{
    DocumentResult result = WaterBordereauWorkbook(context, d0, d1, {});
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    auto cells = readCells(result.path);
    // An empty locality means the whole register, and A4 then holds a single space in place of the
    // locality line. K8 is water only, 5.45 * 10 = 54.5, although this invoice totals 79.57 with
    // sewerage and subscription.
    expectCells(cells, {{"E2", "text\tBORDEROU CONSUM APA FACTURATA\tGeneral"},
                        {"E3", "text\tperioada 01.03.2026 - 31.03.2026\tGeneral"},
                        {"A4", "text\t \tGeneral"},
                        {"B8", "text\tB\tGeneral"},
                        {"D8", "date\t46082\tdd.mm.yyyy"},
                        {"F8", "text\tPopa \"Nea\" Ion\tGeneral"},
                        {"I8", "number\t10\t0.00"},
                        {"K8", "number\t54.5\t0.00"},
                        {"C9", "number\t7\t0"},
                        {"H10", "text\tTOTAL\tGeneral"}});
    // The column totals stand in row 10, and the line below joins consumption and losses into one
    // figure.
    EXPECT_TRUE(formulas(result.path).contains(QStringLiteral("!J11\t=I10+J10")));

    result = WaterBordereauWorkbook(context, d0, d1, QStringLiteral("Arad"));
    cells = readCells(result.path);
    // The blank F9 shows that the filter left one row: Popa's invoice, from Sibiu, would otherwise
    // be listed too.
    expectCells(cells, {{"A4", "text\tLocalitatea : Arad\tGeneral"},
                        {"F8", "text\tŞtefan Ana\tGeneral"},
                        {"F9", "<empty>"}});
}

TEST_F(Workbooks, AnalyticAndSyntheticBalances)
{
    DocumentResult result = AnalyticBalanceWorkbook(context, d0, d1);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    // Rows go by name, so Popa comes before Ştefan, unlike the balance list, where the locality
    // comes first. F6 is 20 + 5 = 25; the receipt's 1.5 of penalties is left out.
    expectCells(readCells(result.path), {{"C3", "text\tperioada 01.03.2026 - 31.03.2026\tGeneral"},
                                         {"B6", "text\tPopa \"Nea\" Ion\tGeneral"},
                                         {"D6", "number\t10\t0.00"},
                                         {"E6", "number\t79.57\t0.00"},
                                         {"F6", "number\t25\t0.00"},
                                         {"D7", "number\t-40\t0.00"},
                                         {"C8", "text\tTOTAL\tGeneral"}});
    const QString f = formulas(result.path);
    EXPECT_TRUE(f.contains(QStringLiteral("!G7\t=D7+E7-F7"))) << f.toStdString();
    EXPECT_TRUE(f.contains(QStringLiteral("!G8\t=SUM(G5:G7)"))) << f.toStdString();

    // Before the period: opening balances -30; in it 134.07 invoiced, 55 collected with
    // 1.5 of penalties beside, 12.5 of other income.
    result = SyntheticBalanceWorkbook(context, d0, d1);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    // This balance goes to the temporary folder under a name of its own, not to the program folder
    // under a report number.
    EXPECT_EQ(result.path, folders.TempFolder + QStringLiteral("/XLSTmp1.xls"));
    expectCells(readCells(result.path), {{"A3", "text\tperioada 01.03.2026 - 31.03.2026\tGeneral"},
                                         {"C8", "number\t-30\t0.00"},
                                         {"C9", "number\t134.07\t0.00"},
                                         {"C10", "number\t55\t0.00"},
                                         {"D10", "number\t12.5\t0.00"},
                                         {"E10", "number\t1.5\t0.00"}});
    // By this formula the final figure is -30 + 134.07 - 55 = 49.07, the same as the two
    // consumers' final balances, 64.57 - 15.5. Penalties and other income stay in their own
    // columns and do not enter it.
    EXPECT_TRUE(formulas(result.path).contains(QStringLiteral("!C11\t=C8+C9-C10")));
    // Only the analytic balance's workbook is a report name.
    EXPECT_EQ(reportFiles(), QStringList{QStringLiteral("Rap0.xls")});
}

TEST_F(Workbooks, QuentaReportWritesEachReport)
{
    const QString tool = QStringLiteral(QUENTA_BINARY_DIR "/bin/quenta-report");
    // Runs the tool to its end, puts what it printed into out and returns the exit code. Errors
    // are appended after normal output, so the order in which the two were printed is lost, but a
    // search finds text from either.
    const auto run = [&](const QStringList &args, QString *out) {
        QProcess process;
        process.start(tool, args);
        EXPECT_TRUE(process.waitForFinished(60000));
        *out = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        return process.exitCode();
    };
    // The runs share this one path, so a report has to replace the workbook of the one before it.
    // The exit code is asserted first, so that a failed run is not judged by an older file.
    const QString workbook = program.path() + QStringLiteral("/out.xls");
    // The chosen cells tell the arguments apart. Balance mode 2 must be the owing list, since Popa
    // is first only there; "*" stands for no locality filter, giving the single space in A4; and
    // C9 is 79.57 + 54.5 = 134.07.
    const struct
    {
        QStringList args;
        const char *cell; // a cell the report writes
    } reports[] = {
        {{"solduri", "2", "2026-03-31"}, "C7=Popa \"Nea\" Ion"},
        {{"chitante", "3", "2026-03-01", "2026-03-31"}, "E8=Ionescu"},
        {{"jurnal", "2026-03-01", "2026-03-31"}, "C7=A"},
        {{"borderou", "2026-03-01", "2026-03-31", "*"}, "A4= "},
        {{"borderou", "2026-03-01", "2026-03-31", "Arad"}, "F8=Ştefan Ana"},
        {{"analitica", "2026-03-01", "2026-03-31"}, "B7=Ştefan Ana"},
        {{"sintetica", "2026-03-01", "2026-03-31"}, "C9=134.07"},
        // The balances' and the collection list's rows live in one program.
        {{"deincasat", "*"}, "A1=Lista facturilor de incasat"},
    };
    for (const auto &r : reports) {
        SCOPED_TRACE(r.args.join(u' ').toStdString());
        QString out;
        ASSERT_EQ(run(QStringList{"--out", workbook, data.path()} + r.args, &out), 0) << out.toStdString();
        EXPECT_TRUE(documents_test::cellValues(workbook).contains(QString::fromUtf8(r.cell)))
            << documents_test::cellValues(workbook).join(u' ').toStdString();
    }
    // Three kinds of bad arguments: a mode out of range, a missing end date and a date not written
    // year first. They must end with code 2 and the usage text.
    for (const QStringList &args :
         {QStringList{"solduri", "4", "2026-03-31"}, QStringList{"chitante", "1", "2026-03-01"},
          QStringList{"jurnal", "01.03.2026", "2026-03-31"}}) {
        QString out;
        EXPECT_EQ(run(QStringList{data.path()} + args, &out), 2) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("usage: quenta-report"))) << out.toStdString();
    }
}

TEST_F(Workbooks, MissingTemplateWritesNothing)
{
    // The fixture has just put this template in the data folder. Without it the report must stop
    // before it takes a report name, so no Rap file, not even an empty one, may remain.
    QFile::remove(data.path() + QStringLiteral("/JurnalV.xls"));
    const DocumentResult result = SalesJournalWorkbook(context, d0, d1);
    EXPECT_EQ(result.message, QStringLiteral("\rNu gasesc modelul JurnalV.xls!"));
    EXPECT_TRUE(result.path.isEmpty());
    EXPECT_TRUE(reportFiles().isEmpty());
}

// A band longer than a sheet goes on on copies of the sheet, named in order, its numbering running
// on; each sheet totals its own part.
TEST_F(Workbooks, ABandBeyondOneSheetGoesOnOnTheNextSheet)
{
    // One statement adds 65,600 receipts of consumer 1, all inside the period, which with the
    // fixture's three makes 65,603 rows. That is just enough to pass one sheet and keeps the
    // second one short.
    data.db().execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 65600) "
                      "INSERT INTO Chitante (IDOM, IDCHIT, DATAC, SUMA, TIP, SERIEC, NRC) "
                      "SELECT 1, 1000 + i, '2026-03-10', 1, 'C', 'X', i FROM n");
    const DocumentResult result = ListReceiptsWorkbook(context, ReceiptMode::All, d0, d1);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    // The template's 11 rows leave 65,525 band rows on a sheet; the fixture's 3 receipts come too.
    EXPECT_EQ(documents_test::pythonOutput(
                  QStringLiteral("import xlrd,sys\n"
                                 "b=xlrd.open_workbook(sys.argv[1])\n"
                                 "for s in b.sheets():\n"
                                 " n=[int(v) for v in s.col_values(0) if isinstance(v,float)]\n"
                                 " print(s.name, s.nrows, n[0], n[-1], len(n))"),
                  result.path),
              "Incasari 1 65535 1 65525 65525\nIncasari 2 88 65526 65603 78");
}

// Each report counts its rows before working them out, to refuse a period that cannot fit at
// once: the count must be the rows the report then lists, whatever the mode, period or locality.
TEST_F(Workbooks, CountsAreTheRowsListed)
{
    data.addInvoice(9, "2026-03-20", 5);                       // its consumer is not on record
    data.addReceipt(9, "2026-03-20", 5);                       // nor this one's
    data.addReceipt(1, "2026-03-31", 7, 0, 0, "B", "CARD", 5); // a card payment, on the last day
    data.addReceipt(2, "2026-02-28", 7);                       // the day before the period
    data.addCash("2026-03-31", "RC", 10, "Pop", 0, 3);         // an expense: no income
    data.addInvoice(1, "2026-04-01", 8);                       // the day after
    // The month itself, a stretch that starts and ends inside it, the whole year, which takes in
    // the rows just outside March, and a pair whose start lies after its end. In the last one too,
    // count and list have to agree.
    const std::pair<QDate, QDate> periods[] = {{d0, d1},
                                               {QDate(2026, 3, 2), QDate(2026, 3, 20)},
                                               {QDate(2026, 1, 1), QDate(2026, 12, 31)},
                                               {d1, d0}};
    for (const auto &[from, to] : periods) {
        SCOPED_TRACE(from.toString(Qt::ISODate).toStdString() + " " + to.toString(Qt::ISODate).toStdString());
        for (ReceiptMode mode : {ReceiptMode::Receipts, ReceiptMode::Transfers, ReceiptMode::All})
            EXPECT_EQ(CountReceipts(data.db(), from, to, mode),
                      std::int64_t(ListReceipts(data.db(), from, to, mode).size()))
                << int(mode);
        EXPECT_EQ(CountSalesJournal(data.db(), from, to),
                  std::int64_t(SalesJournal(data.db(), settings, from, to).size()));
        // No filter, a name in another letter case than the stored "Sibiu", and a place without
        // consumers. The test does not say whether case matters, only that count and list must
        // treat it alike.
        for (const QString &locality : {QString(), QStringLiteral("sibiu"), QStringLiteral("Cluj")})
            EXPECT_EQ(CountWaterBordereau(data.db(), from, to, locality),
                      std::int64_t(WaterBordereau(data.db(), from, to, locality).size()))
                << locality.toStdString();
        // The cash table is built before the statement over it is prepared and before its rows are
        // counted, here and in the PeriodFit test. Keep that order.
        billing::BuildCashTable(data.db());
        platform::Statement cash = data.db().prepare(billing::CashPeriodSql);
        // Dates are bound as year-first text, the form in which the fixture's dates are written,
        // so comparing them as text follows the calendar.
        cash.bind(1, from.toString(Qt::ISODate).toStdString())
            .bind(2, to.toString(Qt::ISODate).toStdString());
        std::int64_t listed = 0;
        while (cash.step())
            ++listed;
        EXPECT_EQ(billing::CashRowsInPeriod(data.db(), from, to), listed);

        // Told the most rows that fit, a count may stop past them, but never says less.
        for (const std::int64_t atMost : {0, 1, 2, 1000}) {
            SCOPED_TRACE(atMost);
            // Up to the limit the count must be exact; beyond it, any number above the limit and
            // not above the true count will do. With 5 rows and a limit of 2, the answers 3, 4 and
            // 5 pass, while 2 fails because it would read as fitting.
            const auto stopsPast = [atMost](std::int64_t all, std::int64_t limited) {
                return all <= atMost ? limited == all : limited > atMost && limited <= all;
            };
            for (ReceiptMode mode : {ReceiptMode::Receipts, ReceiptMode::Transfers, ReceiptMode::All})
                EXPECT_TRUE(stopsPast(CountReceipts(data.db(), from, to, mode),
                                      CountReceipts(data.db(), from, to, mode, atMost)))
                    << int(mode);
            EXPECT_TRUE(stopsPast(CountSalesJournal(data.db(), from, to),
                                  CountSalesJournal(data.db(), from, to, atMost)));
            for (const QString &locality : {QString(), QStringLiteral("Cluj")})
                EXPECT_TRUE(stopsPast(CountWaterBordereau(data.db(), from, to, locality),
                                      CountWaterBordereau(data.db(), from, to, locality, atMost)));
            EXPECT_TRUE(stopsPast(listed, billing::CashRowsInPeriod(data.db(), from, to, atMost)));
        }
    }
}

} // namespace

// Whether a period fits is told first from the dates' indexes, which know nothing of the joins and
// conditions that leave rows out (consumers no longer on record, another locality, another kind of
// receipt, deleted records, expenses): up to its last row a period fits, one row more it does not.
TEST(PeriodFit, APeriodFitsUpToItsLastRowWhateverTheJoinsLeaveOut)
{
    ReportsData data;
    frame::AdminSettings settings;
    data.addConsumer(1, "Sibiu", "Popa Ion");
    data.addConsumer(2, "Arad", "Stefan Ana");
    // Consumer 9 is not on record, so its three invoices are in the table but not in the reports.
    // The day comes from the remainder: 1 gives 11 March, 2 and 9 give 12 March.
    for (std::int64_t idom : {1, 2, 9, 9, 9, 1})
        data.addInvoice(idom, "2026-03-1" + std::to_string(idom % 7), 10);
    for (std::int64_t idom : {1, 9, 9, 2})
        data.addReceipt(idom, "2026-03-20", 5, 0, 0, idom == 2 ? "O" : "C");
    data.addCash("2026-03-21", "RC", 1, "Ionescu", 12.5);
    data.addCash("2026-03-22", "DP", 2, "Furnizor", 0, 40);
    // Takes away the later of consumer 1's two invoices, leaving one for Sibiu, so the register of
    // that locality still has a row to list.
    data.db().execute("DELETE FROM Facturi WHERE rowid = (SELECT MAX(rowid) FROM Facturi WHERE IDOM = 1)");
    // With this receipt gone and those of consumer 9 left out, the receipt list rests on the cash
    // income alone, and the transfer list on consumer 2's payment order.
    data.db().execute("DELETE FROM Chitante WHERE IDOM = 1");
    const QDate from(2026, 3, 1), to(2026, 3, 31);
    // Adds up what the date indexes give for the listed tables over March. A table without an
    // answer counts as 0, which lowers the sum and makes the comparison with the listed rows more
    // likely to fail, not to pass unnoticed.
    const auto bound = [&](std::initializer_list<std::pair<const char *, const char *>> tables) {
        std::int64_t sum = 0;
        for (const auto &[table, column] : tables)
            sum += data.db()
                       .rowsBetweenBound(table, column, std::string("2026-03-01"), std::string("2026-03-31"))
                       .value_or(0);
        return sum;
    };
    billing::BuildCashTable(data.db());
    std::int64_t cashRows = 0;
    {
        // The block around this statement ends it before the fit checks below run their own
        // queries.
        platform::Statement cash = data.db().prepare(billing::CashPeriodSql);
        cash.bind(1, std::string("2026-03-01")).bind(2, std::string("2026-03-31"));
        while (cash.step())
            ++cashRows;
    }
    const auto receipts = [&](ReceiptMode mode) {
        return std::int64_t(ListReceipts(data.db(), from, to, mode).size());
    };
    // Sets the rows a report lists beside its fit check and the index figure for the tables it
    // draws on. Receipts and the cash register draw on both Chitante and Plati, transfers on
    // Chitante alone, the journal and the water register on Facturi.
    const struct
    {
        const char *report;
        std::int64_t listed;
        std::function<bool(std::int64_t)> fits;
        std::int64_t bound; // what the dates' indexes say
    } cases[] = {
        {"chitante", receipts(ReceiptMode::Receipts),
         [&](std::int64_t atMost) { return ReceiptsFit(data.db(), from, to, ReceiptMode::Receipts, atMost); },
         bound({{"Chitante", "DATAC"}, {"Plati", "DATAR"}})},
        {"viramente", receipts(ReceiptMode::Transfers),
         [&](std::int64_t atMost) {
             return ReceiptsFit(data.db(), from, to, ReceiptMode::Transfers, atMost);
         },
         bound({{"Chitante", "DATAC"}})},
        {"jurnal", std::int64_t(SalesJournal(data.db(), settings, from, to).size()),
         [&](std::int64_t atMost) { return SalesJournalFits(data.db(), from, to, atMost); },
         bound({{"Facturi", "DATAF"}})},
        {"borderou Sibiu", std::int64_t(WaterBordereau(data.db(), from, to, QStringLiteral("Sibiu")).size()),
         [&](std::int64_t atMost) {
             return WaterBordereauFits(data.db(), from, to, QStringLiteral("Sibiu"), atMost);
         },
         bound({{"Facturi", "DATAF"}})},
        {"registru", cashRows,
         [&](std::int64_t atMost) { return billing::CashRowsFit(data.db(), from, to, atMost); },
         bound({{"Chitante", "DATAC"}, {"Plati", "DATAR"}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        // A report with no rows would prove nothing, and the limit of one row less, used below,
        // would be negative.
        ASSERT_GT(c.listed, 0);
        // The joins matter: the indexes alone take the period for longer than it is.
        EXPECT_GT(c.bound, c.listed);
        // Here the index figure is above the limit, so it alone would refuse the period; the true
        // answer can only come from counting the rows that remain after the joins. One row less
        // must then be refused, which rules out a check that simply lets everything through.
        EXPECT_TRUE(c.fits(c.listed));
        EXPECT_FALSE(c.fits(c.listed - 1));
        EXPECT_TRUE(c.fits(c.bound));
    }
}
