#pragma once

#include "app/TickSource.h"

// A brush timer whose ticks the test gives: tick() delivers one as the
// system clock would, that is only while the timer is on.
class ManualTicks : public TickSource {
public:
    using TickSource::TickSource;

    bool Enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override
    {
        if (enabled == m_enabled)
            return;
        m_enabled = enabled;
        switchOns += enabled;
    }
    int Interval() const override { return m_interval; }
    void setInterval(int milliseconds) override { m_interval = milliseconds; }

    // One tick, if the timer would deliver one now; whether it did.
    bool tick()
    {
        if (!m_enabled)
            return false;
        emit OnTimer();
        return true;
    }

    // n ticks; how many were delivered.
    int tick(int n)
    {
        int delivered = 0;
        for (int i = 0; i < n; ++i)
            delivered += tick();
        return delivered;
    }

    int switchOns = 0;

private:
    bool m_enabled = false;
    int m_interval = 1000;
};
