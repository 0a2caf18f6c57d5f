// Dialogs open in the middle of the screen, as the forms are designed, not over the window that
// opened them: the main menu is a strip along the top of the screen, and a dialog centred over
// it would cover it and reach above the screen's edge. A form designed larger than the screen
// takes the screen's free area instead, its lists giving up the room, so that its title bar, its
// close box and every button stay on the screen.
#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace frame {

// Where a window of this size (its frame included when known) stands in the middle of the
// screen's free area; a window larger than the area keeps its top left corner inside it.
QPoint CentredTopLeft(const QRect &screenFree, const QSize &window);

// The size a window of the wanted size takes on the screen's free area: the wanted size where the
// area holds it with the window's frame, the area less the frame where it does not; never below
// the window's minimum.
QSize FittedSize(const QRect &screenFree, const QMargins &frame, const QSize &wanted, const QSize &minimum);

// The frame the window system puts around a window: the window's own once it has been shown, else
// that of another window on the screen, else a title bar's worth.
QMargins WindowFrame(const QWidget *window);

// Fits a top-level window to its screen's free area (FittedSize) and moves it to the middle.
void FitToScreen(QWidget *window);

// Moves a top-level window to the middle of its screen's free area.
void CentreOnScreen(QWidget *window);

// Centres every dialog each time it shows; the frame installs one on the application.
class DialogCentring : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace frame
