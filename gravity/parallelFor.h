// parallelFor.h - share the items of one call over a few std::threads started for it.
// No thread outlives the call; a thread that cannot be started costs time, never a result.
#ifndef LSGRAV_PARALLELFOR_H
#define LSGRAV_PARALLELFOR_H

#include <algorithm>
#include <cstddef>
#include <thread>
#include <type_traits>
#include <vector>

namespace lsgrav::detail {

/// Calls work(worker, item) once for every item in [0, itemCount); worker w gets the items
/// w, w + workerCount, w + 2 * workerCount, ... in that order, so each worker's partial
/// results depend on the worker count only, never on timing. Worker 0 runs on the calling
/// thread, the others on threads started here and joined before return; the share of a
/// thread that cannot be started is run on the calling thread after its own.
template <class Work>
void parallelFor(std::size_t itemCount, int workerCount, Work&& work)
{
    static_assert(std::is_nothrow_invocable_v<Work&, int, std::size_t>,
                  "work runs on threads and must not throw");
    const std::size_t stride = static_cast<std::size_t>(std::max(workerCount, 1));
    auto share = [&](int worker) noexcept {
        for (std::size_t item = worker; item < itemCount; item += stride)
            work(worker, item);
    };
    std::vector<std::thread> threads;
    int firstUnstarted = static_cast<int>(stride);
    for (int worker = 1; worker < static_cast<int>(stride); ++worker) {
        try {
            threads.emplace_back(share, worker);
        } catch (...) {  // no thread or no memory for its handle
            firstUnstarted = worker;
            break;
        }
    }
    share(0);
    for (int worker = firstUnstarted; worker < static_cast<int>(stride); ++worker)
        share(worker);
    for (std::thread& thread : threads)
        thread.join();
}

}  // namespace lsgrav::detail

#endif
