// frontStep.cpp - the entry of NBstruct = frontStep(prevNBstruct, perturbation): one time
// step of the zero level set, returned as a new band structure in its full form.
#include "advanceFront.h"
#include "moduleEntries.h"
#include "narrowband2Dmex.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

const char* const syntaxLine = "Syntax: NBstruct = frontStep(prevNBstruct,perturbation);\n";
const char* const engineErrorId = "lsgrav:frontStep:engine";

// The speeds are read by curve-point number, one per row of curvePts, so the data must
// hold that many finite values; a band with layer-0 pixels needs curve points to reach.
void checkPerturbation(const mxArray* perturbation, const mxNBcont& band)
{
    const std::size_t points = band.curveCol.size();
    if (band.headLocs[1] > 0 && points == 0) throw "curvePts must not be empty while layer 0 holds pixels";
    if (!mxIsDouble(perturbation) || mxIsComplex(perturbation) || mxIsSparse(perturbation) ||
        mxGetNumberOfElements(perturbation) < points)
        throw "perturbation must be a real double array with one value per curve point";
    const double* speed = mxGetPr(perturbation);
    for (std::size_t j = 0; j < points; ++j)
        if (!std::isfinite(speed[j])) throw "perturbation must hold finite values";
}

// The pause after a refused structure; standard input may be closed, then it returns.
void waitForCharacter()
{
    std::fputs("Enter character and press enter to continue: ", stdout);
    std::fflush(stdout);
    char answer;
    [[maybe_unused]] const int read = std::scanf("%c", &answer);
}

// Returns the error the host must raise; every container is gone when it returns.
ModuleError stepFront(mxArray* plhs[], const mxArray* prhs[])
{
    std::unique_ptr<mxNBcont> band;
    try {
        band = std::make_unique<mxNBcont>(prhs[0], NBstructForm::full);
        checkPerturbation(prhs[1], *band);
    } catch (const char* text) {
        band.reset();
        reportInputProblem(text, plhs);
        waitForCharacter();
        return {};
    } catch (...) {
        return moduleErrorFromException(engineErrorId);
    }

    try {
        const FrontStepStatus step = advanceFront(*band, mxGetPr(prhs[1]));
        if (step.status != 0) {
            plhs[0] = mxCreateDoubleMatrix(0, 0, mxREAL);
            reportEngineFailure(step.status, step.failedOperation, "frontStep");
            return {};
        }
        plhs[0] = band->convertCpp2Mex();
    } catch (...) {
        return moduleErrorFromException(engineErrorId);
    }
    return {};
}

}  // namespace

void frontStepEntry(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (nrhs < 2) {
        mexPrintf("%s", syntaxLine);
        return;
    }
    raiseModuleError(stepFront(plhs, prhs));
}
