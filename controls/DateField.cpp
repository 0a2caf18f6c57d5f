#include "controls/DateField.h"

#include "controls/DateTyping.h"
#include "controls/THintBalloonControl.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

namespace controls {

namespace {

// The balloon a date field showed last, whichever field: the next takes its place, so that the
// two dates of a period never speak over each other.
QPointer<THintBalloon> lastBalloon;

} // namespace

DateField::DateField(const QDate &date, QWidget *parent) : QDateEdit(parent)
{
    // The calendar names its months and days in Romanian, whatever the system's language.
    setLocale(QLocale(QLocale::Romanian, QLocale::Romania));
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
    // Neither typing nor the calendar nor the arrows reach a year outside the program's.
    setDateRange(QDate(kFirstYear, 1, 1), QDate(kLastYear, 12, 31));
    setDate(date);
}

DateField::~DateField() = default;

bool DateField::Whole() const
{
    return lineEdit()->text() == date().toString(displayFormat());
}

bool DateField::Settle()
{
    if (Whole())
        return true;
    const QString kept = date().toString(displayFormat());
    {
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->setText(kept);
    }
    say(QStringLiteral("Data incorecta! Ramane data ") + kept + QStringLiteral("."));
    return false;
}

bool DateField::SettleAll(const QWidget *window)
{
    bool settled = true;
    for (DateField *field : window->findChildren<DateField *>())
        settled = field->Settle() && settled;
    return settled;
}

void DateField::say(const QString &text)
{
    // A field going away with its window has no one to tell.
    if (!isVisible())
        return;
    if (Problem) {
        Problem(this, text);
        return;
    }
    if (!m_balloons) {
        m_balloons = std::make_unique<THintBalloonControl>();
        m_balloons->SetDuration(5000);
        m_balloons->SetAnimationSpeed(50);
    }
    if (lastBalloon)
        lastBalloon->close();
    lastBalloon =
        m_balloons->ShowTextHintBalloon(1, QStringLiteral("Problema !"), text, 300, 10, 10, this, 0);
}

void DateField::keyPressEvent(QKeyEvent *event)
{
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Enter moves on, as on every field of the forms.
        event->accept();
        focusNextPrevChild(true);
        return;
    }
    const QString typed = event->text();
    QChar key;
    if (event->key() == Qt::Key_Backspace)
        key = QLatin1Char('\b');
    else if (event->key() == Qt::Key_Delete)
        key = QLatin1Char('\x7f');
    else if (typed.size() == 1 && ((typed[0].isDigit() && typed[0].unicode() < 128) || typed[0] == u'.'))
        key = typed[0];
    if (key.isNull() || (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))) {
        QDateEdit::keyPressEvent(event);
        return;
    }
    QLineEdit *edit = lineEdit();
    EditState state{edit->text(), edit->cursorPosition(), 0, 0};
    if (edit->hasSelectedText()) {
        state.selectionStart = edit->selectionStart();
        state.selectionLength = int(edit->selectedText().size());
    }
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
        if (!dateInRange(*whole)) {
            // Left as typed, for the year to be mended; the field keeps its date meanwhile.
            say(dateRangeProblem());
            return;
        }
        setDate(*whole);
        edit->setCursorPosition(after.caret);
    }
}

void DateField::focusInEvent(QFocusEvent *event)
{
    QDateEdit::focusInEvent(event);
    // The whole text selected, so that a date typed replaces the one shown. Queued as well,
    // because a mouse click that brings the focus would otherwise place the caret after us.
    lineEdit()->selectAll();
    QTimer::singleShot(0, this, [this] {
        if (hasFocus())
            lineEdit()->selectAll();
    });
}

void DateField::focusOutEvent(QFocusEvent *event)
{
    // A text that is not the field's date is put back, and the user told so. The date edit puts
    // its date back whenever it loses the focus; only when another window takes the focus for a
    // while (the calendar, another program) is nothing said.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        Settle();
    QDateEdit::focusOutEvent(event);
}

bool DateField::focusNextPrevChild(bool next)
{
    // Tab leaves the field: the date edit's own Tab walks its day, month and year, which sent the
    // next date typed into the month of this one.
    return QWidget::focusNextPrevChild(next);
}

QValidator::State DateField::validate(QString &input, int &pos) const
{
    // A half-typed date is left as it is, not made into a date of its own.
    if (m_typing) {
        const auto whole = wholeDate(input);
        if (!whole || !dateInRange(*whole))
            return QValidator::Intermediate;
    }
    return QDateEdit::validate(input, pos);
}

} // namespace controls
