// fieldFromLevel.cpp - the module entry: gcalc = fieldFromLevel(Psi, rhos, gridinfo[, cacheRinv3]),
// the gravity of the whole body, one station per column of Psi.
#include "GravCalcFast.h"
#include "gravityArguments.h"
#include "mexModule.h"
#include "seedGravityOutput.h"
#include "workers.h"

namespace {

// Too few inputs end in the syntax text; otherwise computeField runs under runModule. It reads Psi
// first, because the checks of gridinfo and the kernel cache take its grid, then creates the
// output and lets the routine write straight into it. A fourth argument selects the overload that
// takes a kernel cache.
const ModuleNames names = {"fieldFromLevel", "internal", "outOfMemory"};

void computeField(mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const gravityArguments::LevelGrid grid = gravityArguments::levelGrid(hostArrayView(prhs[0]));
    const double* rhos = gravityArguments::densities(hostArrayView(prhs[1]));
    const double* gridinfo = gravityArguments::gridinfo(hostArrayView(prhs[2]), grid);
    const bool cached = nrhs > 3;
    const double* cacheRinv3 =
        cached ? gravityArguments::kernelCache(hostArrayView(prhs[3]), grid, gridinfo) : nullptr;

    // gcalc points into plhs[0] itself, so nothing has to be copied back after the routine
    // returns.
    double* gcalc = seedGravityOutput(plhs, grid);
    const int maxThreads = lsgrav::parallel::threadLimit();
    const int status =
        cached ? GravCalcFast2D::GravCalc_LSfft(grid.gridSz, grid.Psi, rhos, gridinfo, cacheRinv3, gcalc,
                                                maxThreads)
               : GravCalcFast2D::GravCalc_LSfft(grid.gridSz, grid.Psi, rhos, gridinfo, gcalc, maxThreads);
    // A status above 0 is printed and raises no error here: the caller still receives the matrix
    // as the routine left it.
    reportGravityStatus(status, cached ? "C++:2D:GravCalc_LS precomp" : "C++:2D:GravCalc_LS", names.module);
}

}  // namespace

void fieldFromLevelEntry(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (tooFewInputs(nrhs, 3,
                     "Syntax: [gcalc] = fieldFromLevel(Psi,rhos,gridinfo);\n"
                     "or: [gcalc] = fieldFromLevel(Psi,rhos,gridinfo,cacheRinv3);\n"))
        return;
    runModule(names, [&] { computeField(plhs, nrhs, prhs); });
}

LSGRAV_MODULE_EXPORTS(fieldFromLevelEntry)
