// frontStep.cpp - the entry of NBstruct = frontStep(prevNBstruct, perturbation): one time
// step of the zero level set, returned as a new band structure in its full form.
#include "NBcont2D.h"
#include "mexModule.h"
#include "narrowband2Dmex.h"

#include <cstdio>

namespace {

const ModuleNames names = {"frontStep", "engine", "engine"};

// The pause after a refused structure, so that the reason stays on the screen of a loop
// that would otherwise scroll it away; standard input may be closed, then it returns.
void waitForCharacter()
{
    std::fputs("Enter character and press enter to continue: ", stdout);
    std::fflush(stdout);
    char answer;
    [[maybe_unused]] const int read = std::scanf("%c", &answer);
}

void stepFront(mxArray* plhs[], const mxArray* prhs[])
{
    const auto band = readBandOrReport(prhs[0], NBstructForm::full, plhs, [&](const mxNBcont& read) {
        bandStructure::checkPerturbation(hostArrayView(prhs[1]), read);
    });
    if (!band) {
        waitForCharacter();
        return;
    }
    const FrontStepStatus step = advanceFront(*band, mxGetPr(prhs[1]));
    if (step.status != 0) {
        plhs[0] = mxCreateDoubleMatrix(0, 0, mxREAL);
        reportEngineFailure(step.status, step.failedOperation, names.module);
        return;
    }
    plhs[0] = band->convertCpp2Mex();
}

}  // namespace

void frontStepEntry(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (tooFewInputs(nrhs, 2, "Syntax: NBstruct = frontStep(prevNBstruct,perturbation);\n")) return;
    runModule(names, [&] { stepFront(plhs, prhs); });
}

LSGRAV_MODULE_EXPORTS(frontStepEntry)
