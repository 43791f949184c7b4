// test_dataStart.cpp - the start built from the data: data of buried cylinders from the line-mass
// law, the start's mass and centroid against the truth, the masks, the refusals, and the level
// set of a set of cells.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "DataStart.h"
#include "cellDistances.h"
#include "argumentChecks.h"

namespace {

using namespace lsgrav::inversion;

constexpr double G = 6.6743e-11;
constexpr double rows = 50, columns = 100, cell = 20.0;  // 1 km x 2 km

struct Cylinder {
    double x, z, radius, contrast;
};

lsgrav::gravity::SectionModel sectionModel(double contrast)
{
    lsgrav::gravity::SectionModel model;
    model.section = {static_cast<int>(rows), static_cast<int>(columns), 0.5 * cell, cell, 0.5 * cell, cell};
    model.contrast = contrast;
    return model;
}

// A horizontal cylinder attracts as a line mass lambda = rho*pi*R^2 at its axis:
// gz = 2 G lambda dz / r^2, gx = 2 G lambda dx / r^2 (mGal with 1e5), z positive down.
struct Survey {
    std::vector<double> x, z, observed;
    double sigma = 0.0;
};

Survey survey(const std::vector<Cylinder>& bodies, double noise)
{
    Survey s;
    const int S = static_cast<int>(columns);
    for (int i = 0; i < S; ++i) s.x.push_back(0.5 * cell + cell * i), s.z.push_back(0.0);
    s.observed.assign(2 * S, 0.0);
    double largest = 0.0;
    for (int i = 0; i < S; ++i) {
        for (const Cylinder& b : bodies) {
            const double lambda = b.contrast * M_PI * b.radius * b.radius;
            const double dx = b.x - s.x[i], dz = b.z - s.z[i], r2 = dx * dx + dz * dz;
            s.observed[i] += 2e5 * G * lambda * dz / r2;
            s.observed[S + i] += 2e5 * G * lambda * dx / r2;
        }
        largest = std::max(largest, std::fabs(s.observed[i]));
    }
    s.sigma = noise * largest;
    std::mt19937 generator(11);
    std::normal_distribution<double> normal;
    for (double& v : s.observed) v += s.sigma * normal(generator);
    return s;
}

struct Body {
    double cells = 0.0, x = 0.0, z = 0.0;
};

Body bodyOf(const std::vector<double>& psi)
{
    Body b;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            if (psi[r + c * static_cast<int>(rows)] <= 0.0) {
                b.cells += 1.0;
                b.x += (0.5 + c) * cell;
                b.z += (0.5 + r) * cell;
            }
    b.x /= b.cells;
    b.z /= b.cells;
    return b;
}

DataStart startOf(const Survey& s, double contrast, MaskView outside = {}, MaskView inside = {})
{
    const MatrixView observed{s.observed.data(), static_cast<long>(s.x.size()), 2};
    const MatrixView sigma{&s.sigma, 1, 1};
    return dataStart(sectionModel(contrast), {s.x.data(), s.z.data(), s.x.size()}, observed, sigma, outside,
                     inside);
}

// The smooth model fixes the mass and where it lies; its densest cells carry that mass at
// the contrast. Depth is what an unweighted smooth model gets wrong by hundreds of metres.
TEST(DataStart, MassAndCentroidOfBuriedBodies)
{
    struct Case {
        const char* name;
        std::vector<Cylinder> bodies;
        double noise;
        double massTolerance, depthTolerance;  // relative; metres
    } cases[] = {
        {"cylinder R 150 m at 400 m", {{1000, 400, 150, 400}}, 0.01, 0.15, 60},
        {"deep small body, 5% noise", {{1000, 500, 80, 400}}, 0.05, 0.35, 80},
        {"basin-like negative body", {{700, 200, 120, -300}}, 0.01, 0.15, 60},
        {"two bodies 100 m apart", {{850, 300, 100, 400}, {1150, 300, 100, 400}}, 0.01, 0.15, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Survey s = survey(c.bodies, c.noise);
        const DataStart start = startOf(s, c.bodies[0].contrast);
        double trueCells = 0.0, trueX = 0.0, trueZ = 0.0;
        for (const Cylinder& b : c.bodies) {
            const double cells = M_PI * b.radius * b.radius / (cell * cell);
            trueCells += cells, trueX += cells * b.x, trueZ += cells * b.z;
        }
        const Body body = bodyOf(start.psi);
        EXPECT_NEAR(body.cells, trueCells, c.massTolerance * trueCells);
        EXPECT_NEAR(body.x, trueX / trueCells, 30.0);
        EXPECT_NEAR(body.z, trueZ / trueCells, c.depthTolerance);
        EXPECT_LE(start.chi2, 1.02 * start.dataUsed);
        EXPECT_NEAR(start.smoothMass, c.bodies[0].contrast * trueCells * cell * cell,
                    c.massTolerance * std::fabs(c.bodies[0].contrast) * trueCells * cell * cell);
        for (double v : start.density) ASSERT_TRUE(v >= 0.0 && v <= 1.0);
    }
}

TEST(DataStart, HonoursTheMasks)
{
    const Survey s = survey({{1000, 400, 150, 400}}, 0.01);
    const std::size_t cells = static_cast<std::size_t>(rows * columns);
    // The body's own place is kept outside; a drilled cell far from it is kept inside.
    bool outside[cells] = {}, inside[cells] = {};
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) outside[r + c * static_cast<int>(rows)] = c >= 40 && c < 60;
    const int drilled = 5 + 10 * static_cast<int>(rows);
    inside[drilled] = true;
    const DataStart start = startOf(s, 400, {outside, static_cast<long>(rows), static_cast<long>(columns)},
                                    {inside, static_cast<long>(rows), static_cast<long>(columns)});
    for (std::size_t k = 0; k < cells; ++k) {
        if (!outside[k]) continue;
        ASSERT_GT(start.psi[k], 0.0) << k;
        ASSERT_EQ(start.density[k], 0.0) << k;
    }
    EXPECT_LT(start.psi[drilled], 0.0);
    EXPECT_EQ(start.density[drilled], 1.0);
}

TEST(DataStart, Refusals)
{
    Survey flat = survey({{1000, 400, 150, 400}}, 0.01);
    for (double& v : flat.observed) v = 0.0;
    struct Case {
        const char* reason;
        Survey s;
        double contrast;
        long observedRows;
    } cases[] = {
        {"noSignal", flat, 400, 100},  // no body is needed to fit the data
        {"badContrast", flat, 0.0, 100},
        {"sizesDisagree", flat, 400, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const MatrixView observed{c.s.observed.data(), c.observedRows, 2};
        const MatrixView sigma{&c.s.sigma, 1, 1};
        try {
            dataStart(sectionModel(c.contrast), {c.s.x.data(), c.s.z.data(), c.s.x.size()}, observed, sigma,
                      {}, {});
            ADD_FAILURE() << "not refused";
        } catch (const arguments::ArgumentError& e) {
            EXPECT_STREQ(e.reason(), c.reason) << e.what();
        }
    }
}

// The zero level on the cell edges: -1/2 and 1/2 either side, Euclidean distances between
// centres beyond, held at 10.
TEST(MaskLevelSet, DistancesBetweenCentres)
{
    const int M = 30, N = 40;
    std::vector<unsigned char> inside(M * N, 0);
    for (int c = 10; c < 13; ++c)
        for (int r = 5; r < 8; ++r) inside[r + c * M] = 1;  // a 3 x 3 block
    const std::vector<double> psi = maskLevelSet(inside, M, N);
    EXPECT_DOUBLE_EQ(psi[6 + 11 * M], -1.5);  // the centre: two cells from the outside
    EXPECT_DOUBLE_EQ(psi[5 + 10 * M], -0.5);
    EXPECT_DOUBLE_EQ(psi[4 + 10 * M], 0.5);
    EXPECT_DOUBLE_EQ(psi[4 + 9 * M], std::sqrt(2.0) - 0.5);  // diagonal to the corner
    EXPECT_DOUBLE_EQ(psi[8 + 15 * M], std::hypot(1.0, 3.0) - 0.5);
    EXPECT_DOUBLE_EQ(psi[29 + 39 * M], 10.0);  // far away: held
}

}  // namespace
