// Kernel cache sizing and filling, the cache extent the cached column-outer sum reads,
// and the per-pixel density map.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "GravCalc2D.h"
#include "gravityTestGrid.h"

namespace {

// One sizing call and the column count it must give: the largest station-to-pixel distance over
// the column spacing, rounded, plus one. Columns 0 to 12 with N = 7 are 2 apart, and the station
// at 18 is 18 away from column 0, so 9 + 1 = 10.
struct CacheSizeCase {
    const char* why;
    int M, N;
    double columnStart, columnEnd, firstStation, lastStation;
    int expectedColumns;
};

TEST(CacheSize, RoundsTheLargestStationPixelDistanceToSpacings)
{
    const CacheSizeCase cases[] = {
        {"stations span the grid: one column per station offset", 4, 6, -100, 0, -100, 0, 6},
        {"D = 2.5 spacings rounds up", 3, 3, 0, 2, 0, 2.5, 4},
        {"D = 2.49 spacings rounds down", 3, 3, 0, 2, 0, 2.49, 3},
        {"three spacings beyond the last column", 5, 7, 0, 12, 0, 18, 10},
        {"stations left of the grid measure from the last column", 2, 4, 10, 16, 4, 10, 7},
        {"descending column coordinates", 3, 5, 8, 0, 8, 0, 5},
    };
    for (const CacheSizeCase& c : cases) {
        const int gridSz[3] = {c.M, c.N, c.N};
        const double gridinfo[8] = {0, 1, c.columnStart, c.columnEnd, 0, 0, c.firstStation, c.lastStation};
        // No valid size is -1, so an output left unwritten fails.
        int cacheSz[2] = {-1, -1};
        GravCalc2D::determineCacheSz(gridSz, gridinfo, cacheSz);
        EXPECT_EQ(cacheSz[0], c.M) << c.why;
        EXPECT_EQ(cacheSz[1], c.expectedColumns) << c.why;
    }
}

TEST(CacheFill, HoldsTheKernelOfEveryRowAndStationOffsetInStorageOrder)
{
    TestGrid grid(5, 4);
    grid.gridinfo[6] = grid.gridinfo[2] + 7.0;  // station 0 off the first column
    // Six cache columns for a grid of four: the fill has to follow cacheSz, not N.
    const int cacheSz[2] = {grid.M, 6};
    std::vector<double> cache(grid.M * 6 + 1, -1.0);
    ASSERT_EQ(GravCalc2D::helperPrecomputeRinv3(grid.gridSz.data(), grid.gridinfo.data(), cacheSz,
                                                cache.data()), 0);
    for (int i = 0; i < cacheSz[1]; ++i) {
        // The offset cache column i stands for, measured from station 0: it starts at -7 here and
        // changes by one spacing per column.
        const double E = (grid.gridinfo[2] - grid.gridinfo[6]) - i * grid.columnSpacing();
        for (int j = 0; j < grid.M; ++j)
            EXPECT_NEAR(cache[j + i * grid.M], kernelOf(grid.X(j), E), 1e-13 * kernelOf(grid.X(j), E))
                << "row " << j << ", column " << i;
    }
    EXPECT_EQ(cache.back(), -1.0) << "wrote past M * cacheSz[1] elements";
}

TEST(CacheFill, ColumnZeroIsTheInverseCubeOfTheRowDistanceWhenStationZeroIsAboveColumnZero)
{
    TestGrid grid(6, 3);
    grid.gridinfo[0] = -40.0;  // rows on both sides of the station line
    grid.gridinfo[1] = 10.0;
    int cacheSz[2];
    GravCalc2D::determineCacheSz(grid.gridSz.data(), grid.gridinfo.data(), cacheSz);
    std::vector<double> cache(cacheSz[0] * cacheSz[1]);
    GravCalc2D::helperPrecomputeRinv3(grid.gridSz.data(), grid.gridinfo.data(), cacheSz, cache.data());
    for (int j = 0; j < grid.M; ++j) {
        // With station 0 above column 0 the column offset is 0, so the distance is |X| alone.
        // Without fabs, rows with negative X would expect a negative kernel.
        const double expected = 1.0 / std::pow(std::fabs(grid.X(j)), 3);
        EXPECT_NEAR(cache[j], expected, 1e-13 * expected) << "row " << j;
    }
}

// The expected count is the largest |l| plus one, where l is the rounded offset of column 0 from
// station 0, plus the pixel column, minus the station. For -2.5 and N = 6 the rounding gives 3,
// the last column 3 + 5 = 8, so 9 columns.
struct ColumnsReadCase {
    const char* why;
    int N, S;
    double firstStationOffset;  // station 0 minus column 0, in spacings
    int expected;
};

TEST(CacheColumnsRead, IsTheLargestRoundedOffsetPlusOne)
{
    const ColumnsReadCase cases[] = {
        {"stations span the grid", 6, 6, 0.0, 6},
        {"pixel column 0 is 2.5 spacings right of station 0: l runs 3 ... N + 2", 6, 6, -2.5, 9},
        {"pixel column 0 is 2.5 spacings left of station 0: l runs -3 ... N - 4", 6, 6, 2.5, 9},
        {"fewer stations than columns", 8, 3, 0.0, 8},
        {"a single station in the middle", 7, 1, 3.0, 4},
    };
    for (const ColumnsReadCase& c : cases) {
        TestGrid grid(3, c.N, 1.0, 2.0);
        // Overrides the station count alone; gridinfo[7] is not adjusted, so the expected counts
        // rest on station 0, the column spacing, N and S.
        grid.gridSz[2] = c.S;
        grid.gridinfo[6] = grid.gridinfo[2] + c.firstStationOffset * grid.columnSpacing();
        EXPECT_EQ(GravCalc2D::cacheColumnsRead(grid.gridSz.data(), grid.gridinfo.data()), c.expected)
            << c.why;
    }
}

TEST(CacheColumnsRead, MatchesTheCacheSizeForStationsSpanningTheGrid)
{
    for (int N : {2, 5, 33}) {
        // Distance divided by spacing may land just beside a whole number here. Both functions
        // have to round it, as truncation could lose a column.
        TestGrid grid(4, N, 3.0, 0.1);  // a spacing that is not exact in binary
        int cacheSz[2];
        GravCalc2D::determineCacheSz(grid.gridSz.data(), grid.gridinfo.data(), cacheSz);
        EXPECT_EQ(GravCalc2D::cacheColumnsRead(grid.gridSz.data(), grid.gridinfo.data()), cacheSz[1])
            << "N = " << N;
    }
}

TEST(CacheColumnsRead, SaturatesWhenTheOffsetDoesNotFitAnInt)
{
    TestGrid grid(3, 4, 1.0, 1e-12);
    // 1 / 1e-12 = 1e12 is far above the int limit of 2147483647, and converting such a double to
    // int is undefined, so the range has to be checked before the conversion.
    grid.gridinfo[6] = grid.gridinfo[2] + 1.0;  // 1e12 spacings away
    EXPECT_EQ(GravCalc2D::cacheColumnsRead(grid.gridSz.data(), grid.gridinfo.data()),
              std::numeric_limits<int>::max());
}

TEST(DensityMap, GivesTheInsideDensityToZeroNaNAndNegativeValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Outside means Psi > 0 and nothing else: -0.0 and NaN fail that comparison and get 30, while
    // 1e-300 passes and gets 10, as there is no tolerance around 0.
    const std::vector<double> Psi = {1.0, 0.0, -0.0, -2.0, nan, 1e-300};
    const std::vector<double> expected = {10.0, 30.0, 30.0, 30.0, 30.0, 10.0};
    const int gridSz[3] = {2, 3, 3};
    const double rhos[2] = {10.0, 30.0};
    std::vector<double> pixelRho(Psi.size() + 1, -1.0);
    ASSERT_EQ(GravCalc2D::helperPrecomputeRho(gridSz, Psi.data(), rhos, pixelRho), 0);
    EXPECT_EQ(std::vector<double>(pixelRho.begin(), pixelRho.end() - 1), expected);
    EXPECT_EQ(pixelRho.back(), -1.0) << "wrote past M * N elements";
    EXPECT_EQ(pixelRho.size(), Psi.size() + 1) << "the map must not be resized";
}

}  // namespace
