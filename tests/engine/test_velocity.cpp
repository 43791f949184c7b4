// Velocity extension: layer 0 from the nearest curve point or by interpolation at
// crossings, outer layers along the parent links, and the sizing of pertExt.
#include "NBcont2D.h"
#include "handBuiltBand.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testsupport::BandLayer;
using testsupport::HandBuiltBand;

// One row of seven pixels: layer 0 = pixels 2, 3, 4; layer 1 = 1 (parent: pixel 2) and
// 5 (parent: pixel 4); layer 2 = 0 (parent: pixel 1) and 6 (parent: pixel 5).
const std::vector<BandLayer> kRowOfSeven = {{{2, -1}, {3, -1}, {4, -1}}, {{1, 0}, {5, 2}}, {{0, 3}, {6, 4}}};

TEST(VelocityExtension, NearestPointSpeedReachesEveryLayer)
{
    const double perturbation[] = {5.0, 7.0};
    // pertExt arrives with another length: longer ones are cut, shorter ones extended.
    for (size_t arriving : {0u, 2u, 7u, 12u}) {
        HandBuiltBand fixture(1, 7, kRowOfSeven);
        // Curve point 0 at column 1, point 1 at column 3: pixel 2 is equally far from both.
        fixture.band.curveRow = {0.0, 0.0};
        fixture.band.curveCol = {1.0, 3.0};
        fixture.band.pertExt.assign(arriving, -1.0);
        ASSERT_EQ(0, fixture.band.extendVelocityLayer0_OnCurveNN(perturbation));
        ASSERT_EQ(0, fixture.band.extendVelocityLayersN_PureFMM());
        // Positions: pixels 2, 3, 4 | 1, 5 | 0, 6. The tie at pixel 2 goes to point 0.
        EXPECT_EQ((std::vector<double>{5.0, 7.0, 7.0, 5.0, 7.0, 5.0, 7.0}), fixture.band.pertExt)
            << arriving << " entries on arrival";
        EXPECT_EQ((std::vector<int>{0, 1, 1, 0, 2, 3, 4}), fixture.band.velExtInd);
    }
}

TEST(VelocityExtension, WithoutOuterLayersNothingIsCopied)
{
    HandBuiltBand fixture(1, 3, {{{1, -1}, {2, -1}}});
    fixture.band.pertExt = {3.0, 4.0};
    EXPECT_EQ(0, fixture.band.extendVelocityLayersN_PureFMM());
    EXPECT_EQ((std::vector<double>{3.0, 4.0}), fixture.band.pertExt);
}

TEST(VelocityExtension, PlaceholderOnlySizesTheSpeeds)
{
    HandBuiltBand fixture(1, 7, kRowOfSeven);
    fixture.band.pertExt = {9.0, 8.0};
    fixture.band.extendVelocityFMMLocalSearch(nullptr);
    EXPECT_EQ((std::vector<double>{9.0, 8.0, 0.0, 0.0, 0.0, 0.0, 0.0}), fixture.band.pertExt);
}

// One column of M pixels, all in layer 0, with the given Psi; speeds are given per position.
struct InterpolationCase {
    std::vector<double> psi;
    std::vector<double> perturbation;
    std::vector<double> expected;
    const char* why;
};

TEST(VelocityExtension, InterpolatesAtTheNearestCrossing)
{
    // clang-format off
    const InterpolationCase cases[] = {
        {{-0.25, 0.75}, {2.0, 6.0}, {3.0, 3.0}, "t = 0.25: both take 0.75*a + 0.25*b"},
        {{-0.25, -0.5}, {2.0, 6.0}, {-1.0, -1.0}, "same sign class: nothing exchanged"},
        {{0.0, -0.5}, {2.0, 6.0}, {2.0, 2.0}, "a zero is non-negative: t = 0 gives a's speed"},
        // Pixel 1 is offered 1 - t = 0.75 by the edge (0, 1), then t = 0.6 by the edge
        // (1, 2), whose speed is 0.4*6 + 0.6*11 = 9: the nearer crossing wins.
        {{-0.25, 0.75, -0.5}, {2.0, 6.0, 11.0}, {3.0, 9.0, 9.0},
         "each pixel keeps the crossing nearest to it"},
    };
    // clang-format on
    for (const InterpolationCase& c : cases) {
        const int M = static_cast<int>(c.psi.size());
        BandLayer layer0;
        for (int k = 0; k < M; ++k) layer0.push_back({k, -1});
        HandBuiltBand fixture(M, 1, {layer0});
        fixture.band.setPsi(c.psi.data());
        fixture.band.pertExt.assign(M, -1.0);
        ASSERT_EQ(0, fixture.band.extendVelocityLayer0_OnNBInterp(c.perturbation.data()));
        ASSERT_EQ(c.expected.size(), fixture.band.pertExt.size());
        for (int p = 0; p < M; ++p) EXPECT_DOUBLE_EQ(c.expected[p], fixture.band.pertExt[p]) << c.why;
    }
}

TEST(VelocityExtension, InterpolationIgnoresOuterLayersAndNewEntriesStartAtZero)
{
    // 2 x 2 grid: layer 0 = pixels 0, 2 (next column of each other); layer 1 = pixels 1, 3.
    // The crossings to pixels 1 and 3 lie on edges to layer 1 and are not used.
    HandBuiltBand fixture(2, 2, {{{0, -1}, {2, -1}}, {{1, 0}, {3, 1}}});
    const double psi[] = {-0.5, 0.5, -0.5, 0.5};
    fixture.band.setPsi(psi);
    const double perturbation[] = {4.0, 8.0};
    fixture.band.extendVelocityLayer0_OnNBInterp(perturbation);
    EXPECT_EQ((std::vector<double>{0.0, 0.0, 0.0, 0.0}), fixture.band.pertExt);
}

}  // namespace
