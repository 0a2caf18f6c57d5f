// The cash register form: a period's list and figures, an income and a payment through the
// dialog, the refusal to delete a consumer's receipt, a row of Plati deleted, and the listing's
// rows; "Incasari diverse" on the records screen with its receipt.
#include "billing/forms/TAddConsum.h"
#include "billing/forms/TAddPlata.h"
#include "billing/forms/TEvidente.h"
#include "billing/forms/TRegCasa.h"
#include "controls/TNumericF.h"
#include "controls/grid/TListGrid.h"
#include "forms_fixture.h"
#include "frame/core/SettingsStore.h"
#include "frame/forms/TContor.h"
#include "platform/sql/Database.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

using namespace billing;

namespace {

// Fills the dialog when it shows and presses Enter on the amount; a refusal leaves it open, so it is
// closed after.
void answerDialog(QWidget &owner, const QString &document, const QString &amount, QDate date,
                  const QString &purpose = QString(), std::string *series = nullptr)
{
    QTimer::singleShot(0, [&owner, document, amount, date, purpose, series] {
        auto *dialog = owner.findChild<TAddPlata *>();
        ASSERT_NE(dialog, nullptr);
        if (series)
            *series = dialog->findChild<QLineEdit *>(QStringLiteral("Serie"))->text().toStdString() + "/" +
                      dialog->findChild<controls::TNumericF *>(QStringLiteral("Nr"))->text().toStdString();
        dialog->findChild<QComboBox *>(QStringLiteral("DocJus"))->setEditText(document);
        dialog->findChild<QComboBox *>(QStringLiteral("Reprez"))->setEditText(purpose);
        dialog->findChild<QDateEdit *>(QStringLiteral("DataR"))->setDate(date);
        auto *sum = dialog->findChild<controls::TNumericF *>(QStringLiteral("Suma"));
        sum->setText(amount);
        // Enter on the amount is "Memoreaza".
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(sum, &enter);
        if (dialog->isVisible())
            dialog->reject();
    });
}

std::string shown(controls::TListGrid *grid)
{
    std::string out;
    QAbstractItemModel *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        out += r ? "|" : "";
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == QLatin1String("DOCJUS") ||
                m->headerData(c, Qt::Horizontal).toString() == QLatin1String("INCASAT") ||
                m->headerData(c, Qt::Horizontal).toString() == QLatin1String("PLATIT"))
                out += m->data(m->index(r, c)).toString().toStdString() + " ";
    }
    return out;
}

} // namespace

TEST(TRegCasa, PeriodDocumentsAndDelete)
{
    formstest::Scratch data;
    platform::Database &db = data.db();
    db.execute(
        "INSERT INTO Oameni (IDOM, NUMEP, LOC, ROL, ADRESA, TIP, COTA, REST) VALUES (1, 'ION', 'SAT', '1', "
        "'X', 0, 1, 0)");
    // A cash receipt of 16.50 in the period; a payment order, which is no cash.
    db.execute(
        "INSERT INTO Chitante (IDCHIT, IDOM, TIP, NRC, SERIEC, DATAC, PLATITOR, SUMA, RESTANTA, PENAL) "
        "VALUES (1, 1, 'C', 4, 'A', '2026-03-10', 'ION', 10, 5, 1.5), "
        "(2, 1, 'O', 0, '', '2026-03-10', 'ION', 100, 0, 0)");
    // 20 received before the period, 3 paid in it.
    db.execute("INSERT INTO Plati (IDRC, DATAR, DOCJUS, SERIE, NR, REPREZ, INCASAT, PLATIT) VALUES "
               "(101, '2026-02-27', 'DISPOZITIE', 'D', 1, 'AVANS', 20, 0), "
               "(102, '2026-03-10', 'BON', 'B', 7, 'TIMBRE', 0, 3)");
    data.services().settings().WriteSharedIni(QStringLiteral("CONST"), QStringLiteral("SERIEC"),
                                              QStringLiteral("A"));
    data.services().settings().WriteIndex(QStringLiteral("NRC"), 5);

    std::vector<std::string> listed;
    RecordsDocuments hooks;
    hooks.listCashRegister = [&](QWidget *, QDate first, QDate last, const QString &previous,
                                 platform::Statement &rows) {
        listed.push_back(first.toString(Qt::ISODate).toStdString() + ".." +
                         last.toString(Qt::ISODate).toStdString() + " " + previous.toStdString());
        while (rows.step())
            listed.push_back(rows.toText(2) + " " + rows.toText(6) + " " + rows.toText(7));
    };
    TRegCasa form(data.services(), data.ui(), hooks);
    form.OpenLists();
    form.SetPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    // Within a day the income comes first.
    EXPECT_EQ(shown(form.list()), "CHITANTA 16.50 0.00 |BON 0.00 3.00 ");
    EXPECT_EQ(formatMoney(form.Figures().previous), "20.00");
    EXPECT_EQ(formatMoney(form.Figures().received), "16.50");
    EXPECT_EQ(formatMoney(form.Figures().paid), "3.00");
    EXPECT_EQ(formatMoney(form.Figures().final), "33.50");

    // An income proposes the receipts' series and next number, and moves them on.
    std::string proposed;
    answerDialog(form, QStringLiteral("chitanta"), QStringLiteral("0"), QDate(2026, 3, 12),
                 QStringLiteral("APA"), &proposed);
    form.PlataButClick(false);
    EXPECT_EQ(proposed, "A/5");
    ASSERT_EQ(data.said.size(), 1u);
    EXPECT_EQ(data.said[0], "problem: Lipseste Suma!");
    answerDialog(form, QStringLiteral("CHITANTA"), QStringLiteral("7.25"), QDate(2026, 3, 12),
                 QStringLiteral("APA  NOUA"));
    form.PlataButClick(false);
    EXPECT_EQ(data.services().settings().ReadIndex(QStringLiteral("NRC")), 6);
    answerDialog(form, QStringLiteral("BON"), QStringLiteral("1"), QDate(2026, 3, 12));
    form.PlataButClick(true);
    const std::int64_t payment = form.list()->CurrentId().toLongLong();
    EXPECT_EQ(
        data.rows(
            "SELECT DOCJUS, SERIE, NR, REPREZ, INCASAT, PLATIT FROM Plati WHERE IDRC>102 ORDER BY IDRC"),
        "CHITANTA,A,5,APA NOUA,7.25,0.0|BON,,0,,0.0,1.0");
    EXPECT_EQ(formatMoney(form.Figures().final), "39.75");

    // A consumer's receipt is deleted on the records screen only.
    data.said.clear();
    form.list()->setCurrentIndex(form.list()->model()->index(0, 1));
    form.DelChitBClick();
    ASSERT_EQ(data.said.size(), 1u);
    EXPECT_EQ(data.said[0],
              "tell: Aceasta este o incasare la o factura!\rStergeti-o de la butonul Incasari!");
    data.said.clear();
    form.list()->LocateId(QVariant::fromValue<qlonglong>(payment));
    form.DelChitBClick();
    ASSERT_EQ(data.said.size(), 1u);
    EXPECT_EQ(data.said[0], "ask: Doriti sa stergeti BON seria  nr.0\r reprezentand  ?");
    EXPECT_EQ(data.rows("SELECT COUNT(*) FROM Plati"), "3");
    EXPECT_EQ(formatMoney(form.Figures().final), "40.75");

    form.FadeButton1Click();
    const std::vector<std::string> expected = {"2026-03-01..2026-03-31 20.00", "CHITANTA 16.5 0", "BON 0 3",
                                               "CHITANTA 7.25 0"};
    EXPECT_EQ(listed, expected);
}

TEST(TRegCasa, OtherIncomeOfAConsumer)
{
    formstest::Scratch data;
    platform::Database &db = data.db();
    db.execute("INSERT INTO Oameni (IDOM, NUMEP, LOC, ROL, ADRESA, CNP, TIP, COTA, REST) VALUES (1, 'SC "
               "\"APA\" SRL', "
               "'SAT', '12', 'STR. 1', 'RO18547290', 0, 1, 0)");
    std::vector<OtherIncomeReceipt> printed;
    RecordsDocuments hooks;
    hooks.otherIncomeReceipt = [&](QWidget *, const OtherIncomeReceipt &r) { printed.push_back(r); };
    TEvidente screen(data.services(), data.ui(), hooks);
    screen.OpenLists();
    answerDialog(screen, QStringLiteral("CHITANTA"), QStringLiteral("12.5"), QDate(2026, 4, 2),
                 QStringLiteral("BRANSAMENT"));
    screen.AddChitDBClick();
    EXPECT_EQ(data.rows("SELECT DOCJUS, SERIE, NR, DATAR, REPREZ, INCASAT, PLATIT FROM Plati"),
              "CHITANTA,,1,2026-04-02,BRANSAMENT - SC \"APA\" SRL,12.5,0.0");
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].NUMEP, QStringLiteral("SC \"APA\" SRL"));
    EXPECT_EQ(printed[0].CNP, QStringLiteral("RO18547290"));
    EXPECT_EQ(printed[0].purpose, QStringLiteral("BRANSAMENT"));
    EXPECT_EQ(printed[0].NRC, 1);
    EXPECT_EQ(printed[0].amount.toText(), QStringLiteral("12.5"));
    EXPECT_EQ(data.log().back(),
              "Adaugare Incasari diverse: SC \"APA\" SRL: CHITANTA nr.1/02.04.2026=12.5 lei.");
    // Nothing reaches the consumer's receipts or balance.
    EXPECT_EQ(data.rows("SELECT COUNT(*) FROM Chitante"), "0");
}

// The opening builds the working list under the progress window "Pregatire...": four steps, the
// last once the list is open, then the window goes.
TEST(TRegCasa, OpeningShowsItsProgress)
{
    formstest::Scratch data;
    std::vector<std::pair<int, int>> progress;
    FormUi ui = data.ui();
    ui.progress = [&](int done, int maximum) { progress.emplace_back(done, maximum); };
    TRegCasa form(data.services(), ui);
    form.OpenLists();
    const std::vector<std::pair<int, int>> expected = {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {0, 0}};
    EXPECT_EQ(progress, expected);

    // Without a progress of its own, the frame's progress window with its caption.
    TRegCasa shown(data.services(), data.ui());
    shown.OpenLists();
    QString caption;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *contor = qobject_cast<frame::TContor *>(w))
            caption = contor->Descr()->text();
    EXPECT_EQ(caption, QStringLiteral("Pregatire..."));
}

namespace {

QString items(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out.join(u'|');
}

} // namespace

// The dialog's purposes are the distinct stored ones without the consumer's name, in Romanian
// order, one entry for each stored purpose and no blank entry; the distribution form's filter
// lists hold no blank value either.
TEST(TAddPlata, ListsInRomanianOrderWithoutABlankEntry)
{
    formstest::Scratch data;
    data.db().execute(
        "INSERT INTO Plati (IDRC, DATAR, DOCJUS, REPREZ, INCASAT, PLATIT) VALUES "
        "(1, '2026-01-01', 'BON', 'ţarc', 0, 1), (2, '2026-01-01', 'BON', 'avans', 0, 1), "
        "(3, '2026-01-01', 'BON', 'Apa - ION', 1, 0), (4, '2026-01-01', 'BON', ' - POP', 1, 0), "
        "(5, '2026-01-01', 'BON', 'Bon', 0, 1), (6, '2026-01-01', 'BON', 'Ăla', 0, 1), "
        "(7, '2026-01-02', 'BON', 'Apa - POP', 1, 0), (8, '2026-01-02', 'BON', 'Apa - ION', 1, 0)");
    TAddPlata dialog(data.services(), data.ui());
    QTimer::singleShot(0, [&] { dialog.reject(); });
    dialog.Execute(true, [](const CashDocument &) {});
    EXPECT_EQ(items(dialog.findChild<QComboBox *>(QStringLiteral("Reprez"))),
              QStringLiteral("Apa|Apa|avans|Ăla|Bon|ţarc"));

    data.db().execute(
        "INSERT INTO Oameni (IDOM, LOC, NUMEP, ROL, TIP, SERIEC) VALUES (1, 'Sat', 'A', '', 1, ''), "
        "(2, 'Sat', 'B', '7', 1, 'b2'), (3, 'Sat', 'C', '3', 1, 'A1')");
    TAddConsum form(data.services(), data.ui());
    form.InitLists();
    EXPECT_EQ(items(form.findChild<QComboBox *>(QStringLiteral("SerieC"))),
              QStringLiteral("* indiferent *|A1|b2"));
    EXPECT_EQ(items(form.findChild<QComboBox *>(QStringLiteral("ROL"))),
              QStringLiteral(" * indiferent *|3|7"));
}

namespace {

// Types the text into the widget a key at a time, each key posted as the keyboard would post it,
// pauseMs apart (0: every key queued at once, as a fast typist's keys pile up behind a slow
// handler); the events run between the keys, and a while after the last one.
void typeAtPace(QWidget *widget, const QString &text, int pauseMs)
{
    auto post = [widget](QChar c) {
        const int key = c == u'.' ? Qt::Key_Period : Qt::Key_0 + (c.unicode() - u'0');
        QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
        QCoreApplication::postEvent(widget,
                                    new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(c)));
    };
    for (QChar c : text) {
        post(c);
        if (pauseMs > 0) {
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < pauseMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

// A date typed into the period, day, month and year one key after the other with the list
// filtered meanwhile, is the date that stays, whether the keys come fast or slowly; and the
// figures are those of the period typed.
TEST(TRegCasa, DatesTypedKeyByKeyStayAsTyped)
{
    formstest::Scratch data;
    data.db().execute("INSERT INTO Plati (IDRC, DATAR, DOCJUS, SERIE, NR, REPREZ, INCASAT, PLATIT) VALUES "
                      "(1, '2025-02-27', 'BON', 'B', 1, 'X', 2, 0), "
                      "(2, '2025-11-03', 'BON', 'B', 2, 'X', 3, 0), "
                      "(3, '2025-11-15', 'BON', 'B', 3, 'X', 5, 0), "
                      "(4, '2025-11-30', 'BON', 'B', 4, 'X', 7, 0), "
                      "(5, '2025-12-15', 'BON', 'B', 5, 'X', 11, 0), "
                      "(6, '2025-12-31', 'BON', 'B', 6, 'X', 13, 0)");
    TRegCasa form(data.services(), data.ui());
    form.OpenLists();
    form.show();
    auto *first = form.findChild<QDateEdit *>(QStringLiteral("Data0"));
    auto *last = form.findChild<QDateEdit *>(QStringLiteral("Data1"));
    struct Case
    {
        const char *typed;
        QDate date;
        const char *received; // from 01.01.2025 up to the date typed as the last day
    };
    const Case cases[] = {{"31.12.2025", {2025, 12, 31}, "41.00"},
                          {"30.11.2025", {2025, 11, 30}, "17.00"},
                          {"15.11.2025", {2025, 11, 15}, "10.00"},
                          {"31122025", {2025, 12, 31}, "41.00"}};
    for (int pause : {0, 100, 500}) {
        for (const Case &c : cases) {
            // Slower than 10 keys a second, one date is enough.
            if (pause > 100 && &c != cases)
                continue;
            form.SetPeriod(QDate(2025, 1, 1), QDate(2026, 6, 13));
            last->setFocus(Qt::TabFocusReason);
            last->setSelectedSection(QDateTimeEdit::DaySection);
            typeAtPace(last, QString::fromLatin1(c.typed), pause);
            EXPECT_EQ(last->date(), c.date) << c.typed << " at " << pause << " ms a key";
            EXPECT_EQ(first->date(), QDate(2025, 1, 1)) << c.typed << " at " << pause << " ms a key";
            EXPECT_EQ(formatMoney(form.Figures().received), c.received)
                << c.typed << " at " << pause << " ms a key";
        }
    }
}
