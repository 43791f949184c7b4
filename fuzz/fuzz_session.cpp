// fuzz_session.cpp - libFuzzer target for the inversion's module entry (lsgravInvertSession)
// through the stand-in host, with the arguments lsgravInvert.m hands it.
//
// Each input makes one small problem as host arrays: observed data, stations, a section
// struct, a contrast, a start, sigma, two masks and the options struct (the model among them).
// Now and then one of them arrives in another class or storage of the same shape (sparse
// double or logical, int32, uint8, single, complex, logical, a text), as a user's
// variables do, or a struct field goes missing. The entry must refuse with an error of
// lsgravInvert and no result (nothing read out of bounds: the sanitizers watch), or open a
// session that runs to a stop reason and returns a result, with finite data and chi^2
// when the values are moderate. Closing the session releases the module, and nothing stays
// alive in the host.
#include "entryCall.h"
#include "fuzzInputs.h"
#include "mex.h"
#include "moduleEntries.h"
#include "standinControl.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

const char* const target = "fuzz_session";
using fuzzinputs::fail;

enum Argument { observed, stations, section, contrast, startPsi, sigma, outside, inside, options, count };

// The array in another class or storage, of the same shape; its values are whatever the
// class holds (zeros, or the first value for a sparse one).
mxArray* otherClass(FuzzedDataProvider& in, const mxArray* like)
{
    const mwSize m = static_cast<mwSize>(mxGetM(like)), n = static_cast<mwSize>(mxGetN(like));
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0: {
        mxArray* a = mxCreateSparse(m, n, 1, mxREAL);
        mxGetPr(a)[0] = 1.0;
        return a;
    }
    case 1: {
        mxArray* a = mxCreateSparseLogicalMatrix(m, n, 1);
        *static_cast<mxLogical*>(mxGetData(a)) = 1;
        return a;
    }
    case 2: return mxCreateNumericMatrix(m, n, mxINT32_CLASS, mxREAL);
    case 3: return mxCreateNumericMatrix(m, n, mxUINT8_CLASS, mxREAL);
    case 4: return mxCreateNumericMatrix(m, n, mxSINGLE_CLASS, mxREAL);
    case 5: return mxCreateDoubleMatrix(m, n, mxCOMPLEX);
    case 6: return mxCreateLogicalMatrix(m, n);
    default: return mxCreateString("physical");
    }
}

mxArray* sectionStruct(int M, int N, double cell)
{
    const char* names[] = {"rows", "columns", "z0", "dz", "x0", "dx"};
    mxArray* s = mxCreateStructMatrix(1, 1, 6, names);
    const double values[] = {static_cast<double>(M), static_cast<double>(N), cell / 2, cell, cell / 2, cell};
    for (int i = 0; i < 6; ++i) mxSetField(s, 0, names[i], mxCreateDoubleScalar(values[i]));
    return s;
}

mxArray* optionsStruct(FuzzedDataProvider& in, fuzzinputs::ValueMaker& make, bool seed)
{
    const char* names[] = {"alpha",   "bw",       "maxIterations", "targetChi2", "dt",   "resync",
                           "verbose", "coverage", "tolerance",     "strike",     "model"};
    constexpr int fields = sizeof names / sizeof *names;
    mxArray* s = mxCreateStructMatrix(1, 1, fields, names);
    const double infinity = std::numeric_limits<double>::infinity();
    const double values[] = {make.anyDouble(0.0, 1.0),
                             static_cast<double>(in.ConsumeIntegralInRange(2, 4)),
                             static_cast<double>(in.ConsumeIntegralInRange(0, 6)),
                             make.anyDouble(0.1, 10.0),
                             make.anyDouble(0.05, 1.0),
                             static_cast<double>(in.ConsumeIntegralInRange(1, 5)),
                             0.0,
                             0.0,
                             make.anyDouble(0.0, 0.01),
                             seed || in.ConsumeBool() ? infinity : make.anyDouble(10.0, 1000.0)};
    for (int i = 0; i < 10; ++i) mxSetField(s, 0, names[i], mxCreateDoubleScalar(values[i]));
    if (in.ConsumeBool()) mxSetField(s, 0, "targetChi2", mxCreateDoubleMatrix(0, 0, mxREAL));
    mxSetField(s, 0, "verbose", mxCreateLogicalScalar(false));
    const char* coverages[] = {"binary", "fractional"};
    mxSetField(s, 0, "coverage",
               seed || in.ConsumeBool() ? mxCreateDoubleMatrix(0, 0, mxREAL)
                                        : mxCreateString(in.PickValueInArray(coverages)));
    mxSetField(s, 0, "model", mxCreateString(seed ? "seed" : "physical"));
    if (in.ConsumeProbability<double>() < 0.03) {
        make.markExtreme();
        mxRemoveField(s, in.ConsumeIntegralInRange(0, fields - 1));
    }
    return s;
}

mxArray* mask(FuzzedDataProvider& in, int M, int N, double share)
{
    if (in.ConsumeBool()) return mxCreateLogicalMatrix(0, 0);
    mxArray* a = mxCreateLogicalMatrix(M, N);
    for (int k = 0; k < M * N; ++k)
        static_cast<mxLogical*>(mxGetData(a))[k] = in.ConsumeProbability<double>() < share;
    return a;
}

// One call of the entry; the arguments stay the caller's.
testsupport::EntryCall call(const std::vector<const mxArray*>& inputs)
{
    return testsupport::callEntry(lsgravInvertSessionEntry, inputs,
                                  testsupport::StandardOutput::passedThrough);
}

// A command with numbers after it (the id, the seconds or the data columns).
testsupport::EntryCall command(const char* name, const std::vector<double>& numbers = {})
{
    std::vector<mxArray*> arrays{mxCreateString(name)};
    for (double v : numbers) arrays.push_back(mxCreateDoubleScalar(v));
    testsupport::EntryCall c = call(std::vector<const mxArray*>(arrays.begin(), arrays.end()));
    for (mxArray* a : arrays) mxDestroyArray(a);
    return c;
}

bool allFinite(const mxArray* a)
{
    if (a == nullptr || !mxIsDouble(a)) return false;
    for (std::size_t k = 0; k < mxGetNumberOfElements(a); ++k)
        if (!std::isfinite(mxGetPr(a)[k])) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzinputs::prepareGravityFuzzer(target);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    standin::reset();
    fuzzinputs::ValueMaker make(in);
    const bool seed = in.ConsumeProbability<double>() < 0.2;
    const int M = in.ConsumeIntegralInRange(2, 10), N = in.ConsumeIntegralInRange(2, 10);
    const double cell = make.anyDouble(1.0, 50.0);
    const double span = std::isfinite(cell) && cell >= 1.0 && cell <= 50.0 ? cell : 1.0;
    const int S = seed ? N : in.ConsumeIntegralInRange(1, 8);
    const int components = in.ConsumeBool() ? 2 : 1;

    std::vector<mxArray*> args(count, nullptr);
    args[observed] = make.doubles(S, components, -2.0, 2.0);
    if (in.ConsumeProbability<double>() < 0.05) mxGetPr(args[observed])[0] = NAN;
    if (seed) {
        args[stations] = mxCreateDoubleMatrix(0, 0, mxREAL);
        const double gridinfo[8] = {span / 2, span * (M - 0.5), 0.0, span * (N - 1), 0.0, 0.0,
                                    0.0,      span * (N - 1)};
        args[section] = mxCreateDoubleMatrix(1, 8, mxREAL);
        std::memcpy(mxGetPr(args[section]), gridinfo, sizeof gridinfo);
    } else {
        args[stations] = mxCreateDoubleMatrix(S, 2, mxREAL);
        for (int s = 0; s < S; ++s) {
            mxGetPr(args[stations])[s] = make.anyDouble(-2.0 * span, (N + 2) * span);
            mxGetPr(args[stations])[S + s] = make.anyDouble(-3.0 * span, span * M);
        }
        args[section] = sectionStruct(M, N, cell);
    }
    args[contrast] = mxCreateDoubleScalar(make.anyDouble(-800.0, 800.0));
    args[startPsi] = make.doubles(M, N, -3.0, 3.0);
    args[sigma] = in.ConsumeBool() ? make.doubles(S, components, 1e-3, 0.5) : make.doubles(1, 1, 1e-3, 0.5);
    args[outside] = mask(in, M, N, 0.1);
    args[inside] = mask(in, M, N, 0.05);
    args[options] = optionsStruct(in, make, seed);
    if (in.ConsumeProbability<double>() < 0.3) {
        const int at = in.ConsumeIntegralInRange(0, count - 2);  // every array argument
        if (!mxIsStruct(args[at])) {
            mxArray* other = otherClass(in, args[at]);
            mxDestroyArray(args[at]);
            args[at] = other;
        }
    }

    testsupport::EntryCall reserved = command("reserve");
    if (!reserved.hostErrorId.empty() || reserved.result == nullptr) fail(target, "reserve failed");
    const double id = mxGetScalar(reserved.result);
    mxDestroyArray(reserved.result);

    mxArray* openText = mxCreateString("open");
    mxArray* idArray = mxCreateDoubleScalar(id);
    std::vector<const mxArray*> inputs{openText, idArray};
    inputs.insert(inputs.end(), args.begin(), args.end());
    testsupport::EntryCall opened = call(inputs);
    mxDestroyArray(openText);
    mxDestroyArray(idArray);
    for (mxArray* a : args) mxDestroyArray(a);

    if (!opened.hostErrorId.empty()) {
        if (opened.hostErrorId.rfind("lsgrav:lsgravInvert:", 0) != 0)
            fail(target, "an error of another module");
        if (opened.result) fail(target, "a result beside an error");
        if (standin::moduleLocks() != 0) fail(target, "a refused open holds the module");
        fuzzinputs::checkNothingLeftAlive(target);
        return 0;
    }
    bool stopped = false;
    for (int chunk = 0; chunk < 100 && !stopped; ++chunk) {
        testsupport::EntryCall ran = command("run", {id, 10.0});
        if (!ran.hostErrorId.empty()) {
            if (ran.hostErrorId.rfind("lsgrav:lsgravInvert:", 0) != 0)
                fail(target, "a run error of another module");
            if (!make.extremeValueMade()) fail(target, "a moderate problem failed in its run");
            break;
        }
        stopped = mxGetScalar(ran.result) != 0.0;
        mxDestroyArray(ran.result);
    }
    testsupport::EntryCall result = command("result", {id, static_cast<double>(components)});
    if (!result.hostErrorId.empty() || result.result == nullptr)
        fail(target, "no result from an open session");
    if (!make.extremeValueMade() && !(allFinite(mxGetField(result.result, 0, "predicted")) &&
                                      allFinite(mxGetField(result.result, 0, "chi2"))))
        fail(target, "non-finite data or chi^2 from moderate arguments");
    mxDestroyArray(result.result);
    testsupport::EntryCall closed = command("close", {id});
    if (!closed.hostErrorId.empty()) fail(target, "close failed");
    if (standin::moduleLocks() != 0) fail(target, "a closed session holds the module");
    fuzzinputs::checkNothingLeftAlive(target);
    return 0;
}
