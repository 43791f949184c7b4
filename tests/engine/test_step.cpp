// The level-set time step: differences over band neighbours only, the upwind choice by the
// sign of the speed, the curvature term, the 2*dt scaling and the record of state changes.
#include "NBcont2D.h"
#include "diskLevelSet.h"
#include "handBuiltBand.h"
#include "zeroCrossingPoints.h"
#include "lsgravError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

namespace {

using testsupport::BandLayer;
using testsupport::HandBuiltBand;
using testsupport::layerOf;

BandLayer columnPixels(int M, std::initializer_list<int> columns)
{
    BandLayer pixels;
    for (int c : columns)
        for (int r = 0; r < M; ++r) pixels.push_back(r + c * M);
    return pixels;
}

// Psi = c - 5.5 on 3 rows and 10 columns; layers 0..2 are columns {5, 6}, {4, 7}, {3, 8}.
struct StraightFront : HandBuiltBand {
    static std::vector<double> field()
    {
        std::vector<double> psi;
        for (int c = 0; c < 10; ++c)
            for (int r = 0; r < 3; ++r) psi.push_back(c - 5.5);
        return psi;
    }
    StraightFront()
        : HandBuiltBand(3, 10, field(),
                        {columnPixels(3, {5, 6}), columnPixels(3, {4, 7}), columnPixels(3, {3, 8})})
    {}
};

// The derivative set of a band.
DerivativeSet derivativesOf(NBcont& band)
{
    return band.helperCalcFirstDerivs();
}

TEST(LevelSetStep, StraightFrontMovesOnePixel)
{
    StraightFront fixture;
    ASSERT_EQ(0, fixture.band.updatePsi());
    for (int c = 0; c < 10; ++c) {
        const double expected = (c >= 3 && c <= 7) ? c - 6.5 : c - 5.5;
        for (int r = 0; r < 3; ++r) EXPECT_EQ(expected, fixture.psi(r, c)) << "column " << c;
    }
    // Column 8 has no forward neighbour in the band: no upwind gradient, no move.
    for (int p = 0; p < 18; ++p) {
        const int c = fixture.band.indices[p] / 3;
        EXPECT_EQ(c == 8 ? 0.0 : 1.0, fixture.band.pertExt[p]) << "the subtracted amount stays in pertExt";
    }
    EXPECT_EQ((std::vector<int>{18, 19, 20}), fixture.band.changedInd);
}

TEST(LevelSetStep, CallingTwiceAppendsTwice)
{
    StraightFront fixture;
    fixture.band.updatePsi();
    fixture.band.pertExt.assign(18, 1.0);
    fixture.band.updatePsi();
    // Second step: column 7 (0.5) has the steepest upwind gradient, 2, and drops by 1.0.
    EXPECT_EQ((std::vector<int>{18, 19, 20, 21, 22, 23}), fixture.band.changedInd);
    EXPECT_EQ(-0.5, fixture.psi(0, 7));
}

TEST(LevelSetStep, LargestChangeIsTwiceDtAndBandOrderDoesNotMatter)
{
    // The large grid's band is updated in many ranges of positions, on several threads when
    // the thread count allows: each pixel's new value, and the record of the crossings in
    // band order, must not depend on which range or thread handled it.
    struct Case {
        int M, N;
        const char* threads;
    } cases[] = {{17, 23, nullptr}, {130, 150, "1"}, {130, 150, "8"}};
    for (const Case& size : cases) {
        SCOPED_TRACE(testing::Message() << size.M << " x " << size.N << " threads "
                                        << (size.threads ? size.threads : "default"));
        if (size.threads) setenv("LSGRAV_NUM_THREADS", size.threads, 1);
        const int M = size.M, N = size.N;
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::vector<double> psi(M * N);
        for (int c = 0; c < N; ++c)
            for (int r = 0; r < M; ++r) {
                const double dr = (r - 0.49 * M) / M * 17, dc = (c - 0.51 * N) / N * 23;
                psi[r + c * M] = 0.05 * dr * dr + 0.03 * dc * dc - 4.0 + 0.2 * unit(rng);
            }
        std::vector<int> pixels(M * N);
        for (int k = 0; k < M * N; ++k) pixels[k] = k;
        std::vector<int> shuffled = pixels;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);

        HandBuiltBand ordered(M, N, psi, {layerOf(pixels)});
        HandBuiltBand reordered(M, N, psi, {layerOf(shuffled)});
        for (int k = 0; k < M * N; ++k) {
            ordered.band.pertExt[k] = unit(rng);
            reordered.band.pertExt[reordered.band.locNB[k]] = ordered.band.pertExt[k];
        }
        for (HandBuiltBand* fixture : {&ordered, &reordered}) {
            fixture->band.alpha = 0.4;
            fixture->band.dt = 0.3;
            fixture->band.updatePsi();
        }
        unsetenv("LSGRAV_NUM_THREADS");
        double largest = 0.0;
        for (int k = 0; k < M * N; ++k) {
            ASSERT_EQ(ordered.band.Psi[k], reordered.band.Psi[k]) << "pixel " << k;
            ASSERT_EQ(psi[k] - ordered.band.pertExt[k], ordered.band.Psi[k]);
            largest = std::max(largest, std::fabs(ordered.band.Psi[k] - psi[k]));
        }
        EXPECT_DOUBLE_EQ(0.6, largest);
        for (HandBuiltBand* fixture : {&ordered, &reordered}) {
            std::vector<int> crossed;
            for (int k : fixture->band.indices)
                if ((psi[k] > 0.0) != (fixture->band.Psi[k] > 0.0)) crossed.push_back(k);
            EXPECT_FALSE(crossed.empty());
            EXPECT_EQ(crossed, fixture->band.changedInd);
        }
    }
}

TEST(LevelSetStep, DifferencesUseOnlyNeighboursInGridAndBand)
{
    // 3 x 3, centre 0; next column 2, previous column 1, next row -3, previous row -4.
    const std::vector<double> psi = {0, 1, 0, -4, 0, -3, 0, 2, 0};
    HandBuiltBand full(3, 3, psi, {{0, 1, 2, 3, 4, 5, 6, 7, 8}});
    auto d = derivativesOf(full.band);
    const int centre = full.band.locNB[4];
    EXPECT_EQ((std::vector<double>{0.5, 2, -1, 0.5, -3, 4}),
              (std::vector<double>{d[0][centre], d[1][centre], d[2][centre], d[3][centre], d[4][centre],
                                   d[5][centre]}));
    // Pixel 0 (top-left corner) has only forward neighbours: central = forward.
    EXPECT_EQ((std::vector<double>{-4, -4, 0, 1, 1, 0}),
              (std::vector<double>{d[0][0], d[1][0], d[2][0], d[3][0], d[4][0], d[5][0]}));

    // Without pixel 7 (next column) and pixel 3 (previous row) in the band their values count for nothing.
    HandBuiltBand partial(3, 3, psi, {{0, 1, 2, 4, 5, 6, 8}});
    auto e = derivativesOf(partial.band);
    const int p = partial.band.locNB[4];
    EXPECT_EQ((std::vector<double>{-1, 0, -1, -3, -3, 0}),
              (std::vector<double>{e[0][p], e[1][p], e[2][p], e[3][p], e[4][p], e[5][p]}));
}

TEST(LevelSetStep, UpwindChoiceFollowsTheSignOfTheSpeed)
{
    struct Case {
        double nextCol, prevCol, nextRow, prevRow, speed, expected;
        const char* why;
    } cases[] = {
        // D+c = 2, D-c = -1, D+r = -3, D-r = 4
        {2, 1, -3, -4, 1.0, std::sqrt(5.0), "F > 0: max(D+, 0)^2 + min(D-, 0)^2 = 4 + 1"},
        {2, 1, -3, -4, -1.0, -5.0, "F < 0: min(D+, 0)^2 + max(D-, 0)^2 = 9 + 16"},
        // D+c = -2, D-c = 1, D+r = 3, D-r = -4
        {-2, -1, 3, 4, 1.0, 5.0, "F > 0 takes the row pair: 9 + 16"},
        {-2, -1, 3, 4, -1.0, -std::sqrt(5.0), "F < 0 takes the column pair: 4 + 1"},
        {-2, -1, 3, 4, 0.0, 0.0, "F = 0 moves nothing"},
    };
    for (const Case& c : cases) {
        const std::vector<double> psi = {0, c.prevCol, 0, c.prevRow, 0, c.nextRow, 0, c.nextCol, 0};
        HandBuiltBand fixture(3, 3, psi, {{4, 0, 1, 2, 3, 5, 6, 7, 8}});
        fixture.band.pertExt[0] = c.speed;
        auto d = derivativesOf(fixture.band);
        EXPECT_EQ(0, fixture.band.helperApplyNGrPsi(d));
        EXPECT_DOUBLE_EQ(c.expected, fixture.band.pertExt[0]) << c.why;
    }
}

TEST(LevelSetStep, CurvatureOfACircleIsOneOverItsRadius)
{
    // Psi = distance to the centre minus 12, every pixel in the band.
    const int M = 41, N = 41;
    const std::vector<double> psi = testsupport::diskLevelSet(M, N, 20.0, 19.5, 12.0);
    std::vector<int> pixels(M * N);
    std::iota(pixels.begin(), pixels.end(), 0);
    HandBuiltBand fixture(M, N, psi, {layerOf(pixels)});
    auto d = derivativesOf(fixture.band);
    const std::vector<double> kappa = fixture.band.helperCalcKappaNGrPsi(d);
    int checked = 0;
    for (int k = 0; k < M * N; ++k) {
        const double rho = psi[k] + 12.0;
        if (std::fabs(psi[k]) > 3.0) continue;
        EXPECT_NEAR(1.0 / rho, kappa[k], 0.05 / rho) << "pixel " << k;
        ++checked;
    }
    EXPECT_GT(checked, 100);

    // Curvature alone raises Psi on the convex front: the body shrinks.
    fixture.band.pertExt.assign(M * N, 0.0);
    fixture.band.alpha = 1.0;
    fixture.band.updatePsi();
    for (int k = 0; k < M * N; ++k) {
        if (std::fabs(psi[k]) <= 3.0) {
            EXPECT_GT(fixture.band.Psi[k], psi[k]);
        }
    }
}

TEST(LevelSetStep, RecordsCrossingsBetweenInsideAndOutside)
{
    // One row, all in the band, slope 1: a positive speed moves pixels 0 and 1 down by
    // exactly 1, a negative one moves pixels 1 and 2 up by exactly 1. Inside is Psi <= 0.
    struct Case {
        std::vector<double> psi;
        double speed;
        std::vector<double> after;
        std::vector<int> changed;
        const char* why;
    } cases[] = {
        {{0, 1, 2}, 1.0, {-1, 0, 2}, {1}, "positive -> 0 is recorded; 0 -> negative is not"},
        {{-2, -1, 0}, -1.0, {-2, 0, 1}, {2}, "negative -> 0 is not recorded; 0 -> positive is"},
        {{-0.5, 0.5, 1.5}, 1.0, {-1.5, -0.5, 1.5}, {1}, "a plain crossing"},
    };
    for (const Case& c : cases) {
        HandBuiltBand fixture(1, 3, c.psi, {{0, 1, 2}});
        fixture.band.pertExt.assign(3, c.speed);
        fixture.band.updatePsi();
        EXPECT_EQ(c.after, std::vector<double>(fixture.band.Psi, fixture.band.Psi + 3)) << c.why;
        EXPECT_EQ(c.changed, fixture.band.changedInd) << c.why;
    }
}

TEST(LevelSetStep, NoSpeedOrNoTimeMovesNothing)
{
    struct Case {
        double speed, dt, alpha;
        const char* why;
    } cases[] = {
        {0.0, 0.5, 0.0, "every combined speed 0: no scale can be formed"},
        {0.0, 0.5, 2.0, "curvature weight on a straight front is still no speed"},
        {1.0, 0.0, 0.0, "dt = 0 scales everything to 0"},
    };
    for (const Case& c : cases) {
        StraightFront fixture;
        const std::vector<double> before = StraightFront::field();
        fixture.band.pertExt.assign(18, c.speed);
        fixture.band.dt = c.dt;
        fixture.band.alpha = c.alpha;
        EXPECT_EQ(0, fixture.band.updatePsi());
        EXPECT_EQ(before, std::vector<double>(fixture.band.Psi, fixture.band.Psi + 30)) << c.why;
        EXPECT_EQ(std::vector<double>(18, 0.0), fixture.band.pertExt) << c.why;
        EXPECT_TRUE(fixture.band.changedInd.empty()) << c.why;
    }
}

TEST(LevelSetStep, TinySpeedsStillMoveTheLargestChangeByTwiceDt)
{
    // 2*dt / Fmax overflows for these; the step must still be finite and exactly 2*dt at the top.
    struct Case {
        double speed, dt;
        const char* why;
    } cases[] = {
        {1e-310, 1.0, "subnormal speeds"},
        {1e-299, 1e10, "small speeds, large dt"},
        {-1e-310, 1.0, "subnormal speeds shrinking the body"},
    };
    for (const Case& c : cases) {
        StraightFront fixture;
        const std::vector<double> before = StraightFront::field();
        fixture.band.pertExt.assign(18, c.speed);
        fixture.band.dt = c.dt;
        ASSERT_EQ(0, fixture.band.updatePsi());
        double largest = 0.0;
        for (int k = 0; k < 30; ++k) {
            ASSERT_TRUE(std::isfinite(fixture.band.Psi[k])) << c.why << ", pixel " << k;
            largest = std::max(largest, std::fabs(fixture.band.Psi[k] - before[k]));
        }
        EXPECT_EQ(2.0 * c.dt, largest) << c.why;
    }
}

TEST(LevelSetStep, EmptyBandAndIsolatedPixel)
{
    HandBuiltBand empty(2, 2, {1, -1, 1, -1}, {{}, {}});
    EXPECT_EQ(0, empty.band.updatePsi());
    EXPECT_EQ((std::vector<double>{1, -1, 1, -1}), std::vector<double>(empty.band.Psi, empty.band.Psi + 4));
    EXPECT_TRUE(empty.band.changedInd.empty());

    // Pixel 0 is in the band but none of its neighbours is: no difference, no move.
    HandBuiltBand isolated(1, 5, {7, 9, -0.5, 0.5, 9}, {{2, 3}, {0}});
    isolated.band.updatePsi();
    EXPECT_EQ((std::vector<double>{7, 9, -1.5, 0.5, 9}),
              std::vector<double>(isolated.band.Psi, isolated.band.Psi + 5));
}

TEST(LevelSetStep, OverflowingSpeedIsRefusedBeforePsiChanges)
{
    // Differences of values near the limit of double overflow to infinity; a step would
    // return NaN. Too large a speed or curvature weight does the same.
    // A move of 2*dt beyond the range of doubles is refused the same way.
    struct Case {
        std::vector<double> psi;
        double speed, alpha, dt;
        const char* why;
    } cases[] = {
        {{1.7e308, -1.7e308, 1.0}, 1.0, 0.0, 0.5, "difference overflows"},
        {{1.0, -1.0, 1.0}, 1.0, std::numeric_limits<double>::infinity(), 0.5, "infinite curvature weight"},
        {{1.0, -1.0, 1.0}, 1.0, 0.0, 1e308, "2*dt overflows"},
        {{1.0, -1.7e308, 1.0}, -1.0, 0.0, 1e308, "Psi - 2*dt overflows"},
    };
    for (const Case& c : cases) {
        HandBuiltBand fixture(1, 3, c.psi, {{0, 1, 2}});
        fixture.band.pertExt.assign(3, c.speed);
        fixture.band.alpha = c.alpha;
        fixture.band.dt = c.dt;
        EXPECT_THROW(fixture.band.updatePsi(), lsgrav::NumericalError) << c.why;
        EXPECT_EQ(c.psi, std::vector<double>(fixture.band.Psi, fixture.band.Psi + 3)) << c.why;
        EXPECT_TRUE(fixture.band.changedInd.empty()) << c.why;
    }
}

// The curve points of a band whose positions fill many ranges: one per edge that crosses
// zero, at the crossing, the same bits for any thread count.
TEST(ZeroCrossingPoints, OnePointPerCrossedEdgeForAnyThreadCount)
{
    const int M = 500, N = 500;
    const int size[2] = {M, N};
    const std::vector<double> disk = testsupport::centredDiskLevelSet(M, N, 230.3);
    NBcont band(3, size);
    band.initNB(disk.data());
    ASSERT_GT(band.headLocs.back(), 8 * 1024);
    std::vector<double> rows[2], columns[2];
    const char* threads[2] = {"1", "8"};
    for (int run = 0; run < 2; ++run) {
        setenv("LSGRAV_NUM_THREADS", threads[run], 1);
        setCurveFromBandCrossings(band);
        rows[run] = band.curveRow;
        columns[run] = band.curveCol;
    }
    unsetenv("LSGRAV_NUM_THREADS");
    EXPECT_EQ(rows[0], rows[1]);
    EXPECT_EQ(columns[0], columns[1]);
    std::size_t crossedEdges = 0;
    for (int c = 0; c < N; ++c)
        for (int r = 0; r < M; ++r) {
            const double here = band.Psi[r + c * M];
            if (r + 1 < M) crossedEdges += (here < 0) != (band.Psi[r + 1 + c * M] < 0);
            if (c + 1 < N) crossedEdges += (here < 0) != (band.Psi[r + (c + 1) * M] < 0);
        }
    ASSERT_EQ(crossedEdges, rows[0].size());
    for (std::size_t j = 0; j < rows[0].size(); ++j) {
        // On a grid edge: one coordinate whole, the values at its ends interpolate to zero there.
        const double r = rows[0][j], c = columns[0][j];
        const int r0 = static_cast<int>(std::floor(r)), c0 = static_cast<int>(std::floor(c));
        const bool alongRow = r != r0;
        ASSERT_TRUE(alongRow ? c == c0 : true) << j;
        const double a = band.Psi[r0 + c0 * M];
        const double b = alongRow ? band.Psi[r0 + 1 + c0 * M] : band.Psi[r0 + (c0 + 1) * M];
        const double t = alongRow ? r - r0 : c - c0;
        EXPECT_NEAR(0.0, a + t * (b - a), 1e-12) << j;
    }
}

// A step that keeps the band moves Psi within it and leaves the band lists as they were;
// refreshing it afterwards gives exactly the step that rebuilds the band.
TEST(LevelSetStep, AStepThatKeepsTheBandLeavesItForALaterRefresh)
{
    const int size[2] = {40, 40};
    const std::vector<double> disk = testsupport::centredDiskLevelSet(40, 40, 10.3);
    auto builtBand = [&] {
        auto band = std::make_unique<NBcont>(3, size);
        band->dt = 0.4;
        band->alpha = 0.2;
        band->initNB(disk.data());
        setCurveFromZeroCrossings(*band);
        return band;
    };
    auto kept = builtBand(), rebuilt = builtBand();
    const std::vector<int> indices = kept->indices, headLocs = kept->headLocs;
    const std::vector<double> before(kept->Psi, kept->Psi + 40 * 40);
    std::vector<double> speeds(kept->curveCol.size());
    for (std::size_t j = 0; j < speeds.size(); ++j) speeds[j] = std::sin(0.1 * j);

    ASSERT_EQ(0, advanceFront(*kept, speeds.data(), BandAfterStep::kept).status);
    EXPECT_EQ(kept->indices, indices);
    EXPECT_EQ(kept->headLocs, headLocs);
    double largest = 0.0;
    for (int k = 0; k < 40 * 40; ++k) largest = std::max(largest, std::fabs(kept->Psi[k] - before[k]));
    EXPECT_DOUBLE_EQ(largest, 2 * 0.4);

    ASSERT_EQ(0, advanceFront(*rebuilt, speeds.data()).status);
    ASSERT_EQ(0, kept->bandRefresh());
    EXPECT_TRUE(std::equal(kept->Psi, kept->Psi + 40 * 40, rebuilt->Psi));
    EXPECT_EQ(kept->indices, rebuilt->indices);
    EXPECT_EQ(kept->changedInd, rebuilt->changedInd);
}

}  // namespace
