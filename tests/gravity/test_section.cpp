// The section model in physical units against textbook closed forms, and its summations
// against each other.
#include "sectionGravity.h"
#include "lsgravError.h"

#include <gtest/gtest.h>
#include <quadmath.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace lsgrav::gravity;

constexpr double G = 6.6743e-11;
constexpr double mGal = 1e5;
constexpr double infinity = std::numeric_limits<double>::infinity();

// Textbook 2-D rectangle (infinite along strike), station at the origin, x in [x1, x2],
// z in [z1, z2] (down): g = 2 G rho times the double integral of (x, z)/(x^2 + z^2), whose
// antiderivatives are x ln r + z atan(x/z) for gz and z ln r + x atan(z/x) for gx.
// Both references are evaluated in long double: their corner terms grow like r log r while
// the result falls like 1/r, so in double they would lose the digits being checked.
using Real = long double;

// Textbook 2-D rectangle (infinite along strike), station at the origin, x in [x1, x2],
// z in [z1, z2] (down): g = 2 G rho times the double integral of (x, z)/(x^2 + z^2), whose
// antiderivatives are x ln r + z atan(x/z) for gz and z ln r + x atan(z/x) for gx.
Attraction textbookRectangle(Real x1, Real x2, Real z1, Real z2, double rho)
{
    auto gzTerm = [](Real x, Real z) { return x * std::log(std::hypot(x, z)) + z * std::atan(x / z); };
    auto gxTerm = [](Real x, Real z) { return z * std::log(std::hypot(x, z)) + x * std::atan(z / x); };
    Real gz = 0, gx = 0;
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 2; ++k) {
            const Real x = i ? x2 : x1, z = k ? z2 : z1, sign = (i == k) ? 1 : -1;
            gz += sign * gzTerm(x, z);
            gx += sign * gxTerm(x, z);
        }
    return {double(2 * G * rho * mGal * gz), double(2 * G * rho * mGal * gx)};
}

// Textbook right rectangular prism (Nagy): gz = G rho times the corner sum over x, y, z of
// -(x ln(y + r) + y ln(x + r) - z atan(x y/(z r))), upper limits +, lower -; gx the same
// with x and z exchanged. Here y runs over [-L/2, L/2].
Attraction textbookPrism(Real x1, Real x2, Real z1, Real z2, Real L, double rho)
{
    auto term = [](Real x, Real y, Real z) {
        const Real r = std::sqrt(x * x + y * y + z * z);
        return -(x * std::log(y + r) + y * std::log(x + r) - z * std::atan(x * y / (z * r)));
    };
    Real gz = 0, gx = 0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) {
                const Real x = i ? x2 : x1, y = j ? L / 2 : -L / 2, z = k ? z2 : z1;
                const Real sign = ((i + j + k) % 2 == 1) ? 1 : -1;  // all upper: +
                gz += sign * term(x, y, z);
                gx += sign * term(z, y, x);
            }
    return {double(G * rho * mGal * gz), double(G * rho * mGal * gx)};
}

// An S x 2 station matrix [x z] as the core takes it.
struct StationList {
    std::vector<double> x, z;
    Stations view() const { return {x.data(), z.data(), x.size()}; }
};

std::vector<double> model(const SectionModel& m, const std::vector<double>& Psi, const StationList& s,
                          Summation summation = Summation::columnRuns, int threads = 1)
{
    std::vector<double> g(2 * s.x.size());
    ComputeOptions options;
    options.summation = summation;
    options.threads = threads;
    sectionGravity(m, Psi.data(), s.view(), g.data(), options);
    return g;
}

double largest(const std::vector<double>& g)
{
    double m = 0.0;
    for (const double v : g) m = std::max(m, std::fabs(v));
    return m;
}

double largestDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double m = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::fabs(a[i] - b[i]));
    return m;
}

// A rectangular body of whole cells: rows [r1, r2] and columns [c1, c2] of a 30 x 40 section.
struct RectangleCase {
    const char* name;
    double stationX, stationZ;
    double strike;
};

class RectangleBody : public ::testing::TestWithParam<RectangleCase> {};

TEST_P(RectangleBody, CellsSumToTheWholeRectangle)
{
    const RectangleCase& p = GetParam();
    Section section{30, 40, 5.0, 10.0, -200.0, 10.0};
    const int r1 = 4, r2 = 17, c1 = 9, c2 = 26;
    const double rho = 350.0;
    const double x1 = section.x0 + (c1 - 0.5) * section.dx - p.stationX;
    const double x2 = section.x0 + (c2 + 0.5) * section.dx - p.stationX;
    const double z1 = section.z0 + (r1 - 0.5) * section.dz - p.stationZ;
    const double z2 = section.z0 + (r2 + 0.5) * section.dz - p.stationZ;
    const Attraction reference = std::isinf(p.strike) ? textbookRectangle(x1, x2, z1, z2, rho)
                                                      : textbookPrism(x1, x2, z1, z2, p.strike, rho);
    const double scale = std::max(std::fabs(reference.gz), std::fabs(reference.gx));

    Attraction cells;
    std::vector<double> Psi(static_cast<std::size_t>(section.rows) * section.columns, 1.0);
    for (int c = c1; c <= c2; ++c)
        for (int r = r1; r <= r2; ++r) {
            const Attraction a = cellAttraction(section, p.strike, r, c, p.stationX, p.stationZ);
            cells.gz += rho * a.gz;
            cells.gx += rho * a.gx;
            Psi[r + static_cast<std::size_t>(c) * section.rows] = -1.0;
        }
    EXPECT_NEAR(cells.gz, reference.gz, 1e-10 * scale);
    EXPECT_NEAR(cells.gx, reference.gx, 1e-10 * scale);

    const SectionModel m{section, rho, p.strike, Coverage::binary};
    const std::vector<double> g = model(m, Psi, {{p.stationX}, {p.stationZ}});
    EXPECT_NEAR(g[0], reference.gz, 1e-10 * scale);
    EXPECT_NEAR(g[1], reference.gx, 1e-10 * scale);
}

// Stations off the rectangle's edge lines (the textbook forms divide by x and z there).
INSTANTIATE_TEST_SUITE_P(Stations, RectangleBody,
                         ::testing::Values(RectangleCase{"above", -13.0, -7.0, infinity},
                                           RectangleCase{"besideAndBelow", 310.0, 260.0, infinity},
                                           RectangleCase{"inside", 1.0, 101.0, infinity},
                                           RectangleCase{"farAway", 4.0e4, -3.0e3, infinity},
                                           RectangleCase{"farAway2p5D", -2.0e4, 5.0e3, 600.0},
                                           RectangleCase{"above2p5D", -13.0, -7.0, 300.0},
                                           RectangleCase{"inside2p5D", 1.0, 101.0, 75.0},
                                           RectangleCase{"shortStrike", 310.0, 260.0, 2.0},
                                           RectangleCase{"longStrike", 31.0, -60.0, 2.0e5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SectionSigns, BodyBelowAndToTheRightPullsDownAndRight)
{
    const Section section{1, 1, 100.0, 10.0, 50.0, 10.0};
    for (const double strike : {infinity, 40.0}) {
        const Attraction a = cellAttraction(section, strike, 0, 0, 0.0, 0.0);
        EXPECT_GT(a.gz, 0.0);
        EXPECT_GT(a.gx, 0.0);
        const Attraction above = cellAttraction(section, strike, 0, 0, 100.0, 200.0);
        EXPECT_LT(above.gz, 0.0);
        EXPECT_LT(above.gx, 0.0);
    }
    // Far away a square cell is a line mass (2-D), and a cube (strike = cell size) a point
    // mass: the next terms of both expansions fall like (size / distance)^4. At 3e4 cells
    // the strike is short against the distance, where a corner sum loses its digits.
    for (const double d : {1.0e3, 3.0e4}) {
        const Section unit{1, 1, d, 1.0, 0.5 * d, 1.0};
        const double x = 0.5 * d, z = d, r2 = x * x + z * z;
        const Attraction line = cellAttraction(unit, infinity, 0, 0, 0.0, 0.0);
        EXPECT_NEAR(line.gz, 2.0 * G * z / r2 * mGal, 1e-10 * line.gz) << d;
        EXPECT_NEAR(line.gx, 2.0 * G * x / r2 * mGal, 1e-10 * line.gz) << d;
        const Attraction point = cellAttraction(unit, 1.0, 0, 0, 0.0, 0.0);
        EXPECT_NEAR(point.gz, G * z / (r2 * std::sqrt(r2)) * mGal, 1e-10 * point.gz) << d;
        EXPECT_NEAR(point.gx, G * x / (r2 * std::sqrt(r2)) * mGal, 1e-10 * point.gz) << d;
    }
}

// Area of the disk u^2 + v^2 <= R^2 with u <= a and v <= b, from the integral of the chord.
double diskCornerArea(double a, double b, double R)
{
    auto below = [R](double u) {  // area of the disk left of u
        const double s = std::sqrt(std::max(0.0, R * R - u * u));
        return 0.5 * (u * s + R * R * std::asin(u / R)) + 0.25 * M_PI * R * R;
    };
    const double u = std::clamp(a, -R, R);
    if (b >= R) return 2.0 * below(u);
    if (b <= -R) return 0.0;
    const double w = std::sqrt(R * R - b * b);  // where the chord's end crosses v = b
    double area = u > -w ? b * (std::min(u, w) + w) + below(std::min(u, w)) - below(-w) : 0.0;
    if (b > 0.0) area += 2.0 * below(std::min(u, -w)) + (u > w ? 2.0 * (below(u) - below(w)) : 0.0);
    return area;
}

// A disk of radius R centred at (X, D), each cell covered by its exact share of the disk
// (fractional coverage, Psi = 1/2 - share).
std::vector<double> diskPsi(const Section& s, double R, double D, double X)
{
    std::vector<double> Psi(static_cast<std::size_t>(s.rows) * s.columns);
    for (int c = 0; c < s.columns; ++c)
        for (int r = 0; r < s.rows; ++r) {
            const double u1 = s.x0 + (c - 0.5) * s.dx - X, u2 = u1 + s.dx;
            const double v1 = s.z0 + (r - 0.5) * s.dz - D, v2 = v1 + s.dz;
            const double area = diskCornerArea(u2, v2, R) - diskCornerArea(u1, v2, R) -
                                diskCornerArea(u2, v1, R) + diskCornerArea(u1, v1, R);
            Psi[r + static_cast<std::size_t>(c) * s.rows] = 0.5 - area / (s.dx * s.dz);
        }
    return Psi;
}

TEST(SectionCylinder, ConvergesToTheLineMassAtSecondOrder)
{
    // A buried horizontal cylinder: gz = 2 pi G rho R^2 z / (x^2 + z^2) outside it.
    const double R = 100.0, D = 300.0, rho = 500.0;
    StationList stations;
    for (const double x : {-600.0, -150.0, 0.0, 80.0, 400.0}) {
        stations.x.push_back(x);
        stations.z.push_back(0.0);
    }
    std::vector<double> errors;
    for (const int n : {10, 20, 40, 80, 160}) {  // cells across the diameter
        const double h = 2.0 * R / n;
        const int cells = n + 8;
        const Section s{cells, cells, D - (cells - 1) * h / 2, h, -(cells - 1) * h / 2, h};
        const std::vector<double> g =
            model({s, rho, infinity, Coverage::fractional}, diskPsi(s, R, D, 0.0), stations);
        double error = 0.0, peak = 0.0;
        for (std::size_t k = 0; k < stations.x.size(); ++k) {
            const double x = stations.x[k], r2 = x * x + D * D;
            const double gz = 2.0 * M_PI * G * rho * R * R * D / r2 * mGal;
            const double gx = 2.0 * M_PI * G * rho * R * R * (-x) / r2 * mGal;
            error = std::max({error, std::fabs(g[k] - gz), std::fabs(g[stations.x.size() + k] - gx)});
            peak = std::max(peak, gz);
        }
        errors.push_back(error / peak);
    }
    EXPECT_LT(errors.back(), 1e-6);
    // Each cell is exact, so what is left is the mass placed evenly in the boundary cells:
    // halving the cells must at least quarter the error (about 2.5 in the order is seen).
    for (std::size_t i = 1; i < errors.size(); ++i)
        EXPECT_GT(std::log2(errors[i - 1] / errors[i]), 2.0) << errors[i - 1] << " to " << errors[i];
}

// A ragged body over most of a small section, binary or fractional.
std::vector<double> raggedPsi(const Section& s, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<double> Psi(static_cast<std::size_t>(s.rows) * s.columns);
    for (int c = 0; c < s.columns; ++c)
        for (int r = 0; r < s.rows; ++r) {
            const double a = (r - 0.55 * s.rows) / (0.4 * s.rows + 1.0);
            const double b = (c - 0.45 * s.columns) / (0.35 * s.columns);
            Psi[r + static_cast<std::size_t>(c) * s.rows] = 4.0 * (a * a + b * b - 1.0) + 1.5 * unit(random);
        }
    return Psi;
}

TEST(SectionStrike, GrowingStrikeTendsToTheTwoDimensionalModel)
{
    const Section s{24, 30, 15.0, 10.0, 0.0, 10.0};
    const std::vector<double> Psi = raggedPsi(s, 3);
    const StationList stations{{-50.0, 100.0, 145.0, 400.0}, {0.0, -20.0, 55.0, 10.0}};
    const std::vector<double> plane = model({s, 300.0, infinity, Coverage::fractional}, Psi, stations);
    double previous = infinity;
    for (const double L : {1e3, 1e4, 1e5, 1e6}) {
        const double difference =
            largestDifference(model({s, 300.0, L, Coverage::fractional}, Psi, stations), plane) /
            largest(plane);
        EXPECT_LT(difference, previous / 50.0) << L;  // falls like 1/L^2
        previous = difference;
    }
    EXPECT_LT(previous, 1e-6);
    EXPECT_LT(largestDifference(model({s, 300.0, 1e13, Coverage::fractional}, Psi, stations), plane),
              1e-13 * largest(plane));
}

TEST(SectionSymmetry, MirroredBodyMirrorsGzAndNegatesGx)
{
    const Section s{20, 26, 5.0, 10.0, -125.0, 10.0};  // columns symmetric about x = 0
    const std::vector<double> Psi = raggedPsi(s, 5);
    std::vector<double> mirrored(Psi.size());
    for (int c = 0; c < s.columns; ++c)
        for (int r = 0; r < s.rows; ++r)
            mirrored[r + static_cast<std::size_t>(s.columns - 1 - c) * s.rows] =
                Psi[r + static_cast<std::size_t>(c) * s.rows];
    const StationList stations{{-300.0, -17.0, 0.0, 42.5, 90.0}, {0.0, 33.0, -5.0, 100.0, 60.0}};
    StationList flipped = stations;
    for (double& x : flipped.x) x = -x;
    for (const double strike : {infinity, 120.0})
        for (const Coverage coverage : {Coverage::binary, Coverage::fractional}) {
            const SectionModel m{s, 400.0, strike, coverage};
            const std::vector<double> g = model(m, Psi, stations), h = model(m, mirrored, flipped);
            const std::size_t S = stations.x.size();
            for (std::size_t k = 0; k < S; ++k) {
                EXPECT_NEAR(h[k], g[k], 1e-12 * largest(g));
                EXPECT_NEAR(h[S + k], -g[S + k], 1e-12 * largest(g));
            }
        }
}

// Lattice geometries: stations at one height on x0 + j dx, j in [firstJ, firstJ + span).
struct LatticeCase {
    const char* name;
    int rows, columns;
    double stationZ;
    int firstJ, span, step;
    double strike;
    Coverage coverage;
};

class SectionLattice : public ::testing::TestWithParam<LatticeCase> {};

TEST_P(SectionLattice, TransformEqualsRunSumsForAnyThreadCount)
{
    const LatticeCase& p = GetParam();
    const Section s{p.rows, p.columns, 2.5, 5.0, 1000.0, 10.0};
    const std::vector<double> Psi = raggedPsi(s, 11);
    StationList stations;
    for (int j = p.firstJ; j < p.firstJ + p.span; j += p.step) {
        stations.x.push_back(s.x0 + j * s.dx);
        stations.z.push_back(p.stationZ);
    }
    ASSERT_TRUE(stationsOnLattice(s, stations.view()));
    const SectionModel m{s, 250.0, p.strike, p.coverage};
    const std::vector<double> runs = model(m, Psi, stations, Summation::columnRuns);
    ASSERT_GT(largest(runs), 0.0);
    releaseSectionSpectra();
    const std::vector<double> first = model(m, Psi, stations, Summation::lattice);
    EXPECT_LT(largestDifference(first, runs), 1e-12 * largest(runs));
    for (const int threads : {1, 3, 8}) {
        EXPECT_EQ(model(m, Psi, stations, Summation::lattice, threads), first) << threads << " threads";
        EXPECT_EQ(model(m, Psi, stations, Summation::columnRuns, threads), runs) << threads << " threads";
    }
    ComputeOptions unkept;
    unkept.summation = Summation::lattice;
    unkept.keepSpectra = false;
    std::vector<double> g(runs.size());
    sectionGravity(m, Psi.data(), stations.view(), g.data(), unkept);
    EXPECT_EQ(g, first);
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, SectionLattice,
    ::testing::Values(LatticeCase{"onePerColumn", 40, 64, 0.0, 0, 64, 1, infinity, Coverage::binary},
                      LatticeCase{"beyondBothEnds", 33, 50, -12.0, -30, 110, 1, infinity,
                                  Coverage::fractional},
                      LatticeCase{"sparseAndFarRight", 20, 17, -3.0, 40, 90, 7, infinity, Coverage::binary},
                      LatticeCase{"insideTheSection", 30, 40, 47.5, 3, 30, 1, infinity, Coverage::fractional},
                      LatticeCase{"onARowEdge", 30, 40, 50.0, 0, 40, 2, 80.0, Coverage::binary},
                      LatticeCase{"finiteStrike", 25, 31, -1.0, -5, 45, 1, 150.0, Coverage::fractional},
                      LatticeCase{"oneRowOneStation", 1, 9, -2.0, 4, 1, 1, infinity, Coverage::binary},
                      // Enough cells for the runs to be gathered on several threads.
                      LatticeCase{"manyColumns", 370, 360, -1.0, 0, 360, 90, infinity, Coverage::fractional}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SectionLatticeChoice, StationsOffTheLatticeAreRefusedByTheLatticePath)
{
    const Section s{10, 10, 5.0, 10.0, 0.0, 10.0};
    const StationList between{{5.0, 15.0}, {0.0, 0.0}}, twoHeights{{0.0, 10.0}, {0.0, 1.0}};
    EXPECT_FALSE(stationsOnLattice(s, between.view()));
    EXPECT_FALSE(stationsOnLattice(s, twoHeights.view()));
    const std::vector<double> Psi(100, -1.0);
    EXPECT_THROW(model({s, 1.0}, Psi, between, Summation::lattice), lsgrav::ArgumentError);
    // Off the lattice the automatic choice is the run sums.
    EXPECT_EQ(model({s, 1.0}, Psi, between, Summation::automatic), model({s, 1.0}, Psi, between));
}

TEST(SectionUpdate, ListedChangesMatchTheFullModel)
{
    const Section s{30, 36, 5.0, 10.0, 0.0, 10.0};
    const StationList stations{{-40.0, 0.0, 100.0, 175.0, 360.0, 500.0}, {0.0, 0.0, -10.0, 30.0, 120.0, 0.0}};
    for (const double strike : {infinity, 200.0})
        for (const Coverage coverage : {Coverage::binary, Coverage::fractional}) {
            const SectionModel m{s, 300.0, strike, coverage};
            std::vector<double> oldPsi = raggedPsi(s, 7), newPsi = oldPsi;
            std::mt19937 random(9);
            std::vector<int> cells;
            for (int i = 0; i < 200; ++i) {
                const int k = static_cast<int>(random() % newPsi.size());
                newPsi[k] -= 0.8;
                cells.push_back(k);
                cells.push_back(k);  // listed twice: counts once
            }
            std::vector<double> g = model(m, oldPsi, stations);
            sectionGravityUpdate(m, cells.data(), cells.size(), oldPsi.data(), newPsi.data(), stations.view(),
                                 g.data(), 3);
            const std::vector<double> full = model(m, newPsi, stations);
            EXPECT_LT(largestDifference(g, full), 1e-12 * largest(full));
        }
}

TEST(SectionFarField, ExpansionStaysWithinItsBoundOfTheTextbookRectangle)
{
    // A cell of aspect 2.5 and column runs of aspect 10 and 20 (nearly a line: the worst
    // case), seen from every direction at 3 ... 200 diagonals: beyond 6 diagonals the expansion
    // is within 1e-5 of the textbook rectangle; nearer, and for a finite strike, it is the
    // closed form.
    const Section s{8, 3, 100.0, 25.0, 0.0, 10.0};
    struct Rectangle { int firstRow, lastRow; };
    for (const Rectangle rect : {Rectangle{2, 2}, Rectangle{2, 5}, Rectangle{0, 7}}) {
        const double height = (rect.lastRow - rect.firstRow + 1) * s.dz;
        const double centreZ = s.z0 + 0.5 * (rect.firstRow + rect.lastRow) * s.dz, centreX = s.x0 + s.dx;
        const double diagonal = std::hypot(s.dx, height);
        for (const double diagonals : {3.0, 5.9, 6.1, 10.0, 40.0, 200.0})
            for (int direction = 0; direction < 16; ++direction) {
                const double angle = direction * 2.0 * M_PI / 16 + 0.1;
                const double x = centreX - diagonals * diagonal * std::cos(angle);
                const double z = centreZ - diagonals * diagonal * std::sin(angle);
                const Attraction far = columnRunAttraction(s, infinity, 1, rect.firstRow, rect.lastRow, x, z,
                                                           CellKernel::farField);
                const Attraction exact =
                    columnRunAttraction(s, infinity, 1, rect.firstRow, rect.lastRow, x, z);
                const Attraction prism = columnRunAttraction(s, 300.0, 1, rect.firstRow, rect.lastRow, x, z,
                                                             CellKernel::farField);
                const Real u1 = centreX - 0.5 * s.dx - x, u2 = centreX + 0.5 * s.dx - x;
                const Real w1 = centreZ - 0.5 * height - z, w2 = centreZ + 0.5 * height - z;
                const Attraction book = textbookRectangle(u1, u2, w1, w2, 1.0);
                const double size = std::hypot(book.gz, book.gx);
                EXPECT_LT(std::hypot(far.gz - book.gz, far.gx - book.gx), 1e-5 * size)
                    << diagonals << " diagonals, direction " << direction;
                EXPECT_EQ(prism.gz, columnRunAttraction(s, 300.0, 1, rect.firstRow, rect.lastRow, x, z).gz);
                if (diagonals < 6.0) {
                    EXPECT_TRUE(far.gz == exact.gz && far.gx == exact.gx);
                }
            }
    }
}

// The textbook 2-D rectangle far away, from the expansion of its integrand: with
// w = (x + i z) - station for the rectangle's centre and zeta = u + i v the offset within it,
// gx - i gz = 2 G rho times the integral of 1 / (w + zeta) = sum over n of
// (-1)^n M_n / w^(n+1), M_n the rectangle's moments of zeta^n (zero for odd n). Terms to n = 12
// leave (half diagonal / |w|)^14 of the result: nothing at 50 sizes and beyond.
Attraction textbookFarRectangle(long double ux, long double uz, long double width, long double height)
{
    using Complex = std::complex<long double>;
    const long double p = width / 2, q = height / 2;
    const auto power = [](long double h, int k) { return k % 2 ? 0.0L : 2 * std::pow(h, k + 1) / (k + 1); };
    const Complex w(ux, uz);
    Complex sum = 0;
    for (int n = 0; n <= 12; n += 2) {
        Complex moment = 0;  // the integral of (u + i v)^n over the rectangle
        long double binomial = 1;
        for (int k = 0; k <= n; ++k) {
            moment += binomial * std::pow(Complex(0, 1), n - k) * power(p, k) * power(q, n - k);
            binomial = binomial * (n - k) / (k + 1);
        }
        sum += moment / std::pow(w, n + 1);
    }
    return {double(-2 * G * mGal * sum.imag()), double(2 * G * mGal * sum.real())};
}

// The textbook prism (Nagy) in quadruple precision, whose corner terms keep the digits of a
// prism up to 1e6 sizes away.
Attraction textbookPrismQuad(__float128 x1, __float128 x2, __float128 z1, __float128 z2, __float128 L)
{
    auto term = [](__float128 x, __float128 y, __float128 z) {
        const __float128 r = sqrtq(x * x + y * y + z * z);
        return -(x * logq(y + r) + y * logq(x + r) - z * atanq(x * y / (z * r)));
    };
    __float128 gz = 0, gx = 0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) {
                const __float128 x = i ? x2 : x1, y = j ? L / 2 : -L / 2, z = k ? z2 : z1;
                const __float128 sign = ((i + j + k) % 2 == 1) ? 1 : -1;
                gz += sign * term(x, y, z);
                gx += sign * term(z, y, x);
            }
    return {double(G * mGal * gz), double(G * mGal * gx)};
}

TEST(SectionFarField, ClosedFormsKeepTheirDigitsFarAway)
{
    // A cell (or a column run) seen from 16 directions at a distance in units of its larger
    // side: within 1e-12 of the textbook body at every distance, where the closed forms alone
    // lose about 1e-16 of the result per unit of distance / size (1e-5 m cells at 1e11 m gave 0).
    struct Case {
        const char* name;
        double cell;  ///< side of the square cells, m
        int runRows;  ///< rows of the column run
        double sizesAway;
        double strike;
    } cases[] = {
        {"tiny cell at 1e11 m", 1e-5, 1, 1e16, infinity},
        {"tiny cell at 1e3 m", 1e-5, 1, 1e8, infinity},
        {"cell near", 10.0, 1, 50.0, infinity},
        {"cell at the far edge", 10.0, 1, 99.0, infinity},
        {"cell just beyond it", 10.0, 1, 101.0, infinity},
        {"cell far", 10.0, 1, 1e3, infinity},
        {"cell very far", 10.0, 1, 1e9, infinity},
        {"run of 20 cells", 10.0, 20, 120.0, infinity},
        {"run of 20 cells far", 10.0, 20, 1e6, infinity},
        {"prism of short strike near", 10.0, 1, 50.0, 5.0},
        {"prism of short strike beyond", 10.0, 1, 101.0, 5.0},
        {"prism of short strike far", 10.0, 1, 1e5, 5.0},
        {"prism of long strike far", 10.0, 1, 1e3, 3000.0},
        {"run prism far", 10.0, 20, 1e4, 300.0},
        {"tiny prism far", 1e-5, 1, 1e6, 1e-3},
    };
    for (const Case& c : cases) {
        const Section s{c.runRows, 1, 0.5 * c.cell, c.cell, 0.5 * c.cell, c.cell};
        const double height = c.runRows * c.cell, size = std::max(c.cell, height);
        for (int direction = 0; direction < 16; ++direction) {
            const double angle = direction * 2.0 * M_PI / 16 + 0.1;
            const double x = 0.5 * c.cell - c.sizesAway * size * std::cos(angle);
            const double z = 0.5 * height - c.sizesAway * size * std::sin(angle);
            const Attraction a = columnRunAttraction(s, c.strike, 0, 0, c.runRows - 1, x, z);
            const Attraction book =
                std::isinf(c.strike)
                    ? textbookFarRectangle((long double)0.5 * c.cell - x, (long double)0.5 * height - z, c.cell,
                                           height)
                    : textbookPrismQuad(-x, (__float128)c.cell - x, -z, (__float128)height - z, c.strike);
            const double magnitude = std::hypot(book.gz, book.gx);
            EXPECT_LT(std::hypot(a.gz - book.gz, a.gx - book.gx), 1e-12 * magnitude)
                << c.name << ", direction " << direction << ": gz " << a.gz << " against " << book.gz;
            const std::vector<double> body(c.runRows, -1.0);  // the whole run, summed by the model
            const std::vector<double> g = model({s, 1.0, c.strike, Coverage::binary}, body, {{x}, {z}});
            EXPECT_LT(std::hypot(g[0] - book.gz, g[1] - book.gx), 1e-12 * magnitude)
                << c.name << ", direction " << direction << ", by the model";
        }
    }
}

TEST(SectionFarField, UpdateGivesTheSameBitsForAnyThreadCount)
{
    const Section s{40, 60, 5.0, 10.0, 0.0, 10.0};
    StationList stations;
    for (int j = 0; j < 90; ++j) {
        stations.x.push_back(-150.0 + 10.0 * j);
        stations.z.push_back(-5.0 + 3.0 * (j % 4));
    }
    const SectionModel m{s, 300.0, infinity, Coverage::fractional};
    std::vector<double> oldPsi = raggedPsi(s, 11), newPsi = oldPsi;
    std::vector<int> cells;
    for (int k = 0; k < static_cast<int>(newPsi.size()); k += 3) {
        newPsi[k] -= 0.3;
        cells.push_back(k);
    }
    std::vector<double> reference;
    for (const int threads : {1, 2, 8}) {
        std::vector<double> g = model(m, oldPsi, stations);
        sectionGravityUpdate(m, cells.data(), cells.size(), oldPsi.data(), newPsi.data(), stations.view(),
                             g.data(), threads, CellKernel::farField);
        if (reference.empty()) reference = g;
        EXPECT_EQ(g, reference) << threads << " threads";
    }
    EXPECT_LT(largestDifference(reference, model(m, newPsi, stations)), 4e-6 * largest(reference));
}

TEST(SectionEdges, StationsOnEdgesCornersAndCentresAreFiniteAndContinuous)
{
    const Section s{6, 6, 5.0, 10.0, 5.0, 10.0};  // cell edges on multiples of 10 m
    const std::vector<double> Psi(36, -1.0);
    StationList exact, nudged;
    for (const double x : {0.0, 5.0, 10.0, 30.0, 35.0, 60.0})
        for (const double z : {0.0, 5.0, 10.0, 35.0, 60.0}) {
            exact.x.push_back(x);
            exact.z.push_back(z);
            nudged.x.push_back(x + 1e-7);
            nudged.z.push_back(z - 1e-7);
        }
    for (const double strike : {infinity, 25.0}) {
        const SectionModel m{s, 1000.0, strike};
        const std::vector<double> g = model(m, Psi, exact), h = model(m, Psi, nudged);
        for (std::size_t i = 0; i < g.size(); ++i) {
            ASSERT_TRUE(std::isfinite(g[i])) << i;
            EXPECT_NEAR(g[i], h[i], 1e-5 * largest(g)) << i;
        }
        for (const double x : exact.x)
            for (const double z : exact.z) {
                const Attraction a = cellAttraction(s, strike, 0, 0, x, z);
                EXPECT_TRUE(std::isfinite(a.gz) && std::isfinite(a.gx));
            }
    }
}

}  // namespace

TEST(SectionEdges, GeometriesAcrossTheCheckedRangesStayFinite)
{
    // Spacings 1e-6 ... 1e12 m, coordinates within 1e12 m, strikes from 1e-6 m to infinite,
    // stations on cell corners, edges and centres or anywhere: every value finite.
    std::mt19937 random(17);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto logUniform = [&](double low, double high) { return low * std::pow(high / low, unit(random)); };
    const double strikes[] = {infinity, 1e-6, 1e-3, 1.0, 1e4, 1e12};
    for (int trial = 0; trial < 20000; ++trial) {
        const double dz = logUniform(1e-6, 1e12), dx = logUniform(1e-6, 1e12);
        const double z0 = (unit(random) - 0.5) * std::min(1e12, 1e3 * dz);
        const double x0 = (unit(random) - 0.5) * std::min(1e12, 1e3 * dx);
        const Section s{3, 3, z0, dz, x0, dx};
        // A station at a corner, an edge midpoint or a centre of cell (1, 1), or anywhere near.
        const int kind = trial % 4;
        const double fx = kind == 3 ? unit(random) * 4 - 2 : 0.5 * (trial % 3);
        const double fz = kind == 3 ? unit(random) * 4 - 2 : 0.5 * ((trial / 3) % 3);
        const double x = x0 + (0.5 + fx) * dx, z = z0 + (0.5 + fz) * dz;
        const double strike = strikes[trial % 6];
        const Attraction a = cellAttraction(s, strike, 1, 1, x, z);
        const Attraction run = columnRunAttraction(s, strike, 1, 0, 2, x, z);
        ASSERT_TRUE(std::isfinite(a.gz) && std::isfinite(a.gx) && std::isfinite(run.gz) &&
                    std::isfinite(run.gx))
            << "dz " << dz << " dx " << dx << " z0 " << z0 << " x0 " << x0 << " station " << x << ", " << z
            << " strike " << strike;
    }
}
