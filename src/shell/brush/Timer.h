#pragma once

#include "brush/TickSource.h"

#include <cstdint>
#include <memory>

class QSocketNotifier;

// A timer: switching it on starts the period afresh, switching it off means
// no tick until it is on again, and ticks come on the system clock's edges
// (see TickClock.h).
//
// The edges are waited for with a timerfd, which wakes the event loop to the
// microsecond; a QTimer counts whole milliseconds and would make a tick up
// to one late. When the system has no timerfd to give, switching on throws
// EOutOfResources and leaves the timer on but silent; every later switch-on
// asks again.
class Timer : public TickSource {
    Q_OBJECT

public:
    explicit Timer(QObject* parent = nullptr);
    ~Timer() override;

    bool Enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;

    int Interval() const override { return m_interval; }
    void setInterval(int milliseconds) override;

    void rest() override;
    void wake() override;
    bool resting() const override { return m_resting; }

private:
    // Makes the timerfd if there is none yet; false when the system refuses it.
    bool open();
    void arm();
    void disarm();
    void fire();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_enabled = false;
    bool m_resting = false;
    int m_interval = 1000;
    std::int64_t m_dueNs = 0;
    std::int64_t m_armedNs = 0; // the edge the timerfd waits for; 0 when disarmed
};
