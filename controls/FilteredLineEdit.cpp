// Drops and the middle-button paste would put text into the edit without passing the key filter.
#include "controls/FilteredLineEdit.h"

#include <QDropEvent>
#include <QMouseEvent>

namespace controls {

FilteredLineEdit::FilteredLineEdit(QWidget *parent) : QLineEdit(parent)
{
    setAcceptDrops(false);
}

EditState FilteredLineEdit::editState() const
{
    EditState s;
    s.text = text();
    if (hasSelectedText()) {
        s.selectionStart = selectionStart();
        s.selectionLength = int(selectedText().size());
        s.caret = s.selectionStart;
    } else {
        s.caret = cursorPosition();
    }
    return s;
}

void FilteredLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void FilteredLineEdit::dropEvent(QDropEvent *event)
{
    event->ignore();
}

} // namespace controls
