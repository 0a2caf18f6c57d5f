// The administration form: what a save stores and refuses, what closing
// drops, the folder buttons and the Enter key.
#include "FrameTest.h"
#include "forms_fixture.h"

#include "controls/PathLabel.h"
#include "controls/TConvexButton.h"
#include "controls/TFadeButton.h"
#include "controls/TNumericF.h"
#include "controls/grid/TListGrid.h"
#include "frame/core/AdminPassword.h"
#include "frame/core/Schema.h"
#include "frame/forms/Combos.h"
#include "frame/forms/Frame.h"
#include "frame/forms/TAddCont.h"
#include "frame/forms/TForm4.h"
#include "frame/forms/TLogView.h"
#include "platform/registry/Registry.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlQueryModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace frame;

namespace {

// Drives a real TForm4 over a started Frame in a scratch program folder, then compares widgets,
// the settings store and the admin values in memory. ShowAdmin blocks in a modal loop, so a test
// first arms whenModal with the clicks to make, calls ShowAdmin and checks what was stored once it
// returns. Message boxes opened by the handlers are answered the same way through answer(). Stubs
// stand in for the beep, the folder dialog and the end of the program. The tests after the
// fixture's own run the log window and the combo fillers on a database made in a temporary folder.
class AdminFormTest : public FrameTest
{
protected:
    void SetUp() override
    {
        // Comes first because it sets program and home, which the Frame below is built from.
        FrameTest::SetUp();
        frame = std::make_unique<Frame>(program, home);
        frame->Erori().beep = [] {};
        frame->Start();
        // qWaitFor keeps events running while the frame starts, for up to 20 seconds. On a
        // time-out the ASSERT leaves SetUp with form still null; gtest then skips the test body
        // but still runs TearDown, where resetting a null pointer does nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->Started(); }, 20000));
        form = std::make_unique<TForm4>(*frame);
        // Records the request to end the program, so the test process goes on and can check it.
        form->endApplication = [this] { ended = true; };
        form->LoadSettings();
    }
    void TearDown() override
    {
        // A watch still armed holds a pointer to this fixture and would fire in a later test. The
        // QPointer is null if the timer is already gone, and deleting null does nothing.
        delete watch;
        // The form was built on *frame, so it has to go before the frame does.
        form.reset();
        frame.reset();
    }
    // Answers every message with the button given and records title and text.
    void answer(const char *button)
    {
        // A watch acts once and then ends, so this one arms the next watch itself at its end.
        watch = whenModal([this, button](QWidget *modal) {
            // A modal window of another kind, such as the form itself, is left untouched and the
            // watch simply starts again.
            if (auto *erori = qobject_cast<TErori *>(modal)) {
                // Title and text are joined by a bar so that one comparison covers both, as in
                // "Confirmare|Parola a fost schimbata cu succes!".
                messages << erori->titleLabel()->text() + "|" + erori->textLabel()->text();
                // The button is found by its object name, such as BE1 or BE4. The text must be
                // recorded before the click, which answers the box.
                erori->findChild<QPushButton *>(button)->click();
            }
            // Needed where one handler shows several boxes in a row, as leaving the server does
            // with its question and its notice.
            answer(button);
        });
    }
    // Reads from the settings store and not from a widget, so a test sees what a save really
    // wrote.
    QString constValue(const char *key) { return frame->services()->settings().ReadSharedIni("CONST", key); }
    QString balloonText()
    {
        // With no balloon shown yet the result is an empty text, so a contains() check fails as an
        // expectation and not on a null pointer.
        controls::THintBalloon *b = frame->Hints().Hint1().LastBalloon();
        return b ? b->Description() : QString();
    }
    void fillCompany()
    {
        // These values pass the checks of a save, so a test can spoil one field and know which one
        // is refused. The double space is deliberate: it is stored as a single one, "Apa Noastra".
        form->DenumSoc->setText("Apa  Noastra");
        // The space is deliberate too: the stored code is "RO18547290".
        form->CodFisc->setText("RO 18547290");
        form->Localit->setText("Sibiu");
        form->Adresa->setText("Str. Mare 1");
        form->Jud->setCurrentText("SIBIU");
    }

    // Declared before form, so that members destroyed in reverse order also take the form down
    // first.
    std::unique_ptr<Frame> frame;
    std::unique_ptr<TForm4> form;
    QStringList messages;
    // Follows the newest watch; it turns null by itself when the timer is deleted.
    QPointer<QTimer> watch;
    bool ended = false;
};

TEST_F(AdminFormTest, ARefusedCompanyKeepsTheFormOpenWithTheTariffsStoredAndCancelLoadsThem)
{
    // The action runs inside ShowAdmin's modal loop, so it must also close the form, or ShowAdmin
    // would not return.
    watch = whenModal([this](QWidget *) {
        form->PretUApa->setText("4.25");
        form->PretVarC->click();
        form->CuTVA->setChecked(true);
        fillCompany();
        form->CodFisc->setText("18547290"); // digits only with VAT
        form->MBut1->click();
        EXPECT_TRUE(form->isVisible());
        // The refused field is on tab 1, so the save has switched to that tab.
        EXPECT_EQ(form->PageControl1->currentIndex(), 1);
        EXPECT_TRUE(balloonText().contains("Codul fiscal trebuie sa inceapa cu RO!"));
        form->PretUApa->setText("9"); // an edit dropped by "Renunt"
        form->FadeButton2->click();
    });
    form->ShowAdmin();
    // The refused save has still stored the tariffs and even the fiscal code it complained about.
    // The price is 4.25 and not 9, because the later edit was never saved.
    EXPECT_EQ(constValue("PRETUA"), "4.25");
    EXPECT_EQ(constValue("MODTARIFAPA"), "VARIABIL");
    EXPECT_EQ(constValue("CODFISC"), "18547290");
    // Cancelling loads the widgets from the store again, so the typed 9 is gone.
    EXPECT_EQ(form->PretUApa->text(), "4.25");
    EXPECT_TRUE(form->PretVarC->isChecked());
    // The form is closed by now, so isVisible() would be false for all its children. isHidden()
    // tells whether the widget itself was hidden: the variable tariff shows the steps and hides
    // the single price.
    EXPECT_FALSE(form->PageControl2->isHidden());
    EXPECT_TRUE(form->PretUApa->isHidden());
    EXPECT_EQ(frame->services()->admin().ModTarifApa, TariffMode::Variabil);
}

// Each refused company field takes the focus on its tab, wherever the focus was.
TEST_F(AdminFormTest, ARefusedCompanyFieldTakesTheFocus)
{
    watch = whenModal([this](QWidget *) {
        // The lambdas capture nothing, so they convert to plain function pointers. The wrong
        // fiscal code differs from the valid one just in its last digit, 1 for 0, so it is the
        // check digit that fails.
        struct Case
        {
            void (*spoil)(TForm4 &);
            QWidget *(*field)(TForm4 &);
            const char *text;
        } cases[] = {
            {[](TForm4 &f) { f.DenumSoc->setText("  "); }, [](TForm4 &f) -> QWidget * { return f.DenumSoc; },
             "Nu ati scris denumirea Unitatii!"},
            {[](TForm4 &f) { f.CodFisc->setText("RO18547291"); },
             [](TForm4 &f) -> QWidget * { return f.CodFisc; }, "Cod fiscal incorect!"},
            {[](TForm4 &f) { f.Localit->clear(); }, [](TForm4 &f) -> QWidget * { return f.Localit; },
             "Nu ati scris Localitatea!"},
            {[](TForm4 &f) { f.Adresa->clear(); }, [](TForm4 &f) -> QWidget * { return f.Adresa; },
             "Nu ati scris Adresa!"},
            {[](TForm4 &f) { f.Jud->setCurrentIndex(-1); }, [](TForm4 &f) -> QWidget * { return f.Jud; },
             "Nu ati ales Judetul!"},
        };
        for (const Case &c : cases) {
            // Repairs the field spoiled by the round before, so that one field at a time is wrong.
            fillCompany();
            c.spoil(*form);
            // Each round starts on the other tab with the focus in a price, so both the change of
            // tab and the new focus must come from the refused save.
            form->PageControl1->setCurrentIndex(0);
            form->PretUApa->setFocus();
            form->MBut1->click();
            EXPECT_EQ(form->PageControl1->currentIndex(), 1) << c.text;
            // The form's focusWidget() names the child holding its focus even when the window is
            // not the active one, which hasFocus() would require.
            EXPECT_EQ(form->focusWidget(), c.field(*form)) << c.text;
            EXPECT_TRUE(balloonText().contains(QString::fromLatin1(c.text))) << c.text;
        }
        // The refusals have left the form open; this closes it and lets ShowAdmin return.
        form->FadeButton2->click();
    });
    form->ShowAdmin();
}

TEST_F(AdminFormTest, EnterMovesOnAndInThePriceOfSewerageSavesAndCloses)
{
    watch = whenModal([this](QWidget *) {
        fillCompany();
        form->PretUC->setText("2.5");
        form->DenumApa->setFocus();
        // Enter in this field must only move on, so the form is still visible afterwards.
        QTest::keyClick(form->DenumApa, Qt::Key_Return);
        EXPECT_TRUE(form->isVisible());
        // No button is clicked here: this Enter alone has to save and close, or ShowAdmin would
        // not return.
        QTest::keyClick(form->PretUC, Qt::Key_Return);
    });
    form->ShowAdmin();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(constValue("PRETUC"), "2.5");
    EXPECT_EQ(constValue("CODFISC"), "RO18547290");
    EXPECT_EQ(constValue("DENUMSOC"), "Apa Noastra");
    // A save renews the values held in memory as well as the stored ones.
    EXPECT_EQ(frame->services()->admin().PretUC, Money::fromText(u"2.5"));
}

// The steps and their prices show as the file holds them, a text that is no number too, a blank
// one as "0"; a save keeps the ones left alone and stores a typed one as its amount.
TEST_F(AdminFormTest, StepValuesShowAsStoredAndOnlyATypedOneChanges)
{
    SettingsStore &store = frame->services()->settings();
    // A trailing zero, a blank, words and a decimal comma: texts that would change if they were
    // turned into amounts and back.
    const std::pair<const char *, const char *> stored[] = {
        {"PRAG1", "12.50"}, {"PRAG2", ""}, {"PRAG3", "nu se aplica"}, {"PRET1", "1,5"}, {"OM1", "abc"}};
    for (const auto &[key, value] : stored)
        store.WriteSharedIni("CONST", key, value);
    // Kept out of the list because the test types over this one, so it does not come back as it
    // was.
    store.WriteSharedIni("CONST", "PRET2", "3");
    // SetUp loaded the form before these values were written, so it has to load again.
    form->LoadSettings();
    // The arrays count from 0 and the stored names from 1: Prag[0] shows PRAG1 and Pret[1] shows
    // PRET2.
    EXPECT_EQ(form->Prag[0]->text(), "12.50");
    EXPECT_EQ(form->Prag[1]->text(), "0");
    EXPECT_EQ(form->Prag[2]->text(), "nu se aplica");
    EXPECT_EQ(form->Pret[0]->text(), "1,5");
    EXPECT_EQ(form->Om[0]->text(), "abc");
    EXPECT_EQ(form->Label18->text(), "peste 0");

    watch = whenModal([this](QWidget *) {
        fillCompany();
        form->PretVarC->click();
        form->Pret[1]->setFocus();
        // Without the selection the keys would be added to the "3" already in the field.
        form->Pret[1]->selectAll();
        QTest::keyClicks(form->Pret[1], "4.50");
        form->MBut1->click();
    });
    form->ShowAdmin();
    EXPECT_FALSE(form->isVisible());
    // The blank step was shown as "0" and is saved so; the others keep their text exactly, "12.50"
    // with its zero and "1,5" with its comma.
    for (const auto &[key, value] : stored)
        EXPECT_EQ(constValue(key), *value ? value : "0") << key;
    // Typed as 4.50 and stored as the amount 4.5, whereas the untouched "12.50" kept its last
    // zero.
    EXPECT_EQ(constValue("PRET2"), "4.5");
    EXPECT_EQ(frame->services()->admin().Pret[1], Money::fromText(u"4.5"));
    // In memory a text that is no number counts as a zero amount, while the file and the field
    // keep the words.
    EXPECT_EQ(frame->services()->admin().Prag[2], Money());
    EXPECT_EQ(form->Prag[2]->text(), "nu se aplica");
}

// On the form, as on its own, Enter in "Parola noua" moves to "Inca odata" and Enter there changes
// the password at once; the password group stands on the first tab.
TEST_F(AdminFormTest, EnterInTheRepeatedPasswordChangesIt)
{
    EXPECT_TRUE(form->PageControl1->widget(0)->isAncestorOf(form->Password));
    watch = whenModal([this](QWidget *) {
        // Armed before the keys are sent, because the last Enter opens a message box that blocks
        // until it is answered.
        answer("BE4");
        form->Password->Edit1->setFocus();
        QTest::keyClicks(form->Password->Edit1, "apa");
        QTest::keyClick(form->Password->Edit1, Qt::Key_Return);
        EXPECT_EQ(form->focusWidget(), form->Password->Edit2);
        QTest::keyClicks(form->Password->Edit2, "apa");
        QTest::keyClick(form->Password->Edit2, Qt::Key_Return);
        // Leaves without a save, so the new password checked below was stored by the Enter alone.
        form->reject();
    });
    form->ShowAdmin();
    EXPECT_EQ(messages.value(0), "Confirmare|Parola a fost schimbata cu succes!");
    // What is kept is the coded form of the password, so the expected value goes through
    // CodeazaStr too.
    EXPECT_EQ(frame->services()->settings().ReadRegistry(platform::Registry::ProgramProduct,
                                                         QStringLiteral("Erori")),
              *CodeazaStr("apa"));
}

// The penalty setting reads as one sentence around its three fields.
TEST_F(AdminFormTest, ThePenaltySettingReadsAsOneSentence)
{
    EXPECT_EQ(form->Penal->text(), QStringLiteral("Se calculeaza penalitati incepand cu ziua"));
    QStringList labels;
    // The pieces between the fields are plain labels, so they are looked for by their text among
    // all labels of the form.
    for (const QLabel *label : form->findChildren<QLabel *>())
        labels << label->text();
    for (const char *text : {"-a", "in valoare de", "% pe"})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(text))) << text;
}

// The form keeps its size whatever the water price: the steps and the per-person page show within
// it, and going back to the fixed price does not leave it larger. It is at least as large as
// designed and as large as its settings page, which then needs no scrolling, yet held by a
// 1024x768 screen with a taskbar and a title bar. Every button stays inside.
TEST_F(AdminFormTest, KeepsItsSizeWhicheverWaterPrice)
{
    const QSize opened = form->size();
    // expandedTo() takes the larger width and height, so equality means at least 768 x 580 in both
    // directions.
    EXPECT_EQ(opened, opened.expandedTo(QSize(768, 580)));
    // boundedTo() takes the smaller ones: at most 1016 wide, and 768 less 40 for the taskbar and
    // 34 for the title bar, 694 high.
    EXPECT_EQ(opened, opened.boundedTo(QSize(1024 - 8, 768 - 40 - 34)));
    // Shows the form without a modal loop, so the test can go on working with it here.
    form->QDialog::show();
    // The test's screen is smaller than those the form is made for, which hold it as it is.
    form->resize(opened);
    QApplication::processEvents();
    // The variable price stands twice, so the change back from the fixed price is covered as well.
    for (QRadioButton *radio : {form->PretVarC, form->PretOmV, form->PretFixC, form->PretVarC}) {
        radio->click();
        QApplication::processEvents();
        EXPECT_EQ(form->size(), opened) << radio->text().toStdString();
        // Nothing stands beyond the form's edges.
        for (QScrollArea *scroll : form->findChildren<QScrollArea *>()) {
            // A scroll bar with a maximum of 0 has no range, which means the contents fit.
            EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << radio->text().toStdString();
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << radio->text().toStdString();
        }
        for (int tab = 0; tab < form->PageControl1->count(); ++tab) {
            form->PageControl1->setCurrentIndex(tab);
            QApplication::processEvents();
            for (QAbstractButton *b : form->findChildren<QAbstractButton *>()) {
                // Buttons on the other tabs or on a hidden page are not on screen now and have no
                // visible region to compare.
                if (!b->isVisible())
                    continue;
                // On a page that scrolls, the button is brought into sight.
                for (QWidget *w = b->parentWidget(); w; w = w->parentWidget())
                    if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                        // The nearest scroll area around the button is enough, so the search up
                        // the parents stops at it.
                        scroll->ensureWidgetVisible(b);
                        break;
                    }
                QApplication::processEvents();
                // visibleRegion() leaves out what a parent clips, so a button partly beyond an
                // edge gives less than its full rectangle.
                EXPECT_EQ(b->visibleRegion(), QRegion(b->rect()))
                    << b->text().toStdString() << b->toolTip().toStdString() << " on tab " << tab;
            }
        }
    }
    // The subscription takes a sign.
    form->AbVal->selectAll();
    QTest::keyClicks(form->AbVal, "-1234567.891");
    // The minus sign is kept and the third decimal is not taken: ".891" ends as ".89".
    EXPECT_EQ(form->AbVal->text(), "-1234567.89");
    form->hide();
}

// The two backup folder buttons: 25 x 25, white, transparent glyphs of two frames, the hand cursor.
TEST_F(AdminFormTest, TheBackupFolderButtons)
{
    for (controls::TConvexButton *b : {form->ConvexButton5, form->ConvexButton6}) {
        EXPECT_EQ(b->size(), QSize(25, 25));
        EXPECT_TRUE(b->Transparent());
        EXPECT_EQ(b->Color(), controls::clWhite);
        EXPECT_EQ(b->NumGlyphs(), 2);
        // The two frames are square and stand side by side, so the picture is twice as wide as
        // high.
        EXPECT_EQ(b->Glyph().width(), 2 * b->Glyph().height());
        EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(b->palette().color(QPalette::ButtonText), QColor(Qt::white));
    }
    EXPECT_EQ(form->ConvexButton5->toolTip(), "Anuleaza salvarea automata.");
    EXPECT_EQ(form->ConvexButton6->toolTip(), "Alege calea salvarilor automate.");
}

TEST_F(AdminFormTest, LeavingANetworkFolderWithAShortPath)
{
    // Nothing to leave in local work.
    form->DelCaleBClick();
    EXPECT_TRUE(balloonText().contains("Nu aveti ce sterge.")) << balloonText().toStdString();
    // With no server path set there is just the balloon: no question is asked and the program goes
    // on.
    EXPECT_FALSE(ended);

    frame->services()->settings().WriteLocalIni("SERVER", "Cale", "/srv");
    form->LoadSettings();
    EXPECT_EQ(form->CaleServer->text(), "/srv");
    // BE1 answers both boxes, the question and then the notice.
    answer("BE1");
    form->DelCaleBClick();
    EXPECT_EQ(messages,
              QStringList({"Stergere cale server|Doriti sa va deconectati de la server?",
                           "Deconectat de la server|Sunteti deconectat de la server!\nPorniti programul "
                           "din nou !"}));
    EXPECT_EQ(frame->services()->settings().ReadLocalIni("SERVER", "Cale"), "");
    // Leaving the server asks the program to end, since it has to be started again on its local
    // data.
    EXPECT_TRUE(ended);
}

TEST_F(AdminFormTest, ChoosingANetworkFolderWithAnUpperCaseDistrib)
{
    const QString server = dir.path() + "/Server";
    QDir().mkpath(server);
    // Stands in for the folder dialog. The path comes back with a slash at its end, and the checks
    // below expect it without one.
    form->chooseFolder = [server](QWidget *, const QString &caption) {
        EXPECT_EQ(caption, "Indicati baza de date din retea");
        return server + "/";
    };
    answer("BE4");
    form->ModiCaleBClick();
    // The folder exists but is still empty, so it is refused and the program is not ended.
    EXPECT_EQ(messages.value(0),
              "Conectare server|Baza de date " + server + "\nNU este corecta!\nVerificati ce-ati ales!");
    EXPECT_FALSE(ended);

    // An empty file is enough to be accepted, and its name in capitals must be found even where
    // file names are case-sensitive.
    writeFile(server + "/DISTRIB.DBF", "");
    // Empties the record so that value(0) is the first message of the second try.
    messages.clear();
    form->ModiCaleBClick();
    EXPECT_EQ(messages.value(0),
              "Conectat la server|Conectarea la server a reusit!\nPorniti programul din nou !");
    EXPECT_EQ(frame->services()->settings().ReadLocalIni("SERVER", "Cale"), server);
    EXPECT_TRUE(ended);
}

TEST_F(AdminFormTest, TheAutomaticBackupFolder)
{
    EXPECT_EQ(form->CaleSalvari->text(), home + "/Salvari_Ixo");
    // The folder's own name in sight on the form, however long the path before it.
    form->CaleSalvari->setText(QStringLiteral("/home/") + QString(80, u'x') + QStringLiteral("/Salvari_Ixo"));
    form->QDialog::show();
    QApplication::processEvents();
    const QString shown = static_cast<controls::PathLabel *>(form->CaleSalvari)->shownText();
    // The middle of the path gives way to an ellipsis, while its start and the folder's own name
    // stay readable.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/")) &&
                shown.endsWith(QStringLiteral("/Salvari_Ixo")) && shown.contains(QStringLiteral("…")))
        << shown.toStdString();
    form->hide();
    // Brings back the stored folder in place of the long path set just for display.
    form->LoadSettings();
    answer("BE1");
    form->DelAutoSave();
    EXPECT_EQ(form->CaleSalvari->text(), "-");
    // A lone dash is stored to mean that no automatic backup folder is set.
    EXPECT_EQ(frame->services()->settings().ReadRegistry(37, "CALESALVARI"), "-");
    messages.clear();
    form->DelAutoSave();
    // With the dash in place a second removal opens no box and shows the balloon instead.
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(balloonText().contains("Nu aveti ce sterge."));

    const QString chosen = dir.path() + "/Copii";
    QDir().mkpath(chosen);
    // A file of the user's own that choosing the folder must leave as it is; its contents are
    // compared at the end.
    writeFile(chosen + "/test.txt", "al utilizatorului");
    form->chooseFolder = [chosen](QWidget *, const QString &) { return chosen; };
    form->SetAutoSave();
    EXPECT_EQ(messages.value(0), "Salvari automate|Calea pentru Salvari Automate este acum\n" + chosen + ".");
    EXPECT_EQ(frame->services()->settings().ReadRegistry(37, "CALESALVARI"), chosen);
    EXPECT_EQ(readFile(chosen + "/test.txt"), "al utilizatorului");
}

TEST(LogView, OpensOnTheNewestRecordAndClosesOnEscape)
{
    // Declared before the database, so the folder is removed after the database has been closed.
    QTemporaryDir dir;
    platform::Database db(dir.path().toStdString());
    CreateDatabase(db);
    // Inserted as 3, 1, 2: without sorting, the last row would be "doi" and not the newest record.
    db.execute("INSERT INTO Log (IDLOG, ACTIUNE) VALUES (3, 'trei'), (1, 'unu'), (2, 'doi')");
    TLogView view(db);
    int row = -1;
    QString action;
    // The locals captured by reference are still alive when this runs, because ShowLog returns
    // only after the Escape sent here.
    whenModal([&](QWidget *modal) {
        row = view.Grid()->currentIndex().row();
        action = view.Lx()->data(view.Lx()->index(row, 3)).toString();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    view.ShowLog();
    // Sorted by IDLOG the three records take rows 0 to 2, so the newest is on row 2.
    EXPECT_EQ(row, 2);
    EXPECT_EQ(action, "trei");
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(view.windowTitle(), "Istoric modificari date");
}

} // namespace

namespace {

TEST(Combos, DistinctNonBlankValuesInOrderAndSelectionByText)
{
    QTemporaryDir dir;
    platform::Database db(dir.path().toStdString());
    CreateDatabase(db);
    db.execute("INSERT INTO Oameni (IDOM, LOC, TIP) VALUES (1, 'Sibiu', 1), (2, 'Arad', 1), (3, '', 1), "
               "(4, 'Sibiu', 2), (5, 'Brasov', 2)");
    QComboBox combo;
    combo.addItem("(toate)");
    FillComboDistinct(&combo, db, "Oameni", "LOC");
    // The entry already there stays first, then come Arad, Brasov and Sibiu: the second Sibiu and
    // the blank are dropped.
    EXPECT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(1), "Arad");
    EXPECT_EQ(combo.itemText(3), "Sibiu");
    EXPECT_EQ(combo.currentIndex(), 0);

    combo.clear();
    // The condition's placeholder is bound to 2, which leaves the Sibiu and Brasov rows of that
    // type.
    FillComboDistinct(&combo, db, "Oameni", "LOC", "TIP = ?", {std::int64_t{2}});
    EXPECT_EQ(combo.count(), 2);
    // The text is matched whatever its case, and the entry keeps its own spelling.
    SelectComboText(&combo, "sibiu");
    EXPECT_EQ(combo.currentText(), "Sibiu");
    SelectComboText(&combo, "Cluj");
    // A text not in the list clears the selection and does not leave the former entry chosen.
    EXPECT_EQ(combo.currentIndex(), -1);
}

// The lists hold the values as the program sorts names: Romanian order, whatever the case, with
// no blank entry, and a value in two spellings of case once.
TEST(Combos, DistinctValuesInRomanianOrderWithoutABlankEntry)
{
    QTemporaryDir dir;
    platform::Database db(dir.path().toStdString());
    CreateDatabase(db);
    // Twelve values, of which two are blank and "arad" stands twice in different case, so nine
    // entries remain.
    const char *places[] = {"Brasov", "arad",   "Ăgu",  "",      "  ",  "Arad",
                            "ţara",   "Tulcea", "şura", "Sibiu", "Îna", "Iaşi"};
    std::int64_t id = 1;
    for (const char *place : places)
        db.execute("INSERT INTO Oameni (IDOM, LOC) VALUES (?, ?)", {id++, std::string(place)});
    // A row with no LOC given must not add an entry either.
    db.execute("INSERT INTO Oameni (IDOM) VALUES (99)");
    QComboBox combo;
    FillComboDistinct(&combo, db, "Oameni", "LOC");
    // Compared in lower case, because the test does not fix which spelling of a repeated value is
    // kept.
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i).toLower();
    // The marked letters sort as letters of their own after the plain ones: "ăgu" follows "arad"
    // although g comes before r.
    EXPECT_EQ(items.join(u'|'), QStringLiteral("arad|ăgu|brasov|iaşi|îna|sibiu|şura|tulcea|ţara"));
    EXPECT_EQ(combo.currentIndex(), 0);
}
} // namespace
