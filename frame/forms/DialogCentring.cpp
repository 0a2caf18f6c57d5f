#include "frame/forms/DialogCentring.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace frame {

QPoint CentredTopLeft(const QRect &screenFree, const QSize &window)
{
    const int x = screenFree.left() + (screenFree.width() - window.width()) / 2;
    const int y = screenFree.top() + (screenFree.height() - window.height()) / 2;
    return {std::max(x, screenFree.left()), std::max(y, screenFree.top())};
}

void CentreOnScreen(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Before its first showing a window's frame is not known yet: its own size stands for it.
    const QSize size = window->frameGeometry().size().expandedTo(window->size());
    window->move(CentredTopLeft(screen->availableGeometry(), size));
}

bool DialogCentring::eventFilter(QObject *watched, QEvent *event)
{
    // The show event comes after a dialog has placed itself over its parent and before it
    // appears, so the move is never seen.
    if (event->type() == QEvent::Show) {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (dialog && dialog->isWindow())
            CentreOnScreen(dialog);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace frame
