// The message form, the progress window, the choice dialog and the balloons.
#include "forms_fixture.h"

#include "frame/forms/Balloons.h"
#include "frame/forms/TContor.h"
#include "frame/forms/TErori.h"
#include "frame/forms/TPreluare.h"

#include "controls/TBlockProgressBar.h"
#include "controls/TGradientPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace frame;

namespace {

// Drives the windows as a user would, with keys and clicks, and checks what they show and answer.
// A modal call does not return until its window closes, so each test first hands whenModal a
// callback that inspects the window and then closes it; the result of the call is checked
// afterwards. The progress window and the balloons are not modal and are examined directly, the
// balloons by waiting for them to vanish. Each test builds its own objects, so none depends on
// another.
void pressKey(QWidget *w, Qt::Key key)
{
    QTest::keyClick(w, key);
}

// Every button of a set is pressed in a call of its own on the same form, so the layout and the
// answer must come out right again each time the form is reused.
TEST(TErori, ButtonSetsStandInOrderAndAnswerTheirResults)
{
    struct Case
    {
        std::uint16_t buttons;
        std::vector<const char *> shown; // object names, left to right
        // Runs parallel to shown: the x of the button at the same index.
        std::vector<int> lefts;
    };
    // The gap is the free width shared among the spaces around the buttons, cut to a whole number,
    // and each next button stands one width and one gap further. Two buttons give (342 - 2 * 73) /
    // 3 = 65, then 65 + 73 + 65 = 203; one gives (342 - 73) / 2 = 134.
    const Case cases[] = {
        {mbOK, {"BE4"}, {134}},
        {mbDa | mbNu, {"BE1", "BE2"}, {65, 203}},
        {mbDa | mbNu | mbRenunt, {"BE1", "BE2", "BE3"}, {30, 133, 236}},
        {15, {"BE1", "BE2", "BE3", "BE4"}, {10, 93, 176, 259}}, // gap Trunc((342 - 4 * 73) / 5) = 10
        {0x30 | mbNu, {"BE2"}, {134}},                          // only the four low bits count
    };
    for (const Case &c : cases) {
        TErori form;
        for (std::size_t k = 0; k < c.shown.size(); ++k) {
            const std::string name = c.shown[k];
            const int expected = c.lefts[k];
            whenModal([name, expected, &c](QWidget *modal) {
                auto *b = modal->findChild<QPushButton *>(QString::fromStdString(name));
                EXPECT_TRUE(b && b->isVisible()) << name;
                EXPECT_EQ(b->x(), expected) << name;
                // The buttons outside the set still exist as children, so the visible ones are
                // counted to prove that the others are hidden.
                int visible = 0;
                for (QPushButton *any : modal->findChildren<QPushButton *>())
                    visible += any->isVisible();
                EXPECT_EQ(visible, static_cast<int>(c.shown.size()));
                b->click();
            });
            const int result = form.Mesaj("Titlu", "Text", mkConfirmation, c.buttons);
            const int expectedResult = name == "BE1"   ? mrYes
                                       : name == "BE2" ? mrNo
                                       : name == "BE3" ? mrCancel
                                                       : mrOk;
            EXPECT_EQ(result, expectedResult) << name;
        }
    }
}

// Escape answers mrCancel even when the set has no "Renunt" button. No callback is armed for the
// empty set: it must return at once, since a window shown there would have nobody to close it.
TEST(TErori, EscapeAnswersCancelAndAnEmptySetShowsNothing)
{
    TErori form;
    whenModal([](QWidget *modal) { pressKey(modal, Qt::Key_Escape); });
    EXPECT_EQ(form.Mesaj("Intrebare", "\rContinuati?", mkConfirmation, mbDa | mbNu), mrCancel);
    EXPECT_EQ(form.Mesaj("Nimic", "Text", mkInformation, 0), mrCancel);
    EXPECT_FALSE(form.isVisible());
}

// A text from a table or from the remote service is shown as typed, never read as markup.
TEST(TErori, TextsAreShownAsPlainText)
{
    TErori form;
    // Starts as false and is set only in the callback, so the test also fails if the window never
    // appears.
    bool plain = false;
    whenModal([&plain](QWidget *modal) {
        plain = true;
        for (QLabel *label : modal->findChildren<QLabel *>()) {
            // Labels without text have nothing that could be read as markup, so their format does
            // not matter.
            if (!label->text().isEmpty())
                plain = plain && label->textFormat() == Qt::PlainText;
        }
        pressKey(modal, Qt::Key_Escape);
    });
    form.Mesaj("<b>Titlu</b>", "<i>SC \"X\" & Y</i>", mkInformation, mbOK);
    EXPECT_TRUE(plain);
}

TEST(TErori, KindsGiveCaptionColoursOnBothBandsAndTheErrorBeep)
{
    TErori form;
    int beeps = 0;
    bool beepBeforeShow = false;
    // Visibility is noted at the moment of the beep, to show that the sound comes before the
    // window. The flag keeps the value of the last beep, here that of kind 5.
    form.beep = [&] {
        ++beeps;
        beepBeforeShow = !form.isVisible();
    };
    struct Case
    {
        std::uint8_t kind;
        const char *caption;
        controls::TColor from;
        controls::TColor to;
        int beeps;
    };
    // Kind 5 is outside the four named kinds and must look and sound like an error. The number of
    // beeps is set back to 0 for each case, so the last column is the count for that call alone.
    const Case cases[] = {
        {mkWarning, "Atentie !", 9089463, 2307640, 0},
        {mkError, "Eroare", 14013951, 255, 1},
        {mkInformation, "Informatie", 16441057, 12255232, 0},
        {mkConfirmation, "Confirmare", 13869697, 10247990, 0},
        {5, "Eroare", 14013951, 255, 1},
    };
    for (const Case &c : cases) {
        beeps = 0;
        whenModal([](QWidget *modal) { modal->findChild<QPushButton *>("BE4")->click(); });
        EXPECT_EQ(form.Mesaj("Titlu", "Linia 1\r\nLinia 2", c.kind, mbOK), mrOk);
        EXPECT_EQ(form.windowTitle(), c.caption);
        EXPECT_EQ(form.topBand()->ColorFrom(), c.from);
        EXPECT_EQ(form.topBand()->ColorTo(), c.to);
        EXPECT_EQ(form.bottomBand()->ColorFrom(), c.from);
        EXPECT_EQ(form.bottomBand()->ColorTo(), c.to);
        EXPECT_EQ(beeps, c.beeps) << int(c.kind);
        EXPECT_FALSE(form.iconLabel()->pixmap().isNull());
        EXPECT_EQ(form.titleLabel()->text(), "Titlu");
        EXPECT_EQ(form.textLabel()->text(), "Linia 1\nLinia 2");
    }
    EXPECT_TRUE(beepBeforeShow);
}

TEST(TContor, StartDisablesTheActiveWindowAndStopGivesItBack)
{
    TContor contor;
    contor.Stop(); // idle: nothing to do
    EXPECT_FALSE(contor.isVisible());

    QWidget owner;
    auto *edit = new QLineEdit(&owner);
    owner.show();
    // Start() disables whichever window is active, so the owner has to be made active first, or
    // there would be nothing to disable and give back.
    QApplication::setActiveWindow(&owner);
    edit->setFocus();
    contor.Descr()->setText("Pregatesc datele...");
    contor.Bar()->SetPosition(0);
    contor.Bar()->SetMaximum(3);
    contor.Start();
    EXPECT_TRUE(contor.isVisible());
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_EQ(contor.DisabledForm(), &owner);
    // Five steps against a maximum of 3 must leave the bar at 3 and not run past it.
    for (int i = 0; i < 5; ++i)
        contor.Step();
    EXPECT_EQ(contor.Bar()->position(), 3);
    contor.Stop();
    EXPECT_FALSE(contor.isVisible());
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_EQ(contor.DisabledForm(), nullptr);

    // With no active window nothing is disabled, and Stop still ends cleanly.
    owner.hide();
    QApplication::setActiveWindow(nullptr);
    contor.Start();
    EXPECT_EQ(contor.DisabledForm(), nullptr);
    contor.Stop();
    EXPECT_FALSE(contor.isVisible());
}

// Leaving with Escape answers false but does not undo the radio button picked meanwhile. The
// dialog opens with RadioButton4 chosen, and the second of its radio buttons is chosen before
// Escape.
TEST(TPreluare, AnswersTrueOnlyForAmAles)
{
    TPreluare dialog;
    EXPECT_TRUE(dialog.RadioButton4()->isChecked());
    whenModal([](QWidget *modal) {
        modal->findChildren<QRadioButton *>().at(1)->setChecked(true);
        pressKey(modal, Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(dialog.RadioButton2()->isChecked()); // the choice stays for the next call

    whenModal([](QWidget *modal) {
        // The button is found by its caption, so a change of that text would leave the dialog open
        // and the test waiting.
        for (QAbstractButton *b : modal->findChildren<QAbstractButton *>())
            if (b->text() == "Am ales")
                b->click();
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(dialog.RadioButton1()->text().startsWith("Preia titularii din programul "));
}

TEST(Balloons, ProblemAndInfoPointAtTheControlAndCloseAfterFiveSeconds)
{
    QWidget owner;
    auto *edit = new QLineEdit(&owner);
    owner.show();
    Balloons balloons;
    balloons.ShowProblem("Cod fiscal incorect!", edit);
    controls::THintBalloon *balloon = balloons.Hint1().LastBalloon();
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloons.Hint1().Duration(), 5000);
    EXPECT_EQ(balloons.Hint1().AnimationSpeed(), 50);
    EXPECT_TRUE(balloon->Description().contains("Problema !")) << balloon->Description().toStdString();
    EXPECT_TRUE(balloon->Description().contains("Cod fiscal incorect!"));
    // The first wait is meant to run out: after 4 seconds of the 5 the balloon must still be
    // there. The second has a wide limit of 20 seconds, so that a slow machine does not fail the
    // test. LastBalloon() is asked each time because the pointer taken above is of no use once the
    // balloon has closed.
    EXPECT_FALSE(QTest::qWaitFor([&] { return balloons.Hint1().LastBalloon() == nullptr; }, 4000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return balloons.Hint1().LastBalloon() == nullptr; }, 20000));
    balloons.ShowInfo("Salvat.", edit);
    ASSERT_NE(balloons.Hint1().LastBalloon(), nullptr);
    EXPECT_TRUE(balloons.Hint1().LastBalloon()->Description().contains("Informatie !"));
}

} // namespace
