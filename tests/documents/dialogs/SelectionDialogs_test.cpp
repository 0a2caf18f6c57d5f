// The date and the locality dialogs offscreen: presets from a fixed today, accepting and
// cancelling, the locality list in Romanian order and the sort panel.
#include "documents/dialogs/TSelLocalit.h"
#include "documents/dialogs/TSelectDataF.h"

#include "controls/TFadeButton.h"
#include "frame/Clock.h"
#include "frame/core/Schema.h"
#include "platform/sql/Database.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using documents::TSelectDataF;
using documents::TSelLocalit;

namespace {

// Runs `act` once the dialog is up; `run` shows it and answers.
bool whileShown(QDialog *dialog, const std::function<void()> &act, const std::function<bool()> &run)
{
    // The zero timer is queued before the dialog opens and fires once `run` enters the event loop,
    // so `act` finds the dialog already up. `act` has to close the dialog, or `run` would not
    // return.
    QTimer::singleShot(0, dialog, act);
    return run();
}

// Until a date is accepted each showing offers the day it is shown, also when the program has
// been open since an earlier day; then the date accepted last stays.
TEST(SelectDataF, TheDayItIsShownUntilADateIsAcceptedThenTheLastChoice)
{
    // The later showings depend on this very object: assigning it another day must change what the
    // open dialog offers, so it has to outlive the dialog.
    frame::Clock clock = frame::Clock::Fixed(QDate(2026, 3, 1));
    TSelectDataF dialog(clock);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Alegeti data"));
    EXPECT_EQ(dialog.Data0->date(), QDate(2026, 3, 1));
    EXPECT_EQ(dialog.MBut1->text(), QStringLiteral("Am ales"));
    const auto execute = [&dialog] { return dialog.Execute(); };
    // Filled inside the showing, before the action sets another date; read after the answer, it
    // would give the date the test typed.
    QDate offered;

    clock = frame::Clock::Fixed(QDate(2026, 3, 2));
    EXPECT_FALSE(whileShown(
        &dialog,
        [&] {
            offered = dialog.Data0->date();
            // A date typed and then cancelled must leave no trace: the next showing has to offer 3
            // March, not 1 January 2025.
            dialog.Data0->setDate(QDate(2025, 1, 1));
            dialog.FadeButton2->click();
        },
        execute));
    EXPECT_EQ(offered, QDate(2026, 3, 2));

    clock = frame::Clock::Fixed(QDate(2026, 3, 3));
    EXPECT_TRUE(whileShown(
        &dialog,
        [&] {
            offered = dialog.Data0->date();
            dialog.Data0->setDate(QDate(2025, 12, 31));
            dialog.MBut1->click();
        },
        execute));
    EXPECT_EQ(offered, QDate(2026, 3, 3));
    EXPECT_EQ(dialog.Data0->date(), QDate(2025, 12, 31));
    // With a date already accepted, the new day no longer counts: Enter alone accepts 31 December
    // 2025 again.
    clock = frame::Clock::Fixed(QDate(2026, 3, 4));
    EXPECT_TRUE(whileShown(
        &dialog, [&] { QTest::keyClick(dialog.Data0, Qt::Key_Return); }, execute));
    EXPECT_EQ(dialog.Data0->date(), QDate(2025, 12, 31));

    EXPECT_FALSE(whileShown(
        &dialog, [&] { dialog.FadeButton2->click(); }, execute));
    EXPECT_FALSE(whileShown(
        &dialog, [&] { QTest::keyClick(dialog.Data0, Qt::Key_Escape); }, execute));
}

// A fresh folder, database and dialog for each test, so neither consumers nor the sort choice
// carry over between tests.
class SelLocalit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here also skips the test body, which would otherwise use null pointers.
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<platform::Database>(dir.path().toStdString());
        frame::CreateDatabase(*db);
        dialog = std::make_unique<TSelLocalit>(*db);
    }

    // Shows the dialog, copies what it displays, then lets `answer` close it; the result of
    // `Execute` goes to `lastAnswer`. `panelShown` is written through, so it must not be null.
    QStringList shownLocalities(bool withSort, bool *panelShown, const std::function<void()> &answer)
    {
        QStringList items;
        QTimer::singleShot(0, dialog.get(), [&] {
            for (int i = 0; i < dialog->LocalitC->count(); ++i)
                items << dialog->LocalitC->itemText(i);
            *panelShown = dialog->CuSortareP->isVisible();
            // Comes last because a closed dialog's children report themselves as not visible.
            answer();
        });
        lastAnswer = dialog->Execute(withSort);
        return items;
    }

    // Members are destroyed in reverse order: the dialog, then the database it was given, then the
    // folder holding the tables.
    QTemporaryDir dir;
    std::unique_ptr<platform::Database> db;
    std::unique_ptr<TSelLocalit> dialog;
    bool lastAnswer = false;
};

TEST_F(SelLocalit, EmptyTableGivesOnlyEveryLocality)
{
    // Starts as the opposite of the expected value, so the check fails if the showing never wrote
    // it.
    bool panel = true;
    EXPECT_EQ(shownLocalities(false, &panel, [this] { dialog->MBut1->click(); }),
              QStringList{QStringLiteral("* indiferent *")});
    EXPECT_TRUE(lastAnswer);
    EXPECT_FALSE(panel);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Situatii"));
}

TEST_F(SelLocalit, RomanianOrderFreshAtEveryCall)
{
    // The fifth consumer's locality is only blanks and must give no entry. Ş has to sort between S
    // and T; plain byte order would put it after Târgu.
    db->execute(
        "INSERT INTO Oameni (IDOM, LOC) VALUES (1, ?), (2, ?), (3, ?), (4, ?), (5, '  ')",
        {std::string("Târgu"), std::string("Ştefăneşti"), std::string("Sânmartin"), std::string("Arad")});
    bool panel = false;
    const QStringList items = shownLocalities(true, &panel, [this] {
        // Counting from 0 at the every-locality entry, 3 is Ştefăneşti.
        dialog->LocalitC->setCurrentIndex(3);
        dialog->MBut1->click();
    });
    EXPECT_EQ(items, (QStringList{QStringLiteral("* indiferent *"), QStringLiteral("Arad"),
                                  QStringLiteral("Sânmartin"), QStringLiteral("Ştefăneşti"),
                                  QStringLiteral("Târgu")}));
    EXPECT_TRUE(panel);
    EXPECT_EQ(dialog->LocalitC->currentText(), QStringLiteral("Ştefăneşti"));

    // A consumer added meanwhile shows; the list starts again at every locality.
    db->execute("INSERT INTO Oameni (IDOM, LOC) VALUES (6, 'Zau')");
    QString selected;
    const QStringList again = shownLocalities(true, &panel, [&] {
        selected = dialog->LocalitC->currentText();
        dialog->reject();
    });
    EXPECT_FALSE(lastAnswer);
    // The five earlier entries and Zau.
    EXPECT_EQ(again.size(), 6);
    EXPECT_EQ(selected, QStringLiteral("* indiferent *"));
}

TEST_F(SelLocalit, SortChoiceKeptAndEnterOnlyMovesOn)
{
    bool panel = false;
    shownLocalities(true, &panel, [this] {
        // Entry 1 is ROL, and it must survive the accepted showing, one without the panel and a
        // cancelled one.
        dialog->Sortare->setCurrentIndex(1);
        QTest::keyClick(dialog->LocalitC, Qt::Key_Return);
        QTest::keyClick(dialog->Sortare, Qt::Key_Return);
        // Read before the button is clicked, since both Enter presses must leave the dialog open,
        // unlike in the date dialog, where Enter accepts.
        const bool stillOpen = dialog->isVisible();
        EXPECT_TRUE(stillOpen);
        dialog->MBut1->click();
    });
    EXPECT_TRUE(lastAnswer);
    shownLocalities(false, &panel, [this] { QTest::keyClick(dialog->LocalitC, Qt::Key_Escape); });
    EXPECT_FALSE(lastAnswer);
    EXPECT_FALSE(panel);
    shownLocalities(true, &panel, [this] { dialog->FadeButton2->click(); });
    EXPECT_FALSE(lastAnswer);
    EXPECT_TRUE(panel);
    EXPECT_EQ(dialog->Sortare->currentText(), QStringLiteral("ROL"));
}

} // namespace
