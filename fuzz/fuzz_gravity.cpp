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

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_gravity: %s\n", what);
    std::abort();
}

// Set when a value outside the moderate range was made: the sums may then overflow.
bool extremeValueMade = false;

double anyDouble(FuzzedDataProvider& in, double lo, double hi)
{
    // clang-format off
    const double values[] = {0.0, -0.0, 1.0, -1.0, 1e-300, -1e-300, 1e-160, 1e160, 1e300, -1e300, 1.7e308,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    // clang-format on
    if (in.ConsumeProbability<double>() > 0.1) return in.ConsumeFloatingPointInRange(lo, hi);
    extremeValueMade = true;
    return in.PickValueInArray(values);
}

mxArray* doubles(FuzzedDataProvider& in, mwSize m, mwSize n, double lo, double hi)
{
    mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
    for (std::size_t k = 0; k < mxGetNumberOfElements(a); ++k) mxGetPr(a)[k] = anyDouble(in, lo, hi);
    return a;
}

// An array of another class or shape than expected.
mxArray* strayArray(FuzzedDataProvider& in)
{
    const mwSize m = in.ConsumeIntegralInRange<mwSize>(0, 4), n = in.ConsumeIntegralInRange<mwSize>(0, 4);
    switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0: return mxCreateDoubleMatrix(m, n, mxCOMPLEX);
    case 1: return mxCreateNumericMatrix(m, n, mxSINGLE_CLASS, mxREAL);
    case 2: return mxCreateLogicalMatrix(m, n);
    case 3: return mxCreateSparse(m, n, 1, mxREAL);
    case 4: return mxCreateCellMatrix(m, n);
    default: return doubles(in, m, n, -10.0, 10.0);
    }
}

// gridinfo with row and column coordinates that span the grid, the station line above it.
mxArray* gridinfoFor(FuzzedDataProvider& in, int M, int N)
{
    const double rowSpacing = anyDouble(in, 0.1, 50.0), columnSpacing = anyDouble(in, 0.1, 50.0);
    const double r0 = anyDouble(in, -100.0, 100.0), c0 = anyDouble(in, -100.0, 100.0);
    const double lead = in.ConsumeFloatingPointInRange(-5.0, 5.0);
    const std::vector<double> g = {r0, r0 + rowSpacing * (M - 1), c0, c0 + columnSpacing * (N - 1),
                                   anyDouble(in, 0.0, 100.0), 0.0, c0 + lead, c0 + lead + columnSpacing * (N - 1)};
    return testsupport::doubleMatrix(g, 1, 8);
}

// True when a station lies on the centre of a pixel (the kernel is singular there) or the
// result may overflow: then non-finite values are allowed.
bool mayBeSingular(const mxArray* gridinfo)
{
    if (extremeValueMade || !mxIsDouble(gridinfo) || mxGetNumberOfElements(gridinfo) < 8) return true;
    const double* g = mxGetPr(gridinfo);
    // The row distances of the pixels from the stations run from g[0] + g[4] to g[1] + g[4].
    return (g[0] + g[4]) * (g[1] + g[4]) <= 1e-12;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("LSGRAV_NUM_THREADS", "1", 1);
    if (!std::freopen("/dev/null", "w", stdout)) fail("cannot silence stdio");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    standin::reset();
    extremeValueMade = false;
    const bool delta = in.ConsumeBool();
    const int M = in.ConsumeIntegralInRange(1, 12), N = in.ConsumeIntegralInRange(1, 12);

    std::vector<mxArray*> args;
    if (delta) args.push_back(doubles(in, N, 2, -1.0, 1.0));  // prevValues
    if (delta) {
        std::vector<int> changed(in.ConsumeIntegralInRange(0, 6));
        for (int& k : changed) k = in.ConsumeIntegralInRange(-2, M * N + 1);
        args.push_back(testsupport::int32Matrix(changed, 1, changed.size()));
    }
    args.push_back(doubles(in, M, N, -2.0, 2.0));  // Psi
    args.push_back(doubles(in, 1, in.ConsumeIntegralInRange<mwSize>(1, 3), -1000.0, 1000.0));  // rhos
    args.push_back(gridinfoFor(in, M, N));
    if (in.ConsumeBool()) args.push_back(doubles(in, M, in.ConsumeIntegralInRange<mwSize>(0, 2 * N + 2), 0.0, 1.0));
    if (in.ConsumeProbability<double>() < 0.2) {
        const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, args.size() - 1);
        mxDestroyArray(args[at]);
        args[at] = strayArray(in);
        extremeValueMade = true;
    }
    const mxArray* gridinfo = args[delta ? 4 : 2];
    const std::size_t stations = mxGetN(args[delta ? 2 : 0]);  // one per column of the Psi given

    const std::vector<const mxArray*> inputs(args.begin(), args.end());
    const char* const module = delta ? "fieldDeltaBand" : "fieldFromLevel";
    const testsupport::EntryCall call = testsupport::callEntry(delta ? fieldDeltaBandEntry : fieldFromLevelEntry,
                                                               inputs, testsupport::StandardOutput::passedThrough);
    if (!call.hostErrorId.empty()) {
        if (call.hostErrorId.rfind(std::string("lsgrav:") + module + ":", 0) != 0) fail("an error of another module");
        if (call.result) fail("a result beside an error");
    } else {
        if (!call.result || mxGetM(call.result) != stations || mxGetN(call.result) != 2)
            fail("a result that is not N x 2");
        if (!mayBeSingular(gridinfo))
            for (std::size_t k = 0; k < 2 * stations; ++k)
                if (!std::isfinite(mxGetPr(call.result)[k])) fail("a non-finite value from moderate arguments");
        mxDestroyArray(call.result);
    }
    for (mxArray* a : args) mxDestroyArray(a);
    if (standin::liveAllocations() != 0) fail("host storage left alive after a call");
    standin::reset();
    return 0;
}
