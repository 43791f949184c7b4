// Band construction and refresh on a disk of fixed radius in growing grids.
// The refresh visits only the band, so its time per band pixel should not depend on the
// grid size; construction scans the whole grid once. Containers of every size are kept
// alive and timed in interleaved rounds so that load on the shared machine hits all alike.
#include "NBcont2D.h"
#include "diskLevelSet.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double diskRadius = 100.0;
constexpr int bandWidth = 4;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct GridRun {
    int n = 0;
    std::unique_ptr<NBcont> band;
    double initSeconds = 1e300;     // best of the construction repetitions
    double refreshSeconds = 1e300;  // best batch, per refresh
};

}  // namespace

int main()
{
    const int sizes[] = {256, 512, 1024, 2048, 4096};
    const int initRepetitions = 3;
    const int rounds = 7;
    const int refreshesPerBatch = 400;

    std::vector<GridRun> runs;
    for (int n : sizes) {
        GridRun run;
        run.n = n;
        const std::vector<double> psi = testsupport::centredDiskLevelSet(n, n, diskRadius);
        const int sz[2] = {n, n};
        for (int i = 0; i < initRepetitions; ++i) {
            auto band = std::make_unique<NBcont>(bandWidth, sz);
            const auto start = Clock::now();
            band->initNB(psi.data());
            run.initSeconds = std::min(run.initSeconds, secondsSince(start));
            run.band = std::move(band);
        }
        runs.push_back(std::move(run));
    }

    for (int round = 0; round < rounds; ++round) {
        for (GridRun& run : runs) {
            const auto start = Clock::now();
            for (int i = 0; i < refreshesPerBatch; ++i) run.band->bandRefresh();
            run.refreshSeconds = std::min(run.refreshSeconds, secondsSince(start) / refreshesPerBatch);
        }
    }

    std::printf("Disk of radius %.0f pixels, bw %d; best of %d rounds of %d refreshes, best of %d builds\n\n",
                diskRadius, bandWidth, rounds, refreshesPerBatch, initRepetitions);
    std::printf("| grid | band pixels | refresh ns/band pixel | ratio to 256^2 | initNB ns/grid pixel |\n");
    std::printf("|---|---|---|---|---|\n");
    double reference = 0.0;
    for (const GridRun& run : runs) {
        const double bandPixels = static_cast<double>(run.band->indices.size());
        const double refreshPerPixel = 1e9 * run.refreshSeconds / bandPixels;
        if (reference == 0.0) reference = refreshPerPixel;
        const double initPerPixel = 1e9 * run.initSeconds / (static_cast<double>(run.n) * run.n);
        std::printf("| %d^2 | %zu | %.2f | %.2f | %.2f |\n", run.n, run.band->indices.size(), refreshPerPixel,
                    refreshPerPixel / reference, initPerPixel);
    }
    return 0;
}
