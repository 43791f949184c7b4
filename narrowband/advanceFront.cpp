// advanceFront.cpp - the four engine operations of a front step, in order.
#include "advanceFront.h"

namespace {

// Captureless lambdas convert to this plain function pointer, so operations with and without a
// perturbation argument share one call form.
struct FrontOperation {
    const char* label;
    int (*run)(NBcont& band, const double* perturbation);
};

// Order matters: outer layers copy speeds that layer 0 must already hold, and bandRefresh looks
// for zero crossings in the Psi that updatePsi has advanced.
const FrontOperation frontOperations[] = {
    {"C++:extendVelocityLayer0_OnCurveNN",
     [](NBcont& band, const double* perturbation) {
         return band.extendVelocityLayer0_OnCurveNN(perturbation);
     }},
    {"C++:extendVelocityLayersN_PureFMM",
     [](NBcont& band, const double*) { return band.extendVelocityLayersN_PureFMM(); }},
    {"C++:updatePsi", [](NBcont& band, const double*) { return band.updatePsi(); }},
    {"C++:bandRefresh", [](NBcont& band, const double*) { return band.bandRefresh(); }},
};

}  // namespace

FrontStepStatus advanceFront(NBcont& band, const double* perturbation)
{
    for (const FrontOperation& operation : frontOperations) {
        const int status = operation.run(band, perturbation);
        // Nothing is rolled back: a 3 from updatePsi returns {3, "C++:updatePsi"} with the band
        // not rebuilt.
        if (status != 0) return {status, operation.label};
    }
    return {};
}
