// benchClock.h - what the inversion benchmarks share: the clock, and the demo's ellipses as
// a level set in metres (negative inside).
#ifndef LSGRAV_BENCHCLOCK_H
#define LSGRAV_BENCHCLOCK_H

#include <algorithm>
#include <chrono>
#include <cmath>

namespace benchClock {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

inline double ellipse(double x, double z, double cx, double cz, double a, double b)
{
    return (std::hypot((x - cx) / a, (z - cz) / b) - 1.0) * std::min(a, b);
}

}  // namespace benchClock

#endif
