// Dialogs open in the middle of the screen, as the forms are designed, not over the window that
// opened them: the main menu is a strip along the top of the screen, and a dialog centred over
// it would cover it and reach above the screen's edge.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace frame {

// Where a window of this size (its frame included when known) stands in the middle of the
// screen's free area; a window larger than the area keeps its top left corner inside it.
QPoint CentredTopLeft(const QRect &screenFree, const QSize &window);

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
