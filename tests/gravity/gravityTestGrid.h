// gravityTestGrid.h - small grids and geometries shared by the gravity unit tests.
#ifndef LSGRAV_TESTS_GRAVITYTESTGRID_H
#define LSGRAV_TESTS_GRAVITYTESTGRID_H

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

// A grid of M x N pixels, one station per column and the station line spanning the
// pixel columns (gridinfo[6] = gridinfo[2], gridinfo[7] = gridinfo[3]).
struct TestGrid {
    int M, N;
    std::array<int, 3> gridSz;
    std::array<double, 8> gridinfo;
    std::vector<double> Psi;

    TestGrid(int rows, int columns, double rowSpacing = 10.0, double columnSpacing = 20.0)
        : M(rows), N(columns), gridSz{rows, columns, columns},
          gridinfo{5.0, 5.0 + rowSpacing * (rows - 1), -100.0, -100.0 + columnSpacing * (columns - 1),
                   3.0, 0.0, -100.0, -100.0 + columnSpacing * (columns - 1)},
          Psi(static_cast<std::size_t>(rows) * columns, 1.0) {}

    double rowSpacing() const { return (gridinfo[1] - gridinfo[0]) / (M - 1); }
    double columnSpacing() const { return (gridinfo[3] - gridinfo[2]) / (N - 1); }
    double normalisation() const { return 6.67e-11 / (rowSpacing() * columnSpacing()); }
    double X(int r) const { return gridinfo[0] + gridinfo[4] + r * rowSpacing(); }
    double& psi(int r, int c) { return Psi[r + static_cast<std::size_t>(c) * M]; }

    // Each pixel inside with probability insideShare; about a tenth of the inside ones
    // hold exactly 0, which counts as inside too.
    void randomise(unsigned seed, double insideShare = 0.4)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        for (double& value : Psi) {
            const double u = uniform(random);
            value = u < insideShare * 0.1 ? 0.0 : (u < insideShare ? -u : u);
        }
    }

    std::vector<double> zeroGcalc() const { return std::vector<double>(2 * gridSz[2], 0.0); }
};

inline double kernelOf(double X, double H)
{
    return std::pow(X * X + H * H, -1.5);
}

// Every element of actual equals expected within tolerance relative to the largest |expected|.
inline void expectCloseRelative(const std::vector<double>& actual, const std::vector<double>& expected,
                                double tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    double largest = 0.0;
    for (double value : expected)
        largest = std::max(largest, std::fabs(value));
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance * largest) << "element " << i;
}

#endif
