// weightedData.h - a survey's data as the inversion weighs them, and its masks, checked once
// for every user: the loop and the start from the data.
#ifndef LSGRAV_WEIGHTEDDATA_H
#define LSGRAV_WEIGHTEDDATA_H

#include <vector>

#include "Inversion.h"

namespace lsgrav::inversion {

/// S x 2 column-major [gz gx]: gz of station s at s, gx at S + s.
struct WeightedData {
    std::vector<double> observed;         ///< 0 where left out (NaN) or not given
    std::vector<double> inverseVariance;  ///< 1 / sigma^2; 0 where left out or not given
    int used = 0;                         ///< data that are not NaN
};

/// Checks observed (S x 1 gz or S x 2 [gz gx], finite or NaN) and sigma (one value or one per
/// datum, finite, > 0, 1/sigma^2 finite, where the datum is not NaN) and weighs them; throws arguments::ArgumentError with
/// reason sizesDisagree, badSigma, badObserved or noData.
WeightedData weightedData(MatrixView observed, MatrixView sigma, int stations);

/// The cells of a mask (empty when none is given), checked to be rows x columns like the
/// section; throws arguments::ArgumentError with reason badMask.
std::vector<unsigned char> maskCells(MaskView mask, const char* name, int rows, int columns);

}  // namespace lsgrav::inversion

#endif
