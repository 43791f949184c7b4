// RampSpeed.h - the speed of a front step under fractional coverage: the exact derivative
// of the weighted misfit for a move at each curve point, from the cells of the coverage ramp
// that the move changes.
#ifndef LSGRAV_RAMPSPEED_H
#define LSGRAV_RAMPSPEED_H

#include <vector>

#include "ForwardModel.h"
#include "NBcont2D.h"

namespace lsgrav::inversion {

/// A step moves a band cell by the speed of its nearest curve point (layer 0) or of its
/// parent (outer layers) times the upwind length of the gradient of Psi; a ramp cell
/// (|Psi| <= 1/2) changes its coverage by that much. For a speed v_j at curve point j,
/// 1/2 chi2 changes at first order by -sum over the ramp cells i it moves of
/// lengths[i] * v_j * sensitivity[i], sensitivity[i] being the residual-weighted
/// attraction of the whole cell i. speed()[j] is that sum per unit of moved area: the
/// length-weighted mean of the sensitivities of its ramp cells, or, for a point that moves
/// no ramp cell, the weighted attraction of one cell centred on the point.
class RampSpeed {
public:
    /// For band (its curve points set; the nearest curve points of layer 0 are found anew),
    /// derivatives its first differences (helperCalcFirstDerivs) and weights the S x 2
    /// residuals divided by the variances.
    void compute(ForwardModel& model, NBcont& band, const DerivativeSet& derivatives, const double* weights);

    const std::vector<double>& speed() const { return speed_; }
    // The ramp cells, in band order: band position, row and column, the curve point whose
    // speed moves it, the upwind gradient length for an outward move, the sensitivity.
    std::vector<int> positions, points;
    std::vector<double> rows, columns, lengths, sensitivity;

private:
    std::vector<double> speed_, pointWeight_, loneRows_, loneColumns_, loneSpeed_;
};

}  // namespace lsgrav::inversion

#endif
