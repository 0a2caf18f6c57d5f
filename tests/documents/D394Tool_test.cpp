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
    EXPECT_TRUE(d394test::xmllintAccepts(folder + "/D394.xml"));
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
    EXPECT_TRUE(d394test::xmllintAccepts(xml));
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

// The layout's rates end on 31 July 2025: a period holding an invoice from 1 August 2025, a
// sale or a purchase with VAT, is refused with its message and the earlier folder is left.
TEST(D394Tool, APeriodPastTheChangeOfRateIsRefusedAndNothingWritten)
{
    DataFolder data("d394-tool-rates");
    Seed(data);
    QTemporaryDir outDir;
    ASSERT_TRUE(outDir.isValid());
    const QString folder = outDir.filePath("Decl394ANAF");
    QDir().mkpath(folder);
    QFile old(folder + "/old.txt");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    const auto run = [&](const char *type, const char *month, std::string *said) {
        return runProgram(
            QUENTA_D394_TOOL,
            {"--today", "2025-12-10", data.path(), type, month, "2025", outDir.path().toStdString()}, said);
    };
    const std::string refusal =
        "Perioada cuprinde facturi de la 01.08.2025 incoace, de cand cotele de TVA sunt "
        "11% si 21%. Formatul declaratiei 394 nu le cuprinde!\n";
    const char *insert =
        "INSERT INTO Facturi (IDOM, IDFACT, IDDIS, CONSUMA, PIERDERE, PRETUA, PRETUC, ABONAMENT, "
        "TOTAL, NRLUNI, SERIEF, NRF, DATAF, IDX0, IDX1) "
        "VALUES (1, ?, 1, 10, 0, 5.55, 0, 0, 55.5, 1, 'CJ', ?, ?, 0, 0)";
    data.db().execute(insert, {std::int64_t(5), std::int64_t(21), std::string("2025-07-31")});
    data.db().execute(insert, {std::int64_t(6), std::int64_t(22), std::string("2025-08-01")});
    data.db().execute(
        "INSERT INTO Furniz (IDFF, SERIEF, NRF, DATAF, NUME, CUI, ADRESA, BAZA, TVA, TVAP, TOTAL) "
        "VALUES (2, 'FZ', 6, '2025-09-05', 'Electrica SA', 'RO28909028', '', 100, 21, 21, 121)");
    std::string said;
    // July and the third quarter hold the last day of 9 % and the first of 11 %.
    for (const auto &[type, month] : {std::pair{"L", "08"}, std::pair{"T", "09"}}) {
        EXPECT_EQ(run(type, month, &said), 1) << said;
        EXPECT_EQ(said, refusal) << type << month;
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"old.txt"}));
    }
    // A purchase alone is enough.
    EXPECT_EQ(run("L", "09", &said), 1);
    EXPECT_EQ(said, refusal);
    // October holds nothing: an empty declaration. July, before the change, is written.
    for (const char *month : {"10", "07"}) {
        ASSERT_EQ(run("L", month, &said), 0) << said;
        EXPECT_EQ(said, QDir::toNativeSeparators(folder).toStdString() + "\n");
    }
    const d394test::ReadDocument doc = d394test::readBack(contents(folder + "/D394.xml"));
    for (const d394test::ReadElement &e : doc.children)
        if (e.name == "op2")
            EXPECT_EQ(e.attr("TVA9"), "5"); // 55.50 at 9 %: 50.92 and 4.58

    // A service that pays no VAT files no declaration, as the menu says.
    data.db().execute("DELETE FROM Facturi WHERE IDFACT=6");
    data.store().WriteSharedIni("CONST", "CUTVA", "NU");
    EXPECT_EQ(run("L", "07", &said), 1);
    EXPECT_EQ(said, "Nu sunteti platitor de TVA!, Asa e setat la Administrare.\n");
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
        EXPECT_TRUE(QFile::exists(work.filePath("out/Decl394ANAF/D394.xml")));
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
    const QStringList arguments = {QStringLiteral("--today"), QStringLiteral("2026-04-10"),
                                   QString::fromStdString(data.path()), QStringLiteral("L"), QStringLiteral("03"),
                                   QStringLiteral("2026"), outDir.path()};
    const QString xml = outDir.filePath("Decl394ANAF/D394.xml");
    QDir().mkpath(outDir.filePath("Decl394ANAF"));
    QFile earlier(xml);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("<declaratie394 earlier/>");
    earlier.close();
    QString told;
    EXPECT_EQ(quenta_test::runProgramWithFileLimit(QStringLiteral(QUENTA_D394_TOOL), arguments, 1000, &told), 1);
    EXPECT_EQ(told, QStringLiteral("Fisierul ") + xml +
                        QStringLiteral(" nu a putut fi scris: fisierul depaseste marimea permisa\n"));
    EXPECT_EQ(QDir(outDir.filePath("Decl394ANAF")).entryList(QDir::Files | QDir::Hidden), QStringList({"D394.xml"}));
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
