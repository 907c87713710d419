#include "brush/Timer.h"

#include "paper/TickClock.h"
#include "program/Exception.h"
#include "program/Messages.h"

#include <QSocketNotifier>

#include <algorithm>
#include <chrono>

#include <sys/timerfd.h>
#include <unistd.h>

namespace {
std::int64_t monotonicNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

Timer::Timer(QObject* parent) : TickSource(parent)
{
    open();
}

Timer::~Timer()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Timer::open()
{
    if (m_fd >= 0)
        return true;
    m_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd < 0)
        return false;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        std::uint64_t expirations = 0;
        if (::read(m_fd, &expirations, sizeof expirations) != sizeof expirations)
            return;
        m_armedNs = 0; // a one-shot timer: expired is disarmed
        fire();
    });
    return true;
}

void Timer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    m_resting = false;
    // Switched off, the timer is left armed: an expiry while it is off
    // delivers no tick (see fire) and leaves it disarmed. A tick switches
    // the timer off and on again, and the edge it then asks for is almost
    // always the one already armed, so a tick costs the kernel nothing.
    if (enabled) {
        m_dueNs = nextTickDue(monotonicNs(), m_interval);
        if (!open())
            throw EOutOfResources(msg::TimerUnavailable);
        arm();
    }
}

void Timer::setInterval(int milliseconds)
{
    m_interval = milliseconds;
    if (m_enabled && !m_resting) {
        m_dueNs = nextTickDue(monotonicNs(), m_interval);
        arm();
    }
}

void Timer::rest()
{
    if (!m_enabled || m_resting)
        return;
    m_resting = true;
    disarm();
}

void Timer::wake()
{
    if (!m_resting)
        return;
    m_resting = false;
    m_dueNs = nextTickDue(monotonicNs(), m_interval);
    arm();
}

void Timer::arm()
{
    if (!open())
        return;
    // steady_clock is CLOCK_MONOTONIC. A due time already past fires at
    // once, as a zero time would disarm instead.
    const std::int64_t due = std::max<std::int64_t>(m_dueNs, 1);
    if (due == m_armedNs)
        return;
    m_armedNs = due;
    itimerspec when{};
    when.it_value.tv_sec = due / 1'000'000'000;
    when.it_value.tv_nsec = due % 1'000'000'000;
    ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &when, nullptr);
}

void Timer::disarm()
{
    if (m_fd < 0)
        return;
    const itimerspec off{};
    ::timerfd_settime(m_fd, 0, &off, nullptr);
    m_armedNs = 0;
    // An expiry already counted must not wake the loop during the rest.
    std::uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t n = ::read(m_fd, &expirations, sizeof expirations);
}

void Timer::fire()
{
    if (!m_enabled || m_resting)
        return;
    // The next period counts from now unless the handler switches the
    // timer off and on again, which starts it afresh.
    m_dueNs = nextTickDue(monotonicNs(), m_interval);
    arm();
    emit OnTimer();
}
