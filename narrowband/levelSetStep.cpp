// levelSetStep.cpp - one explicit level-set step over the narrow band.
// Each band pixel moves by its extended speed times an upwind gradient norm, minus alpha
// times the curvature term, scaled so that the largest move is 2*dt. Differences use only
// neighbours that are in the grid and in the band, so the work is proportional to the band.
#include "NBcont2D.h"
#include "allocationFailure.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

namespace {

// Slots of the derivative set.
enum DerivativeSlot { kCentralCol, kForwardCol, kBackwardCol, kCentralRow, kForwardRow, kBackwardRow };

int bandSize(const NBcont& band) {
    return band.headLocs.empty() ? 0 : band.headLocs.back();
}

// Slots of a BandNeighbourList entry.
enum NeighbourSlot { kNextCol, kPrevCol, kNextRow, kPrevRow };

// Sizes a work buffer; a failure is reported with text.
template <class Buffer>
void sizeBuffer(Buffer& buffer, int size, const char* text) {
    try {
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        reportAllocationFailure(text);
    }
}

const char* const kDerivsText = "ERROR: Problem allocating derivs in helperCalcFirstDerivs\n";
const char* const kKappaText = "ERROR: Problem allocating returnVector in helperCalcKappaNGrPsi\n";

// Central, forward and backward differences along one direction; a missing side gives 0
// and the central difference falls back on the one-sided difference that exists.
void firstDifferences(double here, bool hasNext, double next, bool hasPrev, double prev,
                      double& central, double& forward, double& backward) {
    forward = hasNext ? next - here : 0.0;
    backward = hasPrev ? here - prev : 0.0;
    if (hasNext && hasPrev) central = (next - prev) * 0.5;
    else central = hasNext ? forward : backward;
}

// Second difference f and mixed estimate g along one direction, from the central
// difference (other) of the crossing direction at this pixel and at its neighbours.
void secondDifferences(const double* psi, int k, int step, int next, int prev,
                       const std::vector<double>& other, int here, double& second, double& mixed) {
    second = 0.0;
    if (next >= 0 && prev >= 0) {
        second = psi[k + step] - 2.0 * psi[k] + psi[k - step];
        mixed = 0.5 * (other[next] - other[prev]);
    } else if (next >= 0) {
        mixed = other[next] - other[here];
    } else if (prev >= 0) {
        mixed = other[here] - other[prev];
    } else {
        mixed = 0.0;
    }
}

}  // namespace

void NBcont::helperFindBandNeighbours(BandNeighbourList& neighbours) const {
    const int size = bandSize(*this);
    sizeBuffer(neighbours, size, kDerivsText);
    const int M = imgSz[0], N = imgSz[1];
    for (int i = 0; i < size; ++i) {
        const int k = indices[i];
        const int r = k % M, c = k / M;
        neighbours[i] = {c != N - 1 ? locNB[k + M] : -1, c != 0 ? locNB[k - M] : -1,
                         r != M - 1 ? locNB[k + 1] : -1, r != 0 ? locNB[k - 1] : -1};
    }
}

void NBcont::helperFillFirstDerivs(const BandNeighbourList& neighbours, DerivativeSet& derivs) const {
    const int size = bandSize(*this);
    for (std::vector<double>& slot : derivs) sizeBuffer(slot, size, kDerivsText);

    const int M = imgSz[0];
    for (int i = 0; i < size; ++i) {
        const int k = indices[i];
        const std::array<int, 4>& nb = neighbours[i];
        firstDifferences(Psi[k], nb[kNextCol] >= 0, nb[kNextCol] >= 0 ? Psi[k + M] : 0.0,
                         nb[kPrevCol] >= 0, nb[kPrevCol] >= 0 ? Psi[k - M] : 0.0,
                         derivs[kCentralCol][i], derivs[kForwardCol][i], derivs[kBackwardCol][i]);
        firstDifferences(Psi[k], nb[kNextRow] >= 0, nb[kNextRow] >= 0 ? Psi[k + 1] : 0.0,
                         nb[kPrevRow] >= 0, nb[kPrevRow] >= 0 ? Psi[k - 1] : 0.0,
                         derivs[kCentralRow][i], derivs[kForwardRow][i], derivs[kBackwardRow][i]);
    }
}

DerivativeSet NBcont::helperCalcFirstDerivs() const {
    BandNeighbourList neighbours;
    helperFindBandNeighbours(neighbours);
    DerivativeSet derivs;
    helperFillFirstDerivs(neighbours, derivs);
    return derivs;
}

int NBcont::helperApplyNGrPsi(const DerivativeSet& derivs) {
    const int size = bandSize(*this);
    for (int i = 0; i < size; ++i) {
        const double speed = pertExt[i];
        const double fc = derivs[kForwardCol][i], bc = derivs[kBackwardCol][i];
        const double fr = derivs[kForwardRow][i], br = derivs[kBackwardRow][i];
        // Upwind: a positive speed looks at forward differences that rise and backward
        // differences that fall; a negative or zero speed at the opposite pair.
        double sum = 0.0;
        if (speed > 0.0) {
            if (fc > 0.0) sum += fc * fc;
            if (bc < 0.0) sum += bc * bc;
            if (fr > 0.0) sum += fr * fr;
            if (br < 0.0) sum += br * br;
        } else {
            if (fc < 0.0) sum += fc * fc;
            if (bc > 0.0) sum += bc * bc;
            if (fr < 0.0) sum += fr * fr;
            if (br > 0.0) sum += br * br;
        }
        pertExt[i] = std::sqrt(sum) * speed;
    }
    return 0;
}

void NBcont::helperFillKappa(const BandNeighbourList& neighbours, const DerivativeSet& derivs,
                             std::vector<double>& kappa) const {
    const int size = bandSize(*this);
    sizeBuffer(kappa, size, kKappaText);

    const int M = imgSz[0];
    const std::vector<double>& X = derivs[kCentralCol];
    const std::vector<double>& Y = derivs[kCentralRow];
    for (int j = 0; j < size; ++j) {
        const int k = indices[j];
        const std::array<int, 4>& nb = neighbours[j];
        double f, l, g, gRow;
        secondDifferences(Psi, k, M, nb[kNextCol], nb[kPrevCol], Y, j, f, g);
        secondDifferences(Psi, k, 1, nb[kNextRow], nb[kPrevRow], X, j, l, gRow);
        g += gRow;
        const double x = X[j], y = Y[j];
        const double S = x * x + y * y;
        kappa[j] = S != 0.0 ? (f * y * y + l * x * x - g * x * y) * (1.0 / S) : 0.0;
    }
}

std::vector<double> NBcont::helperCalcKappaNGrPsi(const DerivativeSet& derivs) const {
    BandNeighbourList neighbours;
    helperFindBandNeighbours(neighbours);
    std::vector<double> kappa;
    helperFillKappa(neighbours, derivs, kappa);
    return kappa;
}

int NBcont::updatePsi() {
    const double curvatureWeight = alpha;
    const double stepFactor = dt;
    helperFindBandNeighbours(stepNeighbours);
    helperFillFirstDerivs(stepNeighbours, stepDerivs);
    helperApplyNGrPsi(stepDerivs);
    helperFillKappa(stepNeighbours, stepDerivs, stepKappa);
    const std::vector<double>& kappa = stepKappa;

    const int size = bandSize(*this);
    double fmax = -1.0;
    bool finite = true;
    for (int i = 0; i < size; ++i) {
        pertExt[i] = pertExt[i] - curvatureWeight * kappa[i];
        if (std::fabs(pertExt[i]) > fmax) fmax = std::fabs(pertExt[i]);
        finite = finite && std::isfinite(pertExt[i]);
    }
    // Values near the limit of double overflow in the differences; a step from them would
    // hand back a grid of NaN, so it is refused before Psi changes.
    if (!finite) throw "ERROR: the combined speed is not finite: Psi, perturbation or alpha too large";

    // Each move is F * (2*dt / Fmax). When that scale overflows (a tiny Fmax), the speeds
    // are divided by Fmax first: the ratios lie in [-1, 1], so finite speeds and a finite
    // 2*dt always give finite moves, the largest 2*dt. With no speed anywhere nothing
    // moves (the ratio has no meaning).
    const double largestMove = 2.0 * stepFactor;
    if (!std::isfinite(largestMove)) throw "ERROR: the step leaves the range of doubles: dt too large";
    double scale = fmax > 0.0 ? largestMove / fmax : 0.0;
    if (!std::isfinite(scale)) {
        for (int i = 0; i < size; ++i) pertExt[i] = pertExt[i] / fmax;
        scale = largestMove;
    }
    // A move below half a unit in the last place of the largest double cannot take a
    // finite value beyond it; only larger moves need the test, made before Psi changes.
    if (largestMove >= std::ldexp(1.0, 970)) {
        for (int i = 0; i < size; ++i)
            if (!std::isfinite(Psi[indices[i]] - scale * pertExt[i]))
                throw "ERROR: the step leaves the range of doubles: dt or Psi too large";
    }

    // Pixels that cross between outside (Psi > 0) and inside are what the gravity update needs.
    changedInd.reserve(curveCol.size());
    for (int i = 0; i < size; ++i) {
        const int k = indices[i];
        const bool wasOutside = Psi[k] > 0.0;
        pertExt[i] = scale * pertExt[i];
        Psi[k] = Psi[k] - pertExt[i];
        if ((Psi[k] > 0.0) != wasOutside) changedInd.push_back(k);
    }
    return 0;
}
