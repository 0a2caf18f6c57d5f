// "Ro eFactura" from the checks to the file: refusals and answers that leave no file,
// the question on a total that changed, and the button's enabling.
#include "documents/einvoice/EInvoice.h"
#include "documents/lines/InvoiceLineStore.h"
#include "documents/lines/InvoiceLines.h"
#include "einvoice_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using documents::EInvoiceInput;

namespace {

// One month of 10 m3 at 5.45 (5.00 net), no sewerage: 54.50 in all.
EInvoiceInput Input()
{
    // Everything not set below comes from BaseInput. The tests call this function anew for each
    // scenario and then change only what they are about, so a refusal or a question can be traced
    // to that one change.
    EInvoiceInput in = einvoicetest::BaseInput();
    // The slash is deliberate: it cannot stand in a file name, so the proposed name must become
    // AB_CJ7.xml while the id inside the document stays AB/CJ7.
    in.invoice.SERIEF = QStringLiteral("AB/CJ");
    in.invoice.NRF = QStringLiteral("7");
    in.invoice.DATAF = QDate(2025, 3, 31);
    in.invoice.lines.CONSUMA = 10;
    in.invoice.lines.PRETUA = 5.45;
    in.invoice.lines.PRETUC = 0;
    in.invoice.lines.NRLUNI = 1;
    // Has to agree with the lines: 10 x 5.00 net is 50.00, plus 4.50 VAT gives 54.50. With another
    // total XMLBClick would first ask about the difference, and the lists of shown messages
    // expected below would no longer match.
    in.invoice.TOTAL = 54.5;
    return in;
}

// The screen as a recorder: what it was asked and shown, and its answers.
struct Screen
{
    // The answer of the save dialog. Left empty it stands for a dialog that was cancelled; the two
    // flags below default to yes, so a test sets only the answer it wants refused.
    QString path;
    bool answerWarning = true;
    bool answerConfirmation = true;
    QStringList shown;
    QString proposal;

    // The callbacks capture this, so the Screen must outlive the returned EInvoiceUi and must not
    // be moved while it is in use. Every message goes into the one list with a tag for its kind,
    // which lets a test check text, kind, number and order in a single comparison.
    documents::EInvoiceUi ui()
    {
        documents::EInvoiceUi u;
        u.error = [this](const QString &t) { shown << QStringLiteral("error:") + t; };
        u.information = [this](const QString &t) { shown << QStringLiteral("info:") + t; };
        u.askWarning = [this](const QString &t) {
            shown << QStringLiteral("warning:") + t;
            return answerWarning;
        };
        u.askConfirmation = [this](const QString &t) {
            shown << QStringLiteral("confirm:") + t;
            return answerConfirmation;
        };
        u.savePath = [this](const QString &p) {
            // The proposed name is kept apart from the messages, because being asked for a path
            // does not count as something shown.
            proposal = p;
            return path;
        };
        return u;
    }
};

// Shared by the tests that end with a written file.
const QString Success = QStringLiteral("info:\rTerminat cu succes!");

// Each case spoils one thing in an otherwise acceptable input and expects XMLBClick to return
// false after exactly one error. A usable path is supplied all the same, so the folder stays empty
// because of the refusal and not because the dialog was cancelled.
TEST(EinvoiceButton, RefusalsShowTheirMessageAndWriteNothing)
{
    // Both Bucharest cases begin with this text and then name the party whose locality is wrong,
    // the consumer or the company.
    const QString bucharest =
        QStringLiteral("error:\rPentru Municipiul Bucuresti localitatea trebuie sa fie SECTOR1 ... SECTOR6!");
    // Shared by three cases, because the check works both ways: a VAT payer's code must start with
    // RO, and the code of a company that is not one must not.
    const QString mismatch = QStringLiteral("error:\rCodul fiscal al unitatii nu corespunde cu setarea "
                                            "Platitor TVA!\rCorectati la butonul Administrare!");
    const struct
    {
        const char *what;
        std::function<void(EInvoiceInput &)> change;
        QString message; // the start of the message
    } cases[] = {
        {"no locality", [](EInvoiceInput &in) { in.settings.Localit = QStringLiteral("  "); },
         QStringLiteral("error:\rCompletati la butonul Administrare denumirea Localitatii!")},
        {"no bank account", [](EInvoiceInput &in) { in.bankAccount.clear(); },
         QStringLiteral("error:\rAdaugati un cont bancar la butonul Administrare - Date facturare!")},
        {"consumer without code", [](EInvoiceInput &in) { in.consumer.CNP = QStringLiteral(" "); },
         QStringLiteral(
             "error:\rConsumatorul NU are Cod fiscal!\rApasati Modifica consumator si completati-l!")},
        {"VAT on, code without RO",
         [](EInvoiceInput &in) { in.settings.CodFisc = QStringLiteral("18547290"); }, mismatch},
        {"VAT off, code with RO", [](EInvoiceInput &in) { in.settings.CuTVA = false; }, mismatch},
        // "contains RO" would take this one for a VAT payer.
        {"RO not at the start", [](EInvoiceInput &in) { in.settings.CodFisc = QStringLiteral("185RO47290"); },
         mismatch},
        {"Bucharest consumer outside the sectors",
         [](EInvoiceInput &in) {
             // The company's own sector is valid here, written with a space, so only the
             // consumer's locality can cause the refusal and only the consumer is named.
             in.settings.Judet = QStringLiteral("MUNICIPIUL BUCURESTI");
             in.settings.Localit = QStringLiteral("SECTOR 1");
             in.consumer.LOC = QStringLiteral("Bucuresti");
         },
         bucharest + QStringLiteral("\rConsumatorul Ferma SRL: Bucuresti")},
        {"Bucharest company outside the sectors",
         [](EInvoiceInput &in) {
             // The reverse of the case before: the consumer's sector is in range and the company's
             // is not, since the sectors run from 1 to 6.
             in.settings.Judet = QStringLiteral("MUNICIPIUL BUCURESTI");
             in.settings.Localit = QStringLiteral("Sector 7");
             in.consumer.LOC = QStringLiteral("Sector 2");
         },
         bucharest + QStringLiteral("\rUnitatea: Sector 7")},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh input for each case, so that one case's change does not reach the next.
        EInvoiceInput in = Input();
        c.change(in);
        Screen screen;
        screen.path = dir.filePath(QStringLiteral("out.xml"));
        EXPECT_FALSE(documents::XMLBClick(in, screen.ui()));
        // Compares the whole list, so a second message or a success message after the error would
        // fail as well.
        EXPECT_EQ(screen.shown, QStringList{c.message});
        // One folder serves all the cases; a file left by any of them would show up here under
        // that case's trace.
        EXPECT_TRUE(QDir(dir.path()).isEmpty());
    }
}

// Five presses of the button in one folder, where the order matters: the file written by the
// second is what the third finds replaced by older content and declines to overwrite, and what the
// fourth must reproduce.
TEST(EinvoiceButton, DialogAndOverwriteAnswers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("AB_CJ7.xml"));

    Screen cancelled; // path left empty
    EXPECT_FALSE(documents::XMLBClick(Input(), cancelled.ui()));
    EXPECT_EQ(cancelled.proposal, QStringLiteral("AB_CJ7.xml"));
    // Cancelling is not an error: the result is false, but nothing is said.
    EXPECT_TRUE(cancelled.shown.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    Screen first;
    first.path = path;
    EXPECT_TRUE(documents::XMLBClick(Input(), first.ui()));
    // No confirmation appears in the list, because no file of that name existed yet.
    EXPECT_EQ(first.shown, QStringList{Success});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The same QFile object is opened several times in this test. Opening one that is still open
    // fails, so it is closed after each read, which also leaves no handle on the file while it is
    // being replaced.
    file.close();
    // The series stays as stored in the invoice's id.
    EXPECT_TRUE(written.contains("<cbc:ID>AB/CJ7</cbc:ID>"));

    // Puts recognisable content in place of the invoice, so that a kept file and a rewritten one
    // can be told apart. WriteFileWhole returns the error text, so an empty result means success.
    const QByteArray old("an older file");
    ASSERT_TRUE(documents::WriteFileWhole(path, old).isEmpty());
    Screen keep;
    keep.path = path;
    keep.answerConfirmation = false;
    EXPECT_FALSE(documents::XMLBClick(Input(), keep.ui()));
    EXPECT_EQ(keep.shown, QStringList{QStringLiteral("confirm:\rInlocuim fisierul existent?")});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    file.close();

    Screen replace;
    replace.path = path;
    EXPECT_TRUE(documents::XMLBClick(Input(), replace.ui()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte for byte the same as the first time: the same input gives the same document, and
    // nothing of the older content remains.
    EXPECT_EQ(file.readAll(), written);
    file.close();
    // Exactly one file in the folder, so replacing it left no temporary or backup file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("AB_CJ7.xml")});

    // A file that cannot be written is an error shown, not a success, and leaves nothing.
    Screen failed;
    // The folder named here does not exist, so the write itself must fail. The listing further
    // down includes folders as well, which also proves that the folder was not created on the way.
    failed.path = dir.filePath(QStringLiteral("missing/AB_CJ7.xml"));
    EXPECT_FALSE(documents::XMLBClick(Input(), failed.ui()));
    ASSERT_EQ(failed.shown.size(), 1);
    EXPECT_TRUE(failed.shown.first().startsWith(QStringLiteral("error:\r")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("AB_CJ7.xml")});
}

// The warning comes before anything is written. The second half finds the exact difference at
// which it starts.
TEST(EinvoiceButton, TotalChangedSinceIssueAsksFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EInvoiceInput in = Input();
    in.invoice.lines.PRETUA = 6.54; // the tariff as it stands now: 60.00 + 5.40
    // 6.54 with VAT is 6.00 net, so ten cubic metres make 60.00 plus 5.40 VAT, 65.40 against the
    // 54.50 the invoice was issued with. The text names both sums, the electronic one first.
    const QString question = QStringLiteral(
        "warning:\rTotalul facturii electronice (65.40 lei) difera de totalul facturii (54.50 lei)!"
        "\rTarifele s-au schimbat dupa emiterea facturii?\rScriem totusi fisierul?");

    Screen no;
    no.path = dir.filePath(QStringLiteral("x.xml"));
    no.answerWarning = false;
    EXPECT_FALSE(documents::XMLBClick(in, no.ui()));
    EXPECT_EQ(no.shown, QStringList{question});
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    Screen yes;
    yes.path = no.path;
    EXPECT_TRUE(documents::XMLBClick(in, yes.ui()));
    // After a yes the writing goes on as usual. The path is still unused, because the refused
    // attempt left no file, so no overwrite confirmation comes between the question and the
    // success.
    EXPECT_EQ(yes.shown, (QStringList{question, Success}));
    EXPECT_TRUE(QFile::exists(yes.path));

    // Within the lines' rounding nothing is asked.
    const struct
    {
        double total;
        // The lines add up to 54.50. A difference of 0.02 passes in silence and one of 0.03 asks,
        // whether the issued total is above or below.
        bool asks;
    } totals[] = {{54.5, false}, {54.52, false}, {54.53, true}, {54.47, true}};
    for (const auto &t : totals) {
        EInvoiceInput near = Input();
        near.invoice.TOTAL = t.total;
        EXPECT_EQ(!documents::EInvoiceTotalQuestion(near, documents::EInvoiceLines(near)).isEmpty(), t.asks)
            << t.total;
    }
}

// The e-invoice and the printed VAT invoice must carry the same lines to the last rounding. The
// settings are chosen to give as many kinds of line as possible in one invoice.
TEST(EinvoiceButton, SameLinesAsTheVatInvoice)
{
    EInvoiceInput in = Input();
    in.settings.ModTarifApa = frame::TariffMode::Variabil;
    // Three bounds go with four prices: the last price is for what lies beyond the last bound.
    in.settings.Prag = {frame::Money::fromLei(5), frame::Money::fromLei(10), frame::Money::fromLei(20)};
    in.settings.Pret = {frame::Money::fromLei(4), frame::Money::fromLei(5), frame::Money::fromLei(6),
                        frame::Money::fromLei(7)};
    in.settings.Canal = frame::SewerMode::Fix;
    in.invoice.lines.CONSUMA = 70; // 23.3 a month: all four steps
    in.invoice.lines.PRETUC = 7.3;
    in.invoice.lines.ABONAMENT = 12.1;
    in.invoice.lines.NRLUNI = 3;
    const documents::InvoiceLineStore einvoice = documents::EInvoiceLines(in);
    documents::InvoiceLineStore vat;
    // The priced lines still include VAT. AddLine is given the rate, 9 percent held as a Money
    // value, so that both stores hold net prices, values and VAT that can be compared directly.
    for (const documents::PricedLine &l : documents::VatInvoiceLines(in.invoice.lines, in.settings))
        vat.AddLine(l.Name, l.UnitCode, l.Quantity, l.UnitPriceWithVAT, frame::Money::fromLei(9));
    ASSERT_EQ(einvoice.count(), vat.count());
    // Four water steps, one sewerage line and one subscription. The fixed number keeps two equally
    // short lists from passing as equal.
    ASSERT_EQ(einvoice.count(), 6);
    // The lines of a store are numbered from 1 up to and including count().
    for (int i = 1; i <= vat.count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(einvoice.line(i).Name, vat.line(i).Name);
        EXPECT_EQ(einvoice.line(i).Quantity, vat.line(i).Quantity);
        EXPECT_EQ(einvoice.line(i).NetUnitPrice, vat.line(i).NetUnitPrice);
        EXPECT_EQ(einvoice.line(i).Value, vat.line(i).Value);
        EXPECT_EQ(einvoice.line(i).VAT, vat.line(i).VAT);
    }
}

// The button needs an invoice, a consumer and a valid fiscal code all at once. The RO prefix is
// optional here; 18547291 differs from the valid code only in its last digit, the check digit, and
// a thirteen-digit personal code does not count as a fiscal code.
TEST(EinvoiceButton, EnabledForAnInvoiceOfAConsumerWithAValidFiscalCode)
{
    const struct
    {
        bool invoice;
        bool consumer;
        const char *code;
        bool enabled;
    } cases[] = {
        {true, true, "RO18547290", true},
        {true, true, "18547290", true},
        {true, true, "18547291", false},
        {true, true, "1800101221144", false},
        {true, true, "", false},
        {false, true, "RO18547290", false},
        {true, false, "RO18547290", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(documents::EInvoiceButtonEnabled(c.invoice, c.consumer, QString::fromLatin1(c.code)),
                  c.enabled)
            << c.code << " " << c.invoice << c.consumer;
}

} // namespace
