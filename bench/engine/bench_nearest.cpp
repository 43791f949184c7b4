// Nearest curve point of every layer-0 pixel: the bucketed exact search against the plain
// loop over all points, side by side on one band, with a check that both agree.
//
// Disk of radius 700 on a 2048 x 2048 grid, one curve point per layer-0 pixel (the pixel
// moved onto the circle along the radius).
#include "NBcont2D.h"
#include "diskLevelSet.h"
#include "nearestReference.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

int main()
{
    const int size[2] = {2048, 2048};
    const double centreRow = 1023.3, centreCol = 1024.6, radius = 700.0;
    const std::vector<double> psi = testsupport::diskLevelSet(size[0], size[1], centreRow, centreCol, radius);
    NBcont band(1, size);
    band.initNB(psi.data());

    const int layer0 = band.headLocs[1];
    for (int p = 0; p < layer0; ++p) {
        const int r = band.indices[p] % size[0], c = band.indices[p] / size[0];
        const double rho = std::hypot(r - centreRow, c - centreCol);
        band.curveRow.push_back(centreRow + (r - centreRow) * radius / rho);
        band.curveCol.push_back(centreCol + (c - centreCol) * radius / rho);
    }

    // Best of a few runs each, alternating, so that both see the same machine.
    std::vector<int> reference;
    double fastTime = 1e300, loopTime = 1e300;
    for (int run = 0; run < 3; ++run) {
        auto start = std::chrono::steady_clock::now();
        band.helperNearestCurvePtLayer0();
        fastTime = std::min(fastTime, seconds(start));
        start = std::chrono::steady_clock::now();
        reference = exhaustiveNearest(band);
        loopTime = std::min(loopTime, seconds(start));
    }
    const bool same = std::equal(reference.begin(), reference.end(), band.velExtInd.begin());

    std::printf("nearest curve point, %dx%d grid, disk radius %.0f\n", size[0], size[1], radius);
    std::printf("%10s %10s %14s %14s %8s %10s\n", "layer0", "points", "bucketed [ms]", "all pts [ms]",
                "ratio", "identical");
    std::printf("%10d %10zu %14.3f %14.3f %7.0fx %10s\n", layer0, band.curveCol.size(), fastTime * 1e3,
                loopTime * 1e3, loopTime / fastTime, same ? "yes" : "NO");
    return same ? 0 : 1;
}
