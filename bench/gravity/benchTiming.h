// benchTiming.h - best-of-n wall time of a call, and the test bodies the gravity benchmarks share.
#ifndef LSGRAV_BENCH_TIMING_H
#define LSGRAV_BENCH_TIMING_H

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace bench {

/// Seconds of the fastest of `repeats` calls (at least one); on a shared machine the
/// fastest run is the one least disturbed by others.
template <class Call>
double bestSeconds(int repeats, Call&& call)
{
    double best = 1e300;
    for (int i = 0; i < std::max(repeats, 1); ++i) {
        const auto start = std::chrono::steady_clock::now();
        call();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

/// Repeats so that a call of about `seconds` is timed for roughly a second in all.
inline int repeatsFor(double seconds)
{
    return std::clamp(static_cast<int>(1.0 / std::max(seconds, 1e-6)), 1, 50);
}

/// The thread counts of a scaling table: 1, 2, 4, 8 and all of `cores`, those up to cores.
inline std::vector<int> threadCounts(int cores)
{
    std::vector<int> counts;
    for (int count : {1, 2, 4, 8, cores})
        if (count <= cores && (counts.empty() || count > counts.back())) counts.push_back(count);
    return counts;
}

/// An M x N level set (column-major) whose inside is an ellipse over about half the grid.
inline std::vector<double> ellipseBody(int M, int N)
{
    std::vector<double> Psi(static_cast<std::size_t>(M) * N);
    const double rowRadius = 0.45 * M, columnRadius = 0.354 * N;  // pi * 0.45 * 0.354 = 0.5
    for (int c = 0; c < N; ++c)
        for (int r = 0; r < M; ++r) {
            const double a = (r - 0.5 * M) / rowRadius, b = (c - 0.5 * N) / columnRadius;
            Psi[r + static_cast<std::size_t>(c) * M] = a * a + b * b - 1.0;
        }
    return Psi;
}

/// Unit spacings, stations on the columns one spacing above row 0.
inline std::vector<double> unitGridinfo(int M, int N)
{
    return {0.0, M - 1.0, 0.0, N - 1.0, 1.0, 0.0, 0.0, N - 1.0};
}

}  // namespace bench

#endif
