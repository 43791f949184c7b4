// fuzz_inversion.cpp - libFuzzer target for the inversion loop, host-free.
//
// Each input makes one small problem: a section (or the seed model's gridinfo), stations
// anywhere, data with missing values, sigma, a start, masks and options, now and then with
// a value that must be refused. The loop must either refuse the problem with an
// ArgumentError or run to a stop reason, and a problem made of moderate values must keep
// finite data, chi^2 and Psi all the way.
#include "Inversion.h"
#include "PhysicalModel.h"
#include "SeedModel.h"
#include "argumentChecks.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace lsgrav;

// The abort is a signal, not a C++ exception, so no catch clause in the target can swallow a
// finding.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_inversion: %s\n", what);
    std::abort();
}

// The flag is never cleared: one odd draw anywhere in the problem relaxes the later verdicts that
// consult it.
struct Maker {
    FuzzedDataProvider& in;
    bool strange = false;  // a value the loop should refuse, or one that may overflow

    double value(double lo, double hi)
    {
        const double odd[] = {0.0,
                              -1.0,
                              1e-300,
                              1e300,
                              std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
        // Once the input bytes run out, ConsumeProbability returns 0 and the pick falls on the
        // first entry, so each further value is 0.0 and counts as strange.
        if (in.ConsumeProbability<double>() > 0.03) return in.ConsumeFloatingPointInRange(lo, hi);
        strange = true;
        return in.PickValueInArray(odd);
    }
};

bool allFinite(const std::vector<double>& values)
{
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("LSGRAV_NUM_THREADS", "1", 1);
    return 0;
}

// The order of the draws gives the input bytes their meaning; adding or moving one changes what a
// saved input replays.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    Maker make{in};
    const int M = in.ConsumeIntegralInRange(2, 12), N = in.ConsumeIntegralInRange(2, 12);
    const bool seed = in.ConsumeProbability<double>() < 0.25;
    const double cell = make.value(1.0, 50.0), contrast = make.value(-800.0, 800.0);
    // ConsumeFloatingPointInRange aborts when its lower bound exceeds the upper. An odd cell of -1
    // would ask for x between 2 and -(N + 2), so the ranges fall back to a span of 1 while the
    // model still gets the odd cell.
    const double span = std::isfinite(cell) && cell >= 1.0 && cell <= 50.0 ? cell : 1.0;  // for ranges

    std::unique_ptr<inversion::ForwardModel> model;
    int S = N;
    try {
        if (seed) {
            // Rows lie at cell centres: M = 3 and cell = 10 give 5 to 25 in steps of 10. With the
            // station line at 0, the nearest row stays half a cell away, clear of the kernel's
            // singularity.
            const double gridinfo[8] = {cell / 2, cell * (M - 0.5), 0.0, cell * (N - 1), 0.0, 0.0,
                                        0.0,      cell * (N - 1)};
            model = std::make_unique<inversion::SeedModel>(M, N, gridinfo, contrast);
        } else {
            S = in.ConsumeIntegralInRange(1, 8);
            std::vector<double> x(S), z(S);
            for (int s = 0; s < S; ++s) {
                x[s] = make.value(-2.0 * span, (N + 2) * span);
                z[s] = make.value(-3.0 * span, span * M);  // some inside the section
            }
            // First centres at half a cell put the section's outer edges at 0, so x reaches two
            // cells past either side.
            const gravity::Section section{M, N, cell / 2, cell, cell / 2, cell};
            // Infinity chosen here means a 2-D body and leaves strange unset, unlike an infinity
            // drawn by value().
            const double strike =
                in.ConsumeBool() ? std::numeric_limits<double>::infinity() : make.value(span, 100.0 * span);
            model = std::make_unique<inversion::PhysicalModel>(
                section, x, z, contrast, strike,
                in.ConsumeBool() ? gravity::Coverage::fractional : gravity::Coverage::binary);
        }
    } catch (const arguments::ArgumentError&) {
        if (!make.strange) fail("a moderate model refused");
        return 0;
    }

    const int components = in.ConsumeBool() ? 2 : 1;
    std::vector<double> observed(static_cast<std::size_t>(S) * components);
    // NAN bypasses value() on purpose: missing data are ordinary and must not relax the checks.
    for (double& v : observed) v = in.ConsumeProbability<double>() < 0.05 ? NAN : make.value(-2.0, 2.0);
    // Either one sigma for all data or one per datum, passed as a single column: 4 stations with 2
    // components give 8 x 1, not 4 x 2.
    std::vector<double> sigma(in.ConsumeBool() ? observed.size() : 1);
    for (double& v : sigma) v = make.value(1e-3, 0.5);
    std::vector<double> startPsi(static_cast<std::size_t>(M) * N);
    for (double& v : startPsi) v = make.value(-3.0, 3.0);
    std::vector<unsigned char> maskBytes(2 * startPsi.size());
    const bool masks = in.ConsumeBool();
    for (unsigned char& b : maskBytes) b = masks && in.ConsumeProbability<double>() < 0.1;
    // Plain bool arrays, because MaskView takes a bool pointer and std::vector<bool> has none to
    // give. The first half of maskBytes is outside, the second inside; drawn independently, they
    // may overlap.
    std::unique_ptr<bool[]> outside(new bool[startPsi.size()]), inside(new bool[startPsi.size()]);
    for (std::size_t k = 0; k < startPsi.size(); ++k) {
        outside[k] = maskBytes[k] != 0;
        inside[k] = maskBytes[startPsi.size() + k] != 0;
    }

    inversion::InversionOptions options;
    options.alpha = make.value(0.0, 2.0);
    options.bw = in.ConsumeIntegralInRange(1, 5);
    options.maxIterations = in.ConsumeIntegralInRange(0, 12);
    options.resync = in.ConsumeIntegralInRange(0, 6);
    options.dt = make.value(0.01, 1.5);

    std::unique_ptr<inversion::Inversion> run;
    try {
        // The views point into locals declared before run, which therefore outlive it; the model's
        // ownership passes to the loop.
        run = std::make_unique<inversion::Inversion>(
            std::move(model), inversion::MatrixView{observed.data(), S, components},
            inversion::MatrixView{sigma.data(), static_cast<long>(sigma.size()), 1},
            inversion::MatrixView{startPsi.data(), M, N},
            masks ? inversion::MaskView{outside.get(), M, N} : inversion::MaskView{},
            masks ? inversion::MaskView{inside.get(), M, N} : inversion::MaskView{}, options);
        while (!run->run(10.0)) {
        }
    } catch (const arguments::ArgumentError&) {
        // Accepted even when strange is unset: one station with one component leaves a single
        // datum, which may itself be missing.
        return 0;  // refusals are the loop's to make: a start with no body, too few data, ...
    } catch (const lsgrav::NumericalError&) {
        if (!make.strange) fail("a numerical failure from a moderate problem");
        return 0;
    } catch (const char*) {
        // Exceptions of other types are not caught here and end the run as a finding.
        if (!make.strange) fail("an engine text from a moderate problem");
        return 0;
    }
    // Checked for strange problems too: odd values may excuse a refusal or an overflow, but not a
    // missing stop reason.
    if (run->stopReason() == inversion::StopReason::running) fail("a loop that stopped with no reason");
    if (!make.strange) {
        if (!allFinite(run->predicted())) fail("non-finite predicted data");
        if (!allFinite(run->chi2History())) fail("a non-finite chi^2");
        const NBcont& band = run->band();
        // Covers the whole grid, not just the pixels in the band.
        for (long k = 0; k < static_cast<long>(M) * N; ++k)
            if (!std::isfinite(band.Psi[k])) fail("a non-finite Psi");
    }
    return 0;
}
