// parallelFor.h - share the items of one call over the module's thread pool.
// Items are claimed as threads come free; results that depend on the item only (never on
// the thread or the thread count) make every thread count give the same bits.
#ifndef LSGRAV_PARALLELFOR_H
#define LSGRAV_PARALLELFOR_H

#include "threadPool.h"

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

}  // namespace lsgrav::parallel

#endif
