// The fast full-grid gravity and the threaded band update against the reference sums.
#include "GravCalc2D.h"
#include "GravCalcFast.h"
#include "workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// A grid geometry in spacings: stations start `stationOffset` column spacings right of
// column 0 (negative: left), and the station line lies `stationDistance` row spacings
// before row 0. Negative spacings run the axes backwards.
struct Geometry {
    // The tables below fill this struct by position, so a field added or moved in the middle
    // shifts the values of each row, with no error where the types convert.
    const char* name;
    int M, N, S;
    double rowSpacing, columnSpacing;
    double stationOffset, stationDistance;
    double rhoOutside, rhoInside;

    std::vector<int> gridSz() const { return {M, N, S}; }
    std::vector<double> gridinfo() const
    {
        // Neither axis starts at 0, so code that took the first row or column for the origin would
        // get wrong distances.
        const double row0 = 3.0 * rowSpacing, column0 = -11.0 * columnSpacing;
        const double station0 = column0 + stationOffset * columnSpacing;
        // Entry 4 plus a row's coordinate is that row's distance from the station line. With row
        // spacing 1 and stationDistance 2, row0 is 3 and the entry is -1, so row 0 lies 3 - 1 = 2
        // away; a stationDistance of -4 puts row 4 on the line.
        return {row0,
                row0 + (M - 1) * rowSpacing,
                column0,
                column0 + (N - 1) * columnSpacing,
                stationDistance * rowSpacing - row0,
                12345.0,  // not read
                station0,
                station0 + (S - 1) * columnSpacing};
    }
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// Geometry. Without it a parameter would be printed as raw bytes.
void PrintTo(const Geometry& g, std::ostream* out)
{
    *out << g.name;
}

// Random body: an ellipse with a ragged edge and some exact zeros and NaNs, which count inside.
std::vector<double> randomBody(int M, int N, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double rowCentre = unit(random) * M, columnCentre = unit(random) * N;
    const double rowRadius = 0.2 * M + 1.0, columnRadius = 0.3 * N + 1.0;
    std::vector<double> Psi(static_cast<std::size_t>(M) * N);
    for (int c = 0; c < N; ++c)
        for (int r = 0; r < M; ++r) {
            const double a = (r - rowCentre) / rowRadius, b = (c - columnCentre) / columnRadius;
            // Negative inside the ellipse. The noise adds at most 0.15 either way, so only pixels
            // near the edge can change sides: the centre stays near -1, while a * a + b * b = 0.9
            // may end up at +0.05.
            double psi = a * a + b * b - 1.0 + 0.3 * (unit(random) - 0.5);
            // A single draw picks the special values: below 0.02 an exact zero, from there up to
            // 0.03 a NaN, so about 3 pixels in 100 count as inside wherever they lie.
            const double pick = unit(random);
            if (pick < 0.02)
                psi = 0.0;
            else if (pick < 0.03)
                psi = std::numeric_limits<double>::quiet_NaN();
            Psi[r + static_cast<std::size_t>(c) * M] = psi;
        }
    return Psi;
}

// A cache of exactly the columns the cached sum reads (so that a read beyond them shows in
// the sanitizer build); it also serves backward column axes, for which the cache size
// from determineCacheSz does not.
std::vector<double> referenceCache(const Geometry& g)
{
    const std::vector<int> gridSz = g.gridSz();
    const std::vector<double> gridinfo = g.gridinfo();
    const int cacheSz[2] = {g.M, GravCalc2D::cacheColumnsRead(gridSz.data(), gridinfo.data())};
    std::vector<double> cache(static_cast<std::size_t>(cacheSz[0]) * cacheSz[1]);
    GravCalc2D::helperPrecomputeRinv3(gridSz.data(), gridinfo.data(), cacheSz, cache.data());
    return cache;
}

// Agreement to rounding: the same non-finite entries, and per component a largest
// difference of at most 1e-12 of the largest reference value.
void expectAgreement(const std::vector<double>& reference, const std::vector<double>& fast)
{
    // A failed ASSERT ends only this helper; the calling test goes on. The size check comes first
    // because the loops index both vectors by the reference's size.
    ASSERT_EQ(reference.size(), fast.size());
    // The first S values are one component, the rest the other. Each is judged against its own
    // largest value, or errors in a much smaller component could hide behind the larger one.
    const std::size_t S = reference.size() / 2;
    for (std::size_t component = 0; component < 2; ++component) {
        double largest = 0.0, difference = 0.0;
        for (std::size_t k = component * S; k < (component + 1) * S; ++k) {
            // NaN must stand at the same stations in both. The pairs are then skipped, because
            // std::max would drop a NaN difference unseen.
            ASSERT_EQ(std::isnan(reference[k]), std::isnan(fast[k])) << "station " << k;
            if (std::isnan(reference[k])) continue;
            largest = std::max(largest, std::fabs(reference[k]));
            difference = std::max(difference, std::fabs(fast[k] - reference[k]));
        }
        // Less-or-equal lets an all-zero reference pass when the fast values are 0 as well.
        EXPECT_LE(difference, 1e-12 * largest) << "component " << component;
    }
}

// Each fast form has its own reference: the cached sum takes its kernel from a table by rounded
// offset, so it can differ from the direct one when stations lie off the columns.
struct FullGridResults {
    std::vector<double> directReference, directFast, cachedReference, cachedFast;
};

FullGridResults fullGrid(const Geometry& g, const std::vector<double>& Psi, int threads)
{
    const std::vector<int> gridSz = g.gridSz();
    const std::vector<double> gridinfo = g.gridinfo();
    const std::vector<double> cache = referenceCache(g);
    const double rhos[2] = {g.rhoOutside, g.rhoInside};
    const std::size_t size = 2 * static_cast<std::size_t>(g.S);
    FullGridResults out{std::vector<double>(size), std::vector<double>(size), std::vector<double>(size),
                        std::vector<double>(size)};
    GravCalc2D::GravCalc_LS(gridSz.data(), Psi.data(), rhos, gridinfo.data(), out.directReference.data());
    GravCalcFast2D::GravCalc_LSfft(gridSz.data(), Psi.data(), rhos, gridinfo.data(), out.directFast.data(),
                                   threads);
    GravCalc2D::GravCalc_LS(gridSz.data(), Psi.data(), rhos, gridinfo.data(), cache.data(),
                            out.cachedReference.data());
    GravCalcFast2D::GravCalc_LSfft(gridSz.data(), Psi.data(), rhos, gridinfo.data(), cache.data(),
                                   out.cachedFast.data(), threads);
    return out;
}

// Each row a geometry that has broken, or could break, the correlation's indexing.
const Geometry fullGridCases[] = {
    {"smallest grid", 2, 2, 2, 1.0, 1.0, 0.0, 1.0, 0.0, 2.5e3},
    {"two rows", 2, 37, 37, 1.0, 1.0, 0.0, 1.0, 0.0, 2.5e3},
    {"two columns", 45, 2, 2, 0.5, 2.0, 0.0, 0.5, 0.0, 2.5e3},
    {"odd sizes, rhos[0] set", 63, 101, 101, 10.0, 25.0, 0.0, 2.0, 1.7e3, 2.5e3},
    {"stations off the columns", 40, 50, 50, 1.0, 1.0, 0.37, 1.0, 0.0, -300.0},
    {"stations half a spacing right", 30, 41, 41, 1.0, 1.0, 2.5, 1.0, 0.0, 2.5e3},
    {"stations half a spacing left", 30, 41, 41, 1.0, 1.0, -3.5, 1.0, 0.0, 2.5e3},
    {"fewer stations than columns", 20, 70, 23, 1.0, 3.0, 9.0, 4.0, 0.0, 2.5e3},
    {"more stations than columns, beyond the grid", 20, 30, 57, 1.0, 1.0, -13.0, 1.0, 0.0, 2.5e3},
    {"backward axes", 33, 47, 47, -2.0, -5.0, 0.25, 1.0, 0.0, 2.5e3},
    {"tall fine grid", 257, 129, 129, 0.1, 1.0, 0.0, 3.0, 0.0, 2.5e3},
};

class FullGridAgainstReference : public ::testing::TestWithParam<Geometry> {};

TEST_P(FullGridAgainstReference, DirectAndCachedFormsAgree)
{
    const Geometry& g = GetParam();
    for (unsigned seed : {1u, 2u}) {
        const FullGridResults out = fullGrid(g, randomBody(g.M, g.N, seed), 3);
        // Both traces last to the end of the loop body, so a failure of the cached pair prints
        // "cached" as well as "direct".
        SCOPED_TRACE("direct");
        expectAgreement(out.directReference, out.directFast);
        SCOPED_TRACE("cached");
        expectAgreement(out.cachedReference, out.cachedFast);
    }
}

INSTANTIATE_TEST_SUITE_P(Geometries, FullGridAgainstReference, ::testing::ValuesIn(fullGridCases),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so two geometry names must not differ in punctuation
                             // alone. "odd sizes, rhos[0] set" becomes odd_sizes__rhos_0__set.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// A station exactly on an inside pixel (X = 0 and H = 0): the reference gives NaN there and
// only there; the transform must not spread it to the other stations.
TEST(FastFullGrid, StationOnAPixelStaysLocal)
{
    const Geometry g{"station on pixel", 12, 16, 16, 1.0, 1.0, 0.0, -4.0, 0.0, 2.5e3};
    std::vector<double> Psi(static_cast<std::size_t>(g.M) * g.N, -1.0);
    // Leaves a single singular pair, column 5 with station 5. The other stations also have a row 4
    // pixel at distance 0, but those are outside and must add nothing.
    for (int c = 0; c < g.N; ++c)  // row 4 (X = 0) is inside under station 5 only
        Psi[4 + static_cast<std::size_t>(c) * g.M] = c == 5 ? -1.0 : 1.0;
    const FullGridResults out = fullGrid(g, Psi, 2);
    // Checks the premise first: both components are NaN, at 5 and at 16 + 5 = 21, since 0 times an
    // infinite kernel is NaN. With a finite reference the comparison below would say nothing about
    // spreading.
    ASSERT_TRUE(std::isnan(out.directReference[5]) && std::isnan(out.directReference[g.S + 5]));
    ASSERT_TRUE(std::isfinite(out.directReference[4]) && std::isfinite(out.directReference[6]));
    expectAgreement(out.directReference, out.directFast);
    expectAgreement(out.cachedReference, out.cachedFast);
}

TEST(FastFullGrid, EmptyAndOutsideGridsGiveZeros)
{
    const double rhos[2] = {1.0e3, 2.5e3};
    const Geometry g{"", 6, 5, 5, 1.0, 1.0, 0.0, 1.0, 1.0e3, 2.5e3};
    const std::vector<double> gridinfo = g.gridinfo();
    const std::vector<double> cache = referenceCache(g);
    // One value for each pixel of the 6 x 5 grid. The outside density is 1000, not 0, so zero
    // results show that outside pixels add nothing whatever their density.
    const std::vector<double> outside(30, 1.0);
    // Without rows or columns there is no pixel, yet the five stations still have ten output
    // values, which must stay 0.
    const std::vector<std::vector<int>> sizes = {{6, 5, 5}, {0, 5, 5}, {6, 0, 5}};
    for (const std::vector<int>& gridSz : sizes) {
        std::vector<double> direct(10, 0.0), cached(10, 0.0);
        GravCalcFast2D::GravCalc_LSfft(gridSz.data(), outside.data(), rhos, gridinfo.data(), direct.data(),
                                       4);
        GravCalcFast2D::GravCalc_LSfft(gridSz.data(), outside.data(), rhos, gridinfo.data(), cache.data(),
                                       cached.data(), 4);
        EXPECT_EQ(direct, std::vector<double>(10, 0.0)) << gridSz[0] << "x" << gridSz[1];
        EXPECT_EQ(cached, std::vector<double>(10, 0.0)) << gridSz[0] << "x" << gridSz[1];
    }
}

// Rows are summed in chunks fixed by the grid and the chunks added in one order, so every
// thread count gives the same bits. The grid is large enough for a dozen threads.
TEST(FastFullGrid, ThreadCountsAgree)
{
    // A stationDistance of 2 keeps the station line off every row, so no result is NaN; a NaN
    // would fail the exact comparisons below even between identical runs.
    const Geometry g{"", 1024, 300, 300, 1.0, 1.0, 0.5, 2.0, 0.0, 2.5e3};
    const std::vector<int> gridSz = g.gridSz();
    const std::vector<double> gridinfo = g.gridinfo();
    const std::vector<double> Psi = randomBody(g.M, g.N, 7);
    const std::vector<double> cache = referenceCache(g);
    const double rhos[2] = {g.rhoOutside, g.rhoInside};
    auto fast = [&](int threads, const double* cacheRinv3) {
        std::vector<double> gcalc(2 * g.S, 0.0);
        if (cacheRinv3)
            GravCalcFast2D::GravCalc_LSfft(gridSz.data(), Psi.data(), rhos, gridinfo.data(), cacheRinv3,
                                           gcalc.data(), threads);
        else
            GravCalcFast2D::GravCalc_LSfft(gridSz.data(), Psi.data(), rhos, gridinfo.data(), gcalc.data(),
                                           threads);
        return gcalc;
    };
    // The one-thread run is the yardstick for the others, so it is first held against the
    // reference sums; otherwise all thread counts could agree on a wrong result.
    const FullGridResults one = fullGrid(g, Psi, 1);
    expectAgreement(one.directReference, one.directFast);
    expectAgreement(one.cachedReference, one.cachedFast);
    for (int threads : {2, 3, 7, 16}) {
        SCOPED_TRACE(threads);
        const std::vector<double> direct = fast(threads, nullptr);
        const std::vector<double> cached = fast(threads, cache.data());
        expectAgreement(one.directFast, direct);
        expectAgreement(one.cachedFast, cached);
        // Repeating a thread count can reveal a result that depends on how the threads were
        // scheduled. As spectra are kept from a geometry's second call on, these runs also set
        // kept spectra against the first call's fresh ones.
        EXPECT_EQ(direct, fast(threads, nullptr));
        EXPECT_EQ(direct, one.directFast);
        EXPECT_EQ(cached, one.cachedFast);
    }
}

// ---- kernel spectra kept between calls ----

std::vector<double> fastDirect(const Geometry& g, const std::vector<double>& Psi,
                               const double* cache = nullptr)
{
    const std::vector<int> gridSz = g.gridSz();
    const std::vector<double> gridinfo = g.gridinfo();
    const double rhos[2] = {g.rhoOutside, g.rhoInside};
    std::vector<double> gcalc(2 * static_cast<std::size_t>(g.S), 0.0);
    // A null table selects the direct form, so one helper serves both in the tests below.
    if (cache)
        GravCalcFast2D::GravCalc_LSfft(gridSz.data(), Psi.data(), rhos, gridinfo.data(), cache, gcalc.data(),
                                       4);
    else
        GravCalcFast2D::GravCalc_LSfft(gridSz.data(), Psi.data(), rhos, gridinfo.data(), gcalc.data(), 4);
    return gcalc;
}

// Spectra kept for one geometry must never serve another: each row changes one thing a
// kernel row depends on, and the result after the first geometry's call equals that of a
// call with nothing kept.
TEST(KeptKernelSpectra, ServeOnlyTheGeometryTheyWereMadeFor)
{
    const Geometry base{"", 40, 50, 50, 1.0, 2.0, 0.0, 1.5, 0.0, 2.5e3};
    struct Change {
        const char* what;
        Geometry geometry;
    };
    // The first row is the control: same geometry, new body, so kept spectra can be reused and
    // must still give the right result. Each other row differs from the base in one number, such
    // as 0.37 against 0.0 for the station offset.
    const Change changes[] = {
        {"nothing (a second call)", base},
        {"station line farther away", {"", 40, 50, 50, 1.0, 2.0, 0.0, 2.5, 0.0, 2.5e3}},
        {"stations shifted along the line", {"", 40, 50, 50, 1.0, 2.0, 0.37, 1.5, 0.0, 2.5e3}},
        {"row spacing", {"", 40, 50, 50, 1.5, 2.0, 0.0, 1.5, 0.0, 2.5e3}},
        {"column spacing", {"", 40, 50, 50, 1.0, 2.5, 0.0, 1.5, 0.0, 2.5e3}},
        {"fewer stations", {"", 40, 50, 45, 1.0, 2.0, 0.0, 1.5, 0.0, 2.5e3}},
        {"more rows", {"", 41, 50, 50, 1.0, 2.0, 0.0, 1.5, 0.0, 2.5e3}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const Geometry& g = change.geometry;
        const std::vector<double> before = randomBody(base.M, base.N, 4), after = randomBody(g.M, g.N, 5);
        // Spectra kept during the previous row must not take part in this one.
        GravCalcFast2D::releaseKernelSpectra();
        for (int call = 0; call < 2; ++call) {  // spectra are kept from the second call on
            fastDirect(base, before);
            // The temporary table lives until the call has returned, so the pointer stays valid.
            // Each pass builds a new table with equal contents, perhaps at another address.
            fastDirect(base, before, referenceCache(base).data());
        }
        // Without kept spectra the comparisons below would pass trivially.
        EXPECT_GT(GravCalcFast2D::keptKernelSpectraBytes(), 0u);
        const std::vector<double> kept = fastDirect(g, after);
        const std::vector<double> keptCached = fastDirect(g, after, referenceCache(g).data());
        // Dropping everything forces the next call to transform afresh. The results must then
        // match bit for bit, not just to rounding.
        GravCalcFast2D::releaseKernelSpectra();
        EXPECT_EQ(kept, fastDirect(g, after));
        GravCalcFast2D::releaseKernelSpectra();
        EXPECT_EQ(keptCached, fastDirect(g, after, referenceCache(g).data()));
    }
}

// The cached form's kernel comes from the caller's table: new contents at the same address
// are a new geometry.
TEST(KeptKernelSpectra, FollowTheContentsOfTheCacheTable)
{
    const Geometry g{"", 30, 40, 40, 1.0, 1.0, 0.0, 1.0, 0.0, 2.5e3};
    const std::vector<double> Psi = randomBody(g.M, g.N, 6);
    std::vector<double> cache = referenceCache(g);
    GravCalcFast2D::releaseKernelSpectra();
    fastDirect(g, Psi, cache.data());
    const std::vector<double> first = fastDirect(g, Psi, cache.data());
    // The vector is not reallocated, so only its contents can reveal the change. The index is 3 +
    // 2 * 30 = 63; this column serves pixels two columns away from a station, so the change
    // reaches the sums.
    cache[3 + 2 * g.M] *= 1.5;  // row 3, cache column 2
    const std::vector<double> changed = fastDirect(g, Psi, cache.data());
    // Old spectra would give the first result again. The comparison after the release then shows
    // that the new result is also what a fresh call gives.
    EXPECT_NE(changed, first);
    GravCalcFast2D::releaseKernelSpectra();
    EXPECT_EQ(changed, fastDirect(g, Psi, cache.data()));
}

// At most 256 MiB are kept, the oldest geometries dropped first; a geometry that needs more
// is transformed on every call and keeps nothing, and so does one met only once.
TEST(KeptKernelSpectra, StayWithinTheirBound)
{
    const std::size_t bound = std::size_t(256) << 20;
    GravCalcFast2D::releaseKernelSpectra();
    // A body of one row: cheap to compute, yet the table of every row would be kept.
    auto oneRowBody = [](const Geometry& g) {
        std::vector<double> Psi(static_cast<std::size_t>(g.M) * g.N, 1.0);
        for (int c = 0; c < g.N; c += 3) Psi[g.M / 2 + static_cast<std::size_t>(c) * g.M] = -1.0;
        return Psi;
    };
    // By the 34 MB for 1024 rows noted below, 8200 rows need about 8 * 34 = 272 MB, just over the
    // bound of 268435456 bytes, so nothing may be kept even after the second call.
    const Geometry tooLarge{"", 8200, 1024, 1024, 1.0, 1.0, 0.0, 1.0, 0.0, 2.5e3};
    const std::vector<double> Psi = oneRowBody(tooLarge);
    const std::vector<double> once = fastDirect(tooLarge, Psi);
    EXPECT_EQ(once, fastDirect(tooLarge, Psi));
    EXPECT_EQ(GravCalcFast2D::keptKernelSpectraBytes(), 0u);
    for (int i = 0; i < 12; ++i) {  // about 34 MB each
        // The growing stationDistance makes each pass a new geometry. Twelve come to about 408 MB,
        // so from about the eighth on older ones have to go.
        const Geometry g{"", 1024, 1024, 1024, 1.0, 1.0, 0.0, 1.0 + i, 0.0, 2.5e3};
        const std::vector<double> body = oneRowBody(g);
        const std::size_t before = GravCalcFast2D::keptKernelSpectraBytes();
        fastDirect(g, body);
        EXPECT_EQ(GravCalcFast2D::keptKernelSpectraBytes(), before) << "a geometry met once keeps nothing";
        fastDirect(g, body);
        EXPECT_LE(GravCalcFast2D::keptKernelSpectraBytes(), bound);
    }
    // Making room must not empty the store: about seven tables of 34 MB fit, and at least half of
    // the bound has to be in use at the end.
    EXPECT_GT(GravCalcFast2D::keptKernelSpectraBytes(), bound / 2);
    GravCalcFast2D::releaseKernelSpectra();
    EXPECT_EQ(GravCalcFast2D::keptKernelSpectraBytes(), 0u);
}

// ---- band update ----

std::vector<int> randomChanges(int M, int N, std::size_t count, unsigned seed)
{
    // count must be at least 1, since front() of an empty vector is undefined; the result has
    // count + 1 entries. The pixels need not have flipped, which is enough where two
    // implementations are given the same list.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pixel(0, M * N - 1);
    std::vector<int> list(count);
    for (int& i : list) i = pixel(random);
    list.push_back(list.front());  // listed twice: applied twice
    return list;
}

// The first row has a nonzero outside density, so a flip changes a pixel by 1500 and not by the
// full 2500. In the last, stations run from 700 spacings left of column 0 to 799 right of it.
const Geometry bandCases[] = {
    {"stations on the columns", 40, 60, 60, 1.0, 1.0, 0.0, 1.0, 1.0e3, 2.5e3},
    {"stations off the columns, backward axes", 25, 33, 33, -2.0, -3.0, 0.37, 1.5, 0.0, 2.5e3},
    {"many stations over several chunks", 30, 40, 1500, 1.0, 1.0, -700.0, 2.0, 0.0, 2.5e3},
};

TEST(FastBandUpdate, AgreesWithReferenceForAnyThreadCount)
{
    for (const Geometry& g : bandCases) {
        SCOPED_TRACE(g.name);
        const std::vector<int> gridSz = g.gridSz();
        const std::vector<double> gridinfo = g.gridinfo();
        const double rhos[2] = {g.rhoOutside, g.rhoInside};
        const std::vector<double> Psi = randomBody(g.M, g.N, 3);
        std::vector<double> prevValues(2 * g.S);
        for (std::size_t k = 0; k < prevValues.size(); ++k) prevValues[k] = std::sin(0.1 * k) * 1e-5;
        for (std::size_t count : {std::size_t{1}, std::size_t{200}}) {
            const std::vector<int> list = randomChanges(g.M, g.N, count, 11);
            std::vector<double> reference(2 * g.S), single(2 * g.S);
            GravCalc2D::updateGravCalc_NB(prevValues.data(), list, gridSz.data(), Psi.data(), rhos,
                                          gridinfo.data(), reference.data());
            GravCalcFast2D::updateGravCalc_NBparallel(prevValues.data(), list, gridSz.data(), Psi.data(),
                                                      rhos, gridinfo.data(), single.data(), 1);
            expectAgreement(reference, single);
            // Each station sums its terms in list order on one thread: identical results.
            for (int threads : {2, 3, 7, 16}) {
                std::vector<double> many(2 * g.S);
                GravCalcFast2D::updateGravCalc_NBparallel(prevValues.data(), list, gridSz.data(), Psi.data(),
                                                          rhos, gridinfo.data(), many.data(), threads);
                EXPECT_EQ(single, many) << threads << " threads";
            }
            // Input and output are one array here: each station's old value has to be read before
            // its result is written, and no station may depend on another's entry.
            std::vector<double> inPlace = prevValues;
            GravCalcFast2D::updateGravCalc_NBparallel(inPlace.data(), list, gridSz.data(), Psi.data(), rhos,
                                                      gridinfo.data(), inPlace.data(), 4);
            EXPECT_EQ(single, inPlace);
        }
    }
}

TEST(FastBandUpdate, EmptyListOrEqualDensitiesKeepPreviousValues)
{
    const Geometry g{"", 10, 12, 12, 1.0, 1.0, 0.0, 1.0, 0.0, 2.5e3};
    const std::vector<int> gridSz = g.gridSz();
    const std::vector<double> gridinfo = g.gridinfo();
    const std::vector<double> Psi = randomBody(g.M, g.N, 5);
    // Against a zeroed output, 0.25 shows that the values are copied over even when there is
    // nothing to add.
    const std::vector<double> prevValues(2 * g.S, 0.25);
    const double equal[2] = {2.5e3, 2.5e3}, different[2] = {0.0, 2.5e3};
    const std::vector<int> none, some = randomChanges(g.M, g.N, 20, 4);
    std::vector<double> gcalc(2 * g.S);
    // First an empty list with different densities, then a filled list with equal ones, so each
    // reason for no change is tested alone.
    GravCalcFast2D::updateGravCalc_NBparallel(prevValues.data(), none, gridSz.data(), Psi.data(), different,
                                              gridinfo.data(), gcalc.data(), 4);
    EXPECT_EQ(gcalc, prevValues);
    GravCalcFast2D::updateGravCalc_NBparallel(prevValues.data(), some, gridSz.data(), Psi.data(), equal,
                                              gridinfo.data(), gcalc.data(), 4);
    EXPECT_EQ(gcalc, prevValues);
}

// Chaining: the full grid of the old body, updated with the pixels that changed state, is the
// full grid of the new body.
TEST(FastBandUpdate, UpdatedFullGridIsFullGridOfNewBody)
{
    const Geometry g{"", 50, 64, 64, 1.0, 1.0, 0.0, 1.0, 0.0, 2.5e3};
    const std::vector<int> gridSz = g.gridSz();
    const std::vector<double> gridinfo = g.gridinfo();
    const double rhos[2] = {0.0, 2.5e3};
    const std::vector<double> before = randomBody(g.M, g.N, 8), after = randomBody(g.M, g.N, 9);
    std::vector<int> changed;
    // A pixel going from 0.0 to NaN stays inside and is left out. If it were listed, the update
    // would add its density a second time.
    for (int i = 0; i < g.M * g.N; ++i)
        if ((before[i] > 0.0) != (after[i] > 0.0)) changed.push_back(i);
    std::vector<double> old(2 * g.S), expected(2 * g.S), updated(2 * g.S);
    GravCalcFast2D::GravCalc_LSfft(gridSz.data(), before.data(), rhos, gridinfo.data(), old.data(), 4);
    GravCalcFast2D::GravCalc_LSfft(gridSz.data(), after.data(), rhos, gridinfo.data(), expected.data(), 4);
    // Takes the new body, because the sign of each term follows from the pixel's new state: now
    // inside adds 2500, now outside takes it away.
    GravCalcFast2D::updateGravCalc_NBparallel(old.data(), changed, gridSz.data(), after.data(), rhos,
                                              gridinfo.data(), updated.data(), 4);
    expectAgreement(expected, updated);
}

// ---- thread limit ----

class ThreadLimitVariable : public ::testing::Test {
protected:
    // Copies the value into a string because a later setenv may invalidate the pointer from
    // getenv. The flag tells an unset variable from one set to an empty string.
    void SetUp() override
    {
        const char* old = std::getenv("LSGRAV_NUM_THREADS");
        hadValue_ = old != nullptr;
        if (hadValue_) oldValue_ = old;
    }
    // Runs after a failed test as well, so later tests in the process find the environment as it
    // was.
    void TearDown() override
    {
        if (hadValue_)
            setenv("LSGRAV_NUM_THREADS", oldValue_.c_str(), 1);
        else
            unsetenv("LSGRAV_NUM_THREADS");
    }

private:
    bool hadValue_ = false;
    std::string oldValue_;
};

TEST_F(ThreadLimitVariable, LowersTheCoreCountWithAWholeNumber)
{
    // hardware_concurrency() may return 0 when the count is unknown; the expected limit is then 1.
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    unsetenv("LSGRAV_NUM_THREADS");
    EXPECT_EQ(lsgrav::parallel::threadLimit(), cores);
    // The whole string has to be a number of at least 1: a leading space, trailing characters or a
    // fraction void it instead of being cut off. On a single core even "2" gives 1.
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"1", 1},
        {"2", std::min(2, cores)},
        {"100000", cores},                // capped at the cores
        {"99999999999999999999", cores},  // too large for an int: still capped
        {"0", cores},                     // below 1: ignored
        {"-2", cores},
        {"", cores},
        {"two", cores},
        {"2x", cores},
        {"1.5", cores},
        {" 2", cores},
    };
    for (const auto& c : cases) {
        // The limit has to follow each new value, so threadLimit() must not remember its first
        // answer.
        setenv("LSGRAV_NUM_THREADS", c.value, 1);
        EXPECT_EQ(lsgrav::parallel::threadLimit(), c.expected) << '"' << c.value << '"';
    }
}

}  // namespace
