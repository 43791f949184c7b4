// fieldDeltaBand.cpp - the module entry:
// gcalc = fieldDeltaBand(prevValues, changedList, Psi, rhos, gridinfo[, cacheRinv3]),
// prevValues updated for the pixels in changedList, one station per column of Psi.
// The sixth argument, the kernel table, is taken and not read: the update sums the kernel
// in closed form.
#include "GravCalcFast.h"
#include "gravityArguments.h"
#include "mexModule.h"
#include "workers.h"

#include <vector>

namespace {

const ModuleNames names = {"fieldDeltaBand", "internal", "outOfMemory"};

void updateField(mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const gravityArguments::LevelGrid grid = gravityArguments::levelGrid(hostArrayView(prhs[2]));
    const double* prevValues = gravityArguments::previousValues(hostArrayView(prhs[0]), grid);
    const gravityArguments::PixelList changed = gravityArguments::pixelList(hostArrayView(prhs[1]), grid);
    const double* rhos = gravityArguments::densities(hostArrayView(prhs[3]));
    const double* gridinfo = gravityArguments::gridinfo(hostArrayView(prhs[4]), grid);

    const int S = grid.gridSz[2];
    plhs[0] = mxCreateDoubleMatrix(S, 2, mxREAL);
    double* gcalc = mxGetPr(plhs[0]);
    const int maxThreads = lsgrav::parallel::threadLimit();
    const std::vector<int> changedList(changed.entries, changed.entries + changed.count);
    const int status = GravCalcFast2D::updateGravCalc_NBparallel(prevValues, changedList, grid.gridSz,
                                                                 grid.Psi, rhos, gridinfo, gcalc, maxThreads);
    if (status > 0)
        mexPrintf(nrhs > 5 ? "ERROR %d in C++:fieldDeltaBand precomp from fieldDeltaBand\n"
                           : "ERROR %d in C++:fieldDeltaBand from fieldDeltaBand\n",
                  status);
}

}  // namespace

void fieldDeltaBandEntry(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (tooFewInputs(nrhs, 5,
                     "Syntax: [gcalc] = fieldDeltaBand(prevValues,changedList,Psi,rhos,gridinfo);\n"
                     "or: [gcalc] = fieldDeltaBand(prevValues,changedList,Psi,rhos,gridinfo,cacheRinv3);\n"))
        return;
    runModule(names, [&] { updateField(plhs, nrhs, prhs); });
}

LSGRAV_MODULE_EXPORTS(fieldDeltaBandEntry)
