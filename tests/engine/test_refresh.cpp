// Rebuilding the band from the first layers of the previous one.
#include "bandChecks.h"

#include <ostream>
#include <utility>
#include <vector>

namespace {

using Edits = std::vector<std::pair<int, double>>;  // (pixel, new Psi) applied before the refresh

void applyEdits(NBcont& c, const Edits& edits)
{
    for (const auto& edit : edits) c.Psi[edit.first] = edit.second;
}

TEST(Refresh, RightAfterBuildInterpolatesLayerZeroAgain)
{
    auto c = sizedContainer(1, 3, 1);
    const double psi[3] = {-1, 1, -3};
    c->initNB(psi);
    EXPECT_EQ(c->bandRefresh(), 0);
    EXPECT_EQ(c->indices, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(c->bandDist, (std::vector<double>{2.0 / 3.0, 0.25, 0.75}));
    EXPECT_EQ(c->velExtInd, (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(c->headLocs, (std::vector<int>{0, 3, 3}));
    EXPECT_EQ(psiOf(*c), (std::vector<double>{-2.0 / 3.0, 0.25, -0.75}));
    EXPECT_EQ(c->prevIndices, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(c->prevHeadLocs, (std::vector<int>{0, 3, 3}));
    expectBandMap(*c);
}

TEST(Refresh, NextRowPairComesBeforeNextColumnPair)
{
    // The whole-grid scan found (0, 2, 1, 3); the refresh looks at pixel 0's next row first.
    auto c = sizedContainer(2, 2, 1);
    const double psi[4] = {-1, 1, 1, 1};
    c->initNB(psi);
    ASSERT_EQ(c->indices, (std::vector<int>{0, 2, 1, 3}));
    c->bandRefresh();
    EXPECT_EQ(c->indices, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(c->bandDist, (std::vector<double>{0.5, 0.5, 0.5, 1.5}));
    // Pixel 3 is reached from pixel 1 (position 1) first; pixel 2 offers the same value.
    EXPECT_EQ(c->velExtInd, (std::vector<int>{-1, -1, -1, 1}));
    EXPECT_EQ(c->headLocs, (std::vector<int>{0, 3, 4}));
    expectBandMap(*c);
}

struct MovedFrontCase {
    const char* name;
    Edits edits;
    std::vector<int> indices;
    std::vector<double> bandDist;
    std::vector<int> velExtInd;
    std::vector<int> headLocs;
    std::vector<double> psiAfter;
};

void PrintTo(const MovedFrontCase& k, std::ostream* os)
{
    *os << k.name;
}

// A 1x8 ramp built with bw 1: indices (3, 4, 2, 5), headLocs (0, 2, 4).
// clang-format off
const MovedFrontCase movedFrontCases[] = {
    {"unchanged front", {}, {3, 4, 2, 5}, {0.5, 0.5, 1.5, 1.5}, {-1, -1, 0, 1}, {0, 2, 4},
     {3.5, 2.5, 1.5, 0.5, -0.5, -1.5, -2.5, -3.5}},
    {"front two pixels forward: found from pixel 5, band grows past the old one",
     {{4, 0.5}, {5, 1.5}, {6, -0.5}}, {5, 6, 4, 7}, {0.75, 0.25, 1.75, 1.25}, {-1, -1, 0, 1}, {0, 2, 4},
     {3.5, 2.5, 1.5, 0.5, 1.75, 0.75, -0.25, -1.25}},
    {"front two pixels back: pixel 2 only looks forward, band becomes empty",
     {{2, -0.5}, {3, -1.5}}, {}, {}, {}, {0, 0, 0},
     {3.5, 2.5, -0.5, -1.5, -0.5, -1.5, -2.5, -3.5}},
};
// clang-format on

class MovedFront : public testing::TestWithParam<MovedFrontCase> {};

TEST_P(MovedFront, RebuildsAroundTheNewCrossing)
{
    const MovedFrontCase& k = GetParam();
    SCOPED_TRACE(k.name);
    auto c = sizedContainer(1, 8, 1);
    const double psi[8] = {3.5, 2.5, 1.5, 0.5, -0.5, -1.5, -2.5, -3.5};
    c->initNB(psi);
    ASSERT_EQ(c->indices, (std::vector<int>{3, 4, 2, 5}));
    ASSERT_EQ(c->bandDist, (std::vector<double>{0.5, 0.5, 1.5, 1.5}));
    ASSERT_EQ(c->velExtInd, (std::vector<int>{-1, -1, 0, 1}));
    ASSERT_EQ(c->headLocs, (std::vector<int>{0, 2, 4}));
    // What the time step leaves behind; the refresh must not touch it.
    c->pertExt = {0.1, 0.2, 0.3, 0.4};
    c->changedInd = {4};
    applyEdits(*c, k.edits);

    EXPECT_EQ(c->bandRefresh(), 0);
    EXPECT_EQ(c->indices, k.indices);
    EXPECT_EQ(c->bandDist, k.bandDist);
    EXPECT_EQ(c->velExtInd, k.velExtInd);
    EXPECT_EQ(c->headLocs, k.headLocs);
    EXPECT_EQ(psiOf(*c), k.psiAfter);
    expectBandMap(*c);
    EXPECT_EQ(c->prevIndices, (std::vector<int>{3, 4, 2, 5}));
    EXPECT_EQ(c->prevHeadLocs, (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(c->pertExt, (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(c->changedInd, std::vector<int>{4});

    // A second refresh keeps the band it found (an empty band stays empty), and swaps back.
    const std::vector<int> indicesBefore = c->indices;
    c->bandRefresh();
    EXPECT_EQ(c->indices, k.indices);
    EXPECT_EQ(c->headLocs, k.headLocs);
    EXPECT_EQ(c->prevIndices, indicesBefore);
    expectBandMap(*c);
}

INSTANTIATE_TEST_SUITE_P(Cases, MovedFront, testing::ValuesIn(movedFrontCases));

struct SearchDepthCase {
    int bw;
    int layer;  // previous-band layer of the new crossing's first pixel
    bool found;
};

void PrintTo(const SearchDepthCase& k, std::ostream* os)
{
    *os << "bw " << k.bw << ", crossing from layer " << k.layer;
}

// Depth min(3, bw + 1): bw 0 searches layer 0, bw 1 layers 0-1, bw >= 2 layers 0-2.
// clang-format off
const SearchDepthCase searchDepthCases[] = {
    {0, 0, true}, {1, 1, true}, {2, 2, true}, {3, 2, true}, {3, 3, false}, {5, 3, false},
};
// clang-format on

class SearchDepth : public testing::TestWithParam<SearchDepthCase> {};

TEST_P(SearchDepth, DecidesWhetherAMovedFrontIsFound)
{
    const SearchDepthCase& k = GetParam();
    // One row, crossing between pixels 7 and 8: layer l of the band is {7 - l, 8 + l}.
    const int N = 20;
    auto c = sizedContainer(1, N, k.bw);
    std::vector<double> psi(N);
    for (int x = 0; x < N; ++x) psi[x] = 7.5 - x;
    c->initNB(psi.data());
    // Move the crossing to between 8 + layer and 9 + layer.
    for (int x = 0; x < N; ++x) c->Psi[x] = 8.5 + k.layer - x;
    c->bandRefresh();
    const int first = 8 + k.layer;
    if (k.found) {
        ASSERT_EQ(c->headLocs[1], 2);
        EXPECT_EQ(c->indices[0], first);
        EXPECT_EQ(c->indices[1], first + 1);
        EXPECT_EQ(c->bandDist[0], 0.5);
    } else {
        EXPECT_EQ(c->headLocs, std::vector<int>(k.bw + 2, 0));
    }
    EXPECT_EQ(c->headLocs.size(), static_cast<std::size_t>(k.bw + 2));
    expectBandMap(*c);
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchDepth, testing::ValuesIn(searchDepthCases));

struct ZeroPixelCase {
    const char* name;
    Edits edits;
    std::vector<int> changedBefore;
    std::vector<int> changedAfter;
    Edits psiAfter;  // (pixel, expected Psi)
};

void PrintTo(const ZeroPixelCase& k, std::ostream* os)
{
    *os << k.name;
}

// A 1x8 ramp built with bw 3: layer 0 (1, 2), layer 1 (0, 3), layer 2 (4), layer 3 (5).
// clang-format off
const ZeroPixelCase zeroPixelCases[] = {
    {"zero in an outer layer turns outside: appended", {{4, 0.0}}, {}, {4}, {{4, 2.5}}},
    {"two zeros: appended in band order after the listed pixels", {{5, 0.0}, {4, 0.0}}, {7}, {7, 4, 5},
     {{4, 2.5}, {5, 3.5}}},
    {"zero already listed as turned inside: removed", {{4, 0.0}}, {2, 4, 6}, {2, 6}, {{4, 2.5}}},
    {"zero next to a negative stays 0 in layer 0: list untouched", {{2, 0.0}}, {3}, {3}, {{2, 0.0}}},
    {"zero outside the new band keeps its value: list untouched", {{7, 0.0}}, {6}, {6}, {{7, 0.0}}},
    {"tiny positive whose crossing fraction rounds to 0 turns inside: appended",
     {{1, -1e10}, {2, 1e-320}}, {}, {2}, {{2, 0.0}}},
};
// clang-format on

class ZeroPixel : public testing::TestWithParam<ZeroPixelCase> {};

TEST_P(ZeroPixel, ChangedIndFollowsInsideOutsideState)
{
    const ZeroPixelCase& k = GetParam();
    SCOPED_TRACE(k.name);
    auto c = sizedContainer(1, 8, 3);
    const double psi[8] = {-1.5, -0.5, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5};
    c->initNB(psi);
    ASSERT_EQ(c->indices, (std::vector<int>{1, 2, 0, 3, 4, 5}));
    ASSERT_EQ(c->headLocs, (std::vector<int>{0, 2, 4, 5, 6}));
    c->pertExt = {1, 2, 3, 4, 5, 6};
    c->changedInd = k.changedBefore;
    applyEdits(*c, k.edits);

    c->bandRefresh();
    EXPECT_EQ(c->changedInd, k.changedAfter);
    for (const auto& probe : k.psiAfter)
        EXPECT_EQ(c->Psi[probe.first], probe.second) << "pixel " << probe.first;
    EXPECT_EQ(c->pertExt, (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ZeroPixel, testing::ValuesIn(zeroPixelCases));

}  // namespace
