// The vectorised station loops of the section sums against the scalar closed form of each
// rectangle (columnRunAttraction), summed over the same pieces in the same order, and their
// independence of the thread count.
#include "sectionGravity.h"
#include "sectionPieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace lsgrav::gravity;

struct StationSet {
    std::vector<double> x, z;
    Stations view() const { return {x.data(), z.data(), x.size()}; }
};

// A disc of radius 0.35 * rows, with a ragged edge, in a rows x columns section.
std::vector<double> discBody(const Section& s)
{
    std::vector<double> Psi(static_cast<std::size_t>(s.rows) * s.columns);
    for (int c = 0; c < s.columns; ++c)
        for (int r = 0; r < s.rows; ++r)
            Psi[r + static_cast<std::size_t>(c) * s.rows] =
                std::hypot(r - 0.5 * s.rows, c - 0.5 * s.columns) - 0.35 * s.rows + 0.3 * std::sin(1.7 * c);
    return Psi;
}

// Stations of every kind the sums meet: far above and beyond the ends, on the top edge,
// inside the body, on cell corners and edge lines, and at random points over the section.
StationSet mixedStations(const Section& s)
{
    StationSet set;
    const auto add = [&](double x, double z) {
        set.x.push_back(x);
        set.z.push_back(z);
    };
    const double left = s.x0 - 0.5 * s.dx, top = s.z0 - 0.5 * s.dz;
    const double width = s.columns * s.dx, height = s.rows * s.dz;
    for (int k = 0; k < 9; ++k) add(left + k * width / 8.0, top - 3.0 * height);  // far above
    add(left - 40.0 * width, top);                                                // far beyond
    add(left + 50.0 * width, top + height);
    for (int c = 0; c <= s.columns; c += 3) add(left + c * s.dx, top);                        // corners, top
    for (int r = 0; r <= s.rows; r += 4) add(left + (s.columns / 2) * s.dx, top + r * s.dz);  // edges
    add(s.x0 + (s.columns / 2) * s.dx, s.z0 + (s.rows / 2) * s.dz);                           // a cell centre
    add(left + 1e-9 * s.dx, top + 1e-9 * s.dz);  // just off a corner
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(left - width, left + 2.0 * width), z(top - height, top + height);
    for (int k = 0; k < 45; ++k) add(x(random), z(random));
    return set;
}

// Sum over the pieces of weight * columnRunAttraction at each station, in the pieces' order.
std::vector<double> scalarSum(const SectionModel& model, const std::vector<detail::Piece>& pieces,
                              const StationSet& stations, CellKernel kernel)
{
    const std::size_t S = stations.x.size();
    std::vector<double> g(2 * S, 0.0);
    for (std::size_t s = 0; s < S; ++s) {
        double gz = 0.0, gx = 0.0;
        for (const detail::Piece& p : pieces) {
            const Attraction a = columnRunAttraction(model.section, model.strike, p.column, p.firstRow,
                                                     p.lastRow, stations.x[s], stations.z[s], kernel);
            gz += p.weight * a.gz;
            gx += p.weight * a.gx;
        }
        g[s] = model.contrast * gz;
        g[S + s] = model.contrast * gx;
    }
    return g;
}

double largestDeviation(const std::vector<double>& a, const std::vector<double>& b)
{
    double deviation = 0.0, largest = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_TRUE(std::isfinite(a[i])) << "value " << i;
        deviation = std::max(deviation, std::fabs(a[i] - b[i]));
        largest = std::max(largest, std::fabs(b[i]));
    }
    return deviation / largest;
}

struct Geometry {
    const char* name;
    Section section;
    Coverage coverage;
    double strike = std::numeric_limits<double>::infinity();
};

// 2-D, and 2.5-D with strikes from a fraction of a cell to beyond 1e8 times the section's
// reach (where the prism is the plane).
const Geometry geometries[] = {
    {"unit cells", {40, 56, 0.5, 1.0, 0.5, 1.0}, Coverage::binary},
    {"flat cells far from the origin", {30, 70, 1005.0, 10.0, 2.0e6, 25.0}, Coverage::fractional},
    {"tall millimetre cells", {48, 24, 0.0005, 0.001, -0.3, 0.0002}, Coverage::fractional},
    {"unit cells, strike of half a cell", {40, 56, 0.5, 1.0, 0.5, 1.0}, Coverage::binary, 0.5},
    {"unit cells, strike of the section", {40, 56, 0.5, 1.0, 0.5, 1.0}, Coverage::fractional, 60.0},
    {"flat cells far from the origin, long strike", {30, 70, 1005.0, 10.0, 2.0e6, 25.0}, Coverage::fractional,
     2.0e5},
    {"tall millimetre cells, strike beyond 1e8 reaches", {48, 24, 0.0005, 0.001, -0.3, 0.0002},
     Coverage::fractional, 1.0e9},
};

TEST(PairKernels, VectorSumsFollowTheScalarClosedForm)
{
    for (const Geometry& geometry : geometries) {
        SCOPED_TRACE(geometry.name);
        SectionModel model;
        model.section = geometry.section;
        model.contrast = 300.0;
        model.coverage = geometry.coverage;
        model.strike = geometry.strike;
        const std::vector<double> Psi = discBody(geometry.section);
        const StationSet stations = mixedStations(geometry.section);
        const std::vector<detail::Piece> pieces =
            detail::coveragePieces(geometry.section, Psi.data(), model.coverage);

        std::vector<double> g(2 * stations.x.size());
        ComputeOptions options;
        options.summation = Summation::columnRuns;
        sectionGravity(model, Psi.data(), stations.view(), g.data(), options);
        EXPECT_LE(largestDeviation(g, scalarSum(model, pieces, stations, CellKernel::exact)), 1e-13);

        // The inversion's far-field steps: every cell its own piece, with weights of both signs.
        std::vector<int> cells;
        std::vector<double> newPsi = Psi;
        for (std::size_t k = 0; k < Psi.size(); k += 3) {
            cells.push_back(static_cast<int>(k));
            newPsi[k] = Psi[k] <= 0.0 ? 0.8 : -0.2;
        }
        std::vector<double> update(g.size(), 0.0);
        sectionGravityUpdate(model, cells.data(), cells.size(), Psi.data(), newPsi.data(), stations.view(),
                             update.data(), 1, CellKernel::farField);
        const std::vector<detail::Piece> changes = detail::changePieces(
            geometry.section, model.coverage, cells.data(), cells.size(), Psi.data(), newPsi.data());
        EXPECT_LE(largestDeviation(update, scalarSum(model, changes, stations, CellKernel::farField)), 1e-13);
    }
}

TEST(PairKernels, SumsAreTheSameBitsForAnyThreadCount)
{
    // 2-D and 2.5-D, station counts that fill no whole block of lanes.
    for (const double strike : {std::numeric_limits<double>::infinity(), 35.0}) {
        SectionModel model;
        model.section = {64, 96, 0.5, 1.0, 0.5, 1.0};
        model.contrast = -250.0;
        model.strike = strike;
        model.coverage = Coverage::fractional;
        const std::vector<double> Psi = discBody(model.section);
        StationSet stations = mixedStations(model.section);
        stations.x.resize(61);
        stations.z.resize(61);
        std::vector<int> cells(Psi.size() / 2);
        for (std::size_t k = 0; k < cells.size(); ++k) cells[k] = static_cast<int>(2 * k);
        std::vector<double> newPsi(Psi.size(), -1.0);
        std::vector<std::vector<double>> full, updates;
        for (const int threads : {1, 3, 15}) {
            ComputeOptions options;
            options.summation = Summation::columnRuns;
            options.threads = threads;
            full.emplace_back(2 * stations.x.size());
            sectionGravity(model, Psi.data(), stations.view(), full.back().data(), options);
            updates.emplace_back(2 * stations.x.size(), 0.0);
            sectionGravityUpdate(model, cells.data(), cells.size(), Psi.data(), newPsi.data(),
                                 stations.view(), updates.back().data(), threads, CellKernel::farField);
        }
        for (std::size_t t = 1; t < full.size(); ++t) {
            EXPECT_EQ(full[t], full[0]) << "strike " << strike;
            EXPECT_EQ(updates[t], updates[0]) << "strike " << strike;
        }
    }
}

}  // namespace
