// test_bodyPieces.cpp - the pieces of a level set and their outlines, on small grids whose
// answer is known by hand: which cells join (8-neighbours), the saddle of marching squares,
// holes, spacings of either sign, and the slivers the pruning takes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bodyPieces.h"
#include "bodyPruning.h"

namespace {

using namespace lsgrav::inversion;
using lsgrav::gravity::Coverage;
using lsgrav::gravity::Section;

// A grid of M x N values, all `outside` but the listed (row, column) cells.
std::vector<double> grid(int M, int N, double outside, std::initializer_list<std::pair<int, int>> cells,
                         double inside)
{
    std::vector<double> psi(static_cast<std::size_t>(M) * N, outside);
    for (const auto& [r, c] : cells) psi[r + c * M] = inside;
    return psi;
}

TEST(BodyPieces, CellsJoinAcrossCornersAndCarryTheirMetres)
{
    // Cells (1,1) and (2,2) touch at a corner: one piece; (1,5) stands alone. Cells of 10 m
    // by 5 m: a whole cell is 50 m^2.
    const Section section{5, 8, 100.0, 5.0, 0.0, 10.0};
    const std::vector<double> psi = grid(5, 8, 3.0, {{1, 1}, {2, 2}, {1, 5}}, -1.0);
    const std::vector<Piece> pieces = bodyPieces(psi.data(), section, Coverage::fractional, 300.0);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_DOUBLE_EQ(pieces[0].area, 100.0);
    EXPECT_DOUBLE_EQ(pieces[0].mass, 30000.0);
    EXPECT_DOUBLE_EQ(pieces[0].x, 15.0);  // between the centres x = 10 and 20
    EXPECT_DOUBLE_EQ(pieces[0].z, 107.5);
    EXPECT_EQ(pieces[1].cells, std::vector<int>{1 + 5 * 5});
}

TEST(BodyOutline, TheSaddleFollowsTheCentreValue)
{
    // Inside at two opposite corners of one square of centres: joined when their mean with the
    // outside corners is <= 0, two pieces otherwise.
    const Section section{4, 4, 0.5, 1.0, 0.5, 1.0};
    struct Case {
        double inside, outside;
        std::size_t pieces;
    } cases[] = {{-1.0, 0.5, 1}, {-0.2, 0.5, 2}};
    for (const Case& c : cases) {
        std::vector<double> psi = grid(4, 4, 2.0, {{1, 1}, {2, 2}}, c.inside);
        psi[2 + 1 * 4] = psi[1 + 2 * 4] = c.outside;
        EXPECT_EQ(bodyOutline(psi.data(), section).size(), c.pieces) << "inside " << c.inside;
    }
}

TEST(BodyOutline, ARingHasItsHoleAndEitherSpacingSignGivesTheSameArea)
{
    // A square ring of cells three wide around one outside cell, on a grid of ten.
    std::vector<double> psi(100, 1.0);
    for (int r = 3; r <= 5; ++r)
        for (int c = 3; c <= 5; ++c) psi[r + 10 * c] = -1.0;
    psi[4 + 10 * 4] = 1.0;
    const Section forward{10, 10, 0.0, 2.0, 0.0, 3.0};
    const Section backward{10, 10, 18.0, -2.0, 27.0, -3.0};  // a gridinfo that runs backwards
    const std::vector<OutlinePiece> a = bodyOutline(psi.data(), forward);
    const std::vector<OutlinePiece> b = bodyOutline(psi.data(), backward);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(a[0].holes.size(), 1u);
    EXPECT_GT(a[0].outer.area, 0.0);
    EXPECT_LT(a[0].holes[0].area, 0.0);
    // The crossings lie halfway between centres: the outer ring is the 3 x 3-cell square with
    // its corners cut by triangles of 1/8 cell, the hole a diamond of 1/2 cell; cells of 6 m^2.
    EXPECT_NEAR(a[0].outer.area, (9.0 - 4 * 0.125) * 6.0, 1e-9);
    EXPECT_NEAR(a[0].area(), (8.5 - 0.5) * 6.0, 1e-9);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NEAR(b[0].area(), a[0].area(), 1e-9);
}

TEST(BodyOutline, ABodyCutByTheEdgeRunsAlongIt)
{
    // Every cell of the left column inside: the outline reaches x = x0 - dx/2.
    std::vector<double> psi(5 * 4, 1.0);
    for (int r = 0; r < 5; ++r) psi[r] = -1.0;
    const std::vector<OutlinePiece> pieces = bodyOutline(psi.data(), Section{5, 4, 0.5, 1.0, 0.5, 1.0});
    ASSERT_EQ(pieces.size(), 1u);
    double left = 1e9, top = 1e9, bottom = -1e9;
    for (std::size_t i = 0; i < pieces[0].outer.x.size(); ++i) {
        left = std::min(left, pieces[0].outer.x[i]);
        top = std::min(top, pieces[0].outer.z[i]);
        bottom = std::max(bottom, pieces[0].outer.z[i]);
    }
    EXPECT_EQ(left, 0.0);
    EXPECT_EQ(top, 0.0);
    EXPECT_EQ(bottom, 5.0);
    EXPECT_DOUBLE_EQ(pieces[0].area(), 5.0 * 1.0);  // into the corners, to halfway to column 1
}

TEST(SliverCells, AFaintSheetGoesButABodysRampStays)
{
    // Rows 0-1 of columns 0-3: a full body with its ramp in row 2; row 6: a faint sheet
    // (coverage 0.3) along the whole grid. Only the sheet is a sliver.
    const int M = 8, N = 10;
    std::vector<double> psi(M * N, 3.0);
    for (int c = 0; c < 4; ++c) {
        psi[0 + c * M] = psi[1 + c * M] = -1.0;
        psi[2 + c * M] = 0.2;
    }
    for (int c = 0; c < N; ++c) psi[6 + c * M] = 0.2;
    std::vector<int> expected;
    for (int c = 0; c < N; ++c) expected.push_back(6 + c * M);
    EXPECT_EQ(sliverCells(psi.data(), M, N, Coverage::fractional), expected);
    EXPECT_TRUE(sliverCells(psi.data(), M, N, Coverage::binary).empty());
}

}  // namespace
