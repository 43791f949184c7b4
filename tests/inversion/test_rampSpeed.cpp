// test_rampSpeed.cpp - the speed of the exact steps is the shape derivative of the misfit:
// moving the front at one curve point by a small step of the engine changes the exact chi^2
// (the full closed-form model) by the speed times the area moved, to 1e-3 of the largest
// speed, in 2-D and 2.5-D, with the body near the stations and far from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "PhysicalModel.h"
#include "RampSpeed.h"
#include "zeroCrossingPoints.h"

namespace {

using namespace lsgrav::inversion;

constexpr int rows = 40, columns = 80;

// An ellipse of the given semi-axes (cells) whose top lies `top` cells below the first row.
std::vector<double> ellipse(double top, double centreColumn, double rowAxis, double columnAxis)
{
    std::vector<double> psi(rows * columns);
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            psi[r + c * rows] =
                (std::hypot((r - top - rowAxis) / rowAxis, (c - centreColumn) / columnAxis) - 1.0) * 9.0;
    return psi;
}

void buildBand(NBcont& band, const std::vector<double>& psi)
{
    const int size[2] = {rows, columns};
    band.initSetBW(3);
    band.initSetImgSz(size);
    band.setAlpha(0.0);
    band.setdt(1.0);
    band.initNB(psi.data());
    setCurveFromZeroCrossings(band);
}

double coverageSum(const double* psi)
{
    double sum = 0.0;
    for (int k = 0; k < rows * columns; ++k) sum += coverageOf(psi[k], Coverage::fractional);
    return sum;
}

TEST(RampSpeed, IsTheShapeDerivativeOfTheMisfit)
{
    struct Case {
        const char* name;
        double strike, top;
    };
    // Stations 1 m above the section: a top 1.5 cells down puts the front within the six
    // diagonals where the far-field expansion gives way to the closed form; 14 cells down
    // puts all of it beyond them.
    const Case cases[] = {{"2-D, near", INFINITY, 1.5},
                          {"2-D, far", INFINITY, 14.0},
                          {"2.5-D (strike 30 cells), near", 300.0, 1.5},
                          {"2.5-D (strike 30 cells), far", 300.0, 14.0}};
    const lsgrav::gravity::Section section{rows, columns, 5.0, 10.0, 5.0, 10.0};
    std::vector<double> x, z;
    for (int s = 0; s < columns; ++s) x.push_back(5.0 + 10.0 * s), z.push_back(-1.0);
    const std::size_t S = x.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicalModel model(section, x, z, 400.0, c.strike, Coverage::fractional);
        std::vector<double> observed(2 * S), data(2 * S), moved(2 * S);
        model.compute(ellipse(c.top + 0.7, 42.0, 9.0, 10.0).data(), observed.data());
        const auto halfChi2 = [&](const std::vector<double>& g) {  // gz only, sigma 1
            double sum = 0.0;
            for (std::size_t s = 0; s < S; ++s) sum += 0.5 * (observed[s] - g[s]) * (observed[s] - g[s]);
            return sum;
        };
        const std::vector<double> psi = ellipse(c.top, 39.7, 8.3, 12.1);
        NBcont band;
        buildBand(band, psi);
        model.compute(band.Psi, data.data());
        std::vector<double> weights(2 * S, 0.0);
        for (std::size_t s = 0; s < S; ++s) weights[s] = observed[s] - data[s];
        RampSpeed ramp;
        ramp.compute(model, band, band.helperCalcFirstDerivs(), weights.data());
        const std::vector<double>& speed = ramp.speed();
        ASSERT_EQ(speed.size(), band.curveRow.size());
        double largest = 0.0;
        for (double v : speed) largest = std::max(largest, std::fabs(v));
        ASSERT_GT(largest, 0.0);

        int measured = 0;
        for (std::size_t j = 0; j < speed.size(); ++j) {
            NBcont step;
            buildBand(step, psi);
            std::vector<double> one(speed.size(), 0.0);
            one[j] = 1.0;
            step.dt = 1e-4;  // the point's cells move by at most 2e-4 of a cell
            ASSERT_EQ(advanceFront(step, one.data(), BandAfterStep::kept).status, 0);
            const double area = coverageSum(step.Psi) - coverageSum(band.Psi);
            if (area == 0.0) continue;  // the point moves no ramp cell
            model.compute(step.Psi, moved.data());
            const double derivative = -(halfChi2(moved) - halfChi2(data)) / area;
            EXPECT_NEAR(speed[j], derivative, 1e-3 * largest) << "curve point " << j;
            ++measured;
        }
        EXPECT_GT(measured, static_cast<int>(speed.size()) / 2);
    }
}

}  // namespace
