// zeroCrossingPoints.cpp - curve points from the zero crossings along the grid edges.
#include "zeroCrossingPoints.h"

#include <cstddef>
#include <memory>
#include <vector>

#include "bandRanges.h"

namespace {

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
    using bandRanges::span;
    const std::size_t count = end > first ? static_cast<std::size_t>(end - first) : 0;
    const std::unique_ptr<double[]> rows(new double[2 * count]), columns(new double[2 * count]);
    std::vector<std::size_t> found((count + span - 1) / span);
    bandRanges::overPositions(first, end, [&](int a, int b) {
        const std::size_t start = 2 * static_cast<std::size_t>(a - first);
        std::size_t slot = start;
        for (int p = a; p < b; ++p)
            crossingsOf(band, p, [&](double row, double column) {
                rows[slot] = row;
                columns[slot] = column;
                ++slot;
            });
        found[start / (2 * span)] = slot - start;
    });
    band.curveRow.clear();
    band.curveCol.clear();
    for (std::size_t range = 0; range < found.size(); ++range) {
        const std::size_t from = 2 * range * span;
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
