#pragma once

#include "brush/TickSource.h"
#include "program/Exception.h"
#include "program/Messages.h"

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
        // As the system clock's timer does when the system has none to give:
        // on, but silent until a later switch-on gets one.
        m_silent = enabled && refuseSwitchOn;
        if (m_silent)
            throw EOutOfResources(msg::TimerUnavailable);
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
        if (!m_enabled || m_resting || m_silent)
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
    // Switching on fails, as when the system has no timer left.
    bool refuseSwitchOn = false;

private:
    bool m_enabled = false;
    bool m_resting = false;
    bool m_silent = false;
    int m_interval = 1000;
};
