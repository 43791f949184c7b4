// zeroCrossingPoints.cpp - curve points from the zero crossings along the grid edges.
#include "zeroCrossingPoints.h"

#include <cstddef>
#include <memory>
#include <vector>

#include "parallelFor.h"

namespace {

// Positions per range and per worker of the two passes below.
constexpr std::size_t kSpan = 1024;
constexpr double kPositionsPerWorker = 4096;

// Calls emit(row, column) for the crossings on the next-row and next-column edge of band
// position p, in that order.
template <class Emit>
void crossingsOf(const NBcont& band, int p, Emit&& emit)
{
    const int M = band.imgSz[0], N = band.imgSz[1];
    const int k = band.indices[p], r = k % M, c = k / M;
    const int neighbours[2][3] = {{k + 1, r + 1, c}, {k + M, r, c + 1}};
    for (const auto& [b, rb, cb] : neighbours) {
        if (rb >= M || cb >= N || (band.Psi[k] < 0) == (band.Psi[b] < 0)) continue;
        const double t = -band.Psi[k] / (band.Psi[b] - band.Psi[k]);
        emit(r + t * (rb - r), c + t * (cb - c));
    }
}

// The crossings of the band positions [first, end), in band order. Each range of positions
// writes its own (at most two per position) into its part of a scratch list; the parts are
// then joined in order.
void setCurveFromPositions(NBcont& band, int first, int end)
{
    const std::size_t count = end > first ? static_cast<std::size_t>(end - first) : 0;
    const std::unique_ptr<double[]> rows(new double[2 * count]), columns(new double[2 * count]);
    std::vector<std::size_t> found((count + kSpan - 1) / kSpan);
    lsgrav::parallel::parallelRanges(count, kSpan, kPositionsPerWorker, [&](std::size_t a, std::size_t b) {
        std::size_t slot = 2 * a;
        for (std::size_t i = a; i < b; ++i)
            crossingsOf(band, first + static_cast<int>(i), [&](double row, double column) {
                rows[slot] = row;
                columns[slot] = column;
                ++slot;
            });
        found[a / kSpan] = slot - 2 * a;
    });
    band.curveRow.clear();
    band.curveCol.clear();
    for (std::size_t range = 0; range < found.size(); ++range) {
        const std::size_t from = 2 * range * kSpan;
        band.curveRow.insert(band.curveRow.end(), &rows[from], &rows[from] + found[range]);
        band.curveCol.insert(band.curveCol.end(), &columns[from], &columns[from] + found[range]);
    }
}

}  // namespace

void setCurveFromZeroCrossings(NBcont& band)
{
    setCurveFromPositions(band, band.headLocs[0], band.headLocs[1]);
}

void setCurveFromBandCrossings(NBcont& band)
{
    setCurveFromPositions(band, band.headLocs[0], band.headLocs.back());
}
