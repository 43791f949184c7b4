// parallelFor.h - share the items of one call over the module's thread pool.
// Items are claimed as threads come free; results that depend on the item only (never on
// the thread or the thread count) make every thread count give the same bits.
#ifndef LSGRAV_PARALLELFOR_H
#define LSGRAV_PARALLELFOR_H

#include "threadPool.h"
#include "workers.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace lsgrav::parallel {

/// Calls work(slot, item) once for every item in [0, itemCount) on at most workerCount
/// threads of the shared pool, the calling thread included; slot < workerCount names the
/// scratch space of the thread that runs the item. workerCount <= 1 is the serial mode:
/// every item in order on the calling thread.
template <class Work>
void parallelFor(std::size_t itemCount, int workerCount, Work&& work)
{
    ThreadPool::shared().run(itemCount, workerCount, std::forward<Work>(work));
}

/// Calls work(first, last) for the consecutive ranges of `span` items (the last one shorter)
/// that cover [0, count), on the workers that count items of `grain` items each are worth
/// within threadLimit(). The ranges never depend on the thread count, so a result that
/// depends on its range only is the same for any.
template <class Work>
void parallelRanges(std::size_t count, std::size_t span, double grain, Work&& work)
{
    const std::size_t ranges = (count + span - 1) / span;
    const int workers = workersFor(static_cast<double>(count), grain, ranges, threadLimit());
    parallelFor(ranges, workers, [&](int, std::size_t range) noexcept {
        const std::size_t first = range * span;
        work(first, std::min(count, first + span));
    });
}

}  // namespace lsgrav::parallel

#endif
