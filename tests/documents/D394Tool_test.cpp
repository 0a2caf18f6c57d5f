// A build that carries the validation tool (a small archive stands for it here),
// and quenta-d394 from the shell: its usage and its refusals with their messages.
#include "D394_fixture.h"
#include "FullDisk.h"
#include "billing_fixture.h"
#include "documents/d394/Run.h"
#include "documents/d394/Settings.h"
#include "frame/core/Schema.h"
#include "platform/sql/Database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <map>
#include <set>

using namespace d394;
using billingtest::DataFolder;
using billingtest::runProgram;

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(D394Tool, TheCarriedArchiveIsWrittenBesideTheDeclaration)
{
    EXPECT_EQ(ValidationToolName(), "FakeValidator");
    EXPECT_EQ(ValidateMessage(), "\rValidati si creati PDF-ul din D394.xml cu FakeValidator!\r"
                                 "(FakeValidator-ul este in arhiva Dist.zip)");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    frame::CreateFurnizTable(dir.filePath("Furniz.dbf"));
    platform::Database db(dir.path().toStdString());
    const SalesSource sales = [](const QDate &, const QDate &) {
        return std::vector<SalesRow>{d394test::sale("CJ", 7, "100.00", "9.00")};
    };
    const QString folder = OutputFolder(dir.filePath("out/"));
    QString error;
    ASSERT_TRUE(WriteD394Folder(db, D394Period(0, 2, 2025), sales, d394test::declarant(), folder, &error))
        << error.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"D394.xml", "Dist.zip"}));
    EXPECT_EQ(contents(folder + "/Dist.zip"), contents(QUENTA_D394_FAKE_ARCHIVE));
    d394test::ExpectValid({folder + "/D394.xml"});
}

TEST(D394Tool, UsageAndRefusals)
{
    DataFolder data("d394-tool-refusals");
    StoredValues stored;
    stored.values = d394test::acceptedValues();
    SaveD394Settings(data.store(), stored);
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const std::string folder = data.path();
    const std::string out = empty.path().toStdString() + "/out";
    struct Case
    {
        std::vector<std::string> args;
        int exit;
        std::string said; // the start of what it says
    };
    const std::string today = "2025-04-10";
    const std::vector<Case> cases = {
        {{}, 2, "usage: quenta-d394"},
        {{"--today", "2025-02-30", folder, "L", "03", "2025", out}, 2, "usage"},
        {{"--today", today, folder, "X", "03", "2025", out}, 2, "usage"},
        {{"--today", today, folder, "L", "13", "2025", out}, 2, "usage"},
        {{"--today", today, folder, "L", "3x", "2025", out}, 2, "usage"},
        // Only this year and the one before are in the dialog's list.
        {{"--today", today, folder, "L", "03", "2023", out}, 2, "usage"},
        {{"--today", today, folder, "L", "03", "2025", out, "more"}, 2, "usage"},
        {{"--today", "2025-03-31", folder, "L", "03", "2025", out},
         1,
         "Luna de raportat nu s-a incheiat! (Luna)\n"},
        {{"--today", today, folder, "T", "02", "2025", out},
         1,
         "Luna trebuie sa fie 03,06,09 sau 12! (Luna)\n"},
        {{"--today", today, folder, "A", "03", "2024", out}, 1, "Luna trebuie sa fie 12! (Luna)\n"},
        {{"--today", today, empty.path().toStdString(), "L", "03", "2025", out}, 1, "Baza de date "},
    };
    for (const Case &c : cases) {
        std::string said;
        EXPECT_EQ(runProgram(QUENTA_D394_TOOL, c.args, &said), c.exit) << said;
        EXPECT_EQ(said.substr(0, c.said.size()), c.said);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
    }

    // A value of the settings file fails its check as in the dialog.
    data.store().WriteSharedIni("D394", "CUI", "1");
    std::string said;
    EXPECT_EQ(runProgram(QUENTA_D394_TOOL, {"--today", today, folder, "L", "03", "2025", out}, &said), 1);
    EXPECT_EQ(said, "Cod fiscal incorect! (CUI)\n");
}

namespace {

// March 2025 in a VAT-paying folder: two invoices of the month (a third in April, a
// fourth of a consumer no longer in Oameni) and a supplier invoice at 19 %.
void Seed(DataFolder &data)
{
    frame::AdminSettings s;
    s.ModTarifApa = frame::TariffMode::Fix;
    s.PretUApa = frame::Money::fromText(QStringLiteral("5.45")).value();
    s.CuTVA = true;
    s.CodFisc = QStringLiteral("RO18547290");
    data.saveSettings(s);
    data.addConsumer(1, "Floresti", "Pop & Fiii <SRL>", 1, 0, 0);
    data.db().execute("UPDATE Oameni SET CNP='RO14399840' WHERE IDOM=1");
    data.addConsumer(2, "Floresti", "Ana Bălan", 1, 0, 0);
    const char *insert =
        "INSERT INTO Facturi (IDOM, IDFACT, IDDIS, CONSUMA, PIERDERE, PRETUA, PRETUC, ABONAMENT, "
        "TOTAL, NRLUNI, SERIEF, NRF, DATAF, IDX0, IDX1) "
        "VALUES (?, ?, 1, ?, 0, 5.45, 0, 0, ?, 1, 'CJ', ?, ?, 0, 0)";
    // 10 m3: 54.50 with 4.50 VAT; 3 m3: 16.35 with 1.35 VAT.
    data.db().execute(
        insert, {std::int64_t(1), std::int64_t(1), 10.0, 54.5, std::int64_t(17), std::string("2025-03-31")});
    data.db().execute(
        insert, {std::int64_t(2), std::int64_t(2), 3.0, 16.35, std::int64_t(18), std::string("2025-03-01")});
    data.db().execute(
        insert, {std::int64_t(2), std::int64_t(3), 3.0, 16.35, std::int64_t(19), std::string("2025-04-01")});
    data.db().execute(
        insert, {std::int64_t(9), std::int64_t(4), 3.0, 16.35, std::int64_t(20), std::string("2025-03-15")});
    data.db().execute(
        "INSERT INTO Furniz (IDFF, SERIEF, NRF, DATAF, NUME, CUI, ADRESA, BAZA, TVA, TVAP, TOTAL) "
        "VALUES (1, 'FZ', 5, '2025-03-10', 'Electrica SA', 'RO28909028', '', 100, 19, 19, 119)");
    StoredValues stored;
    stored.values = d394test::acceptedValues();
    SaveD394Settings(data.store(), stored);
}

} // namespace

TEST(D394Tool, WritesTheFolderJournalThroughDocument)
{
    DataFolder data("d394-tool-write");
    Seed(data);
    QTemporaryDir outDir;
    ASSERT_TRUE(outDir.isValid());
    const QString folder = outDir.filePath("Decl394ANAF");
    const std::string args[] = {
        "--today", "2025-04-10", data.path(), "L", "03", "2025", outDir.path().toStdString()};
    const std::vector<std::string> arguments(std::begin(args), std::end(args));

    // An earlier folder is replaced without asking.
    QDir().mkpath(folder);
    QFile old(folder + "/old.txt");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    std::string said;
    ASSERT_EQ(runProgram(QUENTA_D394_TOOL, arguments, &said), 0) << said;
    EXPECT_EQ(said, QDir::toNativeSeparators(folder).toStdString() + "\n");
    const QStringList written = QDir(folder).entryList(QDir::Files);
    if (QStringLiteral(QUENTA_D394_BUILD_TOOL_NAME).isEmpty())
        EXPECT_EQ(written, QStringList({"D394.xml"}));
    else
        EXPECT_EQ(written, QStringList({"D394.xml", "Dist.zip"}));

    const QString xml = folder + "/D394.xml";
    d394test::ExpectValid({xml});
    const QByteArray document = contents(xml);
    const d394test::ReadDocument doc = d394test::readBack(document);
    EXPECT_EQ(d394test::crossSumFaults(doc), QStringList());
    // 54.50 gives 50 and 5, 16.35 gives 15 and 1; the supplier 100 and 19.
    EXPECT_EQ(doc.root.attr("totalPlata_A"), "168"); // 1 supplier row + 2 invoices + 65 + 100
    EXPECT_EQ(doc.root.attr("cui"), d394test::acceptedValues().CUI);
    std::vector<QString> sales;
    for (const d394test::ReadElement &e : doc.children) {
        if (e.name == "op2") {
            EXPECT_EQ(e.attr("baza9"), "65");
            EXPECT_EQ(e.attr("TVA9"), "6");
        }
        if (e.name == "op1" && e.attr("tip") == "L")
            sales.push_back(e.attr("denP") + "|" + e.attr("cuiP") + "|" + e.attr("baza") + "|" +
                            e.attr("tva"));
        if (e.name == "serieFacturi" && e.attr("tip") == "2") {
            EXPECT_EQ(e.attr("nrI"), "17");
            EXPECT_EQ(e.attr("nrF"), "18");
        }
    }
    EXPECT_EQ(sales, (std::vector<QString>{"Pop & Fiii <SRL>|RO14399840|50|5",
                                           QString::fromUtf8("Ana Bălan||15|1")}));

    // The build that carries a tool writes it beside the same document.
    ASSERT_EQ(runProgram(QUENTA_D394_CARRYING_TOOL, arguments, &said), 0) << said;
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"D394.xml", "Dist.zip"}));
    EXPECT_EQ(contents(folder + "/Dist.zip"), contents(QUENTA_D394_FAKE_ARCHIVE));
    EXPECT_EQ(contents(xml), document);
}

namespace {

// 2025 in a VAT-paying folder, with the change of rates on 1 August. Every amount splits into
// whole lei at its rate (10 m3 at 10.90 is 100 + 9 at 9 %, at 11.10 it is 100 + 11 at 11 %), so
// the declaration's figures can be worked out from plain sums over the tables.
void SeedAcrossTheChange(DataFolder &data)
{
    Seed(data);
    data.db().execute("DELETE FROM Facturi");
    data.db().execute("DELETE FROM Furniz");
    const char *sale =
        "INSERT INTO Facturi (IDOM, IDFACT, IDDIS, CONSUMA, PIERDERE, PRETUA, PRETUC, ABONAMENT, "
        "TOTAL, NRLUNI, SERIEF, NRF, DATAF, IDX0, IDX1) "
        "VALUES (?, ?, 1, ?, 0, ?, 0, 0, ?, 1, ?, ?, ?, 0, 0)";
    struct Sale
    {
        std::int64_t idom;
        double m3, price;
        const char *series, *date;
    };
    const Sale sales[] = {
        {1, 10, 10.90, "CJ", "2025-03-31"}, {2, 20, 10.90, "CJ", "2025-06-30"},
        {1, 30, 10.90, "CJ", "2025-07-31"}, {2, 10, 11.10, "CJ", "2025-08-01"},
        {1, 20, 11.10, "CJ", "2025-08-31"}, {2, 10, 11.10, "AB", "2025-08-31"},
        {1, 40, 11.10, "CJ", "2025-09-30"}, {2, 10, 11.10, "CJ", "2025-12-31"},
    };
    std::int64_t id = 0;
    for (const Sale &s : sales) {
        ++id;
        data.db().execute(sale, {s.idom, id, s.m3, s.price, s.m3 * s.price, std::string(s.series),
                                 std::int64_t(100 + id), std::string(s.date)});
    }
    const char *purchase =
        "INSERT INTO Furniz (IDFF, SERIEF, NRF, DATAF, NUME, CUI, ADRESA, BAZA, TVA, TVAP, TOTAL) "
        "VALUES (?, 'FZ', ?, ?, ?, ?, '', ?, ?, ?, ?)";
    struct Purchase
    {
        const char *date, *name, *code;
        double base;
        std::int64_t rate;
    };
    // Each rate a supplier invoice holds, the old ones also after the change (a supply of July
    // invoiced in August).
    const Purchase purchases[] = {
        {"2025-06-10", "Electrica SA", "RO28909028", 100, 19},
        {"2025-06-20", "Apa Nova SA", "RO12276930", 200, 9},
        {"2025-07-15", "Chimtrade SRL", "RO14513215", 100, 5},
        {"2025-08-05", "Electrica SA", "RO28909028", 300, 19},
        {"2025-08-20", "Electrica SA", "RO28909028", 100, 21},
        {"2025-08-25", "Apa Nova SA", "RO12276930", 100, 11},
        {"2025-08-26", "Apa Nova SA", "RO12276930", 50, 0},
        {"2025-09-10", "Chimtrade SRL", "RO14513215", 200, 21},
        {"2025-12-10", "Electrica SA", "RO28909028", 1000, 21},
        {"2025-12-11", "Electrica SA", "RO28909028", 500, 21},
    };
    for (const Purchase &p : purchases) {
        ++id;
        const double vat = p.base * double(p.rate) / 100;
        data.db().execute(purchase, {id, id, std::string(p.date), std::string(p.name), std::string(p.code),
                                     p.base, vat, p.rate, p.base + vat});
    }
}

// Per rate: invoices, base and VAT in whole lei.
using RateFigures = std::map<int, std::array<long long, 3>>;

// The period's sales by the rate of their date, from the invoices' totals alone.
RateFigures SalesFromTables(DataFolder &data, const QDate &from, const QDate &to)
{
    platform::Statement st = data.db().prepare(
        "SELECT CASE WHEN DATAF<'2025-08-01' THEN 9 ELSE 11 END AS R, COUNT(*), SUM(TOTAL) FROM Facturi "
        "WHERE DATAF>=? AND DATAF<=? AND IDOM IN (SELECT IDOM FROM Oameni) GROUP BY R");
    st.bind(1, from.toString(Qt::ISODate).toStdString()).bind(2, to.toString(Qt::ISODate).toStdString());
    RateFigures out;
    while (st.step()) {
        const long long rate = st.toInt(0);
        const long long cents = std::llround(st.toDouble(2) * 100);
        const long long baseCents = cents * 100 / (100 + rate);
        EXPECT_EQ(baseCents * (100 + rate), cents * 100) << "the fixture's totals split exactly";
        out[int(rate)] = {st.toInt(1), baseCents / 100, (cents - baseCents) / 100};
    }
    return out;
}

// The period's supplier invoices with VAT by their rate.
RateFigures PurchasesFromTables(DataFolder &data, const QDate &from, const QDate &to)
{
    platform::Statement st = data.db().prepare("SELECT TVAP, COUNT(*), SUM(BAZA), SUM(TVA) FROM Furniz "
                                               "WHERE DATAF>=? AND DATAF<=? AND TVAP>0 GROUP BY TVAP");
    st.bind(1, from.toString(Qt::ISODate).toStdString()).bind(2, to.toString(Qt::ISODate).toStdString());
    RateFigures out;
    while (st.step())
        out[int(st.toInt(0))] = {st.toInt(1), std::llround(st.toDouble(2)), std::llround(st.toDouble(3))};
    return out;
}

} // namespace

// Months before, of and after the change of rates, a quarter and a semester across it, the first
// semester and the year: each declaration is valid, carries each rate where its invoices are, and
// its figures by rate are the tables' sums. Without supplier invoices the sales stand alone.
TEST(D394Tool, EveryPeriodAroundTheChangeOfRatesIsDeclaredByRate)
{
    DataFolder data("d394-tool-rates");
    SeedAcrossTheChange(data);
    QTemporaryDir outDir, kept;
    ASSERT_TRUE(outDir.isValid() && kept.isValid());
    struct Period
    {
        const char *type, *month;
        QDate from, to;
    };
    const Period periods[] = {
        {"L", "06", QDate(2025, 6, 1), QDate(2025, 6, 30)},
        {"L", "07", QDate(2025, 7, 1), QDate(2025, 7, 31)},
        {"L", "08", QDate(2025, 8, 1), QDate(2025, 8, 31)},
        {"L", "09", QDate(2025, 9, 1), QDate(2025, 9, 30)},
        {"L", "10", QDate(2025, 10, 1), QDate(2025, 10, 31)},
        {"T", "09", QDate(2025, 7, 1), QDate(2025, 9, 30)},
        {"S", "06", QDate(2025, 1, 1), QDate(2025, 6, 30)},
        {"S", "12", QDate(2025, 7, 1), QDate(2025, 12, 31)},
        {"A", "12", QDate(2025, 1, 1), QDate(2025, 12, 31)},
    };
    QStringList written;
    std::set<int> salesRates, purchaseRates;
    for (bool withPurchases : {true, false}) {
        if (!withPurchases)
            data.db().execute("DELETE FROM Furniz");
        for (const Period &p : periods) {
            const std::string name = std::string(p.type) + p.month + (withPurchases ? "" : "-fara-furnizori");
            SCOPED_TRACE(name);
            std::string said;
            ASSERT_EQ(runProgram(QUENTA_D394_TOOL,
                                 {"--today", "2026-01-10", data.path(), p.type, p.month, "2025",
                                  outDir.path().toStdString()},
                                 &said),
                      0)
                << said;
            const QString kept394 = kept.filePath(QString::fromStdString(name) + ".xml");
            ASSERT_TRUE(QFile::copy(outDir.filePath("Decl394ANAF/D394.xml"), kept394));
            written << kept394;

            const d394test::ReadDocument doc = d394test::readBack(contents(kept394));
            EXPECT_EQ(d394test::crossSumFaults(doc), QStringList());
            RateFigures sales, purchases;
            for (const d394test::ReadElement &e : doc.children)
                if (e.name == "rezumat2") {
                    const int rate = int(e.num("cota"));
                    if (e.num("nrFacturiL") != 0)
                        sales[rate] = {e.num("nrFacturiL"), e.num("bazaL"), e.num("tvaL")};
                    if (e.num("nrFacturiA") != 0)
                        purchases[rate] = {e.num("nrFacturiA"), e.num("bazaA"), e.num("tvaA")};
                }
            EXPECT_EQ(sales, SalesFromTables(data, p.from, p.to));
            EXPECT_EQ(purchases, PurchasesFromTables(data, p.from, p.to));
            for (const auto &entry : sales)
                salesRates.insert(entry.first);
            for (const auto &entry : purchases)
                purchaseRates.insert(entry.first);
        }
    }
    EXPECT_EQ(salesRates, (std::set<int>{9, 11}));
    EXPECT_EQ(purchaseRates, (std::set<int>{5, 9, 11, 19, 21}));
    d394test::ExpectValid(written);
}

// Refusals other than the rates keep their messages: a service that pays no VAT files no
// declaration, as the menu says.
TEST(D394Tool, AServiceWithoutVatIsRefused)
{
    DataFolder data("d394-tool-no-vat");
    Seed(data);
    data.store().WriteSharedIni("CONST", "CUTVA", "NU");
    QTemporaryDir outDir;
    ASSERT_TRUE(outDir.isValid());
    std::string said;
    EXPECT_EQ(
        runProgram(QUENTA_D394_TOOL,
                   {"--today", "2025-12-10", data.path(), "L", "09", "2025", outDir.path().toStdString()},
                   &said),
        1);
    EXPECT_EQ(said, "Nu sunteti platitor de TVA!, Asa e setat la Administrare.\n");
    EXPECT_FALSE(QFile::exists(outDir.filePath("Decl394ANAF")));
}

// A relative output folder is taken from the working folder, and the second run replaces the
// declaration of the first.
TEST(D394Tool, ARelativeOutputFolderIsReplacedOnTheSecondRun)
{
    DataFolder data("d394-tool-relative");
    Seed(data);
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    for (int run = 0; run < 2; ++run) {
        QProcess tool;
        tool.setWorkingDirectory(work.path());
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral(QUENTA_D394_TOOL),
                   {"--today", "2025-04-10", QString::fromStdString(data.path()), "L", "03", "2025", "out"});
        ASSERT_TRUE(tool.waitForFinished(120000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAll().toStdString();
        d394test::ExpectValid({work.filePath("out/Decl394ANAF/D394.xml")});
    }
}

// A full disk: status 1 with the file and the cause (not "Unknown error"), no partial
// declaration, and the declaration of an earlier run kept as it was.
TEST(D394Tool, AFullDiskSaysWhichFileAndWhy)
{
    DataFolder data("d394-tool-full");
    Seed(data);
    QTemporaryDir outDir;
    ASSERT_TRUE(outDir.isValid());
    const QStringList arguments = {QStringLiteral("--today"),
                                   QStringLiteral("2026-04-10"),
                                   QString::fromStdString(data.path()),
                                   QStringLiteral("L"),
                                   QStringLiteral("03"),
                                   QStringLiteral("2026"),
                                   outDir.path()};
    const QString xml = outDir.filePath("Decl394ANAF/D394.xml");
    QDir().mkpath(outDir.filePath("Decl394ANAF"));
    QFile earlier(xml);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("<declaratie394 earlier/>");
    earlier.close();
    QString told;
    EXPECT_EQ(quenta_test::runProgramWithFileLimit(QStringLiteral(QUENTA_D394_TOOL), arguments, 1000, &told),
              1);
    EXPECT_EQ(told, QStringLiteral("Fisierul ") + xml +
                        QStringLiteral(" nu a putut fi scris: fisierul depaseste marimea permisa\n"));
    EXPECT_EQ(QDir(outDir.filePath("Decl394ANAF")).entryList(QDir::Files | QDir::Hidden),
              QStringList({"D394.xml"}));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "<declaratie394 earlier/>");
    EXPECT_EQ(QDir(outDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"Decl394ANAF"}))
        << "nothing left beside it";
}

// What a run killed half way left beside the declaration's folder (its previous declaration set
// aside, a staging folder, a declaration being deleted) goes with the next run.
TEST(D394Tool, TheNextRunSettlesWhatAKilledRunLeftBesideTheFolder)
{
    DataFolder data("d394-tool-killed");
    Seed(data);
    QTemporaryDir outDir;
    ASSERT_TRUE(outDir.isValid());
    for (const char *left : {"Decl394ANAF-KWA-abc123", "Decl394ANAF-KWY-abc123", "Decl394ANAF-KWD-abc123"}) {
        QDir().mkpath(outDir.filePath(QString::fromLatin1(left)));
        QFile file(outDir.filePath(QString::fromLatin1(left) + QStringLiteral("/D394.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<declaratie394 earlier/>");
    }
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(
        QStringLiteral(QUENTA_D394_TOOL),
        {"--today", "2026-04-10", QString::fromStdString(data.path()), "L", "03", "2026", outDir.path()});
    ASSERT_TRUE(tool.waitForFinished(120000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAll().toStdString();
    EXPECT_EQ(QDir(outDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"Decl394ANAF"}));
    EXPECT_NE(contents(outDir.filePath("Decl394ANAF/D394.xml")), "<declaratie394 earlier/>");
}
