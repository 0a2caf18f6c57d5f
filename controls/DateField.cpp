#include "controls/DateField.h"

#include "controls/DateTyping.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace controls {

DateField::DateField(const QDate &date, QWidget *parent) : QDateEdit(date, parent)
{
    // The calendar names its months and days in Romanian, whatever the system's language.
    setLocale(QLocale(QLocale::Romanian, QLocale::Romania));
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
}

bool DateField::Whole() const
{
    return wholeDate(lineEdit()->text()).has_value();
}

void DateField::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    QChar key;
    if (event->key() == Qt::Key_Backspace)
        key = QLatin1Char('\b');
    else if (typed.size() == 1 && ((typed[0].isDigit() && typed[0].unicode() < 128) || typed[0] == u'.'))
        key = typed[0];
    if (key.isNull() || (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))) {
        QDateEdit::keyPressEvent(event);
        return;
    }
    QLineEdit *edit = lineEdit();
    EditState state{edit->text(), edit->cursorPosition(), edit->selectionStart(), int(edit->selectedText().size())};
    if (state.selectionLength == 0)
        state.selectionStart = 0;
    const EditState after = dateKey(state, key);
    event->accept();
    if (after == state)
        return;
    // The text goes in as typed, out of the sight of the date edit's own handling of its text,
    // which would make a date of every part typed; only a whole date becomes the field's date.
    m_typing = true;
    {
        const QSignalBlocker quiet(edit);
        edit->setText(after.text);
        edit->setCursorPosition(after.caret);
    }
    m_typing = false;
    if (const auto whole = wholeDate(after.text)) {
        setDate(*whole);
        edit->setCursorPosition(after.caret);
    }
}

void DateField::focusOutEvent(QFocusEvent *event)
{
    // A date left half typed is not a date: the field shows the one it holds again.
    if (!Whole()) {
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->setText(date().toString(displayFormat()));
    }
    QDateEdit::focusOutEvent(event);
}

QValidator::State DateField::validate(QString &input, int &pos) const
{
    // A half-typed date is left as it is, not made into a date of its own.
    if (m_typing && !wholeDate(input))
        return QValidator::Intermediate;
    return QDateEdit::validate(input, pos);
}

} // namespace controls
