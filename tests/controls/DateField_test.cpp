// The date field: what each typed key does to the text, when the text is a date, and the widget
// keeping a date typed over a month too short for its day.
#include "ControlsTestSupport.h"
#include "controls/DateField.h"
#include "controls/DateTyping.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace controls;

namespace {

// "|" marks the caret, "[...]" a selection, in the text before the keys; the caret after them.
EditState parse(const char *marked)
{
    EditState s;
    const QString m = QString::fromLatin1(marked);
    for (QChar c : m) {
        if (c == u'|')
            s.caret = int(s.text.size());
        else if (c == u'[')
            s.selectionStart = int(s.text.size());
        else if (c == u']')
            s.selectionLength = int(s.text.size()) - s.selectionStart;
        else
            s.text += c;
    }
    return s;
}

} // namespace

TEST(DateTyping, KeysOverwriteTheDigitsAndStepOverTheDots)
{
    struct Case
    {
        const char *before;
        const char *keys;
        const char *after;
        int caret;
    };
    const Case cases[] = {
        // A day the month shown cannot hold is kept until the month comes.
        {"[13].06.2026", "31", "31.06.2026", 3},
        {"[13].06.2026", "31.12.2025", "31.12.2025", 10},
        {"[13].06.2026", "31122025", "31.12.2025", 10},
        {"[13.06.2026]", "15.11.2025", "15.11.2025", 10},
        // One digit and a dot: the digit is the whole day or month.
        {"|13.06.2026", "5.3.2025", "05.03.2025", 10},
        // The dot the typist adds after a full section is already stepped over.
        {"|13.06.2026", "30..", "30.06.2026", 3},
        // Past the last digit nothing more goes in.
        {"13.06.2026|", "7", "13.06.2026", 10},
        // Backspace empties the digit before the caret, stepping back over a dot.
        {"13.06|.2026", "\b\b\b", "1 .  .2026", 1},
        {"13.[06.20]26", "\b", "13.  .  26", 3},
        // Letters do nothing.
        {"|13.06.2026", "a-", "13.06.2026", 0},
    };
    for (const Case &c : cases) {
        EditState s = parse(c.before);
        for (const char *k = c.keys; *k; ++k)
            s = dateKey(s, QLatin1Char(*k));
        EXPECT_EQ(s.text, QString::fromLatin1(c.after)) << c.before << " + " << c.keys;
        EXPECT_EQ(s.caret, c.caret) << c.before << " + " << c.keys;
    }
}

TEST(DateTyping, WholeDate)
{
    struct Case
    {
        const char *text;
        QDate date;
    };
    const Case cases[] = {
        {"31.12.2025", {2025, 12, 31}}, {"29.02.2024", {2024, 2, 29}}, {"29.02.2025", {}},
        {"31.06.2026", {}},             {"3 .06.2026", {}},            {"13.06.202", {}},
        {"13/06/2026", {}},             {"00.06.2026", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wholeDate(QString::fromLatin1(c.text)).value_or(QDate()), c.date) << c.text;
}

TEST(DateField, KeepsTheDateTypedAndPutsBackAHalfTypedOne)
{
    QWidget window;
    auto *field = new DateField(QDate(2026, 6, 13), &window);
    auto *other = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    std::vector<QDate> changes;
    QObject::connect(field, &QDateEdit::dateChanged, [&](QDate d) { changes.push_back(d); });
    field->setFocus(Qt::TabFocusReason);
    field->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(field, QStringLiteral("31.12.2025"));
    EXPECT_EQ(field->date(), QDate(2025, 12, 31));
    EXPECT_TRUE(field->Whole());
    // No day of June was made of the 31 on the way.
    const std::vector<QDate> expected = {QDate(2026, 12, 31), QDate(2025, 12, 31)};
    EXPECT_EQ(changes, expected);

    field->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(field, QStringLiteral("4"));
    EXPECT_FALSE(field->Whole());
    EXPECT_EQ(field->date(), QDate(2025, 12, 31));
    QTest::keyClick(field, Qt::Key_Backspace);
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(field->date(), QDate(2025, 12, 31));
    EXPECT_EQ(field->text(), QStringLiteral("31.12.2025"));
}

// The calendar speaks Romanian whatever the system's language.
TEST(DateField, TheCalendarNamesMonthsAndDaysInRomanian)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    DateField field(QDate(2025, 12, 31));
    QCalendarWidget *calendar = field.calendarWidget();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->locale().monthName(12), QStringLiteral("decembrie"));
    EXPECT_EQ(calendar->locale().dayName(1, QLocale::ShortFormat), QStringLiteral("lun."));
    EXPECT_EQ(field.text(), QStringLiteral("31.12.2025"));
    QLocale::setDefault(before);
}
