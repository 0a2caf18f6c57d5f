// The date dialog: "Situatie la data de", "Am ales" and "Renunt".
#include "documents/dialogs/TSelectDataF.h"

#include "controls/DateField.h"
#include "controls/TFadeButton.h"
#include "documents/dialogs/DialogParts.h"
#include "frame/Clock.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <tuple>

namespace documents {

TSelectDataF::TSelectDataF(const frame::Clock &clock, QWidget *parent) : QDialog(parent), m_clock(clock)
{
    setWindowTitle(QStringLiteral("Alegeti data"));
    auto *layout = new QVBoxLayout(this);
    Data0 = dialogparts::datePicker(this, clock.today());
    auto *form = new QFormLayout;
    form->setContentsMargins(20, 14, 20, 14);
    form->addRow(QStringLiteral("Situatie la data de"), Data0);
    layout->addLayout(form);
    std::tie(MBut1, FadeButton2) =
        dialogparts::addButtons(this, layout, QStringLiteral("Am ales"), QStringLiteral("Renunt"));

    connect(MBut1, &QAbstractButton::clicked, this, &TSelectDataF::MBut1Click);
    connect(FadeButton2, &QAbstractButton::clicked, this, &TSelectDataF::FadeButton2Click);
    Data0->installEventFilter(this);
}

bool TSelectDataF::Execute()
{
    m_result = false;
    // Counted when shown: the program may have been open since an earlier day.
    if (!m_accepted)
        Data0->setDate(m_clock.today());
    adjustSize();
    Data0->setFocus();
    exec();
    return m_result;
}

void TSelectDataF::MBut1Click()
{
    if (!controls::DateField::SettleAll(this))
        return;
    m_result = true;
    m_accepted = true;
    accept();
}

void TSelectDataF::FadeButton2Click()
{
    reject();
}

bool TSelectDataF::eventFilter(QObject *watched, QEvent *event)
{
    // The date is the only field: Enter in it accepts, as on the last field of every form.
    if (watched == Data0 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            MBut1Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace documents
