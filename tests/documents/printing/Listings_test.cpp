// The receipts printed from the tables, the other-income receipt, the cash register's
// listing, the list of consumers with sewerage, and quenta-report writing them from the shell.
#include "documents/printing/Listings.h"

#include "DocumentsTest.h"
#include "FullDisk.h"
#include "billing_fixture.h"
#include "documents/xls/TExportXLSModel.h"
#include "frame/core/Folders.h"
#include "frame/core/Templates.h"
#include "platform/system/FolderTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using documents_test::cellValues;
using documents_test::money;

namespace {

// Fixture shared by the tests: a fresh data folder, a separate program folder for the output, and
// a few rows chosen so that every expected cell can be worked out by hand.
class Listings : public ::testing::Test
{
protected:
    // Declared before program, whose initialiser reads data.path(); members are initialised in
    // this order, so swapping the two would read an object not yet built.
    billingtest::DataFolder data{"listings"};
    QString program = QString::fromStdString(data.path()) + QStringLiteral("-program");
    frame::Folders folders;
    frame::AdminSettings settings;

    // Order matters: ForProgram replaces the whole folders object, so the data folder is set after
    // it, and the templates are extracted only once DataFolder points at the test's own folder.
    void SetUp() override
    {
        QDir().mkpath(program);
        folders = frame::Folders::ForProgram(program);
        folders.setDataFolder(QString::fromStdString(data.path()));
        frame::ExtractTemplates(folders.DataFolder);
        settings.PretUApa = money("3");
        settings.PretUC = money("1");
        // The four consumers cover each case of the sewerage list: three with DA in two
        // localities, entered out of alphabetical order, and one with NU that must stay out.
        data.addConsumer(1, "Sibiu", "Pop Ana", 1, 115, 0, 2, "DA");
        data.addConsumer(2, "Cisnadie", "Ion B\u0103descu", 2, 0, 0.5, 3, "DA");
        data.addConsumer(3, "Agnita", "Vlad Dan", 0, 0, 0, 1, "NU");
        data.addConsumer(4, "Cisnadie", "Albu Ion", 0, 0, 0, 0, "DA");
        data.db().execute("UPDATE Oameni SET CNP='1800101123456' WHERE IDOM=1");
        // This code starts with RO instead of being thirteen digits, yet it sits in the same
        // column; the sewerage list must print it unchanged.
        data.db().execute("UPDATE Oameni SET CNP='RO123' WHERE IDOM=2");
        // Receipt 1 totals 40 + 8 + 1.5 = 49.50, the amount looked for on the printed receipt and
        // in the register. Receipt 2 has type O, a payment order, which cannot be printed as a
        // receipt.
        data.db().execute(
            "INSERT INTO Chitante (IDOM, IDCHIT, TIP, NRC, SERIEC, DATAC, PLATITOR, SUMA, RESTANTA, "
            "PENAL) VALUES (1, 1, 'C', 7, 'CH', '2026-03-02', 'Pop Ana', 40, 8, 1.5), "
            "(1, 2, 'O', 8, 'OP', '2026-03-03', 'Pop Ana', 10, 0, 0)");
        // The first row falls before March, so it reaches the register only through the opening
        // balance, 0 - 5 = -5. The other two share a day, with the payment entered before the
        // income, so entry order alone would give the wrong sequence.
        data.db().execute(
            "INSERT INTO Plati (IDRC, DATAR, DOCJUS, SERIE, NR, REPREZ, INCASAT, PLATIT) VALUES "
            "(1, '2026-02-27', 'BON', 'B', 1, 'marfa', 0, 5), "
            "(2, '2026-03-02', 'FACTURA', 'F', 9, 'apa - Pop', 0, 20), "
            "(3, '2026-03-02', 'DISPOZITIE', 'D', 3, 'aport', 100, 0)");
    }
    // The program folder lies beside the data folder, not inside it, so it is deleted here by
    // itself.
    void TearDown() override { platform::DeleteFolderTree(program); }

    // Built anew at each call, so a test that changes settings must call it again for the next
    // listing to see them. The clock is fixed at 10.03.2026, which keeps the results independent
    // of the day of the run.
    documents::DocumentContext context()
    {
        return {data.db(), settings, data.store(), folders, frame::Clock::Fixed(QDate(2026, 3, 10)),
                {},        false};
    }
};

TEST_F(Listings, StoredReceiptAndThePaymentOrderRefused)
{
    const auto result = documents::PrintStoredReceipt(context(), 1);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(result.path, program + QStringLiteral("/Chit0.rtf"));
    const QString text = documents_test::rtfText(result.path);
    EXPECT_TRUE(text.contains(QStringLiteral("seria CH nr. 7 din 02.03.2026"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("POP ANA")));
    EXPECT_TRUE(text.contains(QStringLiteral("49.50 lei")));
    // The receipt template never filled in: a warning, and the receipt printed all the same.
    EXPECT_EQ(
        result.warnings,
        QStringList{"\rCompletati mai intai datele in Modelul de Chitanta, de la butonul Administrare!"});
    // With DA stored under this key the template counts as filled in, and the same receipt prints
    // without the warning.
    data.store().WriteSharedIni(QStringLiteral("CONST"), QStringLiteral("MODCHIT2"), QStringLiteral("DA"));
    EXPECT_TRUE(documents::PrintStoredReceipt(context(), 1).warnings.isEmpty());
    // A payment order is refused under its own title, before any warning.
    data.store().WriteSharedIni(QStringLiteral("CONST"), QStringLiteral("MODCHIT2"), QString());
    // The key has just been emptied, so a warning would be due again; finding none shows that the
    // refusal comes first.
    const auto order = documents::PrintStoredReceipt(context(), 2);
    EXPECT_EQ(order.message, QStringLiteral("\rNu puteti lista Ordine de Plata!"));
    EXPECT_EQ(order.title, QStringLiteral("Listare incasare"));
    EXPECT_TRUE(order.warnings.isEmpty());
    // An unknown receipt is an error message carrying the number asked for, not an empty document.
    EXPECT_EQ(documents::PrintStoredReceipt(context(), 9).message, QStringLiteral("\rChitanta 9 nu exista!"));
}

TEST_F(Listings, OtherIncomeReceiptKeepsThePurposeAsEnteredAndTheNameInCapitals)
{
    // The values follow the field order of OtherIncome. The braces in the address are deliberate:
    // they delimit groups in RTF, and the receipt is expected to show them as round brackets.
    documents::OtherIncome income{"2",  "RO123", "Ion B\u0103descu", "Str. Lung\u0103 {1}", "Cisnadie",
                                  "CH", 12,      QDate(2026, 3, 4),  "Apa tehnic\u0103",    money("25.5")};
    const auto result = documents::PrintOtherIncomeReceipt(context(), income);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    const QString text = documents_test::rtfText(result.path);
    // The code RO123 must land under CF and leave a dash under CNP. Capitals must also reach the
    // letter with a diacritic, and 25.5 must gain its second decimal.
    for (const char *expected :
         {"seria CH nr. 12 din 04.03.2026", "Am primit de la: ION B\u0102DESCU",
          "pentru consumatorul: ION B\u0102DESCU", "Adresa: Str. Lung\u0103 (1), Cisnadie", "CNP: -",
          "CF: RO123", "Apa tehnic\u0103", "25.50 lei"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // A square bracket left in the text would mean a template field that was not replaced.
    EXPECT_FALSE(text.contains(u'['));

    // The template is read from the data folder at each printing, so removing it makes the next
    // receipt fail with the file's name. This comes last because the test has no template
    // afterwards.
    QFile::remove(folders.DataFolder + QStringLiteral("/ModelChitantaD.rtf"));
    EXPECT_EQ(documents::PrintOtherIncomeReceipt(context(), income).message,
              QStringLiteral("\rNu gasesc modelul ModelChitantaD.rtf!"));
}

TEST_F(Listings, CashRegisterOfAPeriod)
{
    const auto result =
        documents::ListCashRegisterFromTables(context(), QDate(2026, 3, 1), QDate(2026, 3, 31));
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(result.path, program + QStringLiteral("/Rap0.xls"));
    const QStringList cells = cellValues(result.path);
    // Compares a whole "cell=value" entry, so a value in the wrong row or column fails, as does
    // one that merely contains the expected text.
    const auto has = [&](const char *cell) { return cells.contains(QString::fromUtf8(cell)); };
    EXPECT_TRUE(has("A5=perioada 01.03.2026 - 31.03.2026"));
    // The previous balance is a number the sheet can compute with.
    EXPECT_TRUE(has("G6=-5"));
    // Without the service's data in the settings their places say so.
    EXPECT_TRUE(has("A1=(de completat)") && has("A2=C.I.F.: (de completat)"))
        << cells.join(u' ').toStdString();
    // Within a day incomes first: the receipt (49.50) and the order, then the payment.
    EXPECT_TRUE(has("A8=1") && has("B8=CHITANTA") && has("C8=46083") && has("G8=49.5"))
        << cells.join(u' ').toStdString();
    // The income of 100 has a higher IDRC than the payment of the same day, yet it takes row 9 and
    // the payment row 10.
    EXPECT_TRUE(has("B9=DISPOZITIE") && has("G9=100"));
    // Money paid out goes in column H and money received in G, while the text of REPREZ goes in F.
    EXPECT_TRUE(has("B10=FACTURA") && has("H10=20") && has("F10=apa - Pop"));
    EXPECT_FALSE(has("H8=0")); // a zero amount is an empty cell
    // No value may start with # or %, which would be a marker left unfilled; the lookahead lets
    // the error value #NULL! through.
    EXPECT_EQ(cells.filter(QRegularExpression(QStringLiteral("=[#%](?!NULL!)"))), QStringList());
    const QStringList typed = documents_test::xlsCells(result.path);
    // The plain cell list shows a date only as its serial number, so the type and format are
    // checked here: 46083 is 02.03.2026 counted in days from 30.12.1899.
    EXPECT_TRUE(typed.contains(QStringLiteral("Registru de casa!C8\tdate\t46083\tdd.mm.yyyy")))
        << typed.join(u'\n').toStdString();
    EXPECT_TRUE(typed.contains(QStringLiteral("Registru de casa!G6\tnumber\t-5\t0.00")))
        << typed.join(u'\n').toStdString();

    // The same period is listed again with the name and fiscal code set, which must now replace
    // the "(de completat)" texts.
    settings.DenumSoc = QStringLiteral("Apa Vie SRL");
    settings.CodFisc = QStringLiteral("RO123456");
    const QStringList named = cellValues(
        documents::ListCashRegisterFromTables(context(), QDate(2026, 3, 1), QDate(2026, 3, 31)).path);
    EXPECT_TRUE(named.contains(QStringLiteral("A1=Apa Vie SRL")) &&
                named.contains(QStringLiteral("A2=C.I.F.: RO123456")))
        << named.join(u' ').toStdString();
}

// The list as the tool writes it and as the main menu fills it (every column of Oameni): the
// service's name in place of its marker, and no marker left anywhere.
TEST_F(Listings, ConsumersWithSewerageByLocalityAndName)
{
    const auto result = documents::ListSewerConsumers(context());
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_TRUE(QFile::exists(folders.TempFolder + QStringLiteral("/ConCan1.xls")));
    const QString copy = folders.TempFolder + QStringLiteral("/ConCan2.xls");
    // FillSewerConsumers works on a workbook already in place, so the template is first written
    // under a second name, leaving the first result intact for the comparison below.
    frame::ExtractResource(QStringLiteral("ConCan"), QStringLiteral("MODEL"), copy);
    // The ORDER BY gives the order of the rows expected below. SELECT * also brings columns the
    // list has no use for, which must not disturb it.
    platform::Statement st = data.db().prepare("SELECT * FROM Oameni WHERE CANAL = ? ORDER BY LOC, NUMEP");
    st.bind(1, std::string("DA"));
    documents::StatementRows menuRows(st);
    const auto fromTheMenu = documents::FillSewerConsumers(context(), copy, menuRows);
    ASSERT_TRUE(fromTheMenu.ok()) << fromTheMenu.message.toStdString();
    // Column A numbers the rows from 1 in printed order, while C holds the consumer's own number:
    // Albu Ion is row 1 but consumer 4. The types 0, 1 and 2 appear as PAUSAL, INDIVIDUAL and
    // COMUN.
    const QStringList expected{"A1=LISTA CONSUMATORILOR CU CANALIZARE",
                               "A2=(de completat)",
                               "A5=1",
                               "B5=Cisnadie",
                               "C5=4",
                               "D5=Albu Ion",
                               "G5=PAUSAL",
                               "A6=2",
                               "B6=Cisnadie",
                               "C6=2",
                               "D6=Ion B\u0103descu",
                               "F6=RO123",
                               "G6=COMUN",
                               "H6=3",
                               "A7=3",
                               "B7=Sibiu",
                               "C7=1",
                               "D7=Pop Ana",
                               "F7=1800101123456",
                               "G7=INDIVIDUAL",
                               "H7=2"};
    // Both ways of filling the list must satisfy the same expectations.
    for (const QString &path : {result.path, fromTheMenu.path}) {
        const QStringList cells = cellValues(path);
        for (const QString &cell : expected)
            EXPECT_TRUE(cells.contains(cell)) << cell.toStdString() << "\n" << cells.join(u' ').toStdString();
        // Vlad Dan has NU for sewerage, so no cell may contain his name.
        EXPECT_EQ(cells.filter(QStringLiteral("Vlad")), QStringList());
        EXPECT_EQ(cells.filter(QRegularExpression(QStringLiteral("^[A-Z]+[0-9]+=[#%\\[]"))), QStringList());
    }
}

TEST_F(Listings, QuentaReportFromTheShell)
{
    const std::string tool = QUENTA_BINARY_DIR "/bin/quenta-report";
    const std::string out = program.toStdString() + "/registru.xls";
    std::string output;
    // Status 0 means the report was written. The fixed --today keeps the run independent of the
    // real date.
    EXPECT_EQ(billingtest::runProgram(tool,
                                      {"--today", "2026-03-10", "--out", out, data.path(), "registru",
                                       "2026-03-01", "2026-03-31"},
                                      &output),
              0)
        << output;
    EXPECT_NE(output.find(out), std::string::npos) << output;
    EXPECT_TRUE(cellValues(QString::fromStdString(out)).contains(QStringLiteral("G9=100")));

    // Each of these is a malformed call: no arguments, no command, an unknown command, a missing
    // second date, a receipt number that is not a number, and a month 13. All must end with status
    // 2 and the usage text.
    for (const std::vector<std::string> &args : {std::vector<std::string>{},
                                                 {data.path()},
                                                 {data.path(), "nimic"},
                                                 {data.path(), "facturi", "2026-03-01"},
                                                 {data.path(), "factura", "x"},
                                                 {"--today", "2026-13-01", data.path(), "canal"}}) {
        output.clear();
        EXPECT_EQ(billingtest::runProgram(tool, args, &output), 2) << output;
        EXPECT_NE(output.find("usage: quenta-report"), std::string::npos) << output;
    }
    output.clear();
    // A well-formed request that cannot be carried out gives status 1, unlike the 2 of a wrong
    // call. The shell shows the message without the carriage return it starts with inside the
    // library.
    EXPECT_EQ(billingtest::runProgram(tool, {data.path(), "chitanta", "2"}, &output), 1);
    EXPECT_EQ(output, "Nu puteti lista Ordine de Plata!\n");
    output.clear();
    // The program folder exists but is not a data folder, so the refusal comes from checking its
    // contents and again gives status 1.
    EXPECT_EQ(billingtest::runProgram(tool, {program.toStdString(), "canal"}, &output), 1);
    EXPECT_NE(output.find("NU este corecta!"), std::string::npos) << output;
}

// On a full disk the report ends with status 1 and the file and the cause, leaves no empty
// or partial workbook, and the file written earlier at --out stays as it was.
TEST_F(Listings, QuentaReportOnAFullDiskKeepsTheEarlierFile)
{
    const QString tool = QStringLiteral(QUENTA_BINARY_DIR "/bin/quenta-report");
    const QString out = program + QStringLiteral("/registru.xls");
    const QStringList arguments = {QStringLiteral("--today"),
                                   QStringLiteral("2026-03-10"),
                                   QStringLiteral("--out"),
                                   out,
                                   QString::fromStdString(data.path()),
                                   QStringLiteral("registru"),
                                   QStringLiteral("2026-03-01"),
                                   QStringLiteral("2026-03-31")};
    QString told;
    // The first run, with a limit of 1 GiB that it never reaches, must succeed: it produces the
    // file the second run has to leave alone.
    ASSERT_EQ(quenta_test::runProgramWithFileLimit(tool, arguments, 1 << 30, &told), 0) << told.toStdString();
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The bytes are kept in memory, since the second run is given the same --out path.
    const QByteArray earlier = written.readAll();
    written.close();
    // Room for the lock and the settings, not for a workbook (of 5 KB here) or its template.
    EXPECT_EQ(quenta_test::runProgramWithFileLimit(tool, arguments, 4096, &told), 1);
    // The path between the two fixed parts is not compared; only the start of the sentence and the
    // cause at its end are.
    EXPECT_TRUE(told.startsWith(QStringLiteral("Fisierul ")) &&
                told.endsWith(QStringLiteral(" nu a putut fi scris: fisierul depaseste marimea permisa\n")))
        << told.toStdString();
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), earlier);
    // The tool's own folder is searched too, for workbooks named Rap and for names with something
    // added after .xls. Finding none passes; an empty one fails.
    const QStringList partial = QDir(QStringLiteral(QUENTA_BINARY_DIR "/bin"))
                                    .entryList({QStringLiteral("Rap*.xls*")}, QDir::Files | QDir::Hidden);
    for (const QString &name : partial)
        EXPECT_GT(QFileInfo(QStringLiteral(QUENTA_BINARY_DIR "/bin/") + name).size(), 0)
            << name.toStdString();
}

} // namespace
