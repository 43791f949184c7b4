// fuzzInputs.h - the arguments the gravity fuzzers make: doubles drawn from a range or from
// boundary values, matrices of them, and arrays of a class or shape no entry expects.
#ifndef LSGRAV_FUZZINPUTS_H
#define LSGRAV_FUZZINPUTS_H

#include "entryCall.h"
#include "mex.h"
#include "standinControl.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace fuzzinputs {

/// Ends the run with a finding: libFuzzer keeps the input that led here.
[[noreturn]] inline void fail(const char* target, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

/// One thread, so that a run replays exactly, and standard output silenced: the entries'
/// texts would drown libFuzzer's report.
inline int prepareGravityFuzzer(const char* target)
{
    setenv("LSGRAV_NUM_THREADS", "1", 1);
    if (!std::freopen("/dev/null", "w", stdout)) fail(target, "cannot silence stdio");
    return 0;
}

/// Makes values; remembers whether one outside the moderate range was made, because sums of
/// such values may overflow.
class ValueMaker {
public:
    explicit ValueMaker(FuzzedDataProvider& in) : in_(in) {}

    bool extremeValueMade() const { return extreme_; }
    void markExtreme() { extreme_ = true; }

    /// Mostly a value in [lo, hi]; now and then a boundary value of doubles.
    double anyDouble(double lo, double hi)
    {
        // clang-format off
        const double values[] = {0.0, -0.0, 1.0, -1.0, 1e-300, -1e-300, 1e-160, 1e160, 1e300, -1e300, 1.7e308,
                                 std::numeric_limits<double>::denorm_min(),
                                 std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN()};
        // clang-format on
        if (in_.ConsumeProbability<double>() > 0.1) return in_.ConsumeFloatingPointInRange(lo, hi);
        extreme_ = true;
        return in_.PickValueInArray(values);
    }

    mxArray* doubles(mwSize m, mwSize n, double lo, double hi)
    {
        mxArray* a = mxCreateDoubleMatrix(m, n, mxREAL);
        for (std::size_t k = 0; k < mxGetNumberOfElements(a); ++k) mxGetPr(a)[k] = anyDouble(lo, hi);
        return a;
    }

    /// An array of another class or shape than expected.
    mxArray* strayArray()
    {
        extreme_ = true;
        const mwSize m = in_.ConsumeIntegralInRange<mwSize>(0, 4),
                     n = in_.ConsumeIntegralInRange<mwSize>(0, 4);
        switch (in_.ConsumeIntegralInRange(0, 6)) {
        case 0: return mxCreateDoubleMatrix(m, n, mxCOMPLEX);
        case 1: return mxCreateNumericMatrix(m, n, mxSINGLE_CLASS, mxREAL);
        case 2: return mxCreateLogicalMatrix(m, n);
        case 3: return mxCreateSparse(m, n, 1, mxREAL);
        case 4: return mxCreateCellMatrix(m, n);
        case 5: return mxCreateString("binary");
        default: return doubles(m, n, -10.0, 10.0);
        }
    }

private:
    FuzzedDataProvider& in_;
    bool extreme_ = false;
};

/// What every gravity entry promises: an error of its own module and no result, or a
/// rows x 2 result, finite when mustBeFinite; and nothing left alive in the host afterwards
/// once the caller has destroyed its arguments (checked by checkNothingLeftAlive).
inline void checkGravityOutcome(const char* target, const char* module, testsupport::EntryCall& call,
                                std::size_t rows, bool mustBeFinite)
{
    if (!call.hostErrorId.empty()) {
        if (call.hostErrorId.rfind(std::string("lsgrav:") + module + ":", 0) != 0)
            fail(target, "an error of another module");
        if (call.result) fail(target, "a result beside an error");
        return;
    }
    if (!call.result || mxGetM(call.result) != rows || mxGetN(call.result) != 2)
        fail(target, "a result that is not rows x 2");
    if (mustBeFinite)
        for (std::size_t k = 0; k < 2 * rows; ++k)
            if (!std::isfinite(mxGetPr(call.result)[k]))
                fail(target, "a non-finite value from moderate arguments");
    mxDestroyArray(call.result);
    call.result = nullptr;
}

inline void checkNothingLeftAlive(const char* target)
{
    if (standin::liveAllocations() != 0) fail(target, "host storage left alive after a call");
    standin::reset();
}

}  // namespace fuzzinputs

#endif
