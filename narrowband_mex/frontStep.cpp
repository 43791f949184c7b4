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
    const bool read = runBandOperation(
        {names.module, NBstructForm::full, true}, prhs[0], plhs,
        [&](const mxNBcont& band) { bandStructure::checkPerturbation(hostArrayView(prhs[1]), band); },
        [&](mxNBcont& band) { return advanceFront(band, mxGetPr(prhs[1])); });
    if (!read) waitForCharacter();
}

}  // namespace

void frontStepEntry(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (tooFewInputs(nrhs, 2, "Syntax: NBstruct = frontStep(prevNBstruct,perturbation);\n")) return;
    runModule(names, [&] { stepFront(plhs, prhs); });
}

LSGRAV_MODULE_EXPORTS(frontStepEntry)
