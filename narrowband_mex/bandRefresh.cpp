// bandRefresh.cpp - the entry of NBstruct = bandRefresh(prevNBstruct): the band rebuilt
// around the present zero level set, returned in the form without dt.
#include "mexModule.h"
#include "narrowband2Dmex.h"

namespace {

const ModuleNames names = {"bandRefresh", "engine", "engine"};

void refreshBand(mxArray* plhs[], const mxArray* prhs[])
{
    const auto band = readBandOrReport(prhs[0], NBstructForm::withoutDt, plhs);
    if (!band) return;
    const int status = band->bandRefresh();
    if (status != 0) {
        reportEngineFailure(status, "C++:bandRefresh", names.module);
        return;
    }
    plhs[0] = band->convertCpp2Mex();
}

}  // namespace

void bandRefreshEntry(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (tooFewInputs(nrhs, 1, "Syntax: NBstruct = bandRefresh(prevNBstruct);\n")) return;
    runModule(names, [&] { refreshBand(plhs, prhs); });
}

LSGRAV_MODULE_EXPORTS(bandRefreshEntry)
