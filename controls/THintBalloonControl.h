// The balloon-hint component of the main form: shows a message balloon of a given type on a
// control, with the component's duration and animation.
#pragma once

#include "controls/THintBalloon.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace controls {

class THintBalloonControl : public QObject
{
    Q_OBJECT
public:
    explicit THintBalloonControl(QObject *parent = nullptr);

    int Duration() const { return m_duration; }
    void SetDuration(int value) { m_duration = value; }
    THintBalloonAnimationType AnimationType() const { return m_animationType; }
    void SetAnimationType(THintBalloonAnimationType value) { m_animationType = value; }
    int AnimationSpeed() const { return m_animationSpeed; }
    void SetAnimationSpeed(int value) { m_animationSpeed = value; }

    // Message type 0 information, 1 error, 2 warning, other: no icon. x, y are a screen point used
    // only without a control. Returns the new balloon, which deletes itself when it closes.
    THintBalloon *ShowTextHintBalloon(int messageType, const QString &title, const QString &text,
                                      int bestWidth, int x, int y, QWidget *control, int preferredCorner);

    // Where the balloons it shows get the tickers of their timed close: the GUI thread's timers
    // unless a test gives its own.
    void SetCloseTickers(std::function<Ticker *()> make) { m_closeTickers = std::move(make); }

    // The last balloon made, or null once it has closed.
    THintBalloon *LastBalloon() const { return m_last; }

private:
    int m_duration = 0;
    THintBalloonAnimationType m_animationType = THintBalloonAnimationType::batBlend;
    int m_animationSpeed = 300;
    QPointer<THintBalloon> m_last;
    std::function<Ticker *()> m_closeTickers;
};

} // namespace controls
