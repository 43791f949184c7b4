// fieldFromLevel.cpp - the module entry: gcalc = fieldFromLevel(Psi, rhos, gridinfo[, cacheRinv3]),
// the gravity of the whole body, one station per column of Psi.
#include "GravCalcFast.h"
#include "gravityArgs.h"
#include "moduleEntries.h"

// Turns the host's arguments into one evaluation of the whole body. The checks run first because
// they may raise a host error, and the cache check relies on the grid and gridinfo already
// accepted. The result is then allocated and the kernel fills it in place, a fourth argument
// choosing the overload that reads the cache. With too few arguments the syntax is printed and
// plhs[0] stays unset.
void fieldFromLevelEntry(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const char* module = "fieldFromLevel";
    if (nrhs <= 2) {
        mexPrintf("Syntax: [gcalc] = fieldFromLevel(Psi,rhos,gridinfo);\n");
        mexPrintf("or: [gcalc] = fieldFromLevel(Psi,rhos,gridinfo,cacheRinv3);\n");
        return;
    }
    const gravityArgs::LevelGrid grid = gravityArgs::requireLevelGrid(module, prhs[0]);
    const double* rhos = gravityArgs::requireDensities(module, prhs[1]);
    const double* gridinfo = gravityArgs::requireGridinfo(module, prhs[2]);
    const bool cached = nrhs > 3;
    const double* cacheRinv3 =
        cached ? gravityArgs::requireKernelCache(module, prhs[3], grid, gridinfo) : nullptr;

    // The station count equals Psi's column count, so a 50 x 80 Psi gives an 80 x 2 result.
    const int S = grid.gridSz[2];
    plhs[0] = mxCreateDoubleMatrix(S, 2, mxREAL);
    double* gcalc = mxGetPr(plhs[0]);
    const int status = gravityArgs::runReportingExceptions(module, [&] {
        const int maxThreads = GravCalcFast2D::threadLimit();
        return cached ? GravCalcFast2D::GravCalc_LSfft(grid.gridSz, grid.Psi, rhos, gridinfo, cacheRinv3,
                                                        gcalc, maxThreads)
                      : GravCalcFast2D::GravCalc_LSfft(grid.gridSz, grid.Psi, rhos, gridinfo, gcalc,
                                                        maxThreads);
    });
    // Exceptions have already become host errors; a positive status is only printed, and gcalc is
    // still returned.
    if (status > 0) {
        if (cached)
            mexPrintf("ERROR %d in C++:2D:GravCalc_LS precomp from fieldFromLevel\n", status);
        else
            mexPrintf("ERROR %d in C++:2D:GravCalc_LS from fieldFromLevel\n", status);
    }
}
