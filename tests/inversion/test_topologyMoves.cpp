// test_topologyMoves.cpp - the topology changes on small fixtures: two discs joined by a thin
// bar are cut apart; a body is made where data of a buried cylinder (the line-mass law) ask
// for mass far from the front; a body that fits is left alone.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PhysicalModel.h"
#include "bodyPieces.h"
#include "topologyMoves.h"

namespace {

using namespace lsgrav::inversion;

constexpr int M = 40, N = 80;
constexpr double cell = 10.0, G = 6.6743e-11, contrast = 400.0;

PhysicalModel model()
{
    std::vector<double> x, z;
    for (int s = 0; s < N; ++s) x.push_back(5.0 + cell * s), z.push_back(0.0);
    return PhysicalModel({M, N, 5.0, cell, 5.0, cell}, x, z, contrast, INFINITY, Coverage::fractional);
}

// gz, gx of cylinders (x, z, R in metres) as line masses, mGal.
std::vector<double> cylinders(const std::vector<std::vector<double>>& bodies)
{
    std::vector<double> g(2 * N, 0.0);
    for (int s = 0; s < N; ++s)
        for (const auto& b : bodies) {
            const double dx = b[0] - (5.0 + cell * s), dz = b[1], r2 = dx * dx + dz * dz;
            const double factor = 2e5 * G * contrast * M_PI * b[2] * b[2] / r2;
            g[s] += factor * dz;
            g[N + s] += factor * dx;
        }
    return g;
}

std::vector<double> discs(const std::vector<std::vector<double>>& bodies, bool bar)
{
    std::vector<double> psi(M * N);
    for (int c = 0; c < N; ++c)
        for (int r = 0; r < M; ++r) {
            double v = 1e9;
            for (const auto& b : bodies)
                v = std::min(v,
                             std::hypot(5.0 + c * cell - b[0], 5.0 + r * cell - b[1]) / cell - b[2] / cell);
            if (bar && r >= 19 && r <= 20 && c >= 30 && c <= 50) v = std::min(v, -0.5);  // 2 cells thick
            psi[r + c * M] = v;
        }
    return psi;
}

struct Fixture {
    PhysicalModel forward = model();
    std::vector<double> observed, inverseVariance = std::vector<double>(2 * N, 1.0 / (0.01 * 0.01));
    std::vector<unsigned char> none;

    TopologyProblem problem(const std::vector<double>& psi)
    {
        TopologyProblem p;
        p.model = &forward;
        p.Psi = psi.data();
        std::vector<double> data(2 * N);
        forward.compute(psi.data(), data.data());
        for (int i = 0; i < 2 * N; ++i) p.chi2 += std::pow(observed[i] - data[i], 2) * inverseVariance[i];
        p.target = 2 * N;
        p.dataUsed = 2 * N;
        p.observed = &observed;
        p.inverseVariance = &inverseVariance;
        p.outside = &none;
        p.inside = &none;
        return p;
    }
};

std::size_t piecesOf(const std::vector<double>& psi)
{
    return bodyPieces(psi.data(), {M, N, 0.0, 1.0, 0.0, 1.0}, Coverage::binary, 1.0).size();
}

TEST(TopologyMoves, CutsAThinNeck)
{
    const std::vector<std::vector<double>> pair = {{250, 200, 80}, {550, 200, 80}};
    Fixture f;
    f.observed = cylinders(pair);
    const std::vector<double> dumbbell = discs(pair, true);
    ASSERT_EQ(piecesOf(dumbbell), 1u);
    const TopologyMove move = topologyMove(f.problem(dumbbell));
    EXPECT_EQ(move.change, TopologyChange::split);
    EXPECT_EQ(piecesOf(move.Psi), 2u);
}

TEST(TopologyMoves, MakesABodyWhereTheDataAskForMass)
{
    // The data of two cylinders, a body at the left one only: mass is asked for far from it.
    const std::vector<std::vector<double>> pair = {{200, 150, 60}, {600, 200, 70}};
    Fixture f;
    f.observed = cylinders(pair);
    const std::vector<double> left = discs({pair[0]}, false);
    const TopologyMove move = topologyMove(f.problem(left));
    ASSERT_EQ(move.change, TopologyChange::nucleate);
    EXPECT_EQ(piecesOf(move.Psi), 2u);
    const std::vector<Piece> pieces =
        bodyPieces(move.Psi.data(), {M, N, 5.0, cell, 5.0, cell}, Coverage::binary, 1.0);
    EXPECT_NEAR(pieces[1].x, 600.0, 60.0);
}

TEST(TopologyMoves, LeavesAFittingConvexBodyAlone)
{
    const std::vector<std::vector<double>> one = {{400, 200, 80}};
    Fixture f;
    f.observed = cylinders(one);
    EXPECT_EQ(topologyMove(f.problem(discs(one, false))).change, TopologyChange::none);
}

}  // namespace
