// RampSpeed.cpp - the ramp cells of a band and the speed at its curve points.
#include "RampSpeed.h"

#include <cmath>

namespace lsgrav::inversion {

void RampSpeed::compute(ForwardModel& model, NBcont& band, const DerivativeSet& derivatives,
                        const double* weights)
{
    band.helperNearestCurvePtLayer0();
    const int size = band.headLocs.back(), layer0 = band.headLocs[1], M = band.imgSz[0];
    band.pertExt.assign(size, 1.0);
    band.helperApplyNGrPsi(derivatives);  // the upwind length for a unit outward speed
    positions.clear();
    points.clear();
    rows.clear();
    columns.clear();
    lengths.clear();
    const int N = band.imgSz[1];
    const double* psi = band.Psi;
    // A ramp cell on the front has a neighbour across the zero level; one without is a
    // trace of coverage the front has left (or a start's faint sheet), not part of the move.
    const auto onFront = [&](int k) {
        const bool inside = psi[k] <= 0.0;
        const int r = k % M, c = k / M;
        return (r > 0 && (psi[k - 1] <= 0.0) != inside) || (r + 1 < M && (psi[k + 1] <= 0.0) != inside) ||
               (c > 0 && (psi[k - M] <= 0.0) != inside) || (c + 1 < N && (psi[k + M] <= 0.0) != inside);
    };
    for (int p = 0; p < size; ++p) {
        const int k = band.indices[p];
        if (!(std::fabs(psi[k]) <= 0.5) || !onFront(k)) continue;
        int q = p;
        while (q >= layer0) q = band.velExtInd[q];  // outer layers take their parent's speed
        positions.push_back(p);
        points.push_back(band.velExtInd[q]);
        rows.push_back(k % M);
        columns.push_back(k / M);
        lengths.push_back(band.pertExt[p]);
    }
    sensitivity.resize(rows.size());
    model.sensitivity(rows, columns, weights, sensitivity.data());

    const std::size_t K = band.curveRow.size();
    speed_.assign(K, 0.0);
    pointWeight_.assign(K, 0.0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        speed_[points[i]] += lengths[i] * sensitivity[i];
        pointWeight_[points[i]] += lengths[i];
    }
    loneRows_.clear();
    loneColumns_.clear();
    for (std::size_t j = 0; j < K; ++j) {
        if (pointWeight_[j] > 0.0) {
            speed_[j] /= pointWeight_[j];
        } else {
            loneRows_.push_back(band.curveRow[j]);
            loneColumns_.push_back(band.curveCol[j]);
        }
    }
    loneSpeed_.resize(loneRows_.size());
    model.sensitivity(loneRows_, loneColumns_, weights, loneSpeed_.data());
    for (std::size_t j = 0, i = 0; j < K; ++j)
        if (!(pointWeight_[j] > 0.0)) speed_[j] = loneSpeed_[i++];
}

}  // namespace lsgrav::inversion
