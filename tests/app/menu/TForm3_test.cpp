// The main menu: the locked buttons and their unlock, the guards, the keys,
// the list of consumers with sewerage and the close with its audit records.
#include "FrameTest.h"
#include "forms_fixture.h"

#include "billing/forms/TAddConsum.h"
#include "controls/TFadeButton.h"
#include "controls/THintBalloon.h"
#include "frame/core/AdminPassword.h"
#include "frame/core/Services.h"
#include "frame/forms/DialogCentring.h"
#include "frame/forms/Frame.h"
#include "app/menu/TForm3.h"
#include "platform/registry/Registry.h"
#include "platform/sql/Database.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QMenu>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace frame;

namespace {

// Drives the real main menu inside a started Frame by clicks, keys and menu entries, then checks
// the widgets, the rows of the Log table and the count of quits. The fixture builds the frame,
// hands it the menu and waits for the start to finish; the tests then put recording lambdas into
// the menu's hooks, such as askPassword, fillTemplate and closeBackup. A modal window blocks the
// action that opened it, so the watcher that answers it has to be armed before that action. Hooks
// behind menu entries are followed by UpdateEntries, which enables the entries. The last test
// builds its own frame with a start that fails and expects a message in place of each hook.
class MenuTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        frame = std::make_unique<Frame>(program, home);
        frame->Erori().beep = [] {};
        auto owned = std::make_unique<TForm3>(*frame);
        // The raw pointer is taken before the unique_ptr moves into the frame; from then on it is
        // good only as long as the frame keeps its window.
        menu = owned.get();
        // Leaving the program is only counted here, so a test can close the menu and go on
        // checking.
        menu->quit = [this] { ++quits; };
        frame->SetMainWindow(std::move(owned));
        frame->Start();
        // Start returns before the start-up is done, so the event loop has to run until Started()
        // holds, for at most 20 seconds. The services are fetched only after that. A failed ASSERT
        // in SetUp keeps the test body from running with null pointers.
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->Started(); }, 20000));
        services = frame->services();
        ASSERT_NE(services, nullptr);
    }
    void TearDown() override
    {
        // The watcher's lambda uses this fixture, so its timer goes before the frame. The QPointer
        // is null if the timer has already gone, and deleting null does nothing.
        delete watch;
        frame.reset();
    }
    // Answers every message (the form shows line breaks as "\n") with its first shown button and records
    // title and text.
    void answerMessages()
    {
        // The watcher serves one modal window and must be armed again for the next. It runs inside
        // the window's own event loop, while the click or key that opened the window is still
        // waiting to return.
        watch = whenModal([this](QWidget *modal) {
            if (auto *erori = qobject_cast<TErori *>(modal)) {
                messages << erori->titleLabel()->text() + "|" + erori->textLabel()->text();
                for (int n = 1; n <= 4; ++n)
                    if (erori->button(n)->isVisible()) {
                        // Clicking ends the message, so the loop stops here and does not look at
                        // the buttons of a closed window.
                        erori->button(n)->click();
                        break;
                    }
                // Armed again for a following message. The branch for TAddConsum does not do this,
                // so after that form no further window is answered unless the test calls
                // answerMessages again.
                answerMessages();
            } else if (auto *form = qobject_cast<billing::TAddConsum *>(modal)) {
                opened << "TAddConsum";
                form->reject();
            }
        });
    }
    QStringList actions()
    {
        QStringList out;
        // Sorted by IDLOG, so the oldest record comes first and the tests look at the tail of the
        // list for what they have just caused.
        platform::Statement s = services->db().prepare("SELECT ACTIUNE FROM Log ORDER BY IDLOG");
        while (s.step())
            out << QString::fromStdString(s.toText(0));
        return out;
    }
    // Index 0 to 6 stand for MB0 to MB6 and index 7 for MB8; MB7 is not among them. isVisible also
    // gives false for each button when the menu itself is hidden, so this is of use only while the
    // menu shows.
    std::vector<bool> visibility() const
    {
        std::vector<bool> out;
        for (controls::TFadeButton *b :
             {menu->MB0, menu->MB1, menu->MB2, menu->MB3, menu->MB4, menu->MB5, menu->MB6, menu->MB8})
            out.push_back(b->isVisible());
        return out;
    }

    std::unique_ptr<Frame> frame;
    // Both pointers are borrowed from the frame and dangle once TearDown has reset it.
    TForm3 *menu = nullptr;
    Services *services = nullptr;
    QPointer<QTimer> watch;
    QStringList messages, opened;
    int quits = 0;
};

TEST_F(MenuTest, ShowWritesTheStartAndPointsAtAdministrareAfterOneSecond)
{
    EXPECT_EQ(actions().last(), "Pornire program");
    EXPECT_EQ(menu->windowTitle(), "Quenta Apa si Canal v.2.63");
    EXPECT_EQ(menu->Label1->text(), QDate::currentDate().toString("dd.MM.yyyy"));
    EXPECT_TRUE(menu->Timer1.isActive());
    // The timer turning inactive is the sign that it has fired; the balloon is looked up only
    // then, as it is the timer that brings it up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->Timer1.isActive(); }, 20000));
    controls::THintBalloon *balloon = frame->Hints().Hint1().LastBalloon();
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->isVisible());
    // Once only.
    QTest::qWait(1200);
    // The wait is longer than the one-second delay, so a timer that started itself again would be
    // caught as active, and a second start record would raise the count to 2.
    EXPECT_FALSE(menu->Timer1.isActive());
    EXPECT_EQ(actions().count("Pornire program"), 1);
}

// Along the top of the screen, its frame within it, with its captions centred; a dialog of the
// menu opens in the middle of the screen, below the strip.
TEST_F(MenuTest, DockedAlongTheTopWithDialogsInTheMiddleOfTheScreen)
{
    // The available geometry leaves out the space that the desktop keeps for itself, such as a
    // task bar, so the strip is measured against that and not against the full screen.
    const QRect free = menu->screen()->availableGeometry();
    EXPECT_EQ(menu->frameGeometry().topLeft(), free.topLeft());
    EXPECT_EQ(menu->frameGeometry().width(), free.width());
    // The mask drops the vertical flags, so only the horizontal part of the alignment has to
    // match.
    for (controls::TFadeButton *b :
         {menu->MB0, menu->MB1, menu->MB2, menu->MB3, menu->MB4, menu->MB5, menu->MB6, menu->MB8})
        EXPECT_EQ(b->Alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter) << b->Caption().toStdString();
    // Nothing in the test moves this dialog; its place comes from the running program. The
    // expected corner is worked out from the frame size, title bar included, and not from the
    // 259x115 of the content.
    QDialog dialog(menu);
    dialog.resize(259, 115);
    dialog.show();
    EXPECT_EQ(dialog.pos(), CentredTopLeft(free, dialog.frameGeometry().size()));
    EXPECT_GT(dialog.pos().y(), menu->frameGeometry().bottom());
}

TEST_F(MenuTest, LockedUntilTheAdministratorUnlocks)
{
    // Only MB5, which unlocks, and MB8, which leaves, show at index 5 and 7.
    EXPECT_EQ(visibility(), std::vector<bool>({false, false, false, false, false, true, false, true}));

    // A password has to be stored first: with none, the first click on MB5 would unlock without
    // asking.
    ChangePassword(services->settings(), "apa", "apa", {});
    answerMessages();
    // A value stands for a typed password and an empty optional for a prompt that was cancelled.
    // The lambda holds the variable by reference, so changing it alters the next answer.
    std::optional<QString> typed = QStringLiteral("canal");
    menu->askPassword = [&] { return typed; };
    menu->MB5Click();
    EXPECT_EQ(messages, QStringList({"Greseala!|PAROLA INCORECTA !"}));
    // Cancelling leaves the menu locked like a wrong password, but without a message.
    typed.reset();
    menu->MB5Click();
    EXPECT_FALSE(menu->AdminUnlocked());
    EXPECT_EQ(visibility()[0], false);

    typed = QStringLiteral("apa");
    menu->MB5Click();
    EXPECT_TRUE(menu->AdminUnlocked());
    EXPECT_EQ(visibility(), std::vector<bool>(8, true));
    // Still the one message of the wrong password: neither the cancelled prompt nor the right
    // password added another.
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(MenuTest, WithoutAPasswordTheFirstClickWarnsAndUnlocks)
{
    answerMessages();
    int asked = 0;
    // With no password stored this must not run at all. Its empty answer would count as a cancel
    // and leave the menu locked, so the unlocking below cannot come from it.
    menu->askPassword = [&] {
        ++asked;
        return std::optional<QString>();
    };
    menu->MB5->click();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(messages, QStringList({"Administrare|        ATENTIE!\nNu aveti nici o parola!"}));
    EXPECT_TRUE(menu->AdminUnlocked());
    EXPECT_EQ(visibility(), std::vector<bool>(8, true));
}

TEST_F(MenuTest, GuardsOfDistributionAndDeclaration)
{
    // Armed before the first key, since each guard opens a modal message that would otherwise hold
    // the test.
    answerMessages();
    // Tariffs at 0: F1 keeps the distribution form closed even while locked.
    QTest::keyClick(menu, Qt::Key_F1);
    menu->Declaratia3941->trigger();
    EXPECT_EQ(messages,
              QStringList({"Adauga distribuire|Nu ati trecut tarifele la apa la sectiunea Administrare!",
                           "Declaratia 394|\nNu sunteti platitor de TVA!,\nAsa e setat la Administrare."}));
    // The guard stops before the form is made, so the watcher has seen no TAddConsum.
    EXPECT_TRUE(opened.isEmpty());

    // 1 m3 of water plus the sewerage price reach 1.00: F1 opens it.
    services->admin().PretUC = Money::fromLei(1);
    // The form runs modally and the watcher rejects it, which lets the key press return. That also
    // ends the watching, so this has to stay the last window of the test.
    QTest::keyClick(menu, Qt::Key_F1);
    EXPECT_EQ(opened, QStringList({"TAddConsum"}));
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(MenuTest, ConsumersWithSewerageInLocalityAndNameOrder)
{
    // Disabled as long as fillTemplate is unset.
    EXPECT_FALSE(menu->Listaconsumatorilorcucanalizare1->isEnabled());
    // The rows go in unsorted, so insertion order cannot pass for the wanted one. Row 3 with NU
    // and row 5 with an empty CANAL must drop out; rows 1, 2 and 4 remain and come sorted by LOC,
    // then NUMEP: 4, 2, 1.
    const struct
    {
        int id;
        const char *loc, *name, *canal;
    } rows[] = {{1, "Vale", "Ana", "DA"},
                {2, "Deal", "Ion", "DA"},
                {3, "Deal", "Bogdan", "NU"},
                {4, "Deal", "Ana", "DA"},
                {5, "Vale", "Costel", ""}};
    for (const auto &r : rows)
        services->db().execute(
            "INSERT INTO Oameni (IDOM, LOC, NUMEP, CANAL) VALUES (?, ?, ?, ?)",
            {std::int64_t{r.id}, std::string(r.loc), std::string(r.name), std::string(r.canal)});
    QString workbook;
    QStringList listed;
    // Takes the place of the code that fills the workbook. The statement arrives not yet stepped,
    // and the columns are found by name, so the query may select them in another order without
    // breaking the test.
    menu->fillTemplate = [&](const QString &name, platform::Statement &s) {
        workbook = name;
        int loc = -1, numep = -1;
        for (int c = 0; c < s.columnCount(); ++c) {
            if (s.columnName(c) == "LOC")
                loc = c;
            if (s.columnName(c) == "NUMEP")
                numep = c;
        }
        while (s.step())
            listed << QString::fromStdString(s.toText(loc) + "/" + s.toText(numep));
    };
    menu->UpdateEntries();
    ASSERT_TRUE(menu->Listaconsumatorilorcucanalizare1->isEnabled());
    menu->Listaconsumatorilorcucanalizare1->trigger();
    EXPECT_EQ(listed, QStringList({"Deal/Ana", "Deal/Ion", "Vale/Ana"}));
    // Only the end of the path is compared, as the folder before it depends on where the test
    // runs.
    EXPECT_TRUE(workbook.endsWith("/Temp/ConCan1.xls")) << workbook.toStdString();
}

// "Balanta analitica" is the last entry of "Situatii Consumatori", not an entry of "Rapoarte" itself.
TEST_F(MenuTest, TheAnalyticBalanceStandsUnderTheConsumersSituations)
{
    QAction *analytic = menu->ReportEntry("Balanta analitica");
    ASSERT_NE(analytic, nullptr);
    QMenu *situations = nullptr;
    // An entry counts only if it carries a submenu, so a plain entry with the same text is passed
    // over.
    for (QAction *a : menu->PopupMenu1->actions())
        if (a->menu() && a->text() == "Situatii Consumatori")
            situations = a->menu();
    ASSERT_NE(situations, nullptr);
    ASSERT_FALSE(situations->actions().isEmpty());
    EXPECT_EQ(situations->actions().last(), analytic);
    // QMenu::actions() gives the direct entries alone, so an entry of a submenu is not in this
    // list.
    EXPECT_FALSE(menu->PopupMenu1->actions().contains(analytic));
}

TEST_F(MenuTest, ReportEntriesRunTheirReportOnceSet)
{
    // In the same order as the expected calls at the end: each entry is triggered once, so
    // position n here must give position n there.
    const QStringList captions{"Lista Solduri (Restante si Avansuri)",
                               "Lista Restante - Beneficiar",
                               "Lista Avansuri",
                               "Jurnal de vanzari",
                               "Cu chitanta",
                               "Prin virament (OP, Card bancar)",
                               "Cumulate",
                               "Balanta analitica",
                               "Balanta Sintetica",
                               "Borderou Consumuri Apa facturate"};
    for (const QString &caption : captions) {
        ASSERT_NE(menu->ReportEntry(caption), nullptr) << caption.toStdString();
        EXPECT_FALSE(menu->ReportEntry(caption)->isEnabled()) << caption.toStdString();
    }
    QStringList ran;
    // One hook serves three entries and the mode tells them apart: "Lista Avansuri", third in the
    // list, must call listBalances(3). The receipts work alike, with "Cumulate" as mode 3.
    menu->listBalances = [&](int mode) { ran << "solduri" + QString::number(mode); };
    menu->listReceipts = [&](int mode) { ran << "chitante" + QString::number(mode); };
    menu->salesJournal = [&] { ran << "jurnal"; };
    menu->analyticBalance = [&] { ran << "analitica"; };
    menu->syntheticBalance = [&] { ran << "sintetica"; };
    menu->waterBordereau = [&] { ran << "borderou"; };
    menu->UpdateEntries();
    for (const QString &caption : captions) {
        ASSERT_TRUE(menu->ReportEntry(caption)->isEnabled()) << caption.toStdString();
        menu->ReportEntry(caption)->trigger();
    }
    EXPECT_EQ(ran, QStringList({"solduri1", "solduri2", "solduri3", "jurnal", "chitante1", "chitante2",
                                "chitante3", "analitica", "sintetica", "borderou"}));
}

TEST_F(MenuTest, CloseWritesItsRecordAndQuitsUnlessTheBackupKeepsItOpen)
{
    // The user's refusal keeps the window open and nothing quits, yet the attempt is still written
    // to the log.
    menu->closeBackup = [] { return CloseAnswer::StayOpen; };
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(quits, 0);

    int backups = 0;
    menu->closeBackup = [&] {
        ++backups;
        return CloseAnswer::Quit;
    };
    QTest::keyClick(menu, Qt::Key_F12);
    EXPECT_EQ(backups, 1);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(quits, 1);
    // The last three records are the start, the Esc that was refused and the F12 that went
    // through. Two closing records for one quit show that the record does not depend on the
    // backup's answer.
    const QStringList log = actions();
    EXPECT_EQ(log.mid(log.size() - 3),
              QStringList({"Pornire program", "Inchidere Program.", "Inchidere Program."}));
}

TEST_F(MenuTest, AnUnsetBackupQuitsAtOnce)
{
    menu->MB8->click();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(actions().mid(actions().size() - 2), QStringList({"Pornire program", "Inchidere Program."}));
}

} // namespace

namespace {

// A start-up that fails once the folders stand (here the registry value CALE cannot be written)
// leaves the menu without the data: each action that needs the data says so and what failed,
// and leaving asks no backup; none of them reaches the services that were never made.
class FailedStartMenuTest : public FrameTest
{
};

TEST_F(FailedStartMenuTest, EveryActionSaysTheDataIsNotOpenAndLeavingEndsCleanly)
{
    // File permissions do not hold the superuser back, so the write would succeed and the start
    // would not fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    // The program's key can be read but not written.
    const QString key = registryDir + "/Tarvex";
    ASSERT_TRUE(QDir().mkpath(key));
    ASSERT_EQ(::chmod(QFile::encodeName(key).constData(), 0555), 0);
    // Gives the write permission back on each way out, an early return from an ASSERT included; a
    // folder left read-only could not have its contents removed. It is declared before the frame
    // and so runs after the frame has gone.
    struct Restore
    {
        QString dir;
        ~Restore() { ::chmod(QFile::encodeName(dir).constData(), 0755); }
    } restore{key};

    Frame frame(program, home);
    frame.Erori().beep = [] {};
    auto owned = std::make_unique<TForm3>(frame);
    TForm3 *menu = owned.get();
    int quits = 0;
    menu->quit = [&quits] { ++quits; };
    // Set as the program sets them: each reaches the services.
    QStringList reached;
    // Each hook goes through frame.services(), which is null after the failed start, so no hook
    // may run. The text pointer is captured by value because the parameter ends with the call to
    // uses.
    const auto uses = [&frame, &reached](const char *what) {
        return [&frame, &reached, what] { reached << QString::fromLatin1(what) + frame.services()->folders().DataFolder; };
    };
    menu->openRecords = uses("records");
    menu->openSupplierInvoices = uses("suppliers");
    menu->openCashRegister = uses("cash");
    menu->openBackup = uses("backup");
    menu->openDeclaration394 = uses("d394");
    menu->salesJournal = uses("journal");
    menu->unpaidPenalties = uses("penalties");
    menu->listBalances = [&frame, &reached](int) { reached << frame.services()->folders().DataFolder; };
    menu->closeBackup = [&frame, &reached] {
        reached << "close" + frame.services()->folders().DataFolder;
        return CloseAnswer::Quit;
    };
    // With the hooks set the entries are enabled before the start, so a disabled entry cannot hide
    // that an action lacks its own check.
    menu->UpdateEntries();
    frame.SetMainWindow(std::move(owned));

    QStringList messages;
    QPointer<QTimer> watch;
    // A std::function, so that the lambda can call itself by name to arm the next watcher. It
    // holds locals by reference and must not fire after this test ends.
    std::function<void()> answer = [&] {
        watch = whenModal([&](QWidget *modal) {
            if (auto *erori = qobject_cast<TErori *>(modal)) {
                messages << erori->titleLabel()->text() + "|" + erori->textLabel()->text();
                for (int n = 1; n <= 4; ++n)
                    if (erori->button(n)->isVisible()) {
                        erori->button(n)->click();
                        break;
                    }
            } else {
                // A window of another kind is recorded as a message too, so it fails the checks on
                // count and text and does not block the test.
                messages << "other window " + modal->windowTitle();
                modal->close();
            }
            answer();
        });
    };
    answer();
    frame.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.Started(); }, 20000)) << messages.join("; ").toStdString();
    // Leaves a little time for a second message to turn up before exactly one is demanded.
    QTest::qWait(50);
    EXPECT_EQ(frame.services(), nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Ixo|")) << messages[0].toStdString();
    EXPECT_FALSE(frame.StartProblem().isEmpty());
    EXPECT_TRUE(menu->isVisible());
    messages.clear();

    // The buttons unlocked as if the administrator had: every one of them is tried.
    for (controls::TFadeButton *b : {menu->MB0, menu->MB1, menu->MB2, menu->MB3, menu->MB4, menu->MB5, menu->MB6})
        b->show();
    // Each action is paired with the title its message must carry. The report button and three
    // report entries share "Rapoarte"; F1 and F2 go through the key handling and not through the
    // buttons.
    const std::vector<std::pair<QString, std::function<void()>>> actions = {
        {"Incasari", [&] { menu->MB0->click(); }},
        {"Facturi. Consumuri.", [&] { QTest::keyClick(menu, Qt::Key_F1); }},
        {"Facturi. Furnizori", [&] { QTest::keyClick(menu, Qt::Key_F2); }},
        {"Registru de casa", [&] { menu->MB3->click(); }},
        {"Rapoarte", [&] { menu->MB4->click(); }},
        {"Rapoarte", [&] { menu->ReportEntry("Jurnal de vanzari")->trigger(); }},
        {"Rapoarte", [&] { menu->ReportEntry("Lista Avansuri")->trigger(); }},
        {"Rapoarte", [&] { menu->ReportEntry("Lista Facturi neincasate - Penalitati")->trigger(); }},
        {"Declaratia 394", [&] { menu->Declaratia3941->trigger(); }},
        {"Istoricul modificarilor datelor", [&] { menu->Istoriculmodificarilordatelor1->trigger(); }},
        {"Administrare", [&] { menu->MB5->click(); }},
        {"Salvare", [&] { menu->MB6->click(); }},
    };
    // The stored problem may separate lines with '\r' while the message form shows '\n'.
    // QString::replace changes its object, so it works on a copy.
    const QString problem = QString(frame.StartProblem()).replace('\r', '\n');
    for (const auto &[title, act] : actions) {
        SCOPED_TRACE(title.toStdString());
        messages.clear();
        act();
        // Exactly one message: none would mean that the action did nothing visible, two that it
        // went on after the first. It is an ASSERT because the next checks read messages[0].
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(title + "|Datele nu au putut fi deschise la pornirea programului:\n" +
                                           problem))
            << messages[0].toStdString();
        EXPECT_TRUE(messages[0].endsWith("\nInchideti programul si porniti-l din nou.")) << messages[0].toStdString();
    }
    EXPECT_TRUE(reached.isEmpty()) << reached.join(", ").toStdString();

    // Esc and "Iesire" end the program, asking nothing.
    messages.clear();
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(menu->isVisible());
    // The first leaving hid the menu, so it is shown again to try the button as well.
    menu->show();
    menu->MB8->click();
    EXPECT_EQ(quits, 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(", ").toStdString();
    EXPECT_TRUE(reached.isEmpty()) << reached.join(", ").toStdString();
    // The pending watcher refers to locals of this test, so it is removed before they go.
    delete watch;
}

} // namespace
