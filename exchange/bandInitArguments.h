// bandInitArguments.h - the arguments of NBstruct = bandInit(Psi, bw, alpha, dt[, curvePts])
// checked on host-neutral views, and the first band built from them.
#ifndef LSGRAV_BANDINITARGUMENTS_H
#define LSGRAV_BANDINITARGUMENTS_H

#include "NBcont2D.h"
#include "argumentChecks.h"

/// The checked arguments of one call.
struct BandInitArguments {
    const double* psi = nullptr;
    int imgSz[2] = {0, 0};
    int bw = 0;
    double alpha = 0.0;
    double dt = 0.0;
    bool curvePtsGiven = false;
    const double* curvePts = nullptr;  ///< K x 2, column-major: rows first, then columns
    int numCurvePts = 0;
};

/// Checks every argument (curvePts null when not given); throws arguments::ArgumentError
/// with the reasons badPsi, badBw, badAlpha, badDt and badCurvePts.
BandInitArguments checkBandInitArguments(const arguments::ArrayView& Psi, const arguments::ArrayView& bw,
                                         const arguments::ArrayView& alpha, const arguments::ArrayView& dt,
                                         const arguments::ArrayView* curvePts);

/// Builds the band of a container sized for args (bw and imgSz): band values from Psi, dt,
/// and the given curve points, or without them the band's own zero crossings, so that a
/// front step can take the band as it stands.
void startBand(NBcont& band, const BandInitArguments& args);

#endif
