// Receipts: each kind with its numbering, the checks of "Memoreaza", the duplicate check per
// year, the split at the receipt date and the saving from the shell.
#include "billing/Receipts.h"

#include "FullDisk.h"
#include "billing_fixture.h"
#include "frame/core/AuditLog.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace billing;
using billingtest::DataFolder;

namespace {

// The day handed to SaveReceipt as the current one, fixed so that the results don't shift with the
// calendar. It is also the default date of receipt(). The tests that start the billing program
// don't pass it, so they give explicit dates.
const QDate Today(2026, 6, 15);

// One consumer with one invoice of 100 lei, so every expected split can be worked out by hand. The
// DataFolder base is built before the members, which is what lets log take db() and store() in the
// initialiser list.
struct Folder : DataFolder
{
    explicit Folder(const std::string &name)
        : DataFolder(name), log(db(), store(), QStringLiteral("PC - test"))
    {
        // The same values go to two places: saveSettings writes them for the folder, and the
        // settings member is what save() passes on. A test that changes one and not the other
        // would have the two disagree.
        frame::AdminSettings s;
        s.Penal = true;
        s.PenProc = 1;
        s.ZiPen = 30;
        saveSettings(s);
        settings = s;
        // The id 1 is the one receipt() puts in IDOM, and the name is its default payer, so the
        // expected texts and rows below depend on both.
        addConsumer(1, "Sat", "Ionescu", 1, 0, 0);
        // 100 lei invoiced in January: past due from February on.
        db().execute("INSERT INTO Facturi (IDFACT, IDOM, SERIEF, NRF, DATAF, TOTAL) VALUES (1, 1, 'APA', 1, "
                     "'2026-01-10', 100)");
        // The counters as the program leaves them after that consumer and invoice.
        for (const char *key : {"IDOM", "IDFACT", "NRF"})
            store().WriteIndex(QLatin1String(key), 2);
    }
    // A refusal comes out as a ReceiptRefused exception, which is not caught here: a test that
    // expects one has to catch it around this call.
    SavedReceipt save(ReceiptInput in) { return SaveReceipt(db(), store(), settings, log, in, Today); }
    frame::AuditLog log;
    frame::AdminSettings settings;
};

// Builds a receipt that is valid by default, so that a test states only what it is about. The
// consumer is fixed at 1 and has to be overwritten for another. The amount text must be one that
// Money can parse, since the result is dereferenced without a check.
ReceiptInput receipt(ReceiptKind kind, std::string series, std::int64_t number, QDate date = Today,
                     const char *amount = "40", std::string payer = "Ionescu")
{
    ReceiptInput in;
    in.IDOM = 1;
    in.kind = kind;
    in.series = std::move(series);
    in.number = number;
    in.date = date;
    in.payer = std::move(payer);
    in.amount = *frame::Money::fromText(QString::fromLatin1(amount));
    return in;
}

} // namespace

TEST(Receipts, EachKindStoredWithItsNumberingAndCounters)
{
    Folder folder("receipts-kinds");
    // Starting at 5 rather than at nothing tells a proposal read from the counter apart from the
    // default of 1, which the card payment gets below.
    folder.store().WriteIndex(QStringLiteral("NRC"), 5);
    folder.store().WriteSharedIni(QStringLiteral("CONST"), QStringLiteral("SERIEC"), QStringLiteral("AB"));

    const ReceiptNumbering c = ProposeReceiptNumber(folder.store(), ReceiptKind::Chitanta);
    EXPECT_EQ(c.series, "AB");
    EXPECT_EQ(c.number, 5);
    const ReceiptNumbering card = ProposeReceiptNumber(folder.store(), ReceiptKind::CardBancar);
    EXPECT_EQ(card.series, "CARD BANCAR");
    EXPECT_EQ(card.number, 1); // no counter yet
    EXPECT_FALSE(card.seriesEditable);
    EXPECT_FALSE(ProposeReceiptNumber(folder.store(), ReceiptKind::OrdinDePlata).autoListShown);

    // A number typed by hand continues the sequence from there; a typed series becomes the proposal.
    EXPECT_EQ(folder.save(receipt(ReceiptKind::Chitanta, "  XY   Z ", 9)).IDCHIT, 1);
    // The counter becomes the number used plus one: 9 was typed while 5 was proposed, so it goes
    // to 10 and the numbers 5 to 8 are skipped.
    EXPECT_EQ(folder.store().ReadIndex(QStringLiteral("NRC")), 10);
    // The series is stored tidied: the blanks at the ends go and the three in the middle become
    // one.
    EXPECT_EQ(folder.store().ReadSharedIni(QStringLiteral("CONST"), QStringLiteral("SERIEC")), "XY Z");
    // A payment order: number 0 whatever was typed, the series as typed, no counter moved.
    folder.save(receipt(ReceiptKind::OrdinDePlata, "ZZ", 77));
    EXPECT_EQ(folder.store().ReadIndex(QStringLiteral("NRC")), 10);
    // A card payment: its own series and counter.
    folder.save(receipt(ReceiptKind::CardBancar, "ignored", 3));
    // The card payment took 3, so NRB goes to 4, while NRC stays at the 10 left by the receipt of
    // kind C.
    EXPECT_EQ(folder.store().ReadIndex(QStringLiteral("NRB")), 4);
    EXPECT_EQ(folder.store().ReadIndex(QStringLiteral("NRC")), 10);

    // The ids run 1, 2, 3 across the kinds although each kind has its own numbering. The rows also
    // show what was replaced on saving: 77 became 0 for the payment order, and the typed series
    // "ignored" became CARD BANCAR.
    EXPECT_EQ(
        folder.rows("SELECT IDCHIT, TIP, NRC, SERIEC, DATAC, PLATITOR FROM Chitante ORDER BY IDCHIT"),
        "1,C,9,XY Z,2026-06-15,Ionescu|2,O,0,ZZ,2026-06-15,Ionescu|3,B,3,CARD BANCAR,2026-06-15,Ionescu");
    EXPECT_EQ(folder.index("IDCHIT"), "4"); // the next id
    // One log line for each saved receipt, in the order of saving, with the number as stored and
    // not as typed: the payment order is logged with 0.
    EXPECT_EQ(folder.rows("SELECT ACTIUNE FROM Log ORDER BY IDLOG"),
              "Adaugare CHITANTA: 9/15.06.2026 - Ionescu = 40.00 lei.|"
              "Adaugare ORDIN DE PLATA: 0/15.06.2026 - Ionescu = 40.00 lei.|"
              "Adaugare CARD BANCAR: 3/15.06.2026 - Ionescu = 40.00 lei.");
}

// Runs a table of bad receipts against one folder. Since none may be stored, the cases don't
// influence each other, and the counts at the end cover all of them at once.
TEST(Receipts, ChecksRefuseWithTheirMessageAndWriteNothing)
{
    Folder folder("receipts-checks");
    struct Case
    {
        const char *name;
        ReceiptInput in;
        ReceiptField field;
        const char *text;
    };
    // Values sit just past their limit where there is one: 25 characters for a width of 24, 0.009
    // lei for a smallest amount of 0.01, and the last day of 1899 and the first of 2101 around the
    // accepted years. The payer case uses a payment order, for which neither an empty series nor
    // number 0 is an obstacle.
    const Case cases[] = {
        {"no series", receipt(ReceiptKind::Chitanta, "   ", 4), ReceiptField::SerieC,
         "Nu ati scris Seria chitantei!"},
        {"no number", receipt(ReceiptKind::Chitanta, "A", 0), ReceiptField::NrC,
         "Nu ati scris Numarul chitantei!"},
        {"no payer", receipt(ReceiptKind::OrdinDePlata, "", 0, Today, "40", "  "), ReceiptField::Platitor,
         "Nu ati scris Platitorul!"},
        {"below a ban", receipt(ReceiptKind::CardBancar, "", 0, Today, "0.009"), ReceiptField::Suma,
         "Suma incorecta!"},
        {"payer wider than its column",
         receipt(ReceiptKind::Chitanta, "A", 1, Today, "1", std::string(25, 'X')), ReceiptField::Platitor,
         "Textul are mai mult de 24 de caractere!"},
        {"payer outside cp1250", receipt(ReceiptKind::Chitanta, "A", 1, Today, "1", "Иван"),
         ReceiptField::Platitor, "Textul contine caractere care nu pot fi memorate!"},
        {"series outside cp1250", receipt(ReceiptKind::Chitanta, "A\xE2\x82\xBD", 1), ReceiptField::SerieC,
         "Textul contine caractere care nu pot fi memorate!"},
        // The date a date edit falls back to, and the years next to the program's.
        {"dated 1752", receipt(ReceiptKind::Chitanta, "A", 1, QDate(1752, 9, 14)), ReceiptField::DataC,
         "Data incorecta! Anul trebuie sa fie intre 1900 si 2100."},
        {"dated 1899", receipt(ReceiptKind::Chitanta, "A", 1, QDate(1899, 12, 31)), ReceiptField::DataC,
         "Data incorecta! Anul trebuie sa fie intre 1900 si 2100."},
        {"dated 2101", receipt(ReceiptKind::Chitanta, "A", 1, QDate(2101, 1, 1)), ReceiptField::DataC,
         "Data incorecta! Anul trebuie sa fie intre 1900 si 2100."},
        {"no such consumer",
         [] {
             // receipt() always names consumer 1, so the id is replaced afterwards. The folder
             // holds no consumer 42.
             ReceiptInput in = receipt(ReceiptKind::Chitanta, "A", 1);
             in.IDOM = 42;
             return in;
         }(),
         ReceiptField::Consumer, "Nu exista consumatorul 42!"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        // A save that goes through is recorded as a failure without leaving the loop, so the
        // remaining cases still run. SCOPED_TRACE adds the case name to whatever fails.
        try {
            folder.save(t.in);
            ADD_FAILURE() << "saved";
        } catch (const ReceiptRefused &refused) {
            // The field is checked along with the text because several cases share a message: the
            // one about characters that can't be stored is used for both the payer and the series.
            EXPECT_EQ(refused.problem().field, t.field);
            EXPECT_STREQ(refused.what(), t.text);
        }
    }
    EXPECT_EQ(folder.rows("SELECT COUNT(*) FROM Chitante"), "0");
    EXPECT_EQ(folder.rows("SELECT COUNT(*) FROM Log"), "0");
    // Empty and not "1": the fixture writes no IDCHIT or NRC counter, so even a first value here
    // would mean that a refused receipt had touched the counters.
    EXPECT_EQ(folder.index("IDCHIT"), "");
    EXPECT_EQ(folder.index("NRC"), "");
}

TEST(Receipts, DuplicateNumberPerYearAndQuotesKept)
{
    Folder folder("receipts-duplicate");
    folder.save(receipt(ReceiptKind::Chitanta, "A", 7, QDate(2026, 3, 1), "10", "SC \"X\" SRL"));
    try {
        // Almost ten months later but still in 2026, so it clashes. The payer here is Ionescu,
        // while the message names the payer of the receipt already stored, with its quotes intact.
        folder.save(receipt(ReceiptKind::Chitanta, "A", 7, QDate(2026, 12, 31)));
        ADD_FAILURE() << "saved";
    } catch (const ReceiptRefused &refused) {
        EXPECT_STREQ(refused.what(), "Chitanta cu seria A Nr.7 exista si la SC \"X\" SRL!");
    }
    EXPECT_EQ(folder.index("IDCHIT"), "2"); // the refusal took no id
    // Still 8, the value left by the first receipt with number 7. The refused one didn't move it.
    EXPECT_EQ(folder.store().ReadIndex(QStringLiteral("NRC")), 8);
    // Another year, another series, or a card payment with the number: accepted.
    folder.save(receipt(ReceiptKind::Chitanta, "A", 7, QDate(2025, 12, 31)));
    folder.save(receipt(ReceiptKind::Chitanta, "B", 7, QDate(2026, 3, 1)));
    folder.save(receipt(ReceiptKind::CardBancar, "", 7, QDate(2026, 3, 1)));
    EXPECT_EQ(folder.rows("SELECT SERIEC, NRC, DATAC, PLATITOR FROM Chitante ORDER BY IDCHIT"),
              "A,7,2026-03-01,SC \"X\" SRL|A,7,2025-12-31,Ionescu|B,7,2026-03-01,Ionescu|"
              "CARD BANCAR,7,2026-03-01,Ionescu");
    // Receipt 1 itself holds A 7 in 2026, so the result can be empty only if the last argument
    // keeps that row out of the search. Without that, a stored receipt would clash with itself.
    EXPECT_FALSE(DuplicateReceipt(folder.db(), "A", 7, QDate(2026, 1, 1), 1).has_value());
}

TEST(Receipts, SplitAgainstTheBalanceAtTheReceiptDate)
{
    Folder folder("receipts-split");
    // In January the invoice is not yet due: no penalty, all current.
    const SavedReceipt early =
        folder.save(receipt(ReceiptKind::OrdinDePlata, "", 0, QDate(2026, 1, 20), "30"));
    // Penalties are judged at the date of the receipt and not at Today: the save happens with
    // Today in June, yet a receipt dated 20 January bears none.
    EXPECT_EQ(formatMoney(early.split.penalty), "0.00");
    EXPECT_EQ(formatMoney(early.split.current), "30.00");
    // In June 70 lei are past due and bear penalties: the payment pays them first.
    const SavedReceipt late = folder.save(receipt(ReceiptKind::OrdinDePlata, "", 0, Today, "50"));
    // The early receipt left 100 - 30 = 70 lei unpaid. The exact penalty isn't fixed here, only
    // that there is one and that the three parts add up to the 50 lei paid.
    EXPECT_GT(late.split.penalty, 0);
    EXPECT_EQ(formatMoney(late.split.penalty + late.split.current + late.split.arrears), "50.00");
    // Id 2 is the second receipt of this folder. Both sides are compared as text with two
    // decimals, so the stored columns must match the split that was returned, part by part.
    EXPECT_EQ(
        folder.rows("SELECT printf('%.2f %.2f %.2f', PENAL, SUMA, RESTANTA) FROM Chitante WHERE IDCHIT=2"),
        formatMoney(late.split.penalty) + " " + formatMoney(late.split.current) + " " +
            formatMoney(late.split.arrears));
}

TEST(Receipts, FromTheShell)
{
    Folder folder("receipts-tool");
    folder.store().WriteIndex(QStringLiteral("NRC"), 12);
    folder.store().WriteSharedIni(QStringLiteral("CONST"), QStringLiteral("SERIEC"), QStringLiteral("QA"));
    std::string out;
    // Puts the folder, the command and the consumer in front of the arguments of each call. The
    // output lands in out, which holds only the latest run, so it has to be checked before the
    // next call.
    auto tool = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {folder.path(), "receipt", "--consumer", "1"});
        return billingtest::runProgram(QUENTA_BILLING_TOOL, args, &out);
    };
    EXPECT_EQ(tool({"--kind", "C", "--date", "2026-01-20", "--amount", "25.5"}), 0) << out;
    // On success the program prints the id of the new receipt, not its number: id 1, while the
    // number came from the counter at 12.
    EXPECT_EQ(out, "1\n");
    // The number is given explicitly to force the clash with the first receipt. Left out, the
    // counter would have proposed 13. A refusal ends with exit code 1 and the message as output.
    EXPECT_EQ(tool({"--kind", "C", "--date", "2026-02-01", "--amount", "5", "--number", "12"}), 1);
    EXPECT_EQ(out, "Chitanta cu seria QA Nr.12 exista si la Ionescu!\n");
    EXPECT_EQ(tool({"--kind", "B", "--date", "2026-01-20", "--amount", "0"}), 1);
    EXPECT_EQ(out, "Suma incorecta!\n");
    EXPECT_EQ(tool({"--kind", "O", "--date", "2026-01-21", "--amount", "4", "--payer", "Banca \"Z\""}), 0)
        << out;
    // Id 2 follows directly on 1 although two runs were refused in between, so they used up no id.
    EXPECT_EQ(out, "2\n");
    // Both receipts are dated in January, before the invoice is past due, so SUMA holds the whole
    // amount: 25.50 and 4.00.
    EXPECT_EQ(folder.rows("SELECT IDCHIT, TIP, NRC, SERIEC, PLATITOR, printf('%.2f', SUMA) FROM Chitante "
                          "ORDER BY IDCHIT"),
              "1,C,12,QA,Ionescu,25.50|2,O,0,,Banca \"Z\",4.00");
    EXPECT_EQ(folder.index("NRC"), "13");
}

// A full disk while a receipt is taken: it fails with the reason, Ixo.i keeps every byte (its
// counters and constants), and once there is room the receipt gets the numbers not handed out.
TEST(Receipts, AFullDiskLeavesTheSettingsFileByteForByte)
{
    Folder folder("receipts-full-disk");
    folder.store().WriteIndex(QStringLiteral("NRC"), 12);
    // Both counters start away from 1, so the numbers of the later successful receipt show whether
    // the failed run used any: it must get 40 and 12, not 41 or 13.
    folder.store().WriteIndex(QStringLiteral("IDCHIT"), 40);
    folder.store().WriteSharedIni(QStringLiteral("CONST"), QStringLiteral("SERIEC"), QStringLiteral("QA"));
    QFile ini(QString::fromStdString(folder.path()) + QStringLiteral("/Ixo.i"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The raw bytes are kept, not the parsed values, so a file rewritten with equal contents in
    // another layout would fail too. The file is closed before the program runs and opened again
    // afterwards to read it from the start.
    const QByteArray before = ini.readAll();
    ini.close();
    const QStringList arguments = {QString::fromStdString(folder.path()),
                                   QStringLiteral("receipt"),
                                   QStringLiteral("--consumer"),
                                   QStringLiteral("1"),
                                   QStringLiteral("--kind"),
                                   QStringLiteral("C"),
                                   QStringLiteral("--date"),
                                   QStringLiteral("2026-01-20"),
                                   QStringLiteral("--amount"),
                                   QStringLiteral("25.5")};
    QString said;
    EXPECT_EQ(quenta_test::runProgramWithFileLimit(QStringLiteral(QUENTA_BILLING_TOOL), arguments, 64, &said),
              1);
    // Only part of the output is looked for, so the program may say more around the reason.
    EXPECT_TRUE(said.contains(QStringLiteral("fisierul depaseste marimea permisa"))) << said.toStdString();
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), before);
    ini.close();
    // The database has to be as untouched as the settings file: a row left behind would already
    // hold the number that the next run takes.
    EXPECT_EQ(folder.rows("SELECT count(*) FROM Chitante"), "0");

    std::string out;
    EXPECT_EQ(billingtest::runProgram(QUENTA_BILLING_TOOL,
                                      {folder.path(), "receipt", "--consumer", "1", "--kind", "C", "--date",
                                       "2026-01-20", "--amount", "25.5"},
                                      &out),
              0)
        << out;
    // The same arguments as in the failed run, now without the limit.
    EXPECT_EQ(out, "40\n");
    EXPECT_EQ(folder.rows("SELECT IDCHIT, NRC FROM Chitante"), "40,12");
}
