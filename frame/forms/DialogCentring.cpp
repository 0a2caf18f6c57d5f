#include "frame/forms/DialogCentring.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QScreen>

#include <algorithm>

namespace frame {

QPoint CentredTopLeft(const QRect &screenFree, const QSize &window)
{
    const int x = screenFree.left() + (screenFree.width() - window.width()) / 2;
    const int y = screenFree.top() + (screenFree.height() - window.height()) / 2;
    return {std::max(x, screenFree.left()), std::max(y, screenFree.top())};
}

QSize FittedSize(const QRect &screenFree, const QMargins &frame, const QSize &wanted, const QSize &minimum)
{
    const QSize room(screenFree.width() - frame.left() - frame.right(),
                     screenFree.height() - frame.top() - frame.bottom());
    return wanted.boundedTo(room).expandedTo(minimum);
}

QMargins WindowFrame(const QWidget *window)
{
    auto frameOf = [](const QWidget *w) {
        const QRect outer = w->frameGeometry(), inner = w->geometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    };
    if (window->frameGeometry() != window->geometry())
        return frameOf(window);
    // The window system frames every window of the program alike.
    for (const QWidget *other : QApplication::topLevelWidgets())
        if (other != window && other->isVisible() && !other->isMinimized())
            return frameOf(other);
    // Not known before the window system has framed one: a title bar and thin borders.
    return QMargins(4, 30, 4, 4);
}

void FitToScreen(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    const QMargins frame = WindowFrame(window);
    QSize minimum = window->minimumSize();
    if (window->layout())
        minimum = minimum.expandedTo(window->layout()->minimumSize());
    const QSize size = FittedSize(free, frame, window->size(), minimum);
    if (size != window->size())
        window->resize(size);
    QPoint at = CentredTopLeft(free, size.grownBy(frame));
    // Until the window system has framed a window, a move places its inside, not its frame: the
    // first showing of a dialog would stand a title bar's height above the next ones.
    if (window->frameGeometry() == window->geometry())
        at += QPoint(frame.left(), frame.top());
    window->move(at);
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
            FitToScreen(dialog);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace frame
