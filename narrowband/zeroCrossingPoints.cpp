// zeroCrossingPoints.cpp - curve points from the zero crossings along the grid edges.
#include "zeroCrossingPoints.h"

namespace {

// The crossings on the next-row and next-column edges of the band positions [first, end).
void setCurveFromPositions(NBcont& band, int first, int end)
{
    const int M = band.imgSz[0], N = band.imgSz[1];
    band.curveRow.clear();
    band.curveCol.clear();
    for (int p = first; p < end; ++p) {
        const int k = band.indices[p], r = k % M, c = k / M;
        const int neighbours[2][3] = {{k + 1, r + 1, c}, {k + M, r, c + 1}};
        for (const auto& [b, rb, cb] : neighbours) {
            if (rb >= M || cb >= N || (band.Psi[k] < 0) == (band.Psi[b] < 0)) continue;
            const double t = -band.Psi[k] / (band.Psi[b] - band.Psi[k]);
            band.curveRow.push_back(r + t * (rb - r));
            band.curveCol.push_back(c + t * (cb - c));
        }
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
