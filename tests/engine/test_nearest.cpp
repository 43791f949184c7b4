// Nearest curve points: the fast exact search against the plain exhaustive loop, the
// windowed search's window, wrap-around and carry-over, and the curve-point setter.
#include "NBcont2D.h"
#include "handBuiltBand.h"
#include "nearestReference.h"
#include "lsgravError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// A container of M x N whose layer 0 is the given pixels, in this order (bw 1, layer 1 empty).
struct Layer0Band : testsupport::HandBuiltBand {
    Layer0Band(int M, int N, const std::vector<int>& pixels)
        : HandBuiltBand(M, N, {testsupport::layerOf(pixels), {}})
    {}
    void addPoint(double row, double col)
    {
        band.curveRow.push_back(row);
        band.curveCol.push_back(col);
    }
    std::vector<int> layer0Choice() const
    {
        return {band.velExtInd.begin(), band.velExtInd.begin() + band.headLocs[1]};
    }
};

// A random layer 0 on a random grid (thin ones included) and a mix of points: spread over
// and around the grid, on the half-pixel lattice (exact ties), duplicates, points near the
// 1e9 bound seen from the grid, far beyond it, and the odd NaN or infinity.
struct RandomCase {
    int M, N;
    std::vector<int> pixels;
    std::vector<double> rows, cols;
};

RandomCase randomCase(std::mt19937& rng, int smallestSide, int largestSide)
{
    std::uniform_int_distribution<int> sizeDist(smallestSide, largestSide);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    RandomCase c;
    c.M = sizeDist(rng);
    c.N = (smallestSide == 1 && rng() % 4 == 0) ? 1 : sizeDist(rng);
    const double share = 0.05 + 0.95 * unit(rng);
    for (int k = 0; k < c.M * c.N; ++k)
        if (unit(rng) < share) c.pixels.push_back(k);
    std::shuffle(c.pixels.begin(), c.pixels.end(), rng);

    const int n = (rng() % 8 == 0) ? 1 : 1 + static_cast<int>(rng() % 300);
    for (int j = 0; j < n; ++j) {
        const int kind = static_cast<int>(rng() % 10);
        double row, col;
        if (kind <= 3) {
            row = -6 + (c.M + 12) * unit(rng);
            col = -6 + (c.N + 12) * unit(rng);
        } else if (kind <= 5) {
            row = std::floor(-4 + 2 * (c.M + 8) * unit(rng)) * 0.5;
            col = std::floor(-4 + 2 * (c.N + 8) * unit(rng)) * 0.5;
        } else if (kind == 6 && j > 0) {
            const int twin = static_cast<int>(rng() % j);
            row = c.rows[twin];
            col = c.cols[twin];
        } else if (kind <= 8) {
            // Around 31600, just below the bound's 31622.8: some pixels reach it, others not.
            const double angle = 6.283185307179586 * unit(rng);
            const double radius = (kind == 7) ? 31560 + 80 * unit(rng) : 1e5 + 1e7 * unit(rng);
            row = c.M / 2.0 + radius * std::sin(angle);
            col = c.N / 2.0 + radius * std::cos(angle);
        } else {
            row = (rng() % 2) ? std::numeric_limits<double>::quiet_NaN() : 1.0;
            col = (rng() % 2) ? std::numeric_limits<double>::infinity() : 2.0;
        }
        c.rows.push_back(row);
        c.cols.push_back(col);
    }
    return c;
}

TEST(NearestCurvePoint, FastSearchEqualsExhaustiveOnRandomCases)
{
    // Every 50th grid is large: its layer 0 is searched in many ranges on several threads.
    std::mt19937 rng(20240611);
    for (int trial = 0; trial < 300; ++trial) {
        const RandomCase c = trial % 50 == 0 ? randomCase(rng, 150, 250) : randomCase(rng, 1, 40);
        Layer0Band fixture(c.M, c.N, c.pixels);
        fixture.band.curveRow = c.rows;
        fixture.band.curveCol = c.cols;
        const std::vector<int> expected = exhaustiveNearest(fixture.band);
        ASSERT_EQ(0, fixture.band.helperNearestCurvePtLayer0());
        ASSERT_EQ(expected, fixture.layer0Choice()) << "trial " << trial;
    }
}

TEST(NearestCurvePoint, BoundAndCarryOver)
{
    // One row of 1000 pixels. Point 0 is within reach of pixel 999 only, point 2 of pixel
    // 500 only, and point 1 lies at squared distance exactly 1e9 (10000^2 + 30000^2) from
    // pixel 0, which no point reaches below the bound.
    struct Case {
        std::vector<int> pixels;
        std::vector<int> expected;
        const char* why;
    } cases[] = {
        {{0}, {0}, "nothing below 1e9 before any choice gives 0; the point at exactly 1e9 is refused"},
        {{500, 0}, {2, 2}, "a pixel out of reach inherits the previous position's number"},
        {{999, 500, 0}, {0, 2, 2}, "each reachable pixel takes its own point"},
    };
    for (const Case& c : cases) {
        Layer0Band fixture(1, 1000, c.pixels);
        fixture.addPoint(0.0, 999.0 + 31622.0);
        fixture.addPoint(10000.0, -30000.0);
        fixture.addPoint(31622.0, 500.0);
        EXPECT_EQ(c.expected, exhaustiveNearest(fixture.band)) << c.why;
        fixture.band.helperNearestCurvePtLayer0();
        EXPECT_EQ(c.expected, fixture.layer0Choice()) << c.why;
    }
}

TEST(NearestCurvePoint, TieGoesToLowerNumberAndSinglePointToZero)
{
    Layer0Band fixture(3, 3, {4, 0, 8});
    fixture.addPoint(1.0, 2.0);  // pixel 4 = (1, 1): distance 1 to points 0, 1 and 2
    fixture.addPoint(1.0, 0.0);
    fixture.addPoint(0.0, 1.0);
    fixture.band.helperNearestCurvePtLayer0();
    EXPECT_EQ((std::vector<int>{0, 1, 0}), fixture.layer0Choice());

    Layer0Band single(3, 3, {4, 0, 8});
    single.addPoint(-50.0, 70.0);
    single.band.helperNearestCurvePtLayer0();
    EXPECT_EQ((std::vector<int>{0, 0, 0}), single.layer0Choice());
}

TEST(NearestCurvePoint, OnlyLayer0EntriesChange)
{
    Layer0Band fixture(2, 2, {0, 1});
    fixture.band.indices.push_back(3);
    fixture.band.velExtInd.push_back(0);  // parent link of a layer-1 pixel
    fixture.band.bandDist.push_back(1.5);
    fixture.band.headLocs = {0, 2, 3};
    fixture.band.locNB[3] = 2;
    fixture.addPoint(0.0, 0.0);
    fixture.addPoint(1.0, 0.0);
    fixture.band.helperNearestCurvePtLayer0b();
    EXPECT_EQ((std::vector<int>{0, 1, 0}), fixture.band.velExtInd);
}

TEST(NearestCurvePoint, NoCurvePointsForLayer0IsRefused)
{
    Layer0Band fixture(2, 2, {0, 3});
    EXPECT_EQ("ERROR: no curve points for the pixels of layer 0", [&]() -> std::string {
        try {
            fixture.band.helperNearestCurvePtLayer0();
        } catch (const lsgrav::ArgumentError& error) {
            return error.what();
        }
        return "";
    }());
    std::vector<int> many(250);
    for (int k = 0; k < 250; ++k) many[k] = k;
    Layer0Band large(10, 25, many);
    EXPECT_THROW(large.band.helperNearestCurvePtLayer0b(), lsgrav::ArgumentError);

    Layer0Band empty(2, 2, {});
    EXPECT_EQ(0, empty.band.helperNearestCurvePtLayer0());
    EXPECT_EQ(0, empty.band.helperNearestCurvePtLayer0b());
}

TEST(WindowedNearestCurvePoint, ExactUpToTwoHundredPositions)
{
    std::mt19937 rng(7);
    for (int count : {150, 200}) {
        std::vector<int> pixels(count);
        for (int k = 0; k < count; ++k) pixels[k] = k;
        std::shuffle(pixels.begin(), pixels.end(), rng);
        Layer0Band fixture(20, 10, pixels);
        for (int j = 0; j < 300; ++j)
            fixture.addPoint(20.0 * (rng() % 1000) / 1000, 10.0 * (rng() % 1000) / 1000);
        fixture.band.helperNearestCurvePtLayer0b();
        EXPECT_EQ(exhaustiveNearest(fixture.band), fixture.layer0Choice()) << count << " positions";
    }
}

// 198 filler pixels in columns 0..9, then A = (8, 18) and B = (9, 19), searched exactly and
// tied to points 3 and 598; then P = (10, 20), whose window holds only A and B, so its
// candidates are {3, 598} and it examines points 593..599 and 0..7 across the end of the
// list; then Q = (0, 29), whose window holds nothing. 600 points, all far but those placed.
struct WrapAroundBand : Layer0Band {
    static constexpr int M = 20, N = 30;
    static std::vector<int> pixels()
    {
        std::vector<int> p;
        for (int k = 0; k < 198; ++k) p.push_back(k);
        for (int rc : {8 + 18 * M, 9 + 19 * M, 10 + 20 * M, 0 + 29 * M}) p.push_back(rc);
        return p;
    }
    WrapAroundBand() : Layer0Band(M, N, pixels())
    {
        for (int j = 0; j < 600; ++j) addPoint(1000.0 + j, 1000.0);
        place(3, 8, 18);
        place(598, 9, 19);
    }
    void place(int j, double row, double col)
    {
        band.curveRow[j] = row;
        band.curveCol[j] = col;
    }
};

TEST(WindowedNearestCurvePoint, WrapsAroundTheEndOfTheList)
{
    // clang-format off
    struct Case {
        std::vector<std::pair<int, std::pair<double, double>>> placed;
        int windowed, exhaustive;
        const char* why;
    } cases[] = {
        {{{2, {11.0, 21.0}}}, 598, 2, "tie at sqrt 2: the windowed search keeps s = 598 before s = 602"},
        {{{8, {10.0, 20.0}}, {593, {10.0, 21.2}}, {7, {10.0, 21.3}}}, 593, 8,
         "point 8 lies beyond the range; 593 and 7 are examined, 593 is nearer"},
        {{{300, {10.0, 20.0}}}, 598, 300, "the nearest point is not near the neighbours' numbers"},
    };
    // clang-format on
    for (const Case& c : cases) {
        WrapAroundBand fixture;
        for (const auto& [j, at] : c.placed) fixture.place(j, at.first, at.second);
        fixture.band.helperNearestCurvePtLayer0b();
        const std::vector<int> choice = fixture.layer0Choice();
        EXPECT_EQ(3, choice[198]);
        EXPECT_EQ(598, choice[199]);
        EXPECT_EQ(c.windowed, choice[200]) << c.why;
        EXPECT_EQ(c.exhaustive, exhaustiveNearest(fixture.band)[200]) << c.why;
        EXPECT_EQ(choice[200], choice[201]) << "an empty window carries the previous number over";
    }
}

TEST(CurvePoints, SetCurveOnPixelTakesColumnRowPairs)
{
    int size[2] = {4, 4};
    NBcont band(1, size);
    const double pts[] = {1.5, 2.5, 3.0, -1.0};
    band.setCurveOnPixel(2, pts);
    EXPECT_EQ((std::vector<double>{1.5, 3.0}), band.curveCol);
    EXPECT_EQ((std::vector<double>{2.5, -1.0}), band.curveRow);
    band.setCurveOnPixel(0, pts);
    EXPECT_TRUE(band.curveCol.empty());
    EXPECT_TRUE(band.curveRow.empty());
}

}  // namespace
