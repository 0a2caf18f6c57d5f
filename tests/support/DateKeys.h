// A clerk's key sequences over the two date fields of a form, sent as real key and mouse events
// to whatever holds the focus: the dates typed must land in the field they were typed for, be
// taken whole or not at all, and every refusal must be said.
#pragma once

#include "controls/DateField.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace datekeys {

// The dates each sequence starts from.
inline const QDate First(2026, 6, 13), Second(2026, 12, 14);

// Types into the focus widget: characters as they are, "\t" Tab, "\n" Enter, "\b" Backspace,
// "~" Home, ">" the right arrow, "@" a click into the middle of `clicked`. "|" goes from the first
// date field to the second, "<" back: Tab or Shift+Tab once more for each control between them
// (Enter, which moves on as Tab does, is followed by those Tabs too).
inline void type(const QString &keys, QWidget *clicked, int between = 0, int pause = 0)
{
    QString expanded;
    for (QChar k : keys) {
        if (k == u'|')
            expanded += QString(between + 1, u'\t');
        else if (k == u'<')
            expanded += QString(between + 1, u'<');
        else if (k == u'\n')
            expanded += QChar(u'\n') + QString(between, u'\t');
        else
            expanded += k;
    }
    for (QChar k : expanded) {
        QWidget *focus = QApplication::focusWidget();
        if (k == u'@') {
            auto *edit = clicked->findChild<QLineEdit *>();
            QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        } else if (!focus) {
            ADD_FAILURE() << "no widget has the focus for " << keys.toStdString();
            return;
        } else if (k == u'\t') {
            QTest::keyClick(focus, Qt::Key_Tab);
        } else if (k == u'<') {
            QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier);
        } else if (k == u'\n') {
            QTest::keyClick(focus, Qt::Key_Return);
        } else if (k == u'\b') {
            QTest::keyClick(focus, Qt::Key_Backspace);
        } else if (k == u'~') {
            QTest::keyClick(focus, Qt::Key_Home);
        } else if (k == u'>') {
            QTest::keyClick(focus, Qt::Key_Right);
        } else {
            QTest::keyClick(focus, k.toLatin1());
        }
        // What a click or a focus change queues runs before the next key, as between a clerk's keys.
        QApplication::processEvents();
        if (pause > 0)
            QTest::qWait(pause);
    }
}

struct Sequence
{
    const char *name;
    const char *keys; // typed from the first field, just come into by Tab (see type)
    QDate first, second;
    std::vector<QString> said;
};

inline const QString Kept = QStringLiteral("Data incorecta! Ramane data 13.06.2026.");
inline const QString OutOfRange = QStringLiteral("Data incorecta! Anul trebuie sa fie intre 1900 si 2100.");

// Each sequence also types a date into the second field after leaving the first, so that the
// dates show where the keys went.
inline const Sequence Sequences[] = {
    {"whole dates, then Tab", "31.12.2025|05.03.2026\t", {2025, 12, 31}, {2026, 3, 5}, {}},
    {"eight digits", "31122025|05032026\t", {2025, 12, 31}, {2026, 3, 5}, {}},
    {"one-digit day and month", "5.3.2026|1.2.2027\t", {2026, 3, 5}, {2027, 2, 1}, {}},
    {"Enter moves on as Tab does", "05.03.2026\n31.12.2026\t", {2026, 3, 5}, {2026, 12, 31}, {}},
    {"backspaces mend the year", "31.12.2025\b\b24|05.03.2026\t", {2024, 12, 31}, {2026, 3, 5}, {}},
    {"a short year is no date", "31.12.26|05.03.2026\t", First, {2026, 3, 5}, {Kept}},
    {"a year outside the program's", "31.12.1220|05.03.2026\t", First, {2026, 3, 5}, {OutOfRange, Kept}},
    {"no such day", "31.06.2026|05.03.2026\t", First, {2026, 3, 5}, {Kept}},
    {"the caret in the year: the year typed over",
     "~>>>>>>2025|05.03.2026\t",
     {2025, 6, 13},
     {2026, 3, 5},
     {}},
    {"the caret in the month: a whole date typed there is none",
     "~>>>31.12.2026|05.03.2026\t",
     First,
     {2026, 3, 5},
     {Kept}},
    {"a click into the other field selects its whole text", "@31.12.2026\t", First, {2026, 12, 31}, {}},
    {"Shift+Tab goes back", "|<01.01.2026|05.03.2026\t", {2026, 1, 1}, {2026, 3, 5}, {}},
};

inline std::string text(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy")).toStdString();
}

inline std::string joined(const std::vector<QString> &said)
{
    std::string out;
    for (const QString &line : said)
        out += (out.empty() ? "" : " / ") + line.toStdString();
    return out;
}

// Runs every sequence on the two fields of a shown, active window, the dates set back between
// them; the fields' words are caught for the check. `between`: the controls from the first field
// to the second in the tab order.
inline void run(controls::DateField *first, controls::DateField *second, int between = 0, int pause = 0)
{
    std::vector<QString> said;
    for (controls::DateField *field : {first, second})
        field->Problem = [&said](QWidget *, const QString &text) { said.push_back(text); };
    for (const Sequence &s : Sequences) {
        SCOPED_TRACE(s.name);
        first->setDate(First);
        second->setDate(Second);
        // Come into the first field anew, wherever the last sequence left the focus.
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
        first->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        said.clear();
        type(QString::fromLatin1(s.keys), second, between, pause);
        EXPECT_EQ(text(first->date()), text(s.first));
        EXPECT_EQ(text(second->date()), text(s.second));
        EXPECT_TRUE(first->Whole() && second->Whole())
            << first->text().toStdString() << " " << second->text().toStdString();
        EXPECT_EQ(joined(said), joined(s.said));
    }
    for (controls::DateField *field : {first, second})
        field->Problem = nullptr;
}

} // namespace datekeys
