// workers.h - how many threads a call may use and how many its work is worth: the one reading
// of LSGRAV_NUM_THREADS and the one rule for the workers of a call.
#ifndef LSGRAV_WORKERS_H
#define LSGRAV_WORKERS_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace lsgrav::parallel {

/// Threads a module may use: every core, lowered by the environment variable
/// LSGRAV_NUM_THREADS when it holds a whole number >= 1 (any other value is ignored with
/// one warning on standard error, once per value, that says what is used instead), and
/// lowered further by callingThreadLimit().
inline int threadLimit();

/// A further limit for the calls made on the calling thread alone (0: none). A host that
/// runs several computations at once on its own threads gives each of them a share of the
/// cores this way, without changing the limit of the process.
inline int& callingThreadLimit();

/// The workers worth waking for a call: one more for each `grain` of its `work` (in the
/// caller's unit; a worker costs microseconds to wake, so the grain is the work that pays for
/// it), at least 1, at most one per item and at most `threads`. Results never depend on it.
inline int workersFor(double work, double grain, std::size_t items, int threads);

/// The grain of a call counted in kernel evaluations (a few nanoseconds each): the
/// inversion's models and its other loops over cells.
constexpr double evaluationsPerWorker = 8192;

// ---- definitions ----

namespace detail {

// The limit of the process: the cores, lowered by LSGRAV_NUM_THREADS.
inline int processThreadLimit(int cores)
{
    const char* text = std::getenv("LSGRAV_NUM_THREADS");
    if (!text || !*text) return cores;
    long long value = 0;
    bool wholeNumber = true;
    for (const char* p = text; *p && wholeNumber; ++p) {
        wholeNumber = *p >= '0' && *p <= '9';
        value = std::min<long long>(value * 10 + (*p - '0'), INT_MAX);
    }
    if (wholeNumber && value >= 1) return static_cast<int>(std::min<long long>(value, cores));
    static std::mutex mutex;
    static std::set<std::string> warned;
    const std::lock_guard<std::mutex> lock(mutex);
    if (warned.insert(text).second) {
        std::fprintf(stderr,
                     "lsgrav: LSGRAV_NUM_THREADS=\"%s\" is not a whole number >= 1; using %d threads "
                     "(all cores) instead\n",
                     text, cores);
        std::fflush(stderr);
    }
    return cores;
}

}  // namespace detail

inline int& callingThreadLimit()
{
    thread_local int limit = 0;
    return limit;
}

inline int threadLimit()
{
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int process = detail::processThreadLimit(cores);
    const int own = callingThreadLimit();
    return own >= 1 ? std::min(own, process) : process;
}

inline int workersFor(double work, double grain, std::size_t items, int threads)
{
    const double wanted = std::max(1.0, std::floor(work / grain));
    const double limit =
        static_cast<double>(std::min<std::size_t>(items, static_cast<std::size_t>(std::max(threads, 1))));
    return static_cast<int>(std::max(1.0, std::min(wanted, limit)));
}

}  // namespace lsgrav::parallel

#endif
