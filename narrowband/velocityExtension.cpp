// velocityExtension.cpp - spreads the speed given on the zero level set over the band.
// Layer 0 takes the speed of its nearest curve point (or an interpolated one); every outer
// pixel copies the speed of its parent, so one pass per layer suffices.
#include "NBcont2D.h"

#include <vector>

namespace {

int bandSize(const NBcont& band) {
    return band.headLocs.empty() ? 0 : band.headLocs.back();
}

int layer0End(const NBcont& band) {
    return band.headLocs.size() > 1 ? band.headLocs[1] : 0;
}

// Gives pertExt one entry per band position; kept entries keep their values, new ones are 0.0.
void sizeSpeedsToBand(NBcont& band) {
    band.pertExt.resize(bandSize(band), 0.0);
}

bool nonNegative(double psi) { return psi >= 0.0; }

}  // namespace

int NBcont::extendVelocityLayer0_OnCurveNN(const double* perturbation) {
    helperNearestCurvePtLayer0();
    sizeSpeedsToBand(*this);
    for (int p = 0; p < layer0End(*this); ++p) pertExt[p] = perturbation[velExtInd[p]];
    return 0;
}

int NBcont::extendVelocityLayersN_PureFMM() {
    // Layers that the band does not hold (an incomplete headLocs) are skipped.
    for (int layer = 1; layer <= bw && layer + 1 < static_cast<int>(headLocs.size()); ++layer) {
        for (int p = headLocs[layer]; p < headLocs[layer + 1]; ++p) pertExt[p] = pertExt[velExtInd[p]];
    }
    return 0;
}

int NBcont::extendVelocityLayer0_OnNBInterp(const double* perturbation) {
    sizeSpeedsToBand(*this);
    const int M = imgSz[0], N = imgSz[1];
    const int end = layer0End(*this);
    // Distance, as a fraction of an edge, to the crossing whose speed a pixel holds so far.
    std::vector<double> weight(end, 1e9);

    // Interpolates the speed at the crossing on the edge from layer-0 pixel p to pixel b and
    // gives it to whichever of the two has no nearer crossing yet.
    auto offerEdge = [&](int p, int b) {
        const int q = locNB[b];
        const int k = indices[p];
        if (q < 0 || q >= end || nonNegative(Psi[k]) == nonNegative(Psi[b])) return;
        const double t = -Psi[k] / (Psi[b] - Psi[k]);
        const double speed = (1.0 - t) * perturbation[p] + t * perturbation[q];
        if (t < weight[p]) {
            pertExt[p] = speed;
            weight[p] = t;
        }
        if (1.0 - t < weight[q]) {
            pertExt[q] = speed;
            weight[q] = 1.0 - t;
        }
    };

    for (int p = 0; p < end; ++p) {
        const int k = indices[p];
        if (k % M != M - 1) offerEdge(p, k + 1);
        if (k / M != N - 1) offerEdge(p, k + M);
    }
    return 0;
}

void NBcont::extendVelocityFMMLocalSearch(const double* /*perturbation*/) {
    sizeSpeedsToBand(*this);
}
