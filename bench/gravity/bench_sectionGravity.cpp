// bench_sectionGravity.cpp - the section model's paths side by side: the lattice FFT against
// fieldFromLevel's FFT, the column-run sums for irregular stations, the incremental update
// against a full recompute, and the speed-up against threads. The plain Octave sum of the
// same closed form is timed by sectionGravityOctave.m.
#include "GravCalcFast.h"
#include "benchTiming.h"
#include "fftwResources.h"
#include "sectionGravity.h"
#include "workers.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace lsgrav::gravity;

// The benchmarks' ellipse over half a 1024^2 grid of 10 m cells, 2500 kg/m^3.
struct Body {
    // Cells along each side of the square section, so Psi holds n * n values with cell (r, c) at
    // index r + c * n.
    int n;
    std::vector<double> Psi;
    SectionModel model;
    // Psi is filled in the initialiser list and the model in the body. The section lists rows and
    // columns, then the first cell's centre and the cell size, first in depth and then along the
    // profile: a centre at 5 m with 10 m cells puts the section's top edge at depth 0.
    explicit Body(int size) : n(size), Psi(bench::ellipseBody(size, size))
    {
        model.section = {size, size, 5.0, 10.0, 5.0, 10.0};
        model.contrast = 2500.0;
    }
};

// The coordinates are owned here and view() only lends pointers to them, so the set must outlive
// the view and must not grow while one is in use.
struct StationSet {
    std::vector<double> x, z;
    Stations view() const { return {x.data(), z.data(), x.size()}; }
};

// One station above each column, 10 m above the top cell.
StationSet latticeStations(const Body& b)
{
    StationSet s;
    for (int c = 0; c < b.n; ++c) {
        s.x.push_back(b.model.section.x0 + c * b.model.section.dx);
        s.z.push_back(-5.0);
    }
    return s;
}

// Irregular stations: random positions over and beyond the profile, at random heights.
StationSet irregularStations(const Body& b, int count)
{
    // The fixed seed gives the same stations on every call, so timings taken in different
    // functions refer to the same set.
    std::mt19937 random(5);
    const double width = b.n * b.model.section.dx;
    // At 1024 columns of 10 m the profile is 10240 m wide and x runs from -2048 m to 12288 m.
    // Depth is positive downwards, so z from -300 to 0 places the stations at or above the
    // section's top edge.
    std::uniform_real_distribution<double> x(-0.2 * width, 1.2 * width), z(-300.0, 0.0);
    StationSet s;
    for (int k = 0; k < count; ++k) {
        s.x.push_back(x(random));
        s.z.push_back(z(random));
    }
    return s;
}

// Returns the best time in seconds of one sectionGravity call. A first timed call sets how many
// repeats follow, and the smaller of the two results is taken. With keep set, a first call that
// has to make the spectra therefore does not decide the result, because the repeats find them
// already there.
double timeModel(const Body& b, const StationSet& s, Summation summation, int threads, bool keep = true)
{
    // Two field components for each station; allocated outside the timed call, as are the options.
    std::vector<double> g(2 * s.x.size());
    ComputeOptions options;
    options.summation = summation;
    options.threads = threads;
    options.keepSpectra = keep;
    auto call = [&] { sectionGravity(b.model, b.Psi.data(), s.view(), g.data(), options); };
    const double once = bench::bestSeconds(1, call);
    return std::min(once, bench::bestSeconds(bench::repeatsFor(once), call));
}

// The reference for the tables' ratio column: the same ellipse and the same timing scheme as
// timeModel, with the two densities 0 and 2500 giving the model's contrast of 2500 kg/m^3.
double timeFieldFromLevel(const Body& b, int threads)
{
    const int gridSz[3] = {b.n, b.n, b.n};
    const std::vector<double> gridinfo = bench::unitGridinfo(b.n, b.n);
    const double rhos[2] = {0.0, 2500.0};
    std::vector<double> gcalc(2 * b.n);
    auto call = [&] {
        // The output is cleared before each run, inside the timed call, so this small cost is part
        // of the reported time.
        std::fill(gcalc.begin(), gcalc.end(), 0.0);
        GravCalcFast2D::GravCalc_LSfft(gridSz, b.Psi.data(), rhos, gridinfo.data(), gcalc.data(), threads);
    };
    const double once = bench::bestSeconds(1, call);
    return std::min(once, bench::bestSeconds(bench::repeatsFor(once), call));
}

// The lattice path's own arithmetic done by FFTW directly, as the peer of the kept-spectra
// path: per row one real transform of the row's coverage and its products with two kernel
// spectra (gz, gx) added up, then the two inverse transforms; the same planner flags.
double timeFftwPeer(const Body& b, long long length)
{
    const int M = b.n, N = b.n;
    // The size counts doubles, not complex numbers: the buffers are allocated as reals and cast to
    // fftw_complex, and must hold the length / 2 + 1 complex values of a real transform.
    const std::size_t spectrum = lsgrav::fftw::spectrumSize(length);
    double* row = fftw_alloc_real(length);
    double* out = fftw_alloc_real(length);
    double* rowSpectrum = fftw_alloc_real(spectrum);
    // Each row r owns two consecutive kernel spectra, the first at 2 * r * spectrum and the second
    // at (2 * r + 1) * spectrum. The constant fill is enough because only the time of the products
    // is wanted, not a field.
    std::vector<double> kernels(2 * spectrum * M, 1e-3), sumZ(spectrum), sumX(spectrum);
    std::vector<double> coverage(static_cast<std::size_t>(M) * N);
    // Coverage is worked out before the clock starts, so the peer's time holds only gathering the
    // rows, transforms and products.
    for (std::size_t k = 0; k < coverage.size(); ++k) coverage[k] = coverageOf(b.Psi[k], b.model.coverage);
    // Planning also stays outside the timed call. Both plans work out of place, and the forward
    // one leaves its input row intact.
    fftw_plan forward = fftw_plan_dft_r2c_1d(static_cast<int>(length), row,
                                             reinterpret_cast<fftw_complex*>(rowSpectrum), FFTW_ESTIMATE);
    fftw_plan backward = fftw_plan_dft_c2r_1d(
        static_cast<int>(length), reinterpret_cast<fftw_complex*>(sumZ.data()), out, FFTW_ESTIMATE);
    auto call = [&] {
        // The products are added to these sums, so each run has to start from zero; the inverse
        // transforms may also have overwritten them in the run before.
        std::fill(sumZ.begin(), sumZ.end(), 0.0);
        std::fill(sumX.begin(), sumX.end(), 0.0);
        // Clears the padding behind the N cells once per run. The row loop rewrites only the first
        // N entries and the forward transform preserves its input, so the zeros hold for all M
        // rows.
        std::fill(row, row + length, 0.0);
        for (int r = 0; r < M; ++r) {
            // Coverage is stored column by column, so a row is gathered with a stride of M into
            // contiguous memory for the transform.
            for (int c = 0; c < N; ++c) row[c] = coverage[r + static_cast<std::size_t>(c) * M];
            fftw_execute(forward);
            lsgrav::fftw::addProductPair(rowSpectrum, kernels.data() + 2 * spectrum * r,
                                         kernels.data() + (2 * r + 1) * spectrum, sumZ.data(), sumX.data(),
                                         spectrum);
        }
        // One plan serves both inverse transforms by naming the arrays at execution. The second
        // result overwrites the first in out, and neither is scaled, since nothing reads them.
        fftw_execute_dft_c2r(backward, reinterpret_cast<fftw_complex*>(sumZ.data()), out);
        fftw_execute_dft_c2r(backward, reinterpret_cast<fftw_complex*>(sumX.data()), out);
    };
    const double once = bench::bestSeconds(1, call);
    const double best = std::min(once, bench::bestSeconds(bench::repeatsFor(once), call));
    fftw_destroy_plan(forward);
    fftw_destroy_plan(backward);
    fftw_free(row);
    fftw_free(out);
    fftw_free(rowSpectrum);
    return best;
}

void latticeAgainstSeed(const Body& b)
{
    const StationSet s = latticeStations(b);
    releaseSectionSpectra();
    std::vector<double> g(2 * s.x.size());
    ComputeOptions options;
    options.summation = Summation::lattice;
    // The spectra are released inside the timed call, so this single run has to make them again.
    // It is not repeated, and its time includes the release.
    const double first = bench::bestSeconds(1, [&] {
        releaseSectionSpectra();
        sectionGravity(b.model, b.Psi.data(), s.view(), g.data(), options);
    });
    const double kept = timeModel(b, s, Summation::lattice, 1);
    const double unkept = timeModel(b, s, Summation::lattice, 1, false);
    const double seed = timeFieldFromLevel(b, 1);
    const double runs = timeModel(b, s, Summation::columnRuns, 1);
    // With n columns and n stations the offsets between them run from -(n - 1) to n - 1, which is
    // 2n - 1 values: 2047 for n = 1024. The transform length is chosen from that count.
    const double peer = timeFftwPeer(b, lsgrav::fftw::transformLength(2LL * b.n - 1));
    std::printf("\nLattice stations, %d^2 cells, S = %d, 1 thread\n", b.n, b.n);
    std::printf("| path | time [ms] | / fieldFromLevel FFT |\n|---|---:|---:|\n");
    std::printf("| fieldFromLevel FFT (seed model) | %.1f | 1.00 |\n", 1e3 * seed);
    std::printf("| sectionGravity lattice, spectra kept | %.1f | %.2f |\n", 1e3 * kept, kept / seed);
    std::printf("| sectionGravity lattice, first call (spectra made and kept) | %.1f | %.2f |\n", 1e3 * first,
                first / seed);
    std::printf("| sectionGravity lattice, nothing kept | %.1f | %.2f |\n", 1e3 * unkept, unkept / seed);
    std::printf("| sectionGravity column runs | %.1f | %.2f |\n", 1e3 * runs, runs / seed);
    std::printf("| FFTW's transforms and spectral products alone (peer) | %.1f | %.2f |\n", 1e3 * peer,
                peer / seed);
    std::printf("sectionGravity lattice, spectra kept / FFTW's transforms and products: %.2fx\n",
                kept / peer);
}

// Times the column runs on one scattered set of 500 stations, first with one thread and then with
// all cores; the speed-up is the ratio of the two times.
void irregular(const Body& b, int cores)
{
    const StationSet s = irregularStations(b, 500);
    const double single = timeModel(b, s, Summation::columnRuns, 1);
    const double all = timeModel(b, s, Summation::columnRuns, cores);
    std::printf("\nIrregular stations, %d^2 cells, S = 500, column runs\n", b.n);
    std::printf("| threads | time [ms] | speed-up |\n|---:|---:|---:|\n");
    std::printf("| 1 | %.1f | 1.0x |\n| %d | %.1f | %.1fx |\n", 1e3 * single, cores, 1e3 * all, single / all);
}

void incremental(const Body& b)
{
    const StationSet s = irregularStations(b, 500);
    std::printf("\nIncremental update, %d^2 cells, S = 500 irregular stations, 1 thread\n", b.n);
    std::printf("| changed cells | time [ms] | per cell and station [ns] | / full recompute (1 thread) |\n");
    std::printf("|---:|---:|---:|---:|\n");
    const double full = timeModel(b, s, Summation::columnRuns, 1);
    // Cells along the body's boundary, as a front step changes them: flipped in a copy of Psi.
    std::vector<int> boundary;
    const int M = b.n;
    // Compares each cell with the one above it and records the lower of the two where the sign
    // changes, hence the start at row 1. For example, a change between rows 255 and 256 of column
    // 3 records 256 + 3 * 1024 = 3328. Changes between neighbouring columns alone are not
    // recorded.
    for (int c = 0; c < b.n; ++c)
        for (int r = 1; r < M; ++r)
            if ((b.Psi[r - 1 + c * M] <= 0.0) != (b.Psi[r + c * M] <= 0.0)) boundary.push_back(r + c * M);
    std::vector<double> newPsi = b.Psi;
    for (const int k : boundary) newPsi[k] = -newPsi[k];
    double perPair = 0.0;
    for (const std::size_t count : {100, 1000, 2000}) {
        // The boundary may have fewer cells than asked for, so the count is capped, and the table
        // prints the number actually used.
        const std::size_t cells = std::min(count, boundary.size());
        // Zeros serve as the field to be updated, because only the time of the update is read.
        std::vector<double> g(2 * s.x.size(), 0.0);
        const double seconds = bench::bestSeconds(5, [&] {
            sectionGravityUpdate(b.model, boundary.data(), cells, b.Psi.data(), newPsi.data(), s.view(),
                                 g.data(), 1);
        });
        // Seconds per changed cell and station. The value of the last, largest count survives the
        // loop and feeds both break-even estimates below.
        perPair = seconds / (double(cells) * s.x.size());
        std::printf("| %zu | %.2f | %.0f | %.3f |\n", cells, 1e3 * seconds, 1e9 * perPair, seconds / full);
    }
    // The break-even count is the full time divided by the update's cost per cell over all
    // stations. For example, 50 ms against 10 ns per pair at 500 stations gives 0.05 / (1e-8 *
    // 500) = 10000 cells.
    std::printf("A full recompute (%.1f ms) is cheaper beyond about %.0f changed cells.\n", 1e3 * full,
                full / (perPair * s.x.size()));
    // The cost per pair measured at the irregular stations is carried over to the lattice
    // stations; only the full recompute is timed anew here.
    const StationSet lattice = latticeStations(b);
    const double fullLattice = timeModel(b, lattice, Summation::lattice, 1);
    std::printf(
        "With the %zu lattice stations a full recompute (FFT, spectra kept, %.1f ms) is cheaper beyond "
        "about %.0f changed cells.\n",
        lattice.x.size(), 1e3 * fullLattice, fullLattice / (perPair * lattice.x.size()));
}

// The inversion's section (1000 x 2000 cells of 1 m, a station on each column at the top):
// a far-field update of cells along a body's boundary against the lattice recompute, and the
// number of changed cells beyond which the cost model takes the recompute.
void latticeCrossover()
{
    const int M = 1000, N = 2000;
    SectionModel model;
    model.section = {M, N, 0.5, 1.0, 0.5, 1.0};
    model.contrast = 400.0;
    model.coverage = Coverage::fractional;
    std::vector<double> Psi(static_cast<std::size_t>(M) * N);
    // A disc of radius 300 cells centred at row 400, column 1000, as a distance in cells that is
    // negative inside.
    for (int c = 0; c < N; ++c)
        for (int r = 0; r < M; ++r)
            Psi[r + static_cast<std::size_t>(c) * M] = std::hypot(r - 400.0, c - 1000.0) - 300.0;
    StationSet s;
    for (int c = 0; c < N; ++c) {
        s.x.push_back(0.5 + c);
        s.z.push_back(0.0);
    }
    std::vector<int> cells;
    std::vector<double> newPsi = Psi;
    // Takes the ring of cells less than one cell from the front, roughly 2 * pi * 300 * 2 = 3770
    // of them, and lowers Psi by 0.3 there, which moves the front outwards by 0.3 cells.
    for (std::size_t k = 0; k < Psi.size(); ++k)
        if (std::fabs(Psi[k]) < 1.0) {
            cells.push_back(static_cast<int>(k));
            newPsi[k] = Psi[k] - 0.3;
        }
    std::vector<double> g(2 * N);
    ComputeOptions options;
    options.summation = Summation::lattice;
    sectionGravity(model, Psi.data(), s.view(), g.data(), options);  // the spectra made and kept
    const double lattice =
        bench::bestSeconds(5, [&] { sectionGravity(model, Psi.data(), s.view(), g.data(), options); });
    const double update = bench::bestSeconds(5, [&] {
        sectionGravityUpdate(model, cells.data(), cells.size(), Psi.data(), newPsi.data(), s.view(), g.data(),
                             1, CellKernel::farField);
    });
    // Finds the smallest count for which the cost model prefers the recompute, assuming that the
    // answer does not switch back at larger counts. Doubling stops at the first power of two that
    // qualifies, then halving steps walk down while the smaller count still qualifies. For a
    // crossover at 300: doubling reaches 512, and the steps accept 384, 320, 304 and 300.
    std::size_t modelled = 1;
    while (!latticeRecomputeCheaper(model, modelled, s.view(), options, CellKernel::farField)) modelled *= 2;
    for (std::size_t step = modelled / 4; step >= 1; step /= 2)
        if (latticeRecomputeCheaper(model, modelled - step, s.view(), options, CellKernel::farField))
            modelled -= step;
    // Seconds per changed cell over all N stations, so the table divides by N again for the cost
    // per station, while the measured crossover uses it as it is.
    const double perCell = update / static_cast<double>(cells.size());
    std::printf("\nLattice recompute against the far-field update, %d x %d cells, S = %d, 1 thread\n", M, N,
                N);
    std::printf("| quantity | value |\n|---|---:|\n");
    std::printf("| lattice recompute (spectra kept) [ms] | %.1f |\n", 1e3 * lattice);
    std::printf("| far-field update per changed cell and station [ns] | %.2f |\n", 1e9 * perCell / N);
    std::printf("| measured crossover [changed cells] | %.0f |\n", lattice / perCell);
    std::printf("| the cost model's crossover [changed cells] | %zu |\n", modelled);
}

// Each column is divided into its own one-thread time. The row for one thread is measured again
// rather than set to 1, so it can differ slightly from 1.0x.
void threadScaling(const Body& b, int cores)
{
    const StationSet lattice = latticeStations(b), scattered = irregularStations(b, 500);
    std::printf("\nSpeed-up against threads, %d^2 cells (time at 1 thread / time)\n", b.n);
    std::printf("| threads | lattice, S = %d | column runs, S = 500 | fieldFromLevel FFT |\n", b.n);
    std::printf("|---:|---:|---:|---:|\n");
    const double lattice1 = timeModel(b, lattice, Summation::lattice, 1);
    const double runs1 = timeModel(b, scattered, Summation::columnRuns, 1);
    const double seed1 = timeFieldFromLevel(b, 1);
    std::vector<int> counts;
    // Keeps the counts strictly increasing and within the cores: 6 cores give 1, 2, 4, 6, and 8
    // cores give 1, 2, 4, 8 without a second 8.
    for (const int threads : {1, 2, 4, 8, cores})
        if (threads <= cores && (counts.empty() || threads > counts.back())) counts.push_back(threads);
    for (const int threads : counts)
        std::printf("| %d | %.1fx | %.1fx | %.1fx |\n", threads,
                    lattice1 / timeModel(b, lattice, Summation::lattice, threads),
                    runs1 / timeModel(b, scattered, Summation::columnRuns, threads),
                    seed1 / timeFieldFromLevel(b, threads));
}

}  // namespace

int main()
{
    const int cores = lsgrav::parallel::threadLimit();
    std::printf("Section gravity (best of repeated runs; cores: %d)\n", cores);
    // One body is shared read-only by all the parts except latticeCrossover, which builds its own
    // larger section.
    const Body b(1024);
    latticeAgainstSeed(b);
    irregular(b, cores);
    incremental(b);
    latticeCrossover();
    threadScaling(b, cores);
    return 0;
}
