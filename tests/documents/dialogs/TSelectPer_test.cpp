// The period dialog offscreen: presets from a fixed today, the period check with its
// balloon, cancelling, and the locality list.
#include "documents/dialogs/TSelectPer.h"

#include "DateKeys.h"
#include "controls/DateField.h"
#include "controls/TFadeButton.h"
#include "frame/Clock.h"
#include "frame/core/Schema.h"
#include "platform/sql/Database.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using documents::TSelectPer;

namespace {

class SelectPer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<platform::Database>(dir.path().toStdString());
        frame::CreateDatabase(*db);
        db->execute("INSERT INTO Oameni (IDOM, LOC) VALUES (1, 'Sibiu'), (2, 'Arad'), (3, ''), (4, 'Sibiu')");
        dialog = std::make_unique<TSelectPer>(*db, clock, [this](QWidget *control, const QString &text) {
            problems << text;
            problemControl = control;
        });
    }

    // Runs `act` once the dialog is up, then Execute to its end.
    bool execute(const QString &title, bool withLocality, std::function<void()> act)
    {
        QTimer::singleShot(0, dialog.get(), [this, act] {
            visibleWhenShown = dialog->isVisible();
            act();
        });
        return dialog->Execute(title, withLocality);
    }

    QTemporaryDir dir;
    std::unique_ptr<platform::Database> db;
    frame::Clock clock = frame::Clock::Fixed(QDate(2026, 3, 1));
    std::unique_ptr<TSelectPer> dialog;
    QStringList problems;
    QWidget *problemControl = nullptr;
    bool visibleWhenShown = false;
};

// Until a period is accepted each showing offers the week ending on the day it is shown, also
// when the program has been open since an earlier day; then the days accepted last stay.
TEST_F(SelectPer, OffersTheWeekEndingTheDayItIsShownUntilAPeriodIsAccepted)
{
    EXPECT_EQ(dialog->Data0->date(), QDate(2026, 2, 22));
    EXPECT_EQ(dialog->Data1->date(), QDate(2026, 3, 1));
    std::pair<QDate, QDate> offered;
    const auto offer = [this, &offered] { offered = {dialog->Data0->date(), dialog->Data1->date()}; };

    clock = frame::Clock::Fixed(QDate(2026, 3, 2));
    EXPECT_FALSE(execute(QStringLiteral("Jurnal Vanzari"), false, [this, &offer] {
        offer();
        dialog->Data0->setDate(QDate(2025, 1, 1));
        dialog->FadeButton2->click();
    }));
    EXPECT_EQ(offered, std::make_pair(QDate(2026, 2, 23), QDate(2026, 3, 2)));

    clock = frame::Clock::Fixed(QDate(2026, 3, 3));
    EXPECT_TRUE(execute(QStringLiteral("Jurnal Vanzari"), false, [this, &offer] {
        offer();
        dialog->Data0->setDate(QDate(2026, 1, 1));
        dialog->Data1->setDate(QDate(2026, 1, 31));
        dialog->MBut1->click();
    }));
    EXPECT_EQ(offered, std::make_pair(QDate(2026, 2, 24), QDate(2026, 3, 3)));
    EXPECT_TRUE(visibleWhenShown);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Jurnal Vanzari"));

    // The days accepted last stay for the next report, whatever the day.
    clock = frame::Clock::Fixed(QDate(2026, 3, 4));
    EXPECT_TRUE(execute(QStringLiteral("Lista Chitante"), false, [this] { dialog->MBut1->click(); }));
    EXPECT_EQ(dialog->Data0->date(), QDate(2026, 1, 1));
    EXPECT_EQ(dialog->Data1->date(), QDate(2026, 1, 31));
}

TEST_F(SelectPer, OneDayIsAPeriodAndADayEarlyIsNot)
{
    EXPECT_TRUE(execute(QStringLiteral("Balanta analitica"), false, [this] {
        dialog->Data0->setDate(QDate(2026, 3, 1));
        QTest::keyClick(dialog->Data1, Qt::Key_Return);
    }));
    EXPECT_TRUE(problems.isEmpty());

    bool stillOpen = false;
    EXPECT_FALSE(execute(QStringLiteral("Balanta analitica"), false, [this, &stillOpen] {
        dialog->Data1->setDate(QDate(2026, 2, 28));
        dialog->MBut1->click();
        stillOpen = dialog->isVisible();
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
    }));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(problems, QStringList{QStringLiteral("Interval de timp incorect!")});
    EXPECT_EQ(problemControl, dialog->Data1);
}

TEST_F(SelectPer, RenuntAndEscapeGiveFalse)
{
    EXPECT_FALSE(execute(QStringLiteral("Listare Facturi"), true, [this] { dialog->FadeButton2->click(); }));
    EXPECT_FALSE(execute(QStringLiteral("Listare Facturi"), true,
                         [this] { QTest::keyClick(dialog->Data0, Qt::Key_Escape); }));
    // A failed check earlier does not leave an acceptance behind.
    EXPECT_FALSE(execute(QStringLiteral("Listare Facturi"), false, [this] { dialog->reject(); }));
}

TEST_F(SelectPer, LocalityListOnlyWhenAskedFor)
{
    QStringList items;
    bool shown = false;
    EXPECT_TRUE(execute(QStringLiteral("Listare Facturi"), true, [&] {
        for (int i = 0; i < dialog->Loc->count(); ++i)
            items << dialog->Loc->itemText(i);
        shown = dialog->Loc->isVisible() && dialog->LocL->isVisible();
        dialog->Loc->setCurrentIndex(2);
        dialog->MBut1->click();
    }));
    EXPECT_TRUE(shown);
    EXPECT_EQ(items, (QStringList{QStringLiteral("* indiferent *"), QStringLiteral("Arad"),
                                  QStringLiteral("Sibiu")}));
    EXPECT_EQ(dialog->Loc->currentText(), QStringLiteral("Sibiu"));

    EXPECT_TRUE(execute(QStringLiteral("Jurnal Vanzari"), false, [&] {
        shown = dialog->Loc->isVisible() || dialog->LocL->isVisible();
        dialog->MBut1->click();
    }));
    EXPECT_FALSE(shown);
}

// The two dates as a clerk types them; Enter in the second lists, with the dates typed, unless
// the second is left half typed: then it is put back and said, and the dialog stays open.
TEST_F(SelectPer, AClerksKeys)
{
    auto *first = qobject_cast<controls::DateField *>(dialog->Data0);
    auto *second = qobject_cast<controls::DateField *>(dialog->Data1);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(execute(QStringLiteral("Jurnal Vanzari"), false, [&] {
        if (QTest::qWaitForWindowActive(dialog.get()))
            datekeys::run(first, second);
        dialog->FadeButton2->click();
    }));

    std::vector<QString> said;
    second->Problem = [&](QWidget *, const QString &text) { said.push_back(text); };
    bool stillOpen = false;
    EXPECT_TRUE(execute(QStringLiteral("Jurnal Vanzari"), false, [&] {
        if (!QTest::qWaitForWindowActive(dialog.get()))
            return dialog->reject();
        first->setDate(QDate(2026, 2, 1));
        second->setDate(QDate(2026, 3, 1));
        first->setFocus(Qt::TabFocusReason);
        datekeys::type(QStringLiteral("01.01.2026\n31.01.20\n"), nullptr);
        stillOpen = dialog->isVisible();
        datekeys::type(QStringLiteral("<\t31.01.2026\n"), nullptr);
        if (dialog->isVisible())
            dialog->reject();
    }));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(said, std::vector<QString>{QStringLiteral("Data incorecta! Ramane data 01.03.2026.")});
    EXPECT_EQ(first->date(), QDate(2026, 1, 1));
    EXPECT_EQ(second->date(), QDate(2026, 1, 31));
}

// The dialog comes up in the same size the first time as every time after.
TEST_F(SelectPer, SameSizeEveryTime)
{
    std::vector<QSize> sizes;
    for (int i = 0; i < 3; ++i)
        execute(QStringLiteral("Jurnal Vanzari"), false, [&] {
            sizes.push_back(dialog->frameGeometry().size());
            dialog->reject();
        });
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[0], sizes[1]);
    EXPECT_EQ(sizes[1], sizes[2]);
}

TEST(Clock, FixedDayOrTheSystems)
{
    EXPECT_EQ(frame::Clock::Fixed(QDate(2020, 2, 29)).today(), QDate(2020, 2, 29));
    EXPECT_TRUE(frame::Clock::Fixed(QDate(2020, 2, 29)).isFixed());
    EXPECT_EQ(frame::Clock::System().today(), QDate::currentDate());
    EXPECT_FALSE(frame::Clock::System().isFixed());
}

} // namespace
