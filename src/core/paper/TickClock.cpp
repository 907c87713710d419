#include "paper/TickClock.h"

std::int64_t nextTickDue(std::int64_t nowNs, std::int32_t intervalMs)
{
    const std::int64_t earliest = nowNs + std::int64_t(intervalMs < 0 ? 0 : intervalMs) * 1'000'000;
    const std::int64_t edges = (earliest + SystemClockPeriodNs - 1) / SystemClockPeriodNs;
    return edges * SystemClockPeriodNs;
}
