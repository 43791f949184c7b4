// The band update: its identities, the single-pixel change and chaining with the
// full-grid sum.
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "GravCalc2D.h"
#include "gravityTestGrid.h"

namespace {

// The output starts as NaN, so an entry the update leaves unwritten fails any later EXPECT_EQ,
// since NaN equals nothing. Psi must already hold the new states of the listed pixels.
std::vector<double> update(const TestGrid& grid, const std::vector<double>& prevValues,
                           const std::vector<int>& changedList, const double* rhos)
{
    std::vector<double> gcalc(prevValues.size(), std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(GravCalc2D::updateGravCalc_NB(prevValues.data(), changedList, grid.gridSz.data(),
                                            grid.Psi.data(), rhos, grid.gridinfo.data(), gcalc.data()), 0);
    return gcalc;
}

std::vector<double> fullSum(const TestGrid& grid, const double* rhos)
{
    std::vector<double> gcalc = grid.zeroGcalc();
    GravCalc2D::GravCalc_LS(grid.gridSz.data(), grid.Psi.data(), rhos, grid.gridinfo.data(), gcalc.data());
    return gcalc;
}

std::vector<double> someGravity(int S)
{
    // Entries 0 to S - 1 hold the first component, S to 2S - 1 the second. Larger values would
    // swallow a single pixel's change: next to 1e-5, a change of 1e-13 keeps only about eight
    // digits.
    std::vector<double> values(2 * S);
    for (int i = 0; i < 2 * S; ++i)
        values[i] = 1e-13 * std::sin(1.0 + i);  // the size of one pixel's attraction
    return values;
}

TEST(BandUpdate, ReturnsThePreviousValuesWhenNothingChangesTheDensity)
{
    TestGrid grid(5, 6);
    grid.randomise(5);
    const std::vector<double> previous = someGravity(grid.N);
    const double rhos[2] = {10.0, 300.0};
    const double equal[2] = {300.0, 300.0};
    EXPECT_EQ(update(grid, previous, {}, rhos), previous) << "empty list";
    // Pixel 7 is listed twice and 29 is the last pixel of the 5 x 6 grid. A density difference of
    // 0 makes each listed term 0, so the match is exact.
    EXPECT_EQ(update(grid, previous, {0, 7, 29, 7}, equal), previous) << "equal densities";
}

TEST(BandUpdate, OnePixelChangesEveryStationByThePointCellOfTheDensityChange)
{
    struct Case { const char* why; double psi; double densityChange; };
    const double rhos[2] = {10.0, 300.0};
    // The update sees just the new psi, so the direction of the flip has to come from it: above 0
    // the pixel went from 300 to 10, a change of -290, otherwise from 10 to 300, which is +290.
    const Case cases[] = {
        {"now outside: inside to outside", 0.5, rhos[0] - rhos[1]},
        {"exactly 0 counts as inside: outside to inside", 0.0, rhos[1] - rhos[0]},
        {"negative: outside to inside", -0.5, rhos[1] - rhos[0]},
    };
    for (const Case& c : cases) {
        TestGrid grid(4, 6);
        const int r = 3, column = 2;
        grid.psi(r, column) = c.psi;
        const std::vector<double> previous = someGravity(grid.N);
        const double F = grid.normalisation(), X = grid.X(r);
        std::vector<double> expectedChange(2 * grid.N);
        for (int k = 0; k < grid.N; ++k) {
            // Signed distance from station k to the pixel's column. With column 2, station 0 gets
            // +2 spacings, station 2 gets 0 and so no second component, and station 5 gets -3.
            const double H = (column - k) * grid.columnSpacing();
            expectedChange[k] = F * c.densityChange * X * kernelOf(X, H);
            expectedChange[grid.N + k] = F * c.densityChange * H * kernelOf(X, H);
        }
        // Pixels are stored column by column: row 3 of column 2 with M = 4 is index 11.
        const std::vector<double> gcalc = update(grid, previous, {r + column * grid.M}, rhos);
        std::vector<double> change(gcalc.size());
        for (std::size_t i = 0; i < gcalc.size(); ++i)
            change[i] = gcalc[i] - previous[i];
        SCOPED_TRACE(c.why);
        expectCloseRelative(change, expectedChange, 1e-12);
    }
}

TEST(BandUpdate, APixelAppliedAndRevertedGivesBackTheStart)
{
    TestGrid grid(6, 5);
    const std::vector<double> start = someGravity(grid.N);
    const double rhos[2] = {-20.0, 450.0};
    const int pixel = 4 + 3 * grid.M;
    grid.Psi[pixel] = 1.0;
    const std::vector<double> leftBody = update(grid, start, {pixel}, rhos);
    // Psi has to be set before each call. The first update applies -20 - 450 = -470 and this one
    // +470, which leaves only rounding.
    grid.Psi[pixel] = -1.0;
    expectCloseRelative(update(grid, leftBody, {pixel}, rhos), start, 1e-12);
}

TEST(BandUpdate, TheCachedFormIgnoresItsCache)
{
    TestGrid grid(5, 7);
    grid.randomise(8);
    const std::vector<double> previous = someGravity(grid.N);
    const std::vector<int> changed = {0, 12, 34, 5};
    const double rhos[2] = {1.0, 2.0};
    const std::vector<double> withoutCache = update(grid, previous, changed, rhos);
    const std::vector<double> garbage(3, std::numeric_limits<double>::quiet_NaN());
    // The cast gives both entries one type; with a bare nullptr the list type could not be
    // deduced. NaNs read from the table would spoil the sums.
    for (const double* cache : {garbage.data(), static_cast<const double*>(nullptr)}) {
        std::vector<double> gcalc(previous.size());
        GravCalc2D::updateGravCalc_NB(previous.data(), changed, grid.gridSz.data(), grid.Psi.data(), rhos,
                                      grid.gridinfo.data(), cache, gcalc.data());
        EXPECT_EQ(gcalc, withoutCache);
    }
}

TEST(BandUpdate, ChainedFromTheFullSumGivesTheFullSumOfTheNewGrid)
{
    const double rhos[2] = {0.0, 275.0};
    std::mt19937 random(17);
    for (unsigned seed : {1u, 2u, 3u}) {
        TestGrid grid(12, 9, 10.0, 15.0);
        grid.randomise(seed);
        std::vector<double> gcalc = fullSum(grid, rhos);
        for (int step = 0; step < 10; ++step) {
            // Flip a few random pixels, some to exactly 0 (inside), and list exactly those
            // whose state changed.
            const std::vector<double> old = grid.Psi;
            std::uniform_int_distribution<int> anyPixel(0, grid.M * grid.N - 1);
            for (int n = 0; n < 6; ++n) {
                double& value = grid.Psi[anyPixel(random)];
                value = value > 0 ? (n % 3 == 0 ? 0.0 : -0.25) : 0.75;
            }
            std::vector<int> changed;
            // Compares with the saved grid instead of logging the picks, because one pixel can be
            // picked twice in a step: inside, then 0.75, then 0.0 is no change of state and must
            // not be listed.
            for (int i = 0; i < grid.M * grid.N; ++i)
                if ((old[i] > 0) != (grid.Psi[i] > 0))
                    changed.push_back(i);
            // Each step starts from the previous step's result, so rounding adds up over ten
            // updates; the tolerance is ten times that of the tests above.
            gcalc = update(grid, gcalc, changed, rhos);
            SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step));
            expectCloseRelative(gcalc, fullSum(grid, rhos), 1e-11);
        }
    }
}

}  // namespace
