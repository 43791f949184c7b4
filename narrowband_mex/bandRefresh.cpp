// bandRefresh.cpp - the entry of NBstruct = bandRefresh(prevNBstruct): the band rebuilt
// around the present zero level set, returned in the form without dt.
#include "moduleEntries.h"
#include "moduleRunner.h"
#include "narrowband2Dmex.h"

#include <memory>

namespace {

const char* const syntaxLine = "Syntax: NBstruct = bandRefresh(prevNBstruct);\n";
const ModuleNames names = {"bandRefresh", "engine", "engine"};

void refreshBand(mxArray* plhs[], const mxArray* prhs[])
{
    std::unique_ptr<mxNBcont> band;
    try {
        band = std::make_unique<mxNBcont>(prhs[0], NBstructForm::withoutDt);
    } catch (const char* text) {
        reportInputProblem(text, plhs);
        return;
    }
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
    if (nrhs < 1) {
        mexPrintf("%s", syntaxLine);
        return;
    }
    runModule(names, [&] { refreshBand(plhs, prhs); });
}
