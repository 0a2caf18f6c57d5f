// A ticker the test steps by hand: it keeps how the control started it and ticks only when told,
// so a timed control goes through its steps the same way on an idle or a loaded machine.
#pragma once

#include "controls/Ticker.h"

namespace controls_test {

class SteppedTicker : public controls::Ticker
{
public:
    void start(int intervalMs, bool singleShot = false) override
    {
        m_interval = intervalMs;
        m_singleShot = singleShot;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    // One tick as the running timer would give it; a stopped ticker gives none (false).
    bool step()
    {
        if (!m_active)
            return false;
        if (m_singleShot)
            m_active = false;
        emit tick();
        return true;
    }

    int interval() const { return m_interval; }
    bool singleShot() const { return m_singleShot; }

private:
    int m_interval = 0;
    bool m_singleShot = false;
    bool m_active = false;
};

} // namespace controls_test
