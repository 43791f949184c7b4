// nearestReference.h - the plain exhaustive nearest-curve-point loop, the reference that
// the engine's fast search must reproduce exactly (tests and benchmarks).
#ifndef LSGRAV_NEARESTREFERENCE_H
#define LSGRAV_NEARESTREFERENCE_H

#include "NBcont2D.h"

#include <cstddef>
#include <vector>

// Every point for every layer-0 pixel, strictly smaller wins, nothing at 1e9 or beyond,
// the number carried over from the previous position (0 before any choice).
inline std::vector<int> exhaustiveNearest(const NBcont& band)
{
    std::vector<int> chosen;
    const int M = band.imgSz[0];
    int best = 0;
    for (int p = 0; p < band.headLocs[1]; ++p) {
        const double r = band.indices[p] % M, c = band.indices[p] / M;
        double bestDistance = 1e9;
        for (std::size_t j = 0; j < band.curveCol.size(); ++j) {
            const double d2 = (band.curveRow[j] - r) * (band.curveRow[j] - r) +
                              (band.curveCol[j] - c) * (band.curveCol[j] - c);
            if (d2 < bestDistance) {
                bestDistance = d2;
                best = static_cast<int>(j);
            }
        }
        chosen.push_back(best);
    }
    return chosen;
}

#endif
