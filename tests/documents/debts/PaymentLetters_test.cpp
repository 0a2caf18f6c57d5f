// The payment letters: their figures, the term, and the three templates filled.
#include "documents/reports/debts/PaymentLetters.h"

#include "DocumentsTest.h"
#include "debts_fixture.h"
#include "documents/rtf/TRTFReplace.h"
#include "frame/core/Templates.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using debtstest::ProgramFolder;
using documents::LetterKind;
using documents_test::money;

namespace {

// A fixed today, passed to each call, keeps the terms and penalties below independent of the
// clock.
const QDate kToday(2026, 6, 15);

// The penalty is first taken off the total, then the latest invoice takes its share as the current
// amount and the remainder is the older debt. For "older debts", 70 - 2 = 68: 40 is current and 28
// is left, which reaches back to the January invoice, and the term is that invoice's date plus 30
// days, 04.02.2026.
TEST(PaymentLetters, FiguresAndTerm)
{
    const frame::AdminSettings s = debtstest::PenaltySettings();
    // Oldest first: the figures are worked out from the end of the list backwards.
    const std::vector<documents::LetterInvoice> two{{QDate(2026, 1, 5), money("50")},
                                                    {QDate(2026, 2, 5), money("40")}};
    struct Case
    {
        const char *name;
        const char *total, *pen;
        std::vector<documents::LetterInvoice> invoices;
        const char *rest, *curent, *termen;
        // Index of the invoice where the walk back ends, whose date sets the term. It stays at 0
        // when the debt exceeds all the invoices, and is -1 when there are none.
        int stop;
    } cases[] = {
        {"owing 20.00 on a 50.00 invoice",
         "20.20",
         "0.20",
         {{QDate(2026, 5, 10), money("50")}},
         "0",
         "20",
         "09.06.2026",
         0},
        {"the latest invoice alone covers the debt", "40", "0", two, "0", "40", "07.03.2026", 1},
        {"older debts", "70", "2", two, "28", "40", "04.02.2026", 0},
        {"the walk passes the oldest invoice", "200", "0", two, "160", "40", "04.02.2026", 0},
        {"an advance", "-10", "0", two, "-10", "0", "07.03.2026", 1},
        // The opening balance alone: due since the day before, as its penalty counts it.
        {"no invoices", "15.15", "0.15", {}, "15", "0", "14.06.2026", -1},
    };
    for (const Case &c : cases) {
        const documents::LetterFigures f =
            documents::ComputeLetterFigures(s, money(c.total), money(c.pen), c.invoices, kToday);
        EXPECT_EQ(f.rest, money(c.rest)) << c.name;
        EXPECT_EQ(f.curent, money(c.curent)) << c.name;
        EXPECT_EQ(f.termen.toStdString(), c.termen) << c.name;
        EXPECT_EQ(f.stopInvoice, c.stop) << c.name;
    }
}

// Zero means that the letter opens as many RTF groups as it closes. A file that can't be opened
// also gives 0, but the check on open has by then failed the test.
int braceBalance(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    int balance = 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        balance += documents::TRTFReplace::BraceBalance(line);
    return balance;
}

// Consumer 7 has 80 invoiced and 60 paid. The payment settles April's 30 and 30 of May's 50, which
// leaves 20. May's invoice was due on 09.06, so one month of penalty adds 0.20 and the total is
// 20.20. Each test gets its own new folder, so what one test removes or sets doesn't reach the
// next.
class Letters : public ::testing::Test
{
protected:
    Letters() : f("letters")
    {
        // PrintLetter needs the templates in the data folder; without them it answers with an
        // error, as the missing template test shows.
        frame::ExtractTemplates(f.folders().DataFolder);
        // Quotes, a backslash, braces and Romanian letters are in the data on purpose: backslashes
        // and braces are RTF syntax, and copied raw they would break the letter's groups.
        f.consumer({.IDOM = 7,
                    .NUMEP = "Ion \"Bădău\" \\ {Ţepeş}",
                    .SERIEC = "AP-9",
                    .ADRESA = "Str. Şcolii {2} \"B\"",
                    .CNP = "1800101123456",
                    .CONNR = "C12",
                    .CONDATA = "2020-03-04"});
        f.invoice(7, "2026-04-10", 30, 1);
        f.invoice(7, "2026-05-10", 50, 2);
        f.receipt(7, "2026-05-20", 60);
    }
    ProgramFolder f;
};

// All three kinds are printed from the same debt, so they must show the same figures, and they
// share one series of file names.
TEST_F(Letters, EachLetterCarriesTheConsumerAndHisDebt)
{
    struct Case
    {
        LetterKind kind;
        const char *title;
    } cases[] = {{LetterKind::Instiintare, "INSTIINTARE DE PLATA"},
                 {LetterKind::Somatie, "SOMATIE DE PLATA"},
                 {LetterKind::Titlu, "TITLU EXECUTORIU"}};
    for (const Case &c : cases) {
        const documents::LetterResult r = documents::PrintLetter(f.db(), debtstest::PenaltySettings(),
                                                                 f.store(), f.folders(), 7, c.kind, kToday);
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        // The previous letter is closed: its name is taken again.
        EXPECT_EQ(r.path.toStdString(),
                  (f.folders().TempFolder + QStringLiteral("/SomTit1.rtf")).toStdString());
        EXPECT_TRUE(r.remind); // the administration has not edited the templates
        // The database id of the invoice where the walk back ended, not its index in the list.
        EXPECT_GT(r.stopIdfact, 0);
        EXPECT_EQ(braceBalance(r.path), 0) << c.title;
        const QString text = documents_test::rtfText(r.path);
        // The consumer's data has no '[', so one found here would be left over from the template.
        EXPECT_FALSE(text.contains(u'[')) << text.toStdString();
        // The braces of the name and address come out as parentheses, while quotes, backslash and
        // diacritics are kept. The amounts are older debt 0.00, penalty 0.20, current invoice
        // 20.00 and total 20.20.
        for (const char *value :
             {c.title, "15.06.2026", "Ion \"Bădău\" \\ (Ţepeş)", "Str. Şcolii (2) \"B\"", "1800101123456",
              "AP-9", "C12", "04.03.2020", "0.00 lei", "0.20 lei", "20.00 lei", "09.06.2026", "20.20 lei"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(value))) << c.title << ": " << value;
    }
}

TEST_F(Letters, ReminderMissingTemplateAndHeldNames)
{
    // This key marks the Somatie template as edited, which turns its reminder off.
    f.store().WriteSharedIni(QStringLiteral("CONST"), QStringLiteral("MODSOM"), QStringLiteral("DA"));
    // A letter still open in the word processor keeps its file.
    QDir().mkpath(f.folders().TempFolder);
    for (const char *name : {"/SomTit1.rtf", "/.~lock.SomTit1.rtf#"}) {
        // The handle closes at the end of each pass, so it is the two files lying there, the
        // letter and its lock, that make the name count as taken.
        QFile held(f.folders().TempFolder + QLatin1String(name));
        ASSERT_TRUE(held.open(QIODevice::WriteOnly));
    }
    const documents::LetterResult r = documents::PrintLetter(f.db(), debtstest::PenaltySettings(), f.store(),
                                                             f.folders(), 7, LetterKind::Somatie, kToday);
    EXPECT_FALSE(r.remind);
    EXPECT_EQ(r.path.toStdString(), (f.folders().TempFolder + QStringLiteral("/SomTit2.rtf")).toStdString());

    ASSERT_TRUE(QFile::remove(f.folders().DataFolder + QStringLiteral("/Titlu.rtf")));
    const documents::LetterResult missing = documents::PrintLetter(
        f.db(), debtstest::PenaltySettings(), f.store(), f.folders(), 7, LetterKind::Titlu, kToday);
    EXPECT_EQ(missing.error.toStdString(), "\rNu gasesc modelul Titlu.rtf!");
    EXPECT_TRUE(missing.path.isEmpty());
    // The missing template is found before a letter is created, so no further file is left behind.
    EXPECT_FALSE(QFileInfo::exists(f.folders().TempFolder + QStringLiteral("/SomTit3.rtf")));
    EXPECT_EQ(documents::LetterOf(LetterKind::Titlu).reminder.toStdString(),
              "\rCompletati mai intai datele unitatii\rde la butonul Administrare, Model Titlu executoriu!");
}

// Only his opening balance is owed: each letter names the day it fell due, never "-".
TEST_F(Letters, ConsumerWithoutInvoices)
{
    f.consumer({.IDOM = 8, .NUMEP = "Dan", .REST = 10});
    const std::pair<LetterKind, const char *> cases[] = {
        {LetterKind::Instiintare, "până la data de 14.06.2026."},
        {LetterKind::Somatie, "Termenul de plată a fost 14.06.2026."},
        {LetterKind::Titlu, "Sumele erau scadente la data de 14.06.2026."},
    };
    for (const auto &[kind, term] : cases) {
        const documents::LetterResult r = documents::PrintLetter(f.db(), debtstest::PenaltySettings(),
                                                                 f.store(), f.folders(), 8, kind, kToday);
        ASSERT_TRUE(r.error.isEmpty());
        // No invoice is reported as id 0 here, whereas the figures use index -1.
        EXPECT_EQ(r.stopIdfact, 0);
        const QString text = documents_test::rtfText(r.path);
        EXPECT_TRUE(text.contains(QStringLiteral("Factura curentă:\n0.00 lei"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(term))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral(" -."))) << text.toStdString();
    }
}

// The screen's rule: a letter goes to a consumer whose rest to pay is at least 5.00, whether
// the figures come from the records screen's panel or are worked out at today (quenta-report).
TEST_F(Letters, NoLetterBelowFiveLei)
{
    // A balance of -3 is an advance, so the amount worked out at today is below the limit.
    f.consumer({.IDOM = 9, .NUMEP = "Paid ahead", .REST = -3});
    // A panel given by the caller replaces the figures worked out from the database: consumer 7
    // owes 20.20, yet a panel of 4.99 refuses the letter. The limit itself passes, so 5.00 is
    // printed.
    const struct
    {
        std::int64_t idom;
        std::optional<documents::LetterPanel> panel;
        bool made;
    } cases[] = {
        {9, std::nullopt, false},
        {7, documents::LetterPanel{money("4.99"), money("0")}, false},
        {7, documents::LetterPanel{money("5.00"), money("0")}, true},
        {7, std::nullopt, true}, // 20.20 owed today
    };
    for (const auto &c : cases) {
        const documents::LetterResult r =
            documents::PrintLetter(f.db(), debtstest::PenaltySettings(), f.store(), f.folders(), c.idom,
                                   LetterKind::Somatie, kToday, c.panel);
        EXPECT_EQ(r.error.isEmpty(), c.made) << c.idom;
        // A result has either a path or an error, never both.
        EXPECT_EQ(r.path.isEmpty(), !c.made) << c.idom;
        if (!c.made) {
            EXPECT_EQ(r.error.toStdString(),
                      "\rConsumatorul are de plata mai putin de 5.00 lei: scrisoarea nu se "
                      "emite!");
            EXPECT_FALSE(r.remind);
        }
    }
}

} // namespace
