// cellDistances.cpp - exact Euclidean distance transforms (the lower envelope of parabolas,
// one pass down the columns, one along the rows), each line on the shared pool.
#include "cellDistances.h"

#include <algorithm>
#include <cmath>

#include "threadPool.h"
#include "workers.h"

namespace lsgrav::inversion {

namespace {

// Bounds the size of what maskLevelSet returns. It also takes care of a mask with cells of one
// kind only: the missing kind is at distance sqrt(1e20) = 1e10, which comes out as 10 (or -10
// inside).
constexpr double levelSetReach = 10.0;

// Squared distances (in cells) along one line of n values: f[q] = 0 at the features and a
// large value elsewhere (the lower envelope of parabolas).
void distanceTransformLine(const double* f, int n, std::size_t stride, double* out, std::vector<int>& v,
                           std::vector<double>& z, std::vector<double>& line)
{
    constexpr double far = 1e20;
    v.resize(n);
    z.resize(n + 1);
    line.resize(n);
    for (int q = 0; q < n; ++q) line[q] = f[q * stride];
    int k = 0;
    v[0] = 0;
    z[0] = -far;
    z[1] = far;
    for (int q = 1; q < n; ++q) {
        double s;
        while (true) {
            const int p = v[k];
            // The place where the parabolas rooted at p and q cross. With both values 0, p = 0 and
            // q = 2 it is 4 / 4 = 1, halfway between them. Since p < q the divisor is never zero.
            s = ((line[q] + double(q) * q) - (line[p] + double(p) * p)) / (2.0 * (q - p));
            if (s <= z[k] && k > 0)
                --k;
            else
                break;
        }
        if (s <= z[k]) {  // k == 0: the first parabola is lower nowhere
            v[0] = q;
            z[1] = far;
            continue;
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = far;
    }
    // The boundaries in z rise with k, so one forward walk finds the lowest parabola for each q.
    // The entry `far` after the last parabola ends the inner loop.
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        const double d = q - v[k];
        out[q * stride] = std::min(far, d * d + line[v[k]]);
    }
}

}  // namespace

std::vector<double> squaredDistances(const std::vector<unsigned char>& isFeature, bool feature, int M, int N)
{
    constexpr double far = 1e20;
    const std::size_t cells = static_cast<std::size_t>(M) * N;
    std::vector<double> f(cells), byColumn(cells), out(cells);
    for (std::size_t k = 0; k < cells; ++k) f[k] = (isFeature[k] != 0) == feature ? 0.0 : far;
    const int threads = parallel::threadLimit();
    auto& pool = parallel::ThreadPool::shared();
    struct Scratch {
        std::vector<int> v;
        std::vector<double> z, line;
    };
    // One set of buffers per worker slot, so that lines running at the same time never share them
    // and later lines reuse the memory.
    std::vector<Scratch> scratch(std::max(threads, 1));
    const int columnWorkers =
        parallel::workersFor(static_cast<double>(cells), parallel::evaluationsPerWorker, N, threads);
    const int rowWorkers =
        parallel::workersFor(static_cast<double>(cells), parallel::evaluationsPerWorker, M, threads);
    pool.run(N, columnWorkers, [&](int slot, std::size_t c) noexcept {
        Scratch& s = scratch[slot];
        const std::size_t offset = c * M;
        distanceTransformLine(&f[offset], M, 1, &byColumn[offset], s.v, s.z, s.line);
    });
    // Needs the column pass complete, as each row reads from every column; stride M steps from one
    // column to the next. A feature 3 rows and 4 columns away gives 9 after the columns and 9 + 16
    // = 25 here.
    pool.run(M, rowWorkers, [&](int slot, std::size_t r) noexcept {
        Scratch& s = scratch[slot];
        distanceTransformLine(&byColumn[r], N, M, &out[r], s.v, s.z, s.line);
    });
    return out;
}

std::vector<double> maskLevelSet(const std::vector<unsigned char>& inside, int rows, int columns)
{
    const std::vector<double> toInside = squaredDistances(inside, true, rows, columns);
    const std::vector<double> toOutside = squaredDistances(inside, false, rows, columns);
    std::vector<double> psi(inside.size());
    for (std::size_t k = 0; k < psi.size(); ++k) {
        // Two cells that touch across an edge are 1 apart and get -0.5 and 0.5, which puts the
        // zero level midway. The cap is taken before the 1/2 comes off, hence levelSetReach + 0.5.
        const double d =
            std::min(std::sqrt(inside[k] ? toOutside[k] : toInside[k]), levelSetReach + 0.5) - 0.5;
        psi[k] = inside[k] ? -d : d;
    }
    return psi;
}

}  // namespace lsgrav::inversion
