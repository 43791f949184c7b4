// bandInit.cpp - the module bandInit: the first band structure of an inversion, built
// from a bare level-set grid, ready for frontStep and bandRefresh.
//
// NBstruct = bandInit(Psi, bw, alpha, dt[, curvePts])
//
// Unlike the other level-set modules this one checks every argument and reports a bad
// one as a host error that names it; nothing reaches the engine unchecked.
#include "bandInitArguments.h"
#include "mexModule.h"
#include "narrowband2Dmex.h"

namespace {

const ModuleNames names = {"bandInit", "failed", "failed"};

void initialiseBand(mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const arguments::ArrayView curvePts = nrhs > 4 ? hostArrayView(prhs[4]) : arguments::ArrayView();
    const BandInitArguments args =
        checkBandInitArguments(hostArrayView(prhs[0]), hostArrayView(prhs[1]), hostArrayView(prhs[2]),
                               hostArrayView(prhs[3]), nrhs > 4 ? &curvePts : nullptr);
    mxNBcont band(args.bw, args.imgSz, args.alpha);
    startBand(band, args);
    plhs[0] = band.convertCpp2Mex();
}

}  // namespace

void bandInitEntry(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (tooFewInputs(nrhs, 4, "Syntax: NBstruct = bandInit(Psi,bw,alpha,dt[,curvePts]);\n")) return;
    runModule(names, [&] { initialiseBand(plhs, nrhs, prhs); });
}

LSGRAV_MODULE_EXPORTS(bandInitEntry)
