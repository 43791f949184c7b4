// bandRanges.h - the engine's passes over band positions, shared over the thread pool in
// ranges of positions that do not depend on the thread count.
#ifndef LSGRAV_BANDRANGES_H
#define LSGRAV_BANDRANGES_H

#include <cstddef>

#include "parallelFor.h"

namespace bandRanges {

/// Positions per range, and per worker woken (a few nanoseconds each; waking a worker costs
/// microseconds).
constexpr std::size_t span = 1024;
constexpr double positionsPerWorker = 4096;

/// Calls pass(first, last) over the ranges of [begin, end), ranges of `span` positions from
/// begin, on the pool's threads when the positions are worth them. pass must not throw.
template <class Pass>
void overPositions(int begin, int end, Pass&& pass)
{
    const std::size_t count = end > begin ? static_cast<std::size_t>(end - begin) : 0;
    lsgrav::parallel::parallelRanges(count, span, positionsPerWorker, [&](std::size_t a, std::size_t b) {
        pass(begin + static_cast<int>(a), begin + static_cast<int>(b));
    });
}

}  // namespace bandRanges

#endif
