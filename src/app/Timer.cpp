#include "app/Timer.h"

#include "app/TickClock.h"

#include <chrono>

namespace {
std::int64_t monotonicNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

Timer::Timer(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Timer::fire);
}

void Timer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled) {
        m_dueNs = nextTickDue(monotonicNs(), m_interval);
        arm();
    } else {
        m_timer.stop();
    }
}

void Timer::setInterval(int milliseconds)
{
    m_interval = milliseconds;
    if (m_enabled) {
        m_dueNs = nextTickDue(monotonicNs(), m_interval);
        arm();
    }
}

void Timer::arm()
{
    const std::int64_t remainingNs = m_dueNs - monotonicNs();
    const int ms = remainingNs <= 0 ? 0 : int((remainingNs + 999'999) / 1'000'000);
    m_timer.start(ms);
}

void Timer::fire()
{
    if (!m_enabled)
        return;
    if (monotonicNs() < m_dueNs) { // a millisecond timer may wake a little early
        arm();
        return;
    }
    // The next period counts from now unless the handler switches the
    // timer off and on again, which starts it afresh.
    m_dueNs = nextTickDue(monotonicNs(), m_interval);
    arm();
    emit OnTimer();
}
