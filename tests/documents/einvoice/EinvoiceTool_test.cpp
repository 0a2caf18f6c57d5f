// quenta-einvoice on a data folder: the document the writer makes from the folder's rows,
// passed by the validator (when it is there), and the refusals with their messages and no file.
#include "FaultRun.h"
#include "FullDisk.h"
#include "billing_fixture.h"
#include "documents/einvoice/EInvoice.h"
#include "documents/einvoice/EInvoiceData.h"
#include "einvoice_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

using billingtest::DataFolder;
using billingtest::runProgram;

namespace {

// Fills a data folder with one company, two consumers and three invoices: 10 can be written, 11
// belongs to a consumer with a personal code, and 12 has a total its lines do not add up to. The
// tests rely on these ids.
void Prepare(DataFolder &folder)
{
    frame::AdminSettings s;
    s.ModTarifApa = frame::TariffMode::Fix;
    s.PretUApa = frame::Money::fromLei(5);
    s.Canal = frame::SewerMode::Mc;
    s.CuTVA = true;
    s.DenumSoc = QStringLiteral("Apa Someș SRL");
    s.CodFisc = QStringLiteral("RO18547290");
    s.Localit = QStringLiteral("Cluj-Napoca");
    s.Adresa = QStringLiteral("str. Avram Iancu 3");
    s.Judet = QStringLiteral("CLUJ");
    folder.saveSettings(s);
    // The only account at this point, so the document has a single candidate for payment. A second
    // one is added at the end of the first test.
    folder.db().execute("INSERT INTO Conturi (IDCONT, CONT, BANCA) VALUES (1, ?, 'Banca')",
                        {std::string("RO49AAAA1B31007593840000")});
    folder.addConsumer(1, "Floresti", "Ferma Pădureni & Fiii SRL", 1, 120, 0, 3, "DA");
    folder.db().execute("UPDATE Oameni SET CNP='RO14399840', ADRESA='' WHERE IDOM=1");
    folder.addConsumer(2, "Floresti", "Ion Pop", 1, 10, 0, 1, "DA");
    // A personal code instead of a fiscal one, which is what makes the tool refuse invoice 11.
    folder.db().execute("UPDATE Oameni SET CNP='1800101221144' WHERE IDOM=2");
    // 24 m3 at 5.45 and sewerage 4.10 over two months: 130.80 + 98.40.
    const char *insert =
        "INSERT INTO Facturi (IDOM, IDFACT, IDDIS, CONSUMA, PIERDERE, PRETUA, PRETUC, ABONAMENT, "
        "TOTAL, NRLUNI, SERIEF, NRF, DATAF, IDX0, IDX1) "
        "VALUES (?, ?, 1, 24, 0, 5.45, 4.1, 0, ?, 2, 'CJ/A', ?, '2026-01-31', 120, 144)";
    // The integers are cast to std::int64_t for the statement's parameters. The 10 is IDFACT,
    // which the tool takes as its argument, while 501 is the number printed after the series,
    // giving the id CJ/A501.
    folder.db().execute(insert, {std::int64_t(1), std::int64_t(10), 229.2, std::int64_t(501)});
    folder.db().execute(insert, {std::int64_t(2), std::int64_t(11), 229.2, std::int64_t(502)});
    // Issued at an older tariff.
    folder.db().execute(insert, {std::int64_t(1), std::int64_t(12), 200.0, std::int64_t(503)});
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a failed comparison
// shows that there was no file rather than an empty one.
QByteArray Contents(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Runs the real program and compares its file with what the library functions make from the same
// folder, then goes through the refusals, the --yes switch and the choice of the payment account.
// The parts share one folder and build on each other.
TEST(EinvoiceTool, WritesTheWritersDocumentAndRefuses)
{
    DataFolder folder("einvoice-tool");
    Prepare(folder);
    const std::string out = folder.path() + "/out.xml";
    std::string said;

    // On success the program prints nothing; if it fails, its own output is the failure message.
    ASSERT_EQ(runProgram(QUENTA_EINVOICE_TOOL, {folder.path(), "10", out}, &said), 0) << said;
    EXPECT_EQ(said, "");
    frame::AdminSettings settings;
    // The settings are read back from the folder, not taken from Prepare, so this side starts from
    // the same stored data as the program.
    frame::LoadSettings(settings, folder.store(), QString());
    const std::optional<documents::EInvoiceRows> rows =
        documents::LoadEInvoiceRows(folder.db(), settings, 10);
    ASSERT_TRUE(rows);
    // The number of persons is not a column of the invoice inserted above; the loader has to bring
    // it along with the rows.
    EXPECT_EQ(rows->input.invoice.lines.NRPERS, 3);
    const QByteArray xml = Contents(out);
    // Comparing all the bytes covers the whole document. The checks that follow pin a few values
    // independently, so that an error shared by both sides would still be noticed.
    EXPECT_EQ(xml, documents::EInvoiceXml(rows->input, documents::EInvoiceLines(rows->input)));
    EXPECT_TRUE(xml.contains("<cbc:ID>CJ/A501</cbc:ID>"));
    EXPECT_TRUE(xml.contains("<cbc:StreetName>str. Principala</cbc:StreetName>"));
    EXPECT_TRUE(xml.contains("Ferma Pădureni &amp; Fiii SRL"));
    EXPECT_TRUE(xml.contains("<cbc:PayableAmount currencyID=\"RON\">229.20</cbc:PayableAmount>"));

    // A separate name, because out.xml already exists and could not show that a refusal writes
    // nothing.
    const std::string other = folder.path() + "/other.xml";
    const struct
    {
        std::vector<std::string> arguments;
        int status;
        // The whole output, line end included. The total question has spaces where the dialog's
        // text has line breaks, and without --yes it counts as refused with status 1. Status 2 is
        // for a wrong command line: an id that is not a number, or too few arguments.
        std::string message;
    } cases[] = {
        {{folder.path(), "11", other}, 1, "Consumatorul facturii nu are un cod fiscal valid!\n"},
        {{folder.path(), "99", other}, 1, "Factura 99 nu exista!\n"},
        {{folder.path(), "12", other},
         1,
         "Totalul facturii electronice (229.20 lei) difera de totalul facturii (200.00 lei)! Tarifele s-au "
         "schimbat dupa emiterea facturii? Scriem totusi fisierul?\n"},
        {{folder.path(), "x", other}, 2, "usage: quenta-einvoice [--yes] DATAFOLDER IDFACT OUT.xml\n"},
        {{folder.path(), "10"}, 2, "usage: quenta-einvoice [--yes] DATAFOLDER IDFACT OUT.xml\n"},
    };
    for (const auto &c : cases) {
        // Needs at least two arguments in every case, which the shortest one just meets.
        SCOPED_TRACE(c.arguments[1]);
        EXPECT_EQ(runProgram(QUENTA_EINVOICE_TOOL, c.arguments, &said), c.status);
        EXPECT_EQ(said, c.message);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(other)));
    }

    // --yes answers Da to the question, and the file already there is replaced.
    ASSERT_EQ(runProgram(QUENTA_EINVOICE_TOOL, {"--yes", folder.path(), "12", out}, &said), 0) << said;
    // out.xml held invoice 10 until now, so finding 503 in it proves that the file was really
    // replaced.
    EXPECT_TRUE(Contents(out).contains("<cbc:ID>CJ/A503</cbc:ID>"));

    // The payment account is the one the administration chose; with none chosen, the first.
    const std::string first = "RO09BCYP0000001234567890";
    // This row comes second by insertion and by IDCONT, yet sorts ahead of the other by account
    // and by bank name. That it is picked shows that "first" does not mean the oldest row.
    folder.db().execute("INSERT INTO Conturi (IDCONT, CONT, BANCA) VALUES (2, ?, 'Alta')", {first});
    EXPECT_EQ(documents::LoadEInvoiceRows(folder.db(), settings, 10)->input.bankAccount.toStdString(), first);
    // Once an account is set in the settings it takes precedence over the first one, which would
    // otherwise still be chosen.
    settings.Cont = QStringLiteral("RO49AAAA1B31007593840000");
    EXPECT_EQ(documents::LoadEInvoiceRows(folder.db(), settings, 10)->input.bankAccount, settings.Cont);
}

// Skipped, with the reason, on a machine without the validator. It uses a folder of its own, so
// the document does not depend on what the test above changed.
TEST(EinvoiceTool, TheDocumentItWritesPassesTheValidator)
{
    std::string why;
    const QString validator = einvoicetest::Validator(why);
    if (validator.isEmpty())
        GTEST_SKIP() << why;
    DataFolder folder("einvoice-tool-valid");
    Prepare(folder);
    const std::string out = folder.path() + "/out.xml";
    std::string said;
    ASSERT_EQ(runProgram(QUENTA_EINVOICE_TOOL, {folder.path(), "10", out}, &said), 0) << said;

    QProcess validate;
    validate.start(validator, {QString::fromStdString(out)});
    // Waits up to five minutes, given in milliseconds, because starting the validator can be slow.
    ASSERT_TRUE(validate.waitForFinished(300000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
}

} // namespace

// A full disk: the tool says which file could not be written and why, ends with status 1, and
// an e-invoice written earlier under the same name stays as it was.
TEST(EinvoiceTool, AFullDiskKeepsTheEarlierInvoice)
{
    // Begins with a normal run, because the test needs a good earlier file that the failing run
    // could damage.
    DataFolder folder("einvoice-tool-full");
    Prepare(folder);
    const std::string out = folder.path() + "/CJA501.xml";
    std::string said;
    ASSERT_EQ(runProgram(QUENTA_EINVOICE_TOOL, {folder.path(), "10", out}, &said), 0) << said;
    const QByteArray earlier = Contents(out);
    // Makes sure the limit of 1000 used below really cuts the writing short. A document small
    // enough to fit would let the second run succeed and the test would prove nothing.
    ASSERT_GT(earlier.size(), 2000);
    QString told;
    EXPECT_EQ(quenta_test::runProgramWithFileLimit(
                  QStringLiteral(QUENTA_EINVOICE_TOOL),
                  {QString::fromStdString(folder.path()), QStringLiteral("10"), QString::fromStdString(out)},
                  1000, &told),
              1);
    EXPECT_EQ(told, QStringLiteral("Fisierul ") + QString::fromStdString(out) +
                        QStringLiteral(" nu a putut fi scris: fisierul depaseste marimea permisa\n"));
    // The old invoice is intact to the byte, so the failed run cannot have written directly over
    // it.
    EXPECT_EQ(Contents(out), earlier);
    // Hidden files are listed too, so a temporary file with a leading dot would also be found.
    const QStringList left = QDir(QString::fromStdString(folder.path()))
                                 .entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}

// An e-invoice written where the disk cannot confirm its folder after the rename: the tool tells
// what stands (the earlier file back, or the new one unconfirmed), never a lie.
TEST(EinvoiceTool, TellsTheTruthWhenTheFolderIsNotConfirmed)
{
    DataFolder folder("einvoice-tool-unconfirmed");
    Prepare(folder);
    // The output goes to a subfolder of its own, so the folder whose confirmation fails is not the
    // one that holds the data.
    const QString out = QString::fromStdString(folder.path()) + QStringLiteral("/iesire/CJA501.xml");
    // The folder is created beforehand, as the failure wanted here is in confirming it, not in
    // finding it.
    QDir().mkpath(QFileInfo(out).absolutePath());
    // The path is passed twice: inside the arguments for the program, and on its own for the
    // helper, which does all the checking.
    quenta_test::expectTheTruthWhenTheFolderIsNotConfirmed(
        QStringLiteral(QUENTA_FAULT_LIBRARY), QStringLiteral(QUENTA_EINVOICE_TOOL),
        {QString::fromStdString(folder.path()), QStringLiteral("10"), out}, out);
}
