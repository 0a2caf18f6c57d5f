// The progress window.
#include "frame/forms/TContor.h"

#include "controls/TBlockProgressBar.h"
#include "controls/TGradientPanel.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>

#include <algorithm>

namespace frame {

// Shows progress while long work runs on the GUI thread. Start remembers and disables the active
// window, Step moves the bar and Stop hands the window back. Since the work keeps the event loop
// from running, each of them calls processEvents to let the window paint, which also means other
// pending events are handled in between.
TContor::TContor(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setFixedSize(329, 71);
    setCursor(Qt::WaitCursor);
    setWindowModality(Qt::NonModal);

    auto *panel = new controls::TGradientPanel(this);
    panel->setGeometry(0, 0, 329, 71);
    panel->SetDirection(controls::TDirection::HCenterToEdges);
    panel->SetColorCount(32);
    panel->SetColorFrom(13416620);
    panel->SetColorTo(8873554);

    m_descr = new QLabel(panel);
    m_descr->setGeometry(16, 12, 300, 15);
    QFont bold = m_descr->font();
    bold.setBold(true);
    m_descr->setFont(bold);
    QPalette text = m_descr->palette();
    text.setColor(QPalette::WindowText, controls::toQColor(4864045));
    m_descr->setPalette(text);

    m_bar = new controls::TBlockProgressBar(panel);
    m_bar->setGeometry(14, 28, 300, 24);
    m_bar->SetOrientation(controls::TBlockBarOrientation::boHorizontal);
    m_bar->SetBarKind(controls::TBlockBarKind::bkCylinder);
    m_bar->SetBarLook(controls::TBlockBarLook::blGlass);
    m_bar->SetRoundCorner(true);
    m_bar->SetBackgroundColor(4194304);
    m_bar->SetStartColor(7624517);
    m_bar->SetFinalColor(13421568);
    m_bar->SetBlockSize(4);
    m_bar->SetSpaceSize(1);
    m_bar->SetShowInactivePos(false);
    m_bar->SetCaptionAlign(Qt::AlignCenter);
    m_bar->SetShowPosAsPct(true);
    m_bar->SetAutoCaption(false);
    m_bar->SetAutoHint(false);
    m_bar->SetMaximum(100);
    m_bar->SetPosition(50);
}

void TContor::Start()
{
    m_disabledForm = QApplication::activeWindow();
    // The progress window must not disable itself.
    if (m_disabledForm == this)
        m_disabledForm = nullptr;
    if (m_disabledForm) {
        m_disabledForm->setEnabled(false);
        m_disabledForm->setCursor(Qt::WaitCursor);
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    QCoreApplication::processEvents();
}

void TContor::Step()
{
    // At the maximum, say 100 of 100, further steps change nothing.
    m_bar->SetPosition(std::min(m_bar->position() + 1, m_bar->maximum()));
    QCoreApplication::processEvents();
}

void TContor::Stop()
{
    if (!isVisible())
        return;
    hide();
    QCoreApplication::processEvents();
    // The pointer is a QPointer: it turns null if the form was destroyed during the work.
    if (m_disabledForm) {
        // Enabling comes first, because a disabled widget cannot take the focus.
        m_disabledForm->setEnabled(true);
        m_disabledForm->unsetCursor();
        m_disabledForm->activateWindow();
        m_disabledForm->setFocus();
        QCoreApplication::processEvents();
    }
    m_disabledForm = nullptr;
}

} // namespace frame
