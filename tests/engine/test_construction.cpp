// Building the band from the whole grid: layer-0 scan order, layer growth, band values.
#include "bandChecks.h"

#include <ostream>
#include <vector>

namespace {

// One grid and the complete band expected from it. indices, bandDist and velExtInd run in
// parallel, with one entry per band position.
struct ConstructionCase {
    const char* name;
    int M, N, bw;
    // Pixel k lies in row k % M and column k / M, so in the 3 x 2 case pixels 2 and 3 are
    // consecutive but not neighbours.
    std::vector<double> psi;  // column-major
    std::vector<int> indices;
    // Distances without sign. In layer 0 a pixel's share is its own size over the sum across the
    // crossing: for -1, 1, -3 pixel 1 gets 1/(1+1) = 0.5 on one side and 1/(1+3) = 0.25 on the
    // other, and keeps 0.25.
    std::vector<double> bandDist;
    // The parent's position in the band, not its pixel number; -1 in layer 0. In the 4x4 case
    // pixel 0 has parent 0, which is pixel 1, and so the value 2/3 + 1 = 5/3.
    std::vector<int> velExtInd;
    // Has bw + 2 entries: layer l takes the positions from headLocs[l] up to, but not including,
    // headLocs[l + 1].
    std::vector<int> headLocs;
    // Band pixels take bandDist with the sign of the input, and pixels outside the band keep their
    // input, as the remaining 5s in the 3 x 3 cases show.
    std::vector<double> psiAfter;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of
// ConstructionCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const ConstructionCase& k, std::ostream* os)
{
    *os << k.name;
}

// Share of -0.5 facing 1 in the 4x4 case: 0.5 / (0.5 + 1). The pixel on the other side gets 2 *
// third.
const double third = 1.0 / 3.0;

// clang-format off
const ConstructionCase constructionCases[] = {
    {"1x3 worked example: pixel 1 keeps the smaller of 0.5 and 0.25", 1, 3, 1,
     {-1, 1, -3}, {0, 1, 2}, {0.5, 0.25, 0.75}, {-1, -1, -1}, {0, 3, 3}, {-0.5, 0.25, -0.75}},
    {"bw 0 builds layer 0 only", 1, 3, 0,
     {-1, 1, -3}, {0, 1, 2}, {0.5, 0.25, 0.75}, {-1, -1, -1}, {0, 3}, {-0.5, 0.25, -0.75}},
    {"bw larger than the grid: empty layers repeat the final size", 1, 3, 4,
     {-1, 1, -3}, {0, 1, 2}, {0.5, 0.25, 0.75}, {-1, -1, -1}, {0, 3, 3, 3, 3, 3},
     {-0.5, 0.25, -0.75}},
    {"4x4 worked example", 4, 4, 1,
     {1.5, 1, 1, 1.5, 1, -0.5, -0.5, 1, 1, -0.5, -0.5, 1, 1.5, 1, 1, 1.5},
     {1, 5, 2, 6, 4, 7, 8, 9, 13, 10, 14, 11, 0, 3, 12, 15},
     {2 * third, third, 2 * third, third, 2 * third, 2 * third, 2 * third, third,
      2 * third, third, 2 * third, 2 * third, 5 * third, 5 * third, 5 * third, 5 * third},
     {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 2, 6, 10},
     {0, 12, 16},
     {5 * third, 2 * third, 2 * third, 5 * third, 2 * third, -third, -third, 2 * third,
      2 * third, -third, -third, 2 * third, 5 * third, 2 * third, 2 * third, 5 * third}},
    {"next-column pair before next-row pair", 2, 2, 1,
     {-1, 1, 1, 1}, {0, 2, 1, 3}, {0.5, 0.5, 0.5, 1.5}, {-1, -1, -1, 1}, {0, 3, 4}, {-0.5, 0.5, 0.5, 1.5}},
    {"last row of a column is no neighbour of the next column's first row", 3, 2, 1,
     {2, 1, -1, 2, 1, -1}, {1, 2, 4, 5, 0, 3}, {0.5, 0.5, 0.5, 0.5, 1.5, 1.5}, {-1, -1, -1, -1, 0, 2},
     {0, 4, 6}, {1.5, 0.5, -0.5, 1.5, 0.5, -0.5}},
    {"one column", 6, 1, 2,
     {3, 2, 1, -1, -2, -3}, {2, 3, 1, 4, 0, 5}, {0.5, 0.5, 1.5, 1.5, 2.5, 2.5}, {-1, -1, 0, 1, 2, 3},
     {0, 2, 4, 6}, {2.5, 1.5, 0.5, -0.5, -1.5, -2.5}},
    {"one row", 1, 6, 2,
     {3, 2, 1, -1, -2, -3}, {2, 3, 1, 4, 0, 5}, {0.5, 0.5, 1.5, 1.5, 2.5, 2.5}, {-1, -1, 0, 1, 2, 3},
     {0, 2, 4, 6}, {2.5, 1.5, 0.5, -0.5, -1.5, -2.5}},
    {"a zero next to a negative is a crossing at 0, next to a positive none", 1, 4, 1,
     {0, -1, 0, 1}, {0, 1, 2, 3}, {0, 1, 0, 1}, {-1, -1, -1, 2}, {0, 3, 4}, {0, -1, 0, 1}},
    {"a later parent with a strictly smaller value replaces the first", 3, 3, 1,
     {-1, 1, 5, 3, 5, 5, 5, 5, 5}, {0, 3, 1, 6, 4, 2}, {0.25, 0.75, 0.5, 1.75, 1.5, 1.5},
     {-1, -1, -1, 1, 2, 2}, {0, 3, 6}, {-0.25, 0.5, 1.5, 0.75, 1.5, 5, 1.75, 5, 5}},
    {"a later parent with an equal value does not replace the first", 3, 3, 1,
     {-1, 1, 5, 1, 5, 5, 5, 5, 5}, {0, 3, 1, 6, 4, 2}, {0.5, 0.5, 0.5, 1.5, 1.5, 1.5}, {-1, -1, -1, 1, 1, 2},
     {0, 3, 6}, {-0.5, 0.5, 1.5, 0.5, 1.5, 5, 1.5, 5, 5}},
    {"no sign change, zeros included: every layer empty, Psi unchanged", 2, 3, 2,
     {0, 1, 0, 2, 3, 0}, {}, {}, {}, {0, 0, 0, 0}, {0, 1, 0, 2, 3, 0}},
    {"all negative: every layer empty", 2, 3, 1,
     {-1, -2, -3, -4, -5, -6}, {}, {}, {}, {0, 0, 0}, {-1, -2, -3, -4, -5, -6}},
    {"grid without rows: nothing to scan", 0, 5, 1, {}, {}, {}, {}, {0, 0, 0}, {}},
    {"single pixel: no pairs", 1, 1, 2, {-1}, {}, {}, {}, {0, 0, 0, 0}, {-1}},
};
// clang-format on

class Construction : public testing::TestWithParam<ConstructionCase> {};

TEST_P(Construction, BuildsLayersValuesAndPsi)
{
    const ConstructionCase& k = GetParam();
    SCOPED_TRACE(k.name);
    auto c = sizedContainer(k.M, k.N, k.bw);
    EXPECT_EQ(c->initNB(k.psi.data()), 0);
    // The order counts as well as the content, since velExtInd and headLocs refer to positions in
    // this list.
    EXPECT_EQ(c->indices, k.indices);
    expectNear(c->bandDist, k.bandDist, "bandDist");
    EXPECT_EQ(c->velExtInd, k.velExtInd);
    EXPECT_EQ(c->headLocs, k.headLocs);
    expectNear(psiOf(*c), k.psiAfter, "Psi");
    expectBandMap(*c);
    // Building from the whole grid is not a step, so it must leave neither extended speeds nor
    // changed pixels behind.
    EXPECT_TRUE(c->pertExt.empty());
    EXPECT_TRUE(c->changedInd.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Construction, testing::ValuesIn(constructionCases),
                         [](const testing::TestParamInfo<ConstructionCase>& info) {
                             // Test names may not contain spaces or punctuation, which the case
                             // names do, so the index is used here and the readable name goes into
                             // the trace.
                             return "case" + std::to_string(info.index);
                         });

TEST(ConstructionFailure, WithoutGridsThrowsAndBuildsNothing)
{
    NBcont c(1);
    const double psi[3] = {-1, 1, -3};
    // Stays null if nothing is thrown, and EXPECT_STREQ then fails because null doesn't equal a
    // text.
    const char* thrown = nullptr;
    try {
        c.initNB(psi);
    } catch (const char* text) {
        thrown = text;
    }
    EXPECT_STREQ(thrown, "ERROR: Trying to write to Psi before it's allocated");
    // The single 0 comes from the constructor; a build that had begun adding layers before
    // noticing the missing grids would have left more entries.
    EXPECT_EQ(c.headLocs, std::vector<int>{0});
    EXPECT_TRUE(c.indices.empty());
}

}  // namespace
