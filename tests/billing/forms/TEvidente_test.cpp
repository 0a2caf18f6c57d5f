// The records screen: the count, the name search, the sort by title, a receipt taken through
// its dialog, the balance panel, and a consumer deleted with its records.
#include "billing/Accounts.h"
#include "billing/forms/TAddChit.h"
#include "billing/forms/TAddConsumator.h"
#include "billing/forms/TEvidente.h"
#include "controls/TFadeButton.h"
#include "controls/TNumericF.h"
#include "controls/grid/TListGrid.h"
#include "controls/grid/TListGridColumn.h"
#include "forms_fixture.h"
#include "frame/core/Services.h"
#include "platform/sql/Database.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace billing;

namespace {

std::string names(controls::TListGrid *grid)
{
    std::string out;
    QAbstractItemModel *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out += (r ? "|" : "") + m->data(m->index(r, 1)).toString().toStdString();
    return out;
}

// Three consumers, two invoices and one receipt in a fresh data folder.
struct Records : formstest::Scratch
{
    Records()
    {
        db().execute(
            "INSERT INTO Oameni (IDOM, LOC, NUMEP, ROL, ADRESA, TIP, COTA, REST, CNP) VALUES "
            "(1, 'SAT', 'POP \"A\"', '10', 'X', 0, 1, 20, 'RO18547290'), (2, 'SAT', 'POP%B', '9', 'Y', 0, 1, "
            "0, ''), "
            "(3, 'SAT', 'ION', '100', 'Z', 0, 1, 0, '')");
        db().execute("INSERT INTO Facturi (IDFACT, IDOM, NRF, DATAF, TOTAL) VALUES (1, 1, 1, "
                     "'2026-01-05', 30), (2, 3, 2, '2026-01-05', 5), (3, 1, 7, '2026-02-05', 4)");
        db().execute("INSERT INTO Chitante (IDCHIT, IDOM, TIP, NRC, DATAC, SUMA) VALUES (100, 3, 'C', 1, "
                     "'2026-01-06', 5)");
    }
};

} // namespace

TEST(TEvidente, SearchSortReceiptAndDelete)
{
    Records data;
    ASSERT_TRUE(data.isValid());
    frame::Services &services = data.services();

    std::vector<QString> said;
    FormUi ui;
    ui.problem = [&](QWidget *, const QString &text) { said.push_back("problem: " + text); };
    ui.ask = [&](QWidget *, const QString &, const QString &text, MessageKind) {
        said.push_back("ask: " + text);
        return true;
    };
    ui.tell = [&](QWidget *, const QString &, const QString &text, MessageKind) {
        said.push_back("tell: " + text);
    };
    TEvidente screen(services, ui);
    screen.OpenLists();
    controls::TListGrid *grid = screen.consumers();
    EXPECT_EQ(screen.NrConsumatori(), "3");
    EXPECT_EQ(names(grid), "ION|POP \"A\"|POP%B");
    // The first consumer: 5 invoiced, 5 paid, nothing left.
    EXPECT_EQ(formatMoney(screen.CurrentBalance().restToPay), "0.00");

    // Roll numbers sort as numbers.
    grid->OnTitleClick(grid, grid->Columns().FindField(QStringLiteral("ROL")));
    EXPECT_EQ(names(grid), "POP%B|POP \"A\"|ION");

    auto *search = screen.findChild<QLineEdit *>(QStringLiteral("NameSearch"));
    search->setText(QStringLiteral("POP%"));
    EXPECT_EQ(names(grid), "POP%B");
    EXPECT_EQ(screen.NrConsumatori(), "1");
    search->setText(QStringLiteral("POP \""));
    EXPECT_EQ(names(grid), "POP \"A\"");
    // Opening balance 20 and 34 invoiced: enforcement is allowed from five lei.
    EXPECT_EQ(formatMoney(screen.CurrentBalance().rest), "54.00");
    EXPECT_TRUE(screen.CurrentBalance().enforcementAllowed);

    // A receipt through the dialog: the amount typed, then "Memoreaza".
    QTimer::singleShot(0, [&] {
        auto *dialog = screen.findChild<TAddChit *>();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit *>(QStringLiteral("SerieC"))->setText(QStringLiteral("Q"));
        dialog->findChild<controls::TNumericF *>(QStringLiteral("Suma"))->setText(QStringLiteral("45"));
        dialog->MBut1Click();
        if (dialog->isVisible())
            dialog->reject();
    });
    screen.AddChitBClick();
    EXPECT_EQ(formatMoney(screen.CurrentBalance().collected), "45.00");
    EXPECT_EQ(formatMoney(screen.CurrentBalance().rest), "9.00");

    search->clear();
    grid->LocateId(QVariant::fromValue<qlonglong>(1));
    screen.StergeConBClick();
    // Still by roll number; the cursor on the consumer that followed.
    EXPECT_EQ(names(grid), "POP%B|ION");
    EXPECT_EQ(grid->CurrentId().toLongLong(), 3);
    platform::Statement st = services.db().prepare("SELECT (SELECT COUNT(*) FROM Facturi), (SELECT COUNT(*) "
                                                   "FROM Chitante), (SELECT COUNT(*) FROM Oameni)");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.toInt(0), 1);
    EXPECT_EQ(st.toInt(1), 1);
    EXPECT_EQ(st.toInt(2), 2);

    // A new consumer through the dialog: refused without an address, then stored and current.
    said.clear();
    QTimer::singleShot(0, [&] {
        auto *dialog = screen.findChild<TAddConsumator *>();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit *>(QStringLiteral("NumeL"))->setText(QStringLiteral("SC \"NOU\" SRL"));
        dialog->findChild<QComboBox *>(QStringLiteral("LocL"))->setEditText(QStringLiteral("SAT"));
        dialog->MBut1Click();
        dialog->findChild<QComboBox *>(QStringLiteral("AdresaL"))->setEditText(QStringLiteral("STR. 1"));
        dialog->MBut1Click();
        if (dialog->isVisible())
            dialog->reject();
    });
    screen.AddConBClick();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "problem: Lipseste Adresa!");
    EXPECT_EQ(screen.NrConsumatori(), "3");
    platform::Statement added = services.db().prepare("SELECT NUMEP FROM Oameni WHERE IDOM=?");
    added.bind(1, grid->CurrentId().toLongLong());
    ASSERT_TRUE(added.step());
    EXPECT_EQ(added.toText(0), "SC \"NOU\" SRL");
}

// The documents' buttons: disabled with their hint while no hook is set; with hooks, each
// reaches its hook with the current row's id, and the prints write their audit records.
TEST(TEvidente, DocumentHooks)
{
    Records data;
    ASSERT_TRUE(data.isValid());
    FormUi ui;
    ui.ask = [](QWidget *, const QString &, const QString &, MessageKind) { return true; };
    ui.tell = [](QWidget *, const QString &, const QString &, MessageKind) {};
    const auto find = [](TEvidente &screen, const char *caption) {
        for (auto *b : screen.findChildren<controls::TFadeButton *>())
            if (b->Caption() == QLatin1String(caption))
                return b;
        return static_cast<controls::TFadeButton *>(nullptr);
    };
    const char *const documents[] = {"Listeaza Factura", "Ro eFactura", "Listeaza chitanta",
                                     "Situatie financiara", "Executare silita"};
    {
        TEvidente bare(data.services(), ui);
        bare.OpenLists();
        for (const char *caption : documents) {
            controls::TFadeButton *b = find(bare, caption);
            ASSERT_NE(b, nullptr) << caption;
            EXPECT_FALSE(b->isEnabled()) << caption;
            EXPECT_TRUE(b->toolTip().contains(QStringLiteral("nu este inca disponibila"))) << caption;
        }
    }

    std::vector<std::string> calls;
    RecordsDocuments hooks;
    hooks.listInvoice = [&](QWidget *, std::int64_t idfact) {
        calls.push_back("invoice " + std::to_string(idfact));
        return true;
    };
    hooks.eInvoiceEnabled = [&](bool invoice, bool consumer, const QString &code) {
        return invoice && consumer && code.startsWith(QStringLiteral("RO"));
    };
    hooks.eInvoice = [&](QWidget *, std::int64_t idfact) {
        calls.push_back("xml " + std::to_string(idfact));
    };
    hooks.listReceipt = [&](QWidget *, std::int64_t idchit) {
        calls.push_back("receipt " + std::to_string(idchit));
        return true;
    };
    hooks.financialStatement = [&](QWidget *, std::int64_t idom) {
        calls.push_back("statement " + std::to_string(idom));
    };
    hooks.paymentLetter = [&](QWidget *, PaymentLetter letter, std::int64_t idom, const PanelFigures &panel) {
        calls.push_back("letter " + std::to_string(int(letter)) + " " + std::to_string(idom) + " " +
                        panel.restToPay.toText().toStdString() + " " +
                        panel.penalties.toText().toStdString());
        return std::int64_t(1);
    };
    TEvidente screen(data.services(), ui, hooks);
    screen.OpenLists();
    // ION first: one invoice and one receipt, no fiscal code, nothing owed.
    EXPECT_EQ(screen.consumers()->CurrentId().toLongLong(), 3);
    EXPECT_TRUE(find(screen, "Listeaza Factura")->isEnabled());
    EXPECT_FALSE(find(screen, "Ro eFactura")->isEnabled());
    EXPECT_TRUE(find(screen, "Listeaza chitanta")->isEnabled());
    EXPECT_TRUE(find(screen, "Situatie financiara")->isEnabled());
    EXPECT_FALSE(find(screen, "Executare silita")->isEnabled());
    screen.ListFactBClick();
    screen.ListChitBClick();
    screen.DetSitBClick();

    // POP "A": a fiscal code, two invoices, 54 lei owed; no receipt yet.
    screen.consumers()->LocateId(QVariant::fromValue<qlonglong>(1));
    EXPECT_TRUE(find(screen, "Ro eFactura")->isEnabled());
    EXPECT_FALSE(find(screen, "Listeaza chitanta")->isEnabled());
    EXPECT_TRUE(find(screen, "Executare silita")->isEnabled());
    // The invoice list opens on the newest invoice.
    EXPECT_EQ(screen.invoices()->CurrentId().toLongLong(), 3);
    screen.XMLBClick();
    find(screen, "Executare silita")->PopupMenu()->actions().at(1)->trigger();
    // The letter's term walk stopped on the oldest invoice: the list shows it.
    EXPECT_EQ(screen.invoices()->CurrentId().toLongLong(), 1);

    // A receipt saved with "print on save" ticked is printed at once.
    data.services().settings().WriteSharedIni(QStringLiteral("CONST"), QStringLiteral("AUTOLIST"),
                                              QStringLiteral("DA"));
    QTimer::singleShot(0, [&] {
        auto *dialog = screen.findChild<TAddChit *>();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit *>(QStringLiteral("SerieC"))->setText(QStringLiteral("Q"));
        dialog->findChild<controls::TNumericF *>(QStringLiteral("Suma"))->setText(QStringLiteral("10"));
        dialog->MBut1Click();
        if (dialog->isVisible())
            dialog->reject();
    });
    screen.AddChitBClick();
    const std::int64_t saved = screen.receipts()->CurrentId().toLongLong();
    EXPECT_NE(saved, 100);

    const std::vector<std::string> expected = {"invoice 2",       "receipt 100",
                                               "statement 3",     "xml 3",
                                               "letter 1 1 54 0", "receipt " + std::to_string(saved)};
    EXPECT_EQ(calls, expected);
    // Deleted again: its audit record carries its date.
    screen.DelChitBClick();
    std::vector<std::string> prints;
    for (const std::string &line : data.log())
        if (line.rfind("Listare", 0) == 0 || line.rfind("Stergere", 0) == 0)
            prints.push_back(line);
    const std::string today = QDate::currentDate().toString("dd.MM.yyyy").toStdString();
    const std::vector<std::string> printed = {"Listare factura: 2/05.01.2026 - ION",
                                              "Listare Chitanta: 1/06.01.2026 - ION",
                                              // Numbered past ION's receipt, the newest one.
                                              "Listare Chitanta: 2/" + today + " - POP \"A\"",
                                              "Stergere Chitanta: 2/" + today + " - POP \"A\" = 10.00 lei."};
    EXPECT_EQ(prints, printed);
}

// The panel, computed from the listed rows, gives what the balance rules give from the tables,
// with penalties, a penalty stop with and without its date, and the enforcement threshold.
TEST(TEvidente, PanelAgreesWithTheBalanceRules)
{
    Records data;
    frame::Services &services = data.services();
    services.admin().Penal = true;
    services.admin().PenProc = 1;
    services.admin().ZiPen = 30;
    services.db().execute("UPDATE Oameni SET CSTOP='X', CDATASTOP='2026-03-01' WHERE IDOM=1");
    services.db().execute("UPDATE Oameni SET CSTOP='X' WHERE IDOM=3");
    services.db().execute(
        "INSERT INTO Oameni (IDOM, LOC, NUMEP, ROL, TIP, COTA, REST) VALUES (4, 'SAT', 'VASILE', "
        "'4', 0, 1, 4.99), (5, 'SAT', 'ZAHARIA', '5', 0, 1, 5)");
    services.db().execute(
        "INSERT INTO Facturi (IDFACT, IDOM, NRF, DATAF, TOTAL) VALUES (4, 2, 4, '2025-11-05', "
        "12.5), (5, 3, 5, '2026-02-01', 40)");
    services.db().execute(
        "INSERT INTO Chitante (IDCHIT, IDOM, TIP, NRC, DATAC, SUMA, RESTANTA, PENAL) VALUES "
        "(101, 2, 'C', 2, '2026-01-06', 2, 1.25, 0.5)");
    TEvidente screen(services, FormUi{});
    screen.OpenLists();
    const QDate today = QDate::currentDate();
    for (qlonglong idom = 1; idom <= 5; ++idom) {
        ASSERT_TRUE(screen.consumers()->LocateId(QVariant::fromValue(idom)));
        const std::optional<Balance> rules =
            ConsumerBalance(services.db(), services.admin(), idom, today, today);
        ASSERT_TRUE(rules);
        const Balance &panel = screen.CurrentBalance();
        EXPECT_EQ(formatMoney(panel.rest), formatMoney(rules->rest)) << idom;
        EXPECT_EQ(formatMoney(panel.penalties), formatMoney(rules->penalties)) << idom;
        EXPECT_EQ(formatMoney(panel.restToPay), formatMoney(rules->restToPay)) << idom;
        EXPECT_EQ(panel.enforcementAllowed, rules->enforcementAllowed) << idom;
        EXPECT_EQ(panel.unpaid, rules->unpaid) << idom;
    }
}

namespace {

bool shownCaption(QWidget *screen, const char *caption)
{
    for (QLabel *label : screen->findChildren<QLabel *>())
        if (label->text() == QLatin1String(caption))
            return !label->isHidden();
    ADD_FAILURE() << caption;
    return false;
}

std::string alignments(controls::TListGrid *grid)
{
    std::string out;
    for (int c = 0; c < grid->Columns().Count(); ++c)
        out += grid->Columns()[c]->Alignment == controls::TAlignment::taRightJustify ? 'R' : 'L';
    return out;
}

} // namespace

// What the clerk sees: names found whatever their case, numbers to the right in every list, the
// details of the meter the consumer has, and no column narrower than its field.
TEST(TEvidente, ListsAsTheClerkSeesThem)
{
    formstest::Scratch data;
    ASSERT_TRUE(data.isValid());
    data.db().execute("INSERT INTO Oameni (IDOM, LOC, NUMEP, ROL, ADRESA, TIP, SERIEC, IDX, COTA) VALUES "
                      "(1, 'Câmpulung Moldovenesc', 'Popescu Ion', '7', 'Str. Lunga 1', 0, '', 0, 2.5), "
                      "(2, 'Sat', 'POPESCU ANA', '8', 'X', 1, 'A1', 120, 1), "
                      "(3, 'Sat', 'popescu maria', '9', 'Y', 2, 'C', 40, 1), (4, 'Sat', 'IONESCU', '10', "
                      "'Z', 0, '', 0, 1)");
    data.db().execute(
        "INSERT INTO Facturi (IDFACT, IDOM, NRF, DATAF, TOTAL) VALUES (1, 2, 1, '2026-01-05', 30)");
    data.db().execute(
        "INSERT INTO Chitante (IDCHIT, IDOM, TIP, NRC, DATAC, SUMA) VALUES (1, 2, 'C', 1, '2026-01-06', 5)");
    TEvidente screen(data.services(), data.ui());
    screen.OpenLists();

    auto *search = screen.findChild<QLineEdit *>(QStringLiteral("NameSearch"));
    search->setText(QStringLiteral("popescu"));
    EXPECT_EQ(screen.NrConsumatori(), "3");
    EXPECT_EQ(names(screen.consumers()), "POPESCU ANA|Popescu Ion|popescu maria");

    // Consumers: NUMEP LOC ADRESA NRPERS | CSTOP CONNR CONDATAS CDATASTOPS | ROL CNP | CISERIA CINR.
    EXPECT_EQ(alignments(screen.consumers()), "LLLRLLLLRLLL");
    // Invoices: DATAF SERIEF, then numbers only.
    EXPECT_EQ(alignments(screen.invoices()), "LLRRRRRRRRR");
    // Receipts: DOCJUS DATAC SERIEC NRC PLATITOR RESTANTA SUMA PENAL TOTAL.
    EXPECT_EQ(alignments(screen.receipts()), "LLLRLRRRR");
    const QFontMetrics metrics(screen.consumers()->Font().font);
    EXPECT_GE(screen.consumers()->Columns().FindField(QStringLiteral("LOC"))->Width,
              metrics.horizontalAdvance(QStringLiteral("Câmpulung Moldovenesc")));
    EXPECT_GE(screen.invoices()->Columns().FindField(QStringLiteral("TOTAL"))->Width,
              metrics.horizontalAdvance(QStringLiteral("Total de plata (lei)")));

    // The details: a meter's series and index, or a flat rate's share; a common meter keeps what
    // the consumer before it showed.
    struct Move
    {
        qlonglong idom;
        bool meter, share;
    } moves[] = {{2, true, false}, {3, true, false}, {1, false, true}, {3, false, true}, {2, true, false}};
    for (const Move &m : moves) {
        ASSERT_TRUE(screen.consumers()->LocateId(QVariant::fromValue(m.idom)));
        EXPECT_EQ(shownCaption(&screen, "Serie apometru"), m.meter) << m.idom;
        EXPECT_EQ(shownCaption(&screen, "Index curent"), m.meter) << m.idom;
        EXPECT_EQ(shownCaption(&screen, "Cota de consum"), m.share) << m.idom;
    }
}

// The consumer dialog hides a meter's fields for a flat rate and the share for a meter, each with
// its caption; its lists are filled anew, in Romanian order, at every opening.
TEST(TAddConsumator, FieldsGoWithTheirCaptionsAndListsAreFilledAnew)
{
    formstest::Scratch data;
    ASSERT_TRUE(data.isValid());
    data.db().execute("INSERT INTO Oameni (IDOM, LOC, NUMEP, TIP) VALUES (1, 'Ţicleni', 'A', 0), "
                      "(2, 'Sibiu', 'B', 0), (3, 'Ştei', 'C', 1), (4, 'Tărtășești', 'D', 1)");
    TAddConsumator dialog(data.services(), data.ui());
    dialog.Reset();
    dialog.Reset();
    auto *loc = dialog.findChild<QComboBox *>(QStringLiteral("LocL"));
    QStringList items;
    for (int i = 0; i < loc->count(); ++i)
        items << loc->itemText(i);
    // Stored in the tables' code page, with cedilla letters.
    EXPECT_EQ(items.join(u'|'), QStringLiteral("Sibiu|Ştei|Tărtăşeşti|Ţicleni"));
    EXPECT_EQ(loc->currentText(), QString());

    // A stored name keeps its case until it is edited; the edited text is in capitals.
    ConsumerRecord stored;
    stored.IDOM = 9;
    stored.NUMEP = "Popescu Ana";
    stored.LOC = "Câmpulung";
    dialog.Fill(stored);
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("NumeL"));
    EXPECT_EQ(name->text(), QStringLiteral("Popescu Ana"));
    EXPECT_EQ(loc->currentText(), QStringLiteral("Câmpulung"));
    QTest::keyClicks(name, QStringLiteral(" maria"));
    EXPECT_EQ(name->text(), QStringLiteral("POPESCU ANA MARIA"));

    auto *type = dialog.findChild<QComboBox *>(QStringLiteral("TipC"));
    for (int tip : {1, 2, 0, 1}) {
        type->setCurrentIndex(tip);
        EXPECT_EQ(shownCaption(&dialog, "Serie apometru"), tip != 0) << tip;
        EXPECT_EQ(shownCaption(&dialog, "Index curent"), tip != 0) << tip;
        EXPECT_EQ(shownCaption(&dialog, "Consum (mc)"), tip == 0) << tip;
    }
}

// What is typed into the name search turns into capitals while the search runs between the
// keys: every letter lands where it was typed and the cursor stays at the end.
TEST(TEvidente, TypingFastIntoTheSearchKeepsTheCursor)
{
    formstest::Scratch data;
    ASSERT_TRUE(data.isValid());
    data.db().execute(
        "INSERT INTO Oameni (IDOM, LOC, NUMEP, ROL, TIP) VALUES (1, 'Sat', 'Popescu Ion', '1', 0)");
    TEvidente screen(data.services(), data.ui());
    screen.OpenLists();
    auto *search = screen.findChild<QLineEdit *>(QStringLiteral("NameSearch"));
    // The next keys wait in the queue and arrive while the search for the first one runs.
    for (const char *key : {"o", "p"})
        QCoreApplication::postEvent(
            search, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key)));
    QTest::keyClick(search, 'p');
    QCoreApplication::processEvents();
    QTest::keyClicks(search, QStringLiteral("escu"));
    EXPECT_EQ(search->text(), QStringLiteral("POPESCU"));
    EXPECT_EQ(search->cursorPosition(), 7);
    EXPECT_EQ(screen.NrConsumatori(), "1");
}

// Enter moves from field to field and, on the opening balance, saves: a name, Enter and a code
// land in their own fields; an advance is typed as a negative opening balance.
TEST(TAddConsumator, EnterMovesOnAndSavesOnTheOpeningBalance)
{
    formstest::Scratch data;
    ASSERT_TRUE(data.isValid());
    TAddConsumator dialog(data.services(), data.ui());
    dialog.Reset();
    std::vector<ConsumerRecord> saved;
    std::vector<std::string> focusAfterEnter;
    QTimer::singleShot(0, [&] {
        if (!QTest::qWaitForWindowActive(&dialog)) {
            dialog.reject();
            return;
        }
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("NumeL"));
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("popescu"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        focusAfterEnter.push_back(QApplication::focusWidget()->objectName().toStdString());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("123"));
        auto *rest = dialog.findChild<controls::TNumericF *>(QStringLiteral("RestL"));
        rest->setFocus();
        rest->selectAll();
        QTest::keyClicks(rest, QStringLiteral("-25.5"));
        QTest::keyClick(rest, Qt::Key_Return);
        if (dialog.isVisible())
            dialog.reject();
    });
    EXPECT_TRUE(dialog.Execute(QStringLiteral("Adaugare Consumator"),
                               [&](const ConsumerRecord &c) { saved.push_back(c); }));
    EXPECT_EQ(focusAfterEnter, std::vector<std::string>{"CNPL"});
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].NUMEP, "POPESCU");
    EXPECT_EQ(saved[0].CNP, "123");
    EXPECT_EQ(saved[0].REST.toText(), QStringLiteral("-25.5"));
}

// The screen carries the program's title; at the size it takes on a 1024x768 screen the split of
// a receipt and its total stand in sight, and nothing moves between a metered consumer, a flat
// rate with a long name, and a search that finds no one.
TEST(TEvidente, TheScreenStandsStill)
{
    formstest::Scratch data;
    data.db().execute("INSERT INTO Oameni (IDOM, LOC, NUMEP, ROL, ADRESA, TIP, SERIEC, IDX, COTA) VALUES "
                      "(1, 'Sat', 'POPESCU ANA', '8', 'X', 1, 'ZENNER-34141536', 120, 0), "
                      "(2, 'Câmpulung Moldovenesc', 'ASOCIATIA DE PROPRIETARI NR. 3 BLOC A1 SCARA', '9', "
                      "'Y', 0, '', 0, 12)");
    data.db().execute(
        "INSERT INTO Chitante (IDCHIT, IDOM, TIP, NRC, SERIEC, DATAC, PLATITOR, SUMA, RESTANTA, "
        "PENAL) VALUES (1, 1, 'C', 12345678, 'CH', '2026-01-06', 'POPESCU ANA', 1234567.89, "
        "1234567.89, 1234567.89)");
    TEvidente screen(data.services(), data.ui());
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("Quenta Apa si Canal"));
    screen.OpenLists();
    screen.resize(1016, 734);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));

    ASSERT_TRUE(screen.consumers()->LocateId(QVariant::fromValue<qlonglong>(1)));
    QApplication::processEvents();
    for (const char *field : {"RESTANTA", "SUMA", "PENAL", "TOTAL"})
        EXPECT_TRUE(formstest::ColumnInSight(screen.receipts(), field)) << field;
    auto places = [&] {
        std::vector<QRect> out;
        for (QWidget *w :
             std::initializer_list<QWidget *>{screen.consumers(), screen.invoices(), screen.receipts()})
            out.push_back(w->geometry());
        return out;
    };
    const std::vector<QRect> metered = places();

    ASSERT_TRUE(screen.consumers()->LocateId(QVariant::fromValue<qlonglong>(2)));
    QApplication::processEvents();
    EXPECT_EQ(places(), metered) << "a flat rate with a long name";

    screen.findChild<QLineEdit *>(QStringLiteral("NameSearch"))->setText(QStringLiteral("NIMENI"));
    QApplication::processEvents();
    EXPECT_EQ(screen.NrConsumatori(), "0");
    EXPECT_EQ(places(), metered) << "no one found";
}
