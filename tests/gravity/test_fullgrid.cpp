// The five full-grid sums and the two cache wrappers: known single-pixel values,
// agreement with one another, the inside rule and the arguments they must ignore.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GravCalc2D.h"
#include "gravityTestGrid.h"

namespace {

// A labelled sum. The label appears in failure traces, and AllSumsAgreeOnRandomGrids also selects
// cases by it, so changing a label can change which sums that test compares.
struct FullSum {
    std::string name;
    std::function<std::vector<double>(const TestGrid&, const double* rhos)> compute;
};

// The size must be determined first, because it fixes both the allocation and the layout that
// helperPrecomputeRinv3 fills. The cast widens the first factor, so the product is formed in
// std::size_t and not in int.
std::vector<double> buildCache(const TestGrid& grid)
{
    int cacheSz[2];
    GravCalc2D::determineCacheSz(grid.gridSz.data(), grid.gridinfo.data(), cacheSz);
    std::vector<double> cache(static_cast<std::size_t>(cacheSz[0]) * cacheSz[1]);
    GravCalc2D::helperPrecomputeRinv3(grid.gridSz.data(), grid.gridinfo.data(), cacheSz, cache.data());
    return cache;
}

using Direct = int (*)(const int*, const double*, const double*, const double*, double*);
using Cached = int (*)(const int*, const double*, const double*, const double*, const double*, double*);

// Only the function pointer is captured; grid and densities arrive at each call, which starts from
// a fresh zeroed result. The return code check is non-fatal, so the values are still returned and
// compared after a non-zero code.
FullSum direct(std::string name, Direct routine)
{
    return {std::move(name), [routine](const TestGrid& g, const double* rhos) {
                std::vector<double> gcalc = g.zeroGcalc();
                EXPECT_EQ(routine(g.gridSz.data(), g.Psi.data(), rhos, g.gridinfo.data(), gcalc.data()), 0);
                return gcalc;
            }};
}

// Rebuilds the cache at each call because it depends on gridSz and gridinfo. A test that alters
// gridinfo therefore exercises the cache builders as well as the sum.
FullSum cached(std::string name, Cached routine)
{
    return {std::move(name), [routine](const TestGrid& g, const double* rhos) {
                const std::vector<double> cache = buildCache(g);
                std::vector<double> gcalc = g.zeroGcalc();
                EXPECT_EQ(routine(g.gridSz.data(), g.Psi.data(), rhos, g.gridinfo.data(), cache.data(),
                                  gcalc.data()),
                          0);
                return gcalc;
            }};
}

// Every sum of the family, for a grid whose stations span its columns (S = N).
std::vector<FullSum> allSums()
{
    // GravCalc_LS and GravCalc_LSarr are overloaded; the parameter type of direct or cached picks
    // the overload. The first entry is the reference in AllSumsAgreeOnRandomGrids.
    return {direct("GravCalc_LS", &GravCalc2D::GravCalc_LS),
            cached("GravCalc_LS cached", &GravCalc2D::GravCalc_LS),
            direct("GravCalc_LSCache", &GravCalc2D::GravCalc_LSCache),
            direct("GravCalc_LSarr", &GravCalc2D::GravCalc_LSarr),
            cached("GravCalc_LSarr cached", &GravCalc2D::GravCalc_LSarr),
            direct("GravCalc_LSarrCache", &GravCalc2D::GravCalc_LSarrCache),
            direct("GravCalcTranslate", &GravCalc2D::GravCalcTranslate)};
}

TEST(FullGridSum, OneInsidePixelGivesThePointCellFormula)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The outside density is deliberately non-zero: if it entered a sum, the result would leave
    // the single-pixel formula.
    const double rhos[2] = {123.0, 2.5};
    // Zero and NaN count as inside just like a negative value, so an inside test written as Psi <
    // 0 or Psi <= 0 would fail here.
    for (const double insideValue : {-1.0, 0.0, nan}) {
        TestGrid grid(4, 7);
        const int r = 2, c = 3;
        grid.psi(r, c) = insideValue;
        const double F = grid.normalisation(), X = grid.X(r);
        std::vector<double> expected(2 * grid.N);
        for (int k = 0; k < grid.N; ++k) {
            // Signed offset from station k to the pixel's column: with c = 3, station 1 gets +2
            // spacings and station 5 gets -2.
            const double H = (c - k) * grid.columnSpacing();
            // The first N results hold the component along X, the next N the component along H.
            expected[k] = F * rhos[1] * X * kernelOf(X, H);
            expected[grid.N + k] = F * rhos[1] * H * kernelOf(X, H);
        }
        for (const FullSum& sum : allSums()) {
            SCOPED_TRACE(sum.name + ", inside value " + std::to_string(insideValue));
            const std::vector<double> gcalc = sum.compute(grid, rhos);
            expectCloseRelative(gcalc, expected, 1e-12);
            // Checks the sign without using the formula: stations 4 to 6 lie beyond column 3, so
            // their second component must be negative.
            for (int k = c + 1; k < grid.N; ++k)
                EXPECT_LT(gcalc[grid.N + k], 0.0) << "station " << k << " is right of the pixel";
        }
    }
}

TEST(FullGridSum, AllSumsAgreeOnRandomGrids)
{
    const double rhos[2] = {0.0, -350.0};
    struct Shape {
        int M, N;
        double rowSpacing, columnSpacing;
        unsigned seed;
    };
    // Covers the smallest 2 x 2 grid, tall and wide shapes, unequal spacings and, last, negative
    // spacings in both directions.
    for (const Shape& shape :
         {Shape{2, 2, 1.0, 1.0, 1}, Shape{9, 13, 10.0, 25.0, 2}, Shape{16, 5, 0.1, 3.7, 3},
          Shape{3, 40, 7.0, 0.3, 4}, Shape{6, 8, -2.5, -12.5, 5}}) {  // descending coordinates
        TestGrid grid(shape.M, shape.N, shape.rowSpacing, shape.columnSpacing);
        grid.randomise(shape.seed);
        const std::vector<FullSum> sums = allSums();
        const std::vector<double> reference = sums.front().compute(grid, rhos);
        for (const FullSum& sum : sums) {
            // Descending column coordinates shift the cached column-outer sum by a column.
            const bool roundsByTheSignOfH =
                sum.name == "GravCalc_LS cached" || sum.name == "GravCalc_LSCache";
            // The comparison uses the exact labels set in allSums. With the last shape the two
            // named sums are skipped, while GravCalc_LSarr cached is still compared.
            if (shape.columnSpacing < 0 && roundsByTheSignOfH) continue;
            SCOPED_TRACE(sum.name + " on " + std::to_string(shape.M) + "x" + std::to_string(shape.N));
            expectCloseRelative(sum.compute(grid, rhos), reference, 1e-12);
        }
    }
}

TEST(FullGridSum, OutsidePixelsAndEmptyGridsGiveZeros)
{
    // The large outside density makes a leak from an outside pixel plain.
    const double rhos[2] = {1e5, 2.0};
    TestGrid allOutside(6, 5);
    // No rows but four columns: the sums must still accept the grid and leave the result at zero.
    TestGrid noRows(0, 4);
    for (const TestGrid* grid : {&allOutside, &noRows})
        for (const FullSum& sum : allSums()) {
            SCOPED_TRACE(sum.name + " with M = " + std::to_string(grid->M));
            // Exact equality, with no tolerance, since no pixel contributes.
            EXPECT_EQ(sum.compute(*grid, rhos), grid->zeroGcalc());
        }
}

TEST(FullGridSum, IgnoresTheOutsideDensityAndGridinfoFive)
{
    TestGrid grid(7, 6);
    grid.randomise(11);
    TestGrid shiftedUnread = grid;
    // A huge value, so that a sum or cache builder reading element 5 would give a visibly
    // different result.
    shiftedUnread.gridinfo[5] = 1e30;
    const double rhos[2] = {0.0, 4.0};
    const double otherOutside[2] = {-7e8, 4.0};
    for (const FullSum& sum : allSums()) {
        SCOPED_TRACE(sum.name);
        const std::vector<double> reference = sum.compute(grid, rhos);
        // Exact equality is fair here: the values that count are unchanged, so the arithmetic
        // repeats bit for bit.
        EXPECT_EQ(sum.compute(grid, otherOutside), reference);
        EXPECT_EQ(sum.compute(shiftedUnread, rhos), reference);
    }
}

// A cache whose column i holds i + 1 in every row: a station's first component,
// divided by F * rho * X, tells which cache column it read.
std::vector<int> cacheColumnsReadPerStation(TestGrid& grid, int pixelColumn, int cacheColumns)
{
    // The station count comes from gridSz and may differ from the number of columns. The caller's
    // grid is changed: one pixel in row 0 becomes inside.
    const int S = grid.gridSz[2];
    grid.psi(0, pixelColumn) = -1.0;
    std::vector<double> marked(static_cast<std::size_t>(grid.M) * cacheColumns);
    for (int i = 0; i < cacheColumns; ++i)
        for (int j = 0; j < grid.M; ++j) marked[j + i * grid.M] = i + 1.0;
    // A density of 1 drops out of the division below.
    const double rhos[2] = {0.0, 1.0};
    std::vector<double> gcalc(2 * S, 0.0);
    GravCalc2D::GravCalc_LS(grid.gridSz.data(), grid.Psi.data(), rhos, grid.gridinfo.data(), marked.data(),
                            gcalc.data());
    // Rounding absorbs floating-point error and subtracting 1 undoes the marking: a station that
    // read column 3 saw 4.0, so the quotient is near 4 and the result 3. X(0) must not be zero.
    std::vector<int> columns(S);
    for (int k = 0; k < S; ++k)
        columns[k] = static_cast<int>(std::lround(gcalc[k] / (grid.normalisation() * grid.X(0)))) - 1;
    return columns;
}

TEST(CachedColumnSum, RoundsTheStationOffsetHalvesAwayFromZero)
{
    struct Case {
        const char* why;
        // Measured in column spacings from the first column, not in coordinate units.
        double firstStationOffset;
        int pixelColumn;
        std::vector<int> expected;
        double columnSpacing = 2.0;
    };
    // For the first row, the pixel lies 2.5 spacings to the right, rounded to 3, and station k
    // reads |3 - k|, giving 3, 2, 1, 0.
    const Case cases[] = {
        {"pixel 2.5 spacings right of station 0: l = 3", -2.5, 0, {3, 2, 1, 0}},
        {"pixel 2.5 spacings left of station 0: l = -3, station k reads 3 + k", 2.5, 0, {3, 4, 5, 6}},
        {"pixel exactly S spacings right of station 0: station k reads S - k", 0.0, 4, {4, 3, 2, 1}},
        {"descending column coordinates: the rounding follows the sign of H", 0.0, 2, {1, 0, 1, 2}, -2.0},
    };
    for (const Case& c : cases) {
        TestGrid grid(3, 6, 1.0, c.columnSpacing);
        // Four stations over six columns, so a mix-up of S and N would show.
        grid.gridSz[2] = 4;
        grid.gridinfo[6] = grid.gridinfo[2] + c.firstStationOffset * grid.columnSpacing();
        // The largest column expected is 6, so eight marked columns cover every read.
        EXPECT_EQ(cacheColumnsReadPerStation(grid, c.pixelColumn, 8), c.expected) << c.why;
    }
}

}  // namespace
