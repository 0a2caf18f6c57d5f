// Turns a message into the balloon's description and shows a fresh balloon for it.
#include "controls/THintBalloonControl.h"

namespace controls {

// Maps the message type to an icon name, packs it with the texts and the best width into a
// description, and hands that to a new balloon before ShowBalloon lays it out.
THintBalloonControl::THintBalloonControl(QObject *parent) : QObject(parent) {}

THintBalloon *THintBalloonControl::ShowTextHintBalloon(int messageType, const QString &title,
                                                       const QString &text, int bestWidth, int x, int y,
                                                       QWidget *control, int preferredCorner)
{
    QString icon;
    switch (messageType) {
    case 0:
        icon = QStringLiteral("INFO");
        break;
    case 1:
        icon = QStringLiteral("ERROR");
        break;
    case 2:
        icon = QStringLiteral("WARNING");
        break;
    default:
        break;
    }
    // It has no parent and is freed by its own close; m_last, a QPointer, then turns null.
    auto *balloon = new THintBalloon;
    m_last = balloon;
    balloon->SetDescription(
        encodeBalloonItems({{QStringLiteral("IconeResName"), icon},
                            {QStringLiteral("Title"), title},
                            {QStringLiteral("Text"), text},
                            {QStringLiteral("MainPanelBestWidth"), QString::number(bestWidth)}}));
    // Must come before ShowBalloon, which makes a ticker of its own when none is set and the
    // duration is above 0.
    if (m_closeTickers)
        balloon->SetCloseTicker(m_closeTickers());
    balloon->ShowBalloon(x, y, control, m_duration, preferredCorner, m_animationType, m_animationSpeed);
    return balloon;
}

} // namespace controls
