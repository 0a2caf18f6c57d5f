// Helpers of the form tests: acting on a modal window once it is up.
#pragma once

#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;

// Runs action on the modal window as soon as one is shown (the caller then
// enters its exec()). The watch ends by itself once it acted; deleting the
// timer ends it earlier.
QPointer<QTimer> whenModal(std::function<void(QWidget *)> action);
