// The date field: what each typed key does to the text, when the text is a date within the
// program's years, and the widget as a clerk types into it: Tab and Enter leaving it, the date
// typed replacing the one shown, a date that is none put back and said, the calendar.
#include "ControlsTestSupport.h"
#include "DateKeys.h"
#include "controls/DateField.h"
#include "controls/DateTyping.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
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
        // Typed over a selection, nothing of the old digits stays: a short year is no year.
        {"[13.06.2026]", "3", "3 .  .    ", 1},
        {"[13.06.2026]", "31.12.26", "31.12.26  ", 8},
        {"13.06.[2026]", "19", "13.06.19  ", 8},
        // One digit and a dot: the digit is the whole day or month.
        {"|13.06.2026", "5.3.2025", "05.03.2025", 10},
        // The dot the typist adds after a full section is already stepped over.
        {"|13.06.2026", "30..", "30.06.2026", 3},
        // Past the last digit nothing more goes in.
        {"13.06.2026|", "7", "13.06.2026", 10},
        // Backspace empties the digit before the caret, stepping back over a dot.
        {"13.06|.2026", "\b\b\b", "1 .  .2026", 1},
        {"13.[06.20]26", "\b", "13.  .  26", 3},
        // Delete empties the digit after the caret, or the selection, and leaves the caret.
        {"13.0|6.2026", "\x7f", "13.0 .2026", 4},
        {"13|.06.2026", "\x7f", "13. 6.2026", 2},
        {"[13.06].2026", "\x7f", "  .  .2026", 0},
        {"13.06.2026|", "\x7f", "13.06.2026", 10},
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

TEST(DateTyping, TheProgramsYears)
{
    const std::pair<QDate, bool> cases[] = {
        {{1752, 9, 14}, false}, {{1899, 12, 31}, false}, {{1900, 1, 1}, true},
        {{2100, 12, 31}, true}, {{2101, 1, 1}, false},   {{}, false},
    };
    for (const auto &[date, in] : cases)
        EXPECT_EQ(dateInRange(date), in) << date.toString().toStdString();
}

namespace {

// Two date fields and an edit after them, in a shown, active window.
struct Window
{
    Window()
    {
        first = new DateField(datekeys::First, &window);
        second = new DateField(datekeys::Second, &window);
        other = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        for (QWidget *w : std::initializer_list<QWidget *>{first, second, other})
            layout->addWidget(w);
        window.show();
        window.activateWindow();
    }
    QWidget window;
    DateField *first, *second;
    QLineEdit *other;
};

} // namespace

TEST(DateField, AClerksKeys)
{
    Window w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    datekeys::run(w.first, w.second);
}

TEST(DateField, KeepsTheDateTypedAndPutsBackAHalfTypedOne)
{
    Window w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    DateField *field = w.first;
    std::vector<QString> said;
    field->Problem = [&](QWidget *at, const QString &text) {
        EXPECT_EQ(at, field);
        said.push_back(text);
    };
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
    w.other->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(field->date(), QDate(2025, 12, 31));
    EXPECT_EQ(field->text(), QStringLiteral("31.12.2025"));
    EXPECT_EQ(said, std::vector<QString>{QStringLiteral("Data incorecta! Ramane data 31.12.2025.")});

    // Another window taking the focus for a while: the date is put back without a word.
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, QStringLiteral("01.0"));
    w.other->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(field->text(), QStringLiteral("31.12.2025"));
    EXPECT_EQ(said.size(), 1u);
}

// The forms settle their dates before they read them, since their buttons leave the focus in the
// field: a text that is not the date is put back and said, and the form stops there once.
TEST(DateField, SettleAllPutsBackWhatIsNotADate)
{
    Window w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    std::vector<QString> said;
    for (DateField *field : {w.first, w.second})
        field->Problem = [&](QWidget *, const QString &text) { said.push_back(text); };
    EXPECT_TRUE(DateField::SettleAll(&w.window));
    w.second->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(w.second, QStringLiteral("31.12.20"));
    EXPECT_FALSE(DateField::SettleAll(&w.window));
    EXPECT_EQ(w.second->text(), QStringLiteral("14.12.2026"));
    EXPECT_EQ(said, std::vector<QString>{QStringLiteral("Data incorecta! Ramane data 14.12.2026.")});
    EXPECT_TRUE(DateField::SettleAll(&w.window));
}

// The calendar button opens the calendar on the field's date; a day chosen there is the field's,
// and the calendar offers no year outside the program's.
TEST(DateField, TheCalendarStillChoosesTheDate)
{
    Window w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    DateField *field = w.first;
    QStyleOptionComboBox option;
    option.initFrom(field);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect button =
        field->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, field);
    QTest::mouseClick(field, Qt::LeftButton, {}, button.center());
    QCalendarWidget *calendar = field->calendarWidget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calendar->isVisible(); }, 2000));
    EXPECT_EQ(calendar->selectedDate(), datekeys::First);
    EXPECT_EQ(calendar->minimumDate(), QDate(1900, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2100, 12, 31));
    auto *days = calendar->findChild<QTableView *>();
    ASSERT_NE(days, nullptr);
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_EQ(field->date(), datekeys::First.addDays(1));
    EXPECT_TRUE(field->Whole());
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
