// test_inversion.cpp - the compiled loop outside any host: its results do not depend on the
// number of threads, it runs clean under the sanitizers for each model and coverage, and its
// summed data updates follow the full model between resynchronisations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Inversion.h"
#include "PhysicalModel.h"
#include "SeedModel.h"

namespace {

using namespace lsgrav::inversion;

constexpr int rows = 32, columns = 192;  // large enough for several workers per call

struct Problem {
    std::vector<double> startPsi, observed;
    std::vector<unsigned char> outside;  // kept as bytes; the loop reads them as bool
};

double discPsi(int r, int c, double row, double column, double radius)
{
    return std::hypot(r - row, c - column) - radius;
}

// A box start over two discs; the data come from the model itself, the masks forbid the
// right-hand disc.
Problem makeProblem(ForwardModel& model)
{
    Problem p;
    std::vector<double> truth(rows * columns);
    p.startPsi.resize(truth.size());
    p.outside.resize(truth.size());
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            const int k = r + c * rows;
            truth[k] = std::min(discPsi(r, c, 12, 60, 7), discPsi(r, c, 14, 140, 7));
            p.startPsi[k] = std::max(std::fabs(r - 12.5) - 9, std::fabs(c - 96.0) - 70);
            p.outside[k] = c > 120;
        }
    p.observed.resize(2 * model.stationCount());
    model.compute(truth.data(), p.observed.data());
    return p;
}

struct ModelCase {
    const char* name;
    std::unique_ptr<ForwardModel> (*make)();
};

std::unique_ptr<ForwardModel> physicalFractional()
{
    std::vector<double> x, z;
    for (int s = 0; s < columns; ++s) x.push_back(5.0 + 10.0 * s), z.push_back(-1.0);
    return std::make_unique<PhysicalModel>(lsgrav::gravity::Section{rows, columns, 5.0, 10.0, 5.0, 10.0}, x,
                                           z, 400.0, INFINITY, Coverage::fractional);
}

std::unique_ptr<ForwardModel> physicalPrismBinary()
{
    std::vector<double> x, z;
    for (int s = 0; s < 120; ++s) x.push_back(7.0 + 16.0 * s), z.push_back(-3.0);
    return std::make_unique<PhysicalModel>(lsgrav::gravity::Section{rows, columns, 5.0, 10.0, 5.0, 10.0}, x,
                                           z, 400.0, 300.0, Coverage::binary);
}

std::unique_ptr<ForwardModel> seed()
{
    const double gridinfo[8] = {5, 5 + 10 * (rows - 1), 5, 5 + 10 * (columns - 1),
                                0, 0, 5, 5 + 10 * (columns - 1)};
    return std::make_unique<SeedModel>(rows, columns, gridinfo, 400.0);
}

struct Outcome {
    std::vector<double> chi2, Psi;
    StopReason reason;
};

Outcome runWithThreads(const ModelCase& c, const char* threads)
{
    setenv("LSGRAV_NUM_THREADS", threads, 1);
    auto model = c.make();
    Problem p = makeProblem(*model);
    std::vector<char> outside(p.outside.begin(), p.outside.end());
    InversionOptions options;
    options.maxIterations = 25;
    const double sigma = 1e-3 * std::fabs(p.observed[0]) + 1e-30;
    Inversion inversion(
        std::move(model), MatrixView{p.observed.data(), static_cast<long>(p.observed.size() / 2), 2},
        MatrixView{&sigma, 1, 1}, MatrixView{p.startPsi.data(), rows, columns},
        MaskView{reinterpret_cast<const bool*>(outside.data()), rows, columns}, MaskView{}, options);
    while (!inversion.run(0.05)) {
    }
    unsetenv("LSGRAV_NUM_THREADS");
    const NBcont& band = inversion.band();
    return {inversion.chi2History(), std::vector<double>(band.Psi, band.Psi + rows * columns),
            inversion.stopReason()};
}

TEST(Inversion, ResultsDoNotDependOnTheThreadCount)
{
    const ModelCase cases[] = {
        {"physical 2-D, fractional", physicalFractional},
        {"physical 2.5-D, binary, stations off the lattice", physicalPrismBinary},
        {"seed", seed},
    };
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome serial = runWithThreads(c, "1");
        const Outcome parallel = runWithThreads(c, "8");
        EXPECT_GT(serial.chi2.size(), 5u) << "stopped early: " << stopReasonName(serial.reason);
        EXPECT_LT(serial.chi2.back(), 0.1 * serial.chi2.front());
        EXPECT_EQ(serial.chi2, parallel.chi2);
        EXPECT_EQ(serial.Psi, parallel.Psi);
        for (int c2 = 121; c2 < columns; ++c2)
            for (int r = 0; r < rows; ++r) EXPECT_GT(serial.Psi[r + c2 * rows], 0.0);
    }
}

TEST(Inversion, DataFollowTheFullModelThroughBandRefreshes)
{
    // Fractional coverage refreshes the band every few steps, between the steps' own updates.
    // Off the lattice every update is summed; on it, large ones are recomputed by the transform.
    const lsgrav::gravity::Section section{rows, columns, 5.0, 10.0, 5.0, 10.0};
    for (const bool onLattice : {false, true}) {
        SCOPED_TRACE(onLattice ? "lattice stations" : "stations off the lattice");
        std::vector<double> x, z;
        for (int s = 0; s < 150; ++s)
            x.push_back(onLattice ? 5.0 + 10.0 * s : 3.0 + 12.5 * s), z.push_back(-2.0);
        const auto makeModel = [&] {
            return std::make_unique<PhysicalModel>(section, x, z, 400.0, INFINITY, Coverage::fractional);
        };
        auto model = makeModel();
        Problem p = makeProblem(*model);
        InversionOptions options;
        options.resync = 1 << 30;
        options.maxIterations = 40;
        options.dt = 0.4;  // a refresh every two steps or so
        const double sigma = 1e-3 * std::fabs(p.observed[0]);
        Inversion inversion(std::move(model), MatrixView{p.observed.data(), static_cast<long>(x.size()), 2},
                            MatrixView{&sigma, 1, 1}, MatrixView{p.startPsi.data(), rows, columns},
                            MaskView{}, MaskView{}, options);
        auto full = makeModel();
        std::vector<double> g(2 * x.size());
        int steps = 0;
        while (inversion.stopReason() == StopReason::running && steps < 30) {
            inversion.run(0.0);  // one accepted step
            ++steps;
            full->compute(inversion.band().Psi, g.data());
            double deviation = 0.0, largest = 0.0;
            for (std::size_t i = 0; i < g.size(); ++i) {
                deviation = std::max(deviation, std::fabs(inversion.predicted()[i] - g[i]));
                largest = std::max(largest, std::fabs(g[i]));
            }
            // Far-field cells are within 1e-5 of the closed form; a refresh's changes left out
            // or counted twice move the data by far more.
            ASSERT_LE(deviation, 1e-5 * largest) << "after step " << steps;
        }
        EXPECT_GE(steps, 10);
    }
}

}  // namespace
