// Every change of the text goes through the key filter: typing, Backspace, cut and paste alike.
#include "controls/TNumericF.h"

#include "controls/NumericMask.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

namespace controls {

// Keeps the line edit's text a valid number by routing edits through one function. Keys, pastes
// and cuts reach typeCharacter, which asks numericKey for the next text and caret from the current
// state and the two masks, and apply writes the answer back. The key and menu handlers replace or
// block the line edit's own editing commands, since those would change the text without asking the
// filter. SetValue writes formatted text directly.
TNumericF::TNumericF(QWidget *parent) : FilteredLineEdit(parent)
{
    setText(QStringLiteral("0"));
    setMaxLength(10);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

double TNumericF::GetValue() const
{
    return numericValue(text());
}

void TNumericF::SetValue(double value)
{
    setText(numericText(value, m_maskZec));
}

void TNumericF::apply(const EditState &s)
{
    // Leaves both text and caret untouched: with the limit of 10, an eleventh character changes
    // nothing.
    if (s.text.size() > maxLength())
        return; // the edit's own length limit refuses the character
    // An unchanged text is not set again, so a refused key causes no needless change; the caret is
    // still placed.
    if (s.text != text())
        setText(s.text);
    setCursorPosition(s.caret);
}

void TNumericF::typeCharacter(QChar key)
{
    const NumericKeyResult r = numericKey(editState(), key, m_maskInt, m_maskZec);
    apply(r.state);
    if (r.beep)
        QApplication::beep();
}

// Each character sees the text left by the one before it. A refused character does not stop the
// ones after it.
void TNumericF::pasteText(const QString &text)
{
    for (QChar c : text)
        typeCharacter(c);
}

void TNumericF::focusInEvent(QFocusEvent *event)
{
    FilteredLineEdit::focusInEvent(event);
    // Queued, because a mouse click that brings the focus would otherwise place the caret after us.
    QTimer::singleShot(0, this, [this]() { setSelection(0, int(text().size())); });
}

// The order of the tests matters: shortcuts are recognised first, then printable text, then
// leftover control characters. What reaches the base class at the end should not edit the text.
void TNumericF::keyPressEvent(QKeyEvent *event)
{
    // Only Backspace deletes; the Delete key (and the word and line deletions) do nothing.
    if (event->key() == Qt::Key_Delete || event->matches(QKeySequence::Delete) ||
        event->matches(QKeySequence::DeleteStartOfWord) || event->matches(QKeySequence::DeleteEndOfWord) ||
        event->matches(QKeySequence::DeleteEndOfLine) || event->matches(QKeySequence::DeleteCompleteLine) ||
        event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteText(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    // Cut is a copy followed by a Backspace through the filter. Without a selection the key is
    // swallowed, so it deletes nothing.
    if (event->matches(QKeySequence::Cut)) {
        if (hasSelectedText()) {
            copy();
            typeCharacter(QLatin1Char('\b'));
        }
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        FilteredLineEdit::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        typeCharacter(QLatin1Char('\b'));
        event->accept();
        return;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint()) {
        for (QChar c : typed)
            typeCharacter(c);
        event->accept();
        return;
    }
    // Enter, Escape and Tab also carry control characters as their text (Escape is 0x1B), so they
    // are exempted by key code and stay available to the form.
    if (!typed.isEmpty() && typed.at(0).unicode() < 0x20 && event->key() != Qt::Key_Return &&
        event->key() != Qt::Key_Enter && event->key() != Qt::Key_Escape && event->key() != Qt::Key_Tab &&
        event->key() != Qt::Key_Backtab) {
        // Other control characters (editing shortcuts of the line edit) are refused.
        QApplication::beep();
        event->accept();
        return;
    }
    FilteredLineEdit::keyPressEvent(event); // caret movement, Enter and Escape for the form
}

void TNumericF::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    for (QAction *action : menu->actions()) {
        const QString name = action->objectName();
        if (name == QLatin1String("edit-paste")) {
            // The standard slot must go first, or the clipboard would be inserted a second time,
            // past the filter.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this,
                    [this]() { pasteText(QGuiApplication::clipboard()->text()); });
        } else if (name == QLatin1String("edit-cut")) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [this]() {
                copy();
                typeCharacter(QLatin1Char('\b'));
            });
        } else if (name == QLatin1String("edit-undo") || name == QLatin1String("edit-redo") ||
                   name == QLatin1String("edit-delete")) {
            action->setEnabled(false);
        }
    }
    // popup() returns at once, so the menu cannot be deleted here; it frees itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace controls
