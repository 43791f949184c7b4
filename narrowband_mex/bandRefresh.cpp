// bandRefresh.cpp - the entry of NBstruct = bandRefresh(prevNBstruct): the band rebuilt
// around the present zero level set, returned in the form without dt.
#include "mexModule.h"
#include "narrowband2Dmex.h"

namespace {

const ModuleNames names = {"bandRefresh", "engine", "engine"};

void refreshBand(mxArray* plhs[], const mxArray* prhs[])
{
    runBandOperation({names.module, NBstructForm::withoutDt, false}, prhs[0], plhs, {}, [](mxNBcont& band) {
        return FrontStepStatus{band.bandRefresh(), "C++:bandRefresh"};
    });
}

}  // namespace

void bandRefreshEntry(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (tooFewInputs(nrhs, 1, "Syntax: NBstruct = bandRefresh(prevNBstruct);\n")) return;
    runModule(names, [&] { refreshBand(plhs, prhs); });
}

LSGRAV_MODULE_EXPORTS(bandRefreshEntry)
