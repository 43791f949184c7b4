// fieldDeltaBand.cpp - the module entry:
// gcalc = fieldDeltaBand(prevValues, changedList, Psi, rhos, gridinfo[, cacheRinv3]),
// prevValues updated for the pixels in changedList, one station per column of Psi.
// The sixth argument is accepted for compatibility and never read.
#include <vector>

#include "GravCalcFast.h"
#include "gravityArgs.h"
#include "moduleEntries.h"

void fieldDeltaBandEntry(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const char* module = "fieldDeltaBand";
    if (nrhs <= 4) {
        mexPrintf("Syntax: [gcalc] = fieldDeltaBand(prevValues,changedList,Psi,rhos,gridinfo);\n");
        mexPrintf("or: [gcalc] = fieldDeltaBand(prevValues,changedList,Psi,rhos,gridinfo,cacheRinv3);\n");
        return;
    }
    const gravityArgs::LevelGrid grid = gravityArgs::requireLevelGrid(module, prhs[2]);
    const double* prevValues = gravityArgs::requirePreviousValues(module, prhs[0], grid);
    const gravityArgs::PixelList changed = gravityArgs::requirePixelList(module, prhs[1], grid);
    const double* rhos = gravityArgs::requireDensities(module, prhs[3]);
    const double* gridinfo = gravityArgs::requireGridinfo(module, prhs[4]);

    const int S = grid.gridSz[2];
    plhs[0] = mxCreateDoubleMatrix(S, 2, mxREAL);
    double* gcalc = mxGetPr(plhs[0]);
    // The list lives inside the computation, so it is gone before any error is raised.
    const int status = gravityArgs::runReportingExceptions(module, [&] {
        const int maxThreads = GravCalcFast2D::threadLimit();
        const std::vector<int> changedList(changed.entries, changed.entries + changed.count);
        return GravCalcFast2D::updateGravCalc_NBparallel(prevValues, changedList, grid.gridSz, grid.Psi,
                                                         rhos, gridinfo, gcalc, maxThreads);
    });
    if (status > 0) {
        if (nrhs > 5)
            mexPrintf("ERROR %d in C++:fieldDeltaBand precomp from fieldDeltaBand\n", status);
        else
            mexPrintf("ERROR %d in C++:fieldDeltaBand from fieldDeltaBand\n", status);
    }
}
