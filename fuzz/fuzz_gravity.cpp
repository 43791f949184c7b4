// fuzz_gravity.cpp - libFuzzer target for the fieldFromLevel and fieldDeltaBand entries.
//
// Each input makes the arguments of one call through the stand-in host: a small grid,
// densities, a gridinfo drawn from ordinary and boundary values (spacings near the limits
// of doubles among them), a changed list and a kernel table, any of them replaced by an
// array of another class or shape. An entry either raises an error of its own module or
// returns N x 2 values; a result from moderate arguments with no station on a pixel centre
// must be finite. Nothing may stay alive in the host afterwards.
#include "bandStructures.h"
#include "entryCall.h"
#include "fuzzInputs.h"
#include "mex.h"
#include "moduleEntries.h"
#include "standinControl.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

// gridinfo with row and column coordinates that span the grid, the station line above it.
mxArray* gridinfoFor(FuzzedDataProvider& in, fuzzinputs::ValueMaker& make, int M, int N)
{
    const double rowSpacing = make.anyDouble(0.1, 50.0), columnSpacing = make.anyDouble(0.1, 50.0);
    const double r0 = make.anyDouble(-100.0, 100.0), c0 = make.anyDouble(-100.0, 100.0);
    const double lead = in.ConsumeFloatingPointInRange(-5.0, 5.0);
    const std::vector<double> g = {r0,
                                   r0 + rowSpacing * (M - 1),
                                   c0,
                                   c0 + columnSpacing * (N - 1),
                                   make.anyDouble(0.0, 100.0),
                                   0.0,
                                   c0 + lead,
                                   c0 + lead + columnSpacing * (N - 1)};
    return testsupport::doubleMatrix(g, 1, 8);
}

// True when a station lies on the centre of a pixel (the kernel is singular there) or the
// result may overflow: then non-finite values are allowed.
bool mayBeSingular(const fuzzinputs::ValueMaker& make, const mxArray* gridinfo)
{
    if (make.extremeValueMade() || !mxIsDouble(gridinfo) || mxGetNumberOfElements(gridinfo) < 8) return true;
    const double* g = mxGetPr(gridinfo);
    // The row distances of the pixels from the stations run from g[0] + g[4] to g[1] + g[4].
    return (g[0] + g[4]) * (g[1] + g[4]) <= 1e-12;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzinputs::prepareGravityFuzzer("fuzz_gravity");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    standin::reset();
    fuzzinputs::ValueMaker make(in);
    const bool delta = in.ConsumeBool();
    const int M = in.ConsumeIntegralInRange(1, 12), N = in.ConsumeIntegralInRange(1, 12);

    std::vector<mxArray*> args;
    if (delta) args.push_back(make.doubles(N, 2, -1.0, 1.0));  // prevValues
    if (delta) {
        std::vector<int> changed(in.ConsumeIntegralInRange(0, 6));
        for (int& k : changed) k = in.ConsumeIntegralInRange(-2, M * N + 1);
        args.push_back(testsupport::int32Matrix(changed, 1, changed.size()));
    }
    args.push_back(make.doubles(M, N, -2.0, 2.0));                                              // Psi
    args.push_back(make.doubles(1, in.ConsumeIntegralInRange<mwSize>(1, 3), -1000.0, 1000.0));  // rhos
    args.push_back(gridinfoFor(in, make, M, N));
    if (in.ConsumeBool())
        args.push_back(make.doubles(M, in.ConsumeIntegralInRange<mwSize>(0, 2 * N + 2), 0.0, 1.0));
    if (in.ConsumeProbability<double>() < 0.2) {
        const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, args.size() - 1);
        mxDestroyArray(args[at]);
        args[at] = make.strayArray();
    }
    const mxArray* gridinfo = args[delta ? 4 : 2];
    const std::size_t stations = mxGetN(args[delta ? 2 : 0]);  // one per column of the Psi given

    const std::vector<const mxArray*> inputs(args.begin(), args.end());
    const char* const module = delta ? "fieldDeltaBand" : "fieldFromLevel";
    testsupport::EntryCall call = testsupport::callEntry(delta ? fieldDeltaBandEntry : fieldFromLevelEntry,
                                                         inputs, testsupport::StandardOutput::passedThrough);
    fuzzinputs::checkGravityOutcome("fuzz_gravity", module, call, stations, !mayBeSingular(make, gridinfo));
    for (mxArray* a : args) mxDestroyArray(a);
    fuzzinputs::checkNothingLeftAlive("fuzz_gravity");
    return 0;
}
