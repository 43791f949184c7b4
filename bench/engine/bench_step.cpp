// One whole engine step (nearest curve points and layer-0 speeds, outward copy, updatePsi,
// bandRefresh) on a large disk, as a ratio to one memcpy of the Psi grid; and updatePsi per
// band pixel over growing grids with the same disk, which stays flat when the step costs
// the band and not the grid.
#include "NBcont2D.h"
#include "diskLevelSet.h"
#include "zeroCrossingPoints.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

std::unique_ptr<NBcont> diskBand(int gridSize, double radius, int bw)
{
    const int size[2] = {gridSize, gridSize};
    const double centre = gridSize / 2.0 - 0.3;  // off the pixel lattice
    const std::vector<double> psi =
        testsupport::diskLevelSet(gridSize, gridSize, centre, centre + 0.2, radius);
    auto band = std::make_unique<NBcont>(bw, size);
    band->initNB(psi.data());
    return band;
}

// Speeds that vary along the curve, so that the step is not a uniform offset.
std::vector<double> curveSpeeds(const NBcont& band)
{
    std::vector<double> speed(band.curveCol.size());
    for (size_t j = 0; j < speed.size(); ++j) speed[j] = 1.0 + 0.5 * std::sin(0.01 * band.curveCol[j]);
    return speed;
}

void wholeStepTable()
{
    const int gridSize = 2048, bw = 4;
    const double radius = 700.0;
    auto band = diskBand(gridSize, radius, bw);
    band->alpha = 0.1;
    const size_t cells = static_cast<size_t>(gridSize) * gridSize;
    std::vector<double> copy(cells);

    std::printf("whole step, %dx%d grid, disk radius %.0f, bw %d\n", gridSize, gridSize, radius, bw);
    std::printf("%6s %10s %12s %12s %12s\n", "step", "band", "step [ms]", "memcpy [ms]", "step/memcpy");
    for (int step = 1; step <= 5; ++step) {
        setCurveFromZeroCrossings(*band);
        const std::vector<double> speed = curveSpeeds(*band);
        band->changedInd.clear();
        const int bandPixels = band->headLocs.back();

        auto start = Clock::now();
        std::memcpy(copy.data(), band->Psi, cells * sizeof(double));
        const double copyTime = seconds(start);

        start = Clock::now();
        advanceFront(*band, speed.data());
        const double stepTime = seconds(start);
        std::printf("%6d %10d %12.3f %12.3f %12.2f\n", step, bandPixels, stepTime * 1e3, copyTime * 1e3,
                    stepTime / copyTime);
    }
}

void updatePsiPerPixelTable()
{
    const int bw = 4;
    const double radius = 100.0;
    std::printf("\nupdatePsi per band pixel, disk radius %.0f, bw %d\n", radius, bw);
    std::printf("%6s %10s %12s %16s %10s\n", "grid", "band", "time [ms]", "per pixel [ns]", "vs 256");
    double first = 0.0;
    for (int gridSize = 256; gridSize <= 4096; gridSize *= 2) {
        auto band = diskBand(gridSize, radius, bw);
        const int bandPixels = band->headLocs.back();
        const std::vector<double> psiBefore(band->Psi, band->Psi + static_cast<size_t>(gridSize) * gridSize);
        double best = 1e300;
        for (int run = 0; run < 5; ++run) {
            // Same input every run: restore the band pixels and the speeds.
            for (int p = 0; p < bandPixels; ++p) band->Psi[band->indices[p]] = psiBefore[band->indices[p]];
            band->pertExt.assign(bandPixels, 1.0);
            band->changedInd.clear();
            const auto start = Clock::now();
            band->updatePsi();
            best = std::min(best, seconds(start));
        }
        const double perPixel = best / bandPixels * 1e9;
        if (gridSize == 256) first = perPixel;
        std::printf("%6d %10d %12.3f %16.2f %10.2f\n", gridSize, bandPixels, best * 1e3, perPixel,
                    perPixel / first);
    }
}

}  // namespace

int main()
{
    wholeStepTable();
    updatePsiPerPixelTable();
    return 0;
}
