// test_inversion.cpp - the compiled loop outside any host: its results do not depend on the
// number of threads, and it runs clean under the sanitizers for each model and coverage.
#include <gtest/gtest.h>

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

}  // namespace
