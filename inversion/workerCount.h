// workerCount.h - how many threads of the shared pool a call of the forward models is worth.
#ifndef LSGRAV_WORKERCOUNT_H
#define LSGRAV_WORKERCOUNT_H

#include <algorithm>
#include <cstddef>

namespace lsgrav::inversion {

/// Waking a pool thread costs microseconds: one worker per this many kernel evaluations, at
/// least 1 and at most threads.
inline int workerCount(std::size_t evaluations, int threads)
{
    constexpr std::size_t evaluationsPerWorker = 8192;
    return static_cast<int>(std::clamp<std::size_t>(evaluations / evaluationsPerWorker, 1,
                                                    static_cast<std::size_t>(std::max(threads, 1))));
}

}  // namespace lsgrav::inversion

#endif
