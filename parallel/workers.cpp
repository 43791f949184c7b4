// workers.cpp - the thread limit and the worker rule of workers.h.
#include "workers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace lsgrav::parallel {

namespace {

// The limit of the process: the cores, lowered by LSGRAV_NUM_THREADS.
int processThreadLimit(int cores)
{
    const char* text = std::getenv("LSGRAV_NUM_THREADS");
    if (!text || !*text) return cores;
    long long value = 0;
    bool wholeNumber = true;
    for (const char* p = text; *p && wholeNumber; ++p) {
        wholeNumber = *p >= '0' && *p <= '9';
        // The cap is applied at each digit, so a long run of digits stays at INT_MAX and the
        // product still fits a long long.
        value = std::min<long long>(value * 10 + (*p - '0'), INT_MAX);
    }
    // With 8 cores, "4" gives 4 and "16" gives 8, while "0", "-2" and "4 " fall through to the
    // warning.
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

}  // namespace

int& callingThreadLimit()
{
    thread_local int limit = 0;
    return limit;
}

int threadLimit()
{
    // hardware_concurrency may return 0 when the core count is unknown, and the limit must still
    // be at least 1.
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int process = processThreadLimit(cores);
    const int own = callingThreadLimit();
    return own >= 1 ? std::min(own, process) : process;
}

int workersFor(double work, double grain, std::size_t items, int threads)
{
    // Only full grains count: work of 20000 at a grain of 8192 gives 2.
    const double wanted = std::max(1.0, std::floor(work / grain));
    const double limit =
        static_cast<double>(std::min<std::size_t>(items, static_cast<std::size_t>(std::max(threads, 1))));
    // Zero items make the limit 0, so the outer max restores 1. The minimum is taken in double
    // before the cast, so a huge quotient cannot overflow the int.
    return static_cast<int>(std::max(1.0, std::min(wanted, limit)));
}

}  // namespace lsgrav::parallel
