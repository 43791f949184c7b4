// bench_iteration.cpp - the cost of one step of the compiled inversion loop (physical model,
// fractional coverage) for one fixed body in sections of growing size: the work of a step
// follows the band, the curve points times the stations and the changed cells times the
// stations, none of which grow with the section, so the time per step stays flat while M*N
// grows 256-fold. The full recompute of a resynchronisation (every 'resync' steps) is timed
// beside it: that one does follow M*N.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "Inversion.h"
#include "PhysicalModel.h"
#include "sectionGravity.h"

namespace {

using namespace lsgrav::inversion;

constexpr double cell = 10.0;      // metres
constexpr int stations = 101;      // over the body, one per cell
constexpr double radius = 40.0;    // cells: the body the front starts from
constexpr double trueRadius = 44.0;

struct Case {
    lsgrav::gravity::Section section;
    std::vector<double> x, z, observed, startPsi;
};

// A disc in the middle of an n x n section, observed at surface stations over it.
Case makeCase(int n)
{
    Case c;
    c.section = {n, n, 0.5 * cell, cell, 0.5 * cell, cell};
    const double centre = (n / 2) * cell;
    for (int s = 0; s < stations; ++s) {
        c.x.push_back(centre + (s - stations / 2) * cell);
        c.z.push_back(-1.0);
    }
    std::vector<double> truth(static_cast<std::size_t>(n) * n);
    c.startPsi.resize(truth.size());
    for (int col = 0; col < n; ++col)
        for (int row = 0; row < n; ++row) {
            const double d = std::hypot(row - n / 2, col - n / 2);
            truth[row + static_cast<std::size_t>(col) * n] = d - trueRadius;
            c.startPsi[row + static_cast<std::size_t>(col) * n] = d - radius;
        }
    lsgrav::gravity::SectionModel model{c.section, 400.0, INFINITY, lsgrav::gravity::Coverage::fractional};
    c.observed.resize(2 * stations);
    lsgrav::gravity::sectionGravity(model, truth.data(), {c.x.data(), c.z.data(), c.x.size()},
                                    c.observed.data());
    return c;
}

std::unique_ptr<Inversion> makeInversion(const Case& c)
{
    InversionOptions options;
    options.maxIterations = 1 << 30;
    options.resync = 1 << 30;  // the full recompute is timed on its own
    options.targetChi2 = 1e-300;
    options.progressTolerance = 0.0;
    const double sigma = 1e-9;  // far from the target: every step is taken
    auto model = std::make_unique<PhysicalModel>(c.section, c.x, c.z, 400.0, INFINITY, Coverage::fractional);
    const int n = c.section.rows;
    return std::make_unique<Inversion>(std::move(model), MatrixView{c.observed.data(), stations, 2},
                                       MatrixView{&sigma, 1, 1}, MatrixView{c.startPsi.data(), n, n},
                                       MaskView{}, MaskView{}, options);
}

void BM_step(benchmark::State& state)
{
    const Case c = makeCase(static_cast<int>(state.range(0)));
    auto inversion = makeInversion(c);
    double points = 0, band = 0, changed = 0, steps = 0;
    for (auto _ : state) {
        inversion->run(0.0);  // one accepted step
        state.PauseTiming();
        points += inversion->band().curveRow.size();
        band += inversion->band().indices.size();
        changed += inversion->lastChangedCells();
        ++steps;
        if (inversion->stopReason() != StopReason::running) inversion = makeInversion(c);
        state.ResumeTiming();
    }
    state.counters["band pixels"] = band / steps;
    state.counters["points x stations"] = points / steps * stations;
    state.counters["changed x stations"] = changed / steps * stations;
    state.counters["M*N"] = static_cast<double>(state.range(0)) * state.range(0);
}

void BM_fullRecompute(benchmark::State& state)
{
    const Case c = makeCase(static_cast<int>(state.range(0)));
    auto model = PhysicalModel(c.section, c.x, c.z, 400.0, INFINITY, Coverage::fractional);
    std::vector<double> data(2 * stations);
    for (auto _ : state) model.compute(c.startPsi.data(), data.data());
    state.counters["M*N"] = static_cast<double>(state.range(0)) * state.range(0);
}

}  // namespace

BENCHMARK(BM_step)->RangeMultiplier(2)->Range(128, 2048)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_fullRecompute)->RangeMultiplier(2)->Range(128, 2048)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
