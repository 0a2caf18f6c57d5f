// The program's ticker: a QTimer of the thread the ticker lives in.
#include "controls/Ticker.h"

namespace controls {

Ticker::Ticker(QObject *parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &Ticker::tick);
}

void Ticker::start(int intervalMs, bool singleShot)
{
    m_timer.setSingleShot(singleShot);
    m_timer.start(intervalMs);
}

void Ticker::stop()
{
    m_timer.stop();
}

bool Ticker::isActive() const
{
    return m_timer.isActive();
}

} // namespace controls
