// The pieces the selection dialogs share: the gradient header, the date picker
// and the bottom row of the accept and cancel buttons.
#pragma once

#include <QDate>
#include <QString>

#include <utility>

class QBoxLayout;
class QDateEdit;
class QWidget;

namespace controls {
class TFadeButton;
}

namespace documents::dialogparts {

// A gradient band with a bold white title, added to the top of `layout`.
void addHeader(QWidget *dialog, QBoxLayout *layout, const QString &title);

// A "dd.MM.yyyy" picker with its calendar.
QDateEdit *datePicker(QWidget *parent, QDate day);

// The accept and the cancel button, right-aligned in a row added to `layout`.
std::pair<controls::TFadeButton *, controls::TFadeButton *>
addButtons(QWidget *dialog, QBoxLayout *layout, const QString &accept, const QString &cancel);

} // namespace documents::dialogparts
