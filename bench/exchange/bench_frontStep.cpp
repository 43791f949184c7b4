// bench_frontStep.cpp - the cost of the band structure exchange, side by side with one
// memcpy of both grids: reading a band structure (one checked copy of each grid), the
// whole frontStep and bandRefresh entries, through the stand-in host, on a 2048 x 2048
// disk of radius 700 with bw 4. Prints each time as a ratio to the memcpy.
#include "bandStructures.h"
#include "moduleEntries.h"
#include "standinControl.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int gridSide = 2048;
constexpr double diskRadius = 700.0;
constexpr int bandWidth = 4;

struct Inputs {
    mxArray* band = nullptr;
    mxArray* perturbation = nullptr;
};

const Inputs& inputs()
{
    static const Inputs made = [] {
        Inputs in;
        in.band = testsupport::diskBand(gridSide, gridSide, diskRadius, bandWidth, 0.05, 0.5);
        const mwSize K = static_cast<mwSize>(mxGetM(mxGetField(in.band, 0, "curvePts")));
        in.perturbation = mxCreateDoubleMatrix(K, 1, mxREAL);
        for (mwSize j = 0; j < K; ++j) mxGetPr(in.perturbation)[j] = 1.0;
        return in;
    }();
    return made;
}

void memcpyOfBothGrids(benchmark::State& state)
{
    const std::size_t pixels = static_cast<std::size_t>(gridSide) * gridSide;
    const mxArray* band = inputs().band;
    std::vector<double> psi(pixels);
    std::vector<int> map(pixels);
    for (auto _ : state) {
        std::memcpy(psi.data(), mxGetPr(mxGetField(band, 0, "Psi")), pixels * sizeof(double));
        std::memcpy(map.data(), mxGetData(mxGetField(band, 0, "locNB")), pixels * sizeof(int));
        benchmark::ClobberMemory();
    }
}

// The same copy into blocks fresh from the host allocator: the pages of an output grid
// are new memory, and touching them for the first time is part of any copy.
void memcpyIntoFreshBlocks(benchmark::State& state)
{
    const std::size_t pixels = static_cast<std::size_t>(gridSide) * gridSide;
    const mxArray* band = inputs().band;
    for (auto _ : state) {
        void* psi = mxMalloc(pixels * sizeof(double));
        void* map = mxMalloc(pixels * sizeof(int));
        std::memcpy(psi, mxGetPr(mxGetField(band, 0, "Psi")), pixels * sizeof(double));
        std::memcpy(map, mxGetData(mxGetField(band, 0, "locNB")), pixels * sizeof(int));
        benchmark::DoNotOptimize(psi);
        benchmark::DoNotOptimize(map);
        benchmark::ClobberMemory();
        mxFree(psi);
        mxFree(map);
    }
}

void readBandStructure(benchmark::State& state)
{
    for (auto _ : state) {
        mxNBcont band(inputs().band);
        benchmark::DoNotOptimize(band.Psi);
    }
}

void frontStepEntryCall(benchmark::State& state)
{
    const mxArray* args[2] = {inputs().band, inputs().perturbation};
    for (auto _ : state) {
        mxArray* result = nullptr;
        frontStepEntry(1, &result, 2, args);
        state.PauseTiming();
        mxDestroyArray(result);
        state.ResumeTiming();
    }
}

void bandRefreshEntryCall(benchmark::State& state)
{
    const mxArray* args[1] = {inputs().band};
    for (auto _ : state) {
        mxArray* result = nullptr;
        bandRefreshEntry(1, &result, 1, args);
        state.PauseTiming();
        mxDestroyArray(result);
        state.ResumeTiming();
    }
}

// Console output as usual, plus a table of real times as ratios to the two copies.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times_.push_back({run.benchmark_name(), run.GetAdjustedRealTime()});
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (times_.size() < 2) return;
        char line[200];
        std::snprintf(line, sizeof line,
                      "\n2048^2 disk r=700, bw %d | time (ms) | / memcpy | / memcpy into fresh blocks\n",
                      bandWidth);
        GetOutputStream() << line;
        for (const auto& [name, time] : times_) {
            std::snprintf(line, sizeof line, "%-24s | %9.2f | %8.2f | %8.2f\n",
                          name.substr(0, name.find('/')).c_str(), time, time / times_[0].second,
                          time / times_[1].second);
            GetOutputStream() << line;
        }
    }

private:
    std::vector<std::pair<std::string, double>> times_;
};

}  // namespace

BENCHMARK(memcpyOfBothGrids)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(memcpyIntoFreshBlocks)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(readBandStructure)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(frontStepEntryCall)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(bandRefreshEntryCall)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    inputs();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
