// workers.h - how many threads a call may use and how many its work is worth: the one reading
// of LSGRAV_NUM_THREADS and the one rule for the workers of a call.
#ifndef LSGRAV_WORKERS_H
#define LSGRAV_WORKERS_H

#include <cstddef>

namespace lsgrav::parallel {

/// Threads a module may use: every core, lowered by the environment variable
/// LSGRAV_NUM_THREADS when it holds a whole number >= 1 (any other value is ignored with
/// one warning on standard error, once per value, that says what is used instead), and
/// lowered further by callingThreadLimit().
int threadLimit();

/// A further limit for the calls made on the calling thread alone (0: none). A host that
/// runs several computations at once on its own threads gives each of them a share of the
/// cores this way, without changing the limit of the process.
int& callingThreadLimit();

/// The workers worth waking for a call: one more for each `grain` of its `work` (in the
/// caller's unit; a worker costs microseconds to wake, so the grain is the work that pays for
/// it), at least 1, at most one per item and at most `threads`. Results never depend on it.
int workersFor(double work, double grain, std::size_t items, int threads);

/// The grain of a call counted in kernel evaluations (a few nanoseconds each): the
/// inversion's models and its other loops over cells.
constexpr double evaluationsPerWorker = 8192;

}  // namespace lsgrav::parallel

#endif
