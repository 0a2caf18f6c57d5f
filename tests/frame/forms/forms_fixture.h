// Helpers of the form tests: acting on a modal window once it is up.
#pragma once

#include <functional>

class QWidget;

// Runs action on the modal window as soon as one is shown (the caller then
// enters its exec()).
void whenModal(std::function<void(QWidget *)> action);
