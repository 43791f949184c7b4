// fuzz_levelset.cpp - libFuzzer target for the frontStep and bandRefresh entries.
//
// Each input builds a valid band structure through the stand-in host (a random small
// grid, banded by the engine, with curve points at its zero crossings), damages it with
// a few random mutations (fields removed, replaced by arrays of other classes and
// shapes, entries set to boundary values), and hands it to an entry. Whatever comes
// back must be a structure that the next call reads without complaint, and nothing may
// stay alive in the host once the inputs and results are destroyed.
#include "bandStructures.h"
#include "diskLevelSet.h"
#include "entryCall.h"
#include "mex.h"
#include "moduleEntries.h"
#include "narrowband2Dmex.h"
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

using bandFields::fieldCount;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_levelset: %s\n", what);
    std::abort();
}

double boundaryDouble(FuzzedDataProvider& in)
{
    // clang-format off
    const double values[] = {0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 2.49, 2.5, 1e-300, 1e300, -1e300,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), 3e9, -3e9, 1e18};
    // clang-format on
    if (!in.ConsumeBool()) return in.ConsumeFloatingPointInRange(-64.0, 64.0);
    return in.PickValueInArray(values);
}

int boundaryInt(FuzzedDataProvider& in, int size)
{
    // clang-format off
    const int values[] = {-1, 0, 1, size - 1, size, size + 1, -2, std::numeric_limits<int>::max(),
                          std::numeric_limits<int>::min()};
    // clang-format on
    if (in.ConsumeBool()) return in.PickValueInArray(values);
    return in.ConsumeIntegralInRange(-2, size + 2);
}

// An array of a random class and shape, with random contents.
mxArray* randomArray(FuzzedDataProvider& in)
{
    const mwSize m = in.ConsumeIntegralInRange<mwSize>(0, 6), n = in.ConsumeIntegralInRange<mwSize>(0, 6);
    mxArray* a = nullptr;
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0: a = mxCreateDoubleMatrix(m, n, mxREAL); break;
    case 1: a = mxCreateDoubleMatrix(m, n, mxCOMPLEX); break;
    case 2: a = mxCreateNumericMatrix(m, n, mxINT32_CLASS, mxREAL); break;
    case 3: a = mxCreateNumericMatrix(m, n, mxSINGLE_CLASS, mxREAL); break;
    case 4: a = mxCreateLogicalMatrix(m, n); break;
    case 5: a = mxCreateString("text"); break;
    case 6: a = mxCreateSparse(m, n, 1, mxREAL); break;
    default: a = mxCreateStructMatrix(1, 1, 0, nullptr); break;
    }
    const std::size_t count = mxGetNumberOfElements(a);
    if (mxIsDouble(a) && !mxIsSparse(a))
        for (std::size_t k = 0; k < count; ++k) mxGetPr(a)[k] = boundaryDouble(in);
    if (mxIsInt32(a))
        for (std::size_t k = 0; k < count; ++k) static_cast<int32_t*>(mxGetData(a))[k] = boundaryInt(in, 40);
    return a;
}

// A valid band structure of a random small grid.
mxArray* validBand(FuzzedDataProvider& in, NBstructForm form)
{
    const int M = in.ConsumeIntegralInRange(1, 14), N = in.ConsumeIntegralInRange(1, 14);
    const int bw = in.ConsumeIntegralInRange(0, 5);
    std::vector<double> psi(static_cast<std::size_t>(M) * N);
    if (in.ConsumeBool()) {
        const double r0 = in.ConsumeFloatingPointInRange(-2.0, M + 1.0),
                     c0 = in.ConsumeFloatingPointInRange(-2.0, N + 1.0);
        const double radius = in.ConsumeFloatingPointInRange(0.0, 10.0);
        psi = testsupport::diskLevelSet(M, N, r0, c0, radius);
    } else {
        for (double& v : psi) v = in.ConsumeIntegralInRange(-8, 8) * 0.25;
    }
    const double alpha = in.ConsumeFloatingPointInRange(0.0, 2.0);
    const double dt = in.ConsumeFloatingPointInRange(0.0, 2.0);
    return testsupport::bandFromGrid(psi, M, N, bw, alpha, dt, form);
}

void mutate(FuzzedDataProvider& in, mxArray* s)
{
    const char* name = bandFields::members[in.ConsumeIntegralInRange(0, fieldCount - 1)].name;
    mxArray* value = mxGetField(s, 0, name);
    switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0: mxRemoveField(s, mxGetFieldNumber(s, name)); break;
    case 1: testsupport::setField(s, name, randomArray(in)); break;
    case 2: testsupport::setField(s, name, mxCreateDoubleScalar(boundaryDouble(in))); break;
    default:  // one entry of the field set to a boundary value: stays near-valid
        if (!value || mxIsEmpty(value)) break;
        const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, mxGetNumberOfElements(value) - 1);
        const mxArray* psi = mxGetField(s, 0, "Psi");
        const int pixels = psi ? static_cast<int>(mxGetNumberOfElements(psi)) : 0;
        if (mxIsInt32(value)) static_cast<int32_t*>(mxGetData(value))[at] = boundaryInt(in, pixels);
        if (mxIsDouble(value) && !mxIsComplex(value) && !mxIsSparse(value))
            mxGetPr(value)[at] = boundaryDouble(in);
        break;
    }
}

mxArray* perturbationFor(FuzzedDataProvider& in, const mxArray* s)
{
    const mxArray* curve = mxIsStruct(s) ? mxGetField(s, 0, "curvePts") : nullptr;
    const mwSize K = curve ? static_cast<mwSize>(mxGetM(curve)) : 0;
    switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0: return randomArray(in);
    case 1: return mxCreateDoubleMatrix(0, 0, mxREAL);
    default: {
        const mwSize count = K + in.ConsumeIntegralInRange<mwSize>(in.ConsumeBool() ? -1 : 0, 2);
        mxArray* p = mxCreateDoubleMatrix(count < 0 ? 0 : count, 1, mxREAL);
        for (std::size_t j = 0; j < mxGetNumberOfElements(p); ++j)
            mxGetPr(p)[j] = in.ConsumeProbability<double>() < 0.05
                                ? boundaryDouble(in)
                                : in.ConsumeFloatingPointInRange(-3.0, 3.0);
        return p;
    }
    }
}

// Runs one entry; a result structure must read back in the form the entry writes.
mxArray* call(bool step, const mxArray* band, const mxArray* perturbation)
{
    // An engine text or out of memory is handed to the host: then there is no result.
    std::vector<const mxArray*> inputs = {band};
    if (step) inputs.push_back(perturbation);
    mxArray* result = testsupport::callEntry(step ? frontStepEntry : bandRefreshEntry, inputs,
                                             testsupport::StandardOutput::passedThrough)
                          .result;
    standin::failMallocAfter(0);  // an allocation failure is meant for the entry alone
    if (result && mxIsStruct(result)) {
        try {
            mxNBcont readBack(result, step ? NBstructForm::full : NBstructForm::withoutDt);
        } catch (const char* text) {
            std::fprintf(stderr, "result refused on reading back: %s\n", text);
            fail("an entry returned a structure that the next call misreads");
        } catch (const lsgrav::ArgumentError& refusal) {
            std::fprintf(stderr, "result refused on reading back: %s\n", refusal.what());
            fail("an entry returned a structure that the next call misreads");
        }
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The entries print on standard output and frontStep pauses on standard input.
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "r", stdin))
        fail("cannot silence stdio");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    standin::reset();
    const bool step = in.ConsumeBool();
    mxArray* band = validBand(in, step || in.ConsumeBool() ? NBstructForm::full : NBstructForm::withoutDt);
    const int mutations = in.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < mutations; ++i) mutate(in, band);
    mxArray* argument = band;
    if (in.ConsumeProbability<double>() < 0.03) argument = randomArray(in);  // not a band at all
    if (in.ConsumeProbability<double>() < 0.05) standin::failMallocAfter(in.ConsumeIntegralInRange(1, 8));
    mxArray* perturbation = perturbationFor(in, argument);

    mxArray* result = call(step, argument, perturbation);
    // Go on from the result, as an inversion loop does.
    for (int more = in.ConsumeIntegralInRange(0, 3); more > 0 && result && mxIsStruct(result); --more) {
        mxArray* next = call(step, result, perturbation);
        mxDestroyArray(result);
        result = next;
    }

    mxDestroyArray(result);
    mxDestroyArray(perturbation);
    if (argument != band) mxDestroyArray(argument);
    mxDestroyArray(band);
    if (standin::liveAllocations() != 0) fail("host storage left alive after a call");
    standin::reset();
    return 0;
}
