// bandRefresh.cpp - the entry of NBstruct = bandRefresh(prevNBstruct): the band rebuilt
// around the present zero level set, returned in the form without dt.
#include "moduleEntries.h"
#include "narrowband2Dmex.h"

#include <memory>

namespace {

const char* const syntaxLine = "Syntax: NBstruct = bandRefresh(prevNBstruct);\n";
const char* const engineErrorId = "lsgrav:bandRefresh:engine";

// Returns the error the host must raise; every container is gone when it returns.
ModuleError refreshBand(mxArray* plhs[], const mxArray* prhs[])
{
    std::unique_ptr<mxNBcont> band;
    try {
        band = std::make_unique<mxNBcont>(prhs[0], NBstructForm::withoutDt);
    } catch (const char* text) {
        reportInputProblem(text, plhs);
        return {};
    } catch (...) {
        return moduleErrorFromException(engineErrorId);
    }

    try {
        const int status = band->bandRefresh();
        if (status != 0) {
            reportEngineFailure(status, "C++:bandRefresh", "bandRefresh");
            return {};
        }
        plhs[0] = band->convertCpp2Mex();
    } catch (...) {
        return moduleErrorFromException(engineErrorId);
    }
    return {};
}

}  // namespace

void bandRefreshEntry(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (nrhs < 1) {
        mexPrintf("%s", syntaxLine);
        return;
    }
    raiseModuleError(refreshBand(plhs, prhs));
}
