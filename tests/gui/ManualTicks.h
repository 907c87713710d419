#pragma once

#include "app/TickSource.h"

// A brush timer whose ticks the test gives: tick() delivers one as the
// system clock would, that is only while the timer is on and not resting.
class ManualTicks : public TickSource {
public:
    using TickSource::TickSource;

    bool Enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override
    {
        if (enabled == m_enabled)
            return;
        m_enabled = enabled;
        m_resting = false;
        switchOns += enabled;
    }
    int Interval() const override { return m_interval; }
    void setInterval(int milliseconds) override { m_interval = milliseconds; }

    void rest() override { m_resting = m_enabled; }
    void wake() override { m_resting = false; }
    bool resting() const override { return m_resting; }

    // One tick, if the timer would deliver one now (on and not resting);
    // whether it did.
    bool tick()
    {
        if (!m_enabled || m_resting)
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
    bool m_resting = false;
    int m_interval = 1000;
};
