// The beat of a control's timed behaviour (a button's fade, a balloon's timed close). In the program
// it is a timer of the GUI thread; a test gives the control a ticker of its own and steps it by
// hand, so that what the test sees does not hang on how busy the machine is.
#pragma once

#include <QObject>
#include <QTimer>

namespace controls {

class Ticker : public QObject
{
    Q_OBJECT
public:
    explicit Ticker(QObject *parent = nullptr);

    // Ticks every intervalMs milliseconds until stopped; a single shot ticks once and stops.
    virtual void start(int intervalMs, bool singleShot = false);
    virtual void stop();
    virtual bool isActive() const;

signals:
    void tick();

private:
    QTimer m_timer;
};

} // namespace controls
