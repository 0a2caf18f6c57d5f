#include "billing/forms/FormUi.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace billing {

FormUi FormUi::withDefaults(FormUi ui)
{
    if (!ui.problem)
        ui.problem = [](QWidget *control, const QString &text) {
            QMessageBox::warning(control ? control->window() : nullptr, QStringLiteral("Problema !"), text);
            if (control)
                control->setFocus();
        };
    if (!ui.ask)
        ui.ask = [](QWidget *parent, const QString &title, const QString &text, MessageKind) {
            QMessageBox box(QMessageBox::Question, title, text.trimmed(), QMessageBox::NoButton, parent);
            QAbstractButton *da = box.addButton(QStringLiteral("Da"), QMessageBox::YesRole);
            box.addButton(QStringLiteral("Nu"), QMessageBox::NoRole);
            box.exec();
            return box.clickedButton() == da;
        };
    if (!ui.tell)
        ui.tell = [](QWidget *parent, const QString &title, const QString &text, MessageKind) {
            QMessageBox::information(parent, title, text.trimmed());
        };
    if (!ui.progress)
        ui.progress = [](int, int) {};
    return ui;
}

QLabel *TitleLine(QWidget *parent, const QString &text)
{
    auto *title = new QLabel(text, parent);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    title->setFont(big);
    return title;
}

} // namespace billing
