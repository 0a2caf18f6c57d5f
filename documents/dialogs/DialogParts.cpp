/*
 * Builds the shared parts of the selection dialogs, so that a dialog only puts its own fields
 * between the header and the buttons. The widgets take the dialog or its header as their Qt
 * parent, which deletes them, so the returned pointers must not be deleted by the caller. Parts
 * appear in the order of the calls, because each is appended to the layout.
 */
#include "documents/dialogs/DialogParts.h"

#include "controls/DateField.h"
#include "controls/TFadeButton.h"
#include "controls/TGradientPanel.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>

namespace documents::dialogparts {

void addHeader(QWidget *dialog, QBoxLayout *layout, const QString &title)
{
    auto *header = new controls::TGradientPanel(dialog);
    header->setMinimumHeight(44);
    auto *headerLayout = new QHBoxLayout(header);
    auto *label = new QLabel(title, header);
    QFont bold = label->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 4);
    label->setFont(bold);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    headerLayout->addWidget(label);
    layout->addWidget(header);
}

QDateEdit *datePicker(QWidget *parent, QDate day)
{
    auto *edit = new controls::DateField(day, parent);
    edit->setMinimumWidth(140);
    return edit;
}

std::pair<controls::TFadeButton *, controls::TFadeButton *>
addButtons(QWidget *dialog, QBoxLayout *layout, const QString &accept, const QString &cancel)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(20, 6, 20, 12);
    // The stretch goes in before the buttons and takes up the spare width, which pushes both to
    // the right.
    row->addStretch();
    auto *ok = new controls::TFadeButton(dialog);
    ok->setText(accept);
    auto *no = new controls::TFadeButton(dialog);
    no->setText(cancel);
    for (controls::TFadeButton *button : {ok, no}) {
        button->setMinimumSize(110, 30);
        row->addWidget(button);
    }
    layout->addLayout(row);
    return {ok, no};
}

} // namespace documents::dialogparts
