// The edit does its own editing: digits, Backspace and Delete change the text, caret keys move,
// and nothing else (paste, undo, other characters) reaches the text.
#include "controls/TCNPEdit.h"

#include "controls/CnpRules.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace controls {

// Routes each key of an edit that accepts digits into one of three ways. Plain digits, Backspace
// and Delete go through cnpEditKey, which returns the new text and caret; copying, selecting all
// and navigation go to the base class; other typed characters are swallowed. The remaining methods
// pass the current text to the rule functions, so no result is stored here.
TCNPEdit::TCNPEdit(QWidget *parent) : FilteredLineEdit(parent)
{
    setMaxLength(kCnpLength);
}

bool TCNPEdit::Corect() const
{
    return cnpCorect(text(), m_acceptGol);
}

QDate TCNPEdit::NascutLa() const
{
    return cnpNascutLa(text());
}

QString TCNPEdit::Sex() const
{
    return cnpSex(text());
}

void TCNPEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool editing =
        key == Qt::Key_Backspace || key == Qt::Key_Delete || (key >= Qt::Key_0 && key <= Qt::Key_9);
    // Shift and the keypad modifier are left out of the test, so digits from the keypad count as
    // editing.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (editing && plain) {
        const EditState s = editState();
        const EditState next = cnpEditKey(s, key);
        if (next.text != s.text)
            setText(next.text);
        // This has to follow setText, which moves the cursor to the end of the text.
        setCursorPosition(next.caret);
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        FilteredLineEdit::keyPressEvent(event);
        return;
    }
    const QString typed = event->text();
    const bool navigation = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home ||
                            key == Qt::Key_End || key == Qt::Key_Return || key == Qt::Key_Enter ||
                            key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab;
    if (navigation || typed.isEmpty()) {
        if (!event->matches(QKeySequence::Undo) && !event->matches(QKeySequence::Redo)) {
            FilteredLineEdit::keyPressEvent(event);
            return;
        }
    }
    event->accept(); // letters, paste, cut, undo: the text stays as it is
}

void TCNPEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    for (QAction *action : menu->actions()) {
        // Actions are told apart by object name because their visible texts are translated.
        const QString name = action->objectName();
        if (name != QLatin1String("edit-copy") && name != QLatin1String("select-all") &&
            !action->isSeparator())
            action->setEnabled(false);
    }
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace controls
