#pragma once

#include <cstdint>

// A timer ticks on the edges of a 64 Hz system clock however short the
// period asked for: a timer asking for 1 ms ticks 64 times a second. The
// brush grows one pixel of diameter per tick, so that rate is what makes a
// one-second press about 64 px wide.
constexpr std::int64_t SystemClockPeriodNs = 15'625'000; // 1/64 s

// When a timer switched on at nowNs with the given interval fires: on the
// first clock edge at least one interval later.
std::int64_t nextTickDue(std::int64_t nowNs, std::int32_t intervalMs);
