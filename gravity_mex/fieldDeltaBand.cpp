// fieldDeltaBand.cpp - the module entry:
// gcalc = fieldDeltaBand(prevValues, changedList, Psi, rhos, gridinfo[, cacheRinv3]),
// prevValues updated for the pixels in changedList, one station per column of Psi.
// The sixth argument, the kernel table, is taken and not read: the update sums the kernel
// in closed form.
#include "GravCalcFast.h"
#include "gravityArguments.h"
#include "mexModule.h"
#include "seedGravityOutput.h"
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

    double* gcalc = seedGravityOutput(plhs, grid);
    const int maxThreads = lsgrav::parallel::threadLimit();
    const std::vector<int> changedList(changed.entries, changed.entries + changed.count);
    const int status = GravCalcFast2D::updateGravCalc_NBparallel(prevValues, changedList, grid.gridSz,
                                                                 grid.Psi, rhos, gridinfo, gcalc, maxThreads);
    reportGravityStatus(status, nrhs > 5 ? "C++:fieldDeltaBand precomp" : "C++:fieldDeltaBand", names.module);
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
