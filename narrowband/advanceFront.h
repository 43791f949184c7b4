// advanceFront.h - one whole front step of the narrow-band engine.
#ifndef LSGRAV_ADVANCEFRONT_H
#define LSGRAV_ADVANCEFRONT_H

#include "NBcont2D.h"

/// The outcome of one front step: status 0, or the status and label of the first
/// operation that returned a non-zero one.
struct FrontStepStatus {
    int status = 0;
    const char* failedOperation = nullptr;  ///< e.g. "C++:updatePsi"; null when status is 0
};

/// One time step of the zero level set: every layer-0 pixel takes the speed of its nearest
/// curve point (perturbation[j] for curve point j, one value per point), the outer layers copy
/// their parent's speed, Psi advances over the band (largest change 2*dt, state changes
/// appended to changedInd) and the band is rebuilt around the new zero level set.
/// Stops at the first operation with a non-zero status; throws the engine's texts.
FrontStepStatus advanceFront(NBcont& band, const double* perturbation);

#endif
