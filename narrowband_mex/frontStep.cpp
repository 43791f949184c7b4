// frontStep.cpp - the entry of NBstruct = frontStep(prevNBstruct, perturbation): one time
// step of the zero level set, returned as a new band structure in its full form.
#include "advanceFront.h"
#include "hostArrayView.h"
#include "moduleEntries.h"
#include "moduleRunner.h"
#include "narrowband2Dmex.h"

#include <cstdio>
#include <memory>

namespace {

const char* const syntaxLine = "Syntax: NBstruct = frontStep(prevNBstruct,perturbation);\n";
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
    std::unique_ptr<mxNBcont> band;
    try {
        band = std::make_unique<mxNBcont>(prhs[0], NBstructForm::full);
        bandStructure::checkPerturbation(hostArrayView(prhs[1]), *band);
    } catch (const char* text) {
        band.reset();
        reportInputProblem(text, plhs);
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
    if (nrhs < 2) {
        mexPrintf("%s", syntaxLine);
        return;
    }
    runModule(names, [&] { stepFront(plhs, prhs); });
}
