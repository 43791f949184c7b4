// bench_fieldFromLevel.cpp - the FFT full-grid gravity against the reference sums, side by side.
// Prints five tables: the 1024^2 comparison, a size scaling table, the speed-up against the
// thread count, kept kernel spectra against none and the cached form. Unless a table says
// otherwise, the FFT form is timed on later calls, which read kept kernel spectra.
// Where a direct sum would run for minutes it is timed on a subset of the stations (its
// cost is the same for every station) and scaled up; the table marks those rows.
#include "GravCalc2D.h"
#include "GravCalcFast.h"
#include "benchTiming.h"
#include "workers.h"

#include <cstdio>
#include <vector>

namespace {

// The inputs of one geometry. The station count is not held here: each timing function sets it as
// the third entry of gridSz.
struct Grid {
    int M, N;
    std::vector<double> Psi, gridinfo;
    Grid(int M_, int N_)
        : M(M_), N(N_), Psi(bench::ellipseBody(M_, N_)), gridinfo(bench::unitGridinfo(M_, N_))
    {}
};

const double rhos[2] = {0.0, 2500.0};

// Which call on a geometry a timing measures: later calls read the kernel spectra kept by
// the second call; the first keeps nothing and transforms every kernel row.
enum class Call { later, first, second };

// Times the FFT form, with the kernel table when cache is given and without it when cache is null.
// The result is the fastest of one trial run and a batch whose size that trial decides.
double fastSeconds(const Grid& g, int threads, const double* cache = nullptr, Call which = Call::later)
{
    const int gridSz[3] = {g.M, g.N, g.N};
    std::vector<double> gcalc(2 * g.N);
    auto call = [&] {
        // The output is zeroed inside the timed call. referenceSeconds does the same, so both
        // sides carry this cost.
        std::fill(gcalc.begin(), gcalc.end(), 0.0);
        if (cache)
            GravCalcFast2D::GravCalc_LSfft(gridSz, g.Psi.data(), rhos, g.gridinfo.data(), cache, gcalc.data(),
                                           threads);
        else
            GravCalcFast2D::GravCalc_LSfft(gridSz, g.Psi.data(), rhos, g.gridinfo.data(), gcalc.data(),
                                           threads);
    };
    // Brings the kept spectra into the state that which asks for before each measurement, outside
    // the timed part.
    auto timed = [&](int repeats) {
        double best = 1e300;
        for (int i = 0; i < repeats; ++i) {
            // Without this release, the repeats after the first would find spectra kept by earlier
            // calls and would measure a later call.
            if (which != Call::later) GravCalcFast2D::releaseKernelSpectra();
            // An untimed first call, so that the timed one is the second since the release.
            if (which == Call::second) call();
            // One call per measurement, because the state has to be set up again before each. The
            // minimum is therefore taken here and not inside bestSeconds.
            best = std::min(best, bench::bestSeconds(1, call));
        }
        return best;
    };
    // Two untimed calls, because spectra are kept only from the second call on. With them in
    // place, Call::later starts out reading kept spectra.
    call();
    call();
    // The trial sets the repeat count: 0.3 s gives 3 more runs, 10 ms would give 100 and is capped
    // at 50.
    const double once = timed(1);
    return std::min(once, timed(bench::repeatsFor(once)));
}

// A reference sum over the first `stations` stations; its cost is proportional to them.
template <class Reference>
double referenceSeconds(const Grid& g, int stations, Reference reference)
{
    // The shortened station count goes in as the third entry, while the grid itself keeps its full
    // size. The output needs two values per station.
    const int gridSz[3] = {g.M, g.N, stations};
    std::vector<double> gcalc(2 * stations);
    return bench::bestSeconds(1, [&] {
        std::fill(gcalc.begin(), gcalc.end(), 0.0);
        reference(gridSz, gcalc.data());
    });
}

// The direct sum, in full when it takes up to a few seconds, else extrapolated.
double directSeconds(const Grid& g, bool& extrapolated)
{
    // Body pixels, about half the grid, times stations. 1024^2 gives about 0.54e9 and runs in
    // full; 2048^2 gives about 4.3e9, so 572 of its 2048 stations are timed.
    const double pairs = 0.5 * g.M * double(g.N) * g.N;
    const int stations = pairs > 1.2e9 ? std::max(1, static_cast<int>(g.N * 1.2e9 / pairs)) : g.N;
    extrapolated = stations < g.N;
    const double seconds = referenceSeconds(g, stations, [&](const int* gridSz, double* gcalc) {
        GravCalc2D::GravCalc_LS(gridSz, g.Psi.data(), rhos, g.gridinfo.data(), gcalc);
    });
    // Scales the subset up to all N stations. After a full run the factor is 1.
    return seconds * g.N / stations;
}

// Builds the kernel table for the cached forms. The size has to be determined first, since it
// decides the allocation that the precomputation then fills.
std::vector<double> cacheFor(const Grid& g)
{
    const int gridSz[3] = {g.M, g.N, g.N};
    int cacheSz[2];
    GravCalc2D::determineCacheSz(gridSz, g.gridinfo.data(), cacheSz);
    std::vector<double> cache(static_cast<std::size_t>(cacheSz[0]) * cacheSz[1]);
    GravCalc2D::helperPrecomputeRinv3(gridSz, g.gridinfo.data(), cacheSz, cache.data());
    return cache;
}

void comparisonAt1024(int cores)
{
    const Grid g(1024, 1024);
    bool extrapolated = false;
    const double direct = directSeconds(g, extrapolated);
    // This sum is timed over all stations, so its row is never extrapolated.
    const double translate = referenceSeconds(g, g.N, [&](const int* gridSz, double* gcalc) {
        GravCalc2D::GravCalcTranslate(gridSz, g.Psi.data(), rhos, g.gridinfo.data(), gcalc);
    });
    const double single = fastSeconds(g, 1), all = fastSeconds(g, cores);
    std::printf("\n1024 x 1024, body over half the grid, S = 1024\n");
    std::printf("| method | time [ms] | fast (1 thread) is faster by |\n|---|---:|---:|\n");
    std::printf("| direct GravCalc_LS%s | %.1f | %.1fx |\n", extrapolated ? " (extrapolated)" : "",
                1e3 * direct, direct / single);
    std::printf("| GravCalcTranslate | %.1f | %.1fx |\n", 1e3 * translate, translate / single);
    std::printf("| GravCalc_LSfft, 1 thread | %.2f | 1.0x |\n", 1e3 * single);
    std::printf("| GravCalc_LSfft, %d threads | %.2f | %.2fx (speed-up over 1 thread) |\n", cores, 1e3 * all,
                single / all);
}

void scaling(int cores)
{
    std::printf("\nScaling, body over half the grid, S = N\n");
    std::printf(
        "| grid | direct [ms] | fft 1 thread [ms] | direct / fft | fft %d threads [ms] | speed-up |\n",
        cores);
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (int n : {128, 256, 512, 1024, 2048}) {
        // A new grid per size; its Psi and gridinfo are built before any timing starts.
        const Grid g(n, n);
        bool extrapolated = false;
        const double direct = directSeconds(g, extrapolated);
        const double single = fastSeconds(g, 1), all = fastSeconds(g, cores);
        std::printf("| %d^2 | %.1f%s | %.3f | %.0fx | %.3f | %.1fx |\n", n, 1e3 * direct,
                    extrapolated ? " (extrapolated from a subset of stations)" : "", 1e3 * single,
                    direct / single, 1e3 * all, single / all);
    }
}

void threadScaling(int cores)
{
    std::printf("\nSpeed-up against threads, body over half the grid, S = N\n");
    std::printf(
        "| threads | 1024^2 [ms] | speed-up | 2048^2 [ms] | speed-up |\n|---:|---:|---:|---:|---:|\n");
    const Grid small(1024, 1024), large(2048, 2048);
    const double smallSingle = fastSeconds(small, 1), largeSingle = fastSeconds(large, 1);
    // Counts above cores are left out and none is repeated: 6 cores give 1, 2, 4 and 6.
    for (int threads : bench::threadCounts(cores)) {
        // The one-thread row takes the baselines measured above instead of timing them again.
        const double s = threads == 1 ? smallSingle : fastSeconds(small, threads);
        const double l = threads == 1 ? largeSingle : fastSeconds(large, threads);
        std::printf("| %d | %.2f | %.2fx | %.2f | %.2fx |\n", threads, 1e3 * s, smallSingle / s, 1e3 * l,
                    largeSingle / l);
    }
}

void keptSpectra(int cores)
{
    std::printf("\nKernel spectra kept between calls, S = N: the first call on a geometry (nothing kept, "
                "every kernel row transformed), the second (fills the table) and later ones (read it)\n");
    std::printf("| grid | form | threads | first [ms] | second [ms] | later [ms] | first / later |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|\n");
    for (int n : {256, 1024, 2048}) {
        const Grid g(n, n);
        const std::vector<double> cache = cacheFor(g);
        // A null table selects the form without a cache. The cast is needed because a braced list
        // must have elements of one type, and a bare nullptr is not a const double*.
        for (const double* table : {static_cast<const double*>(nullptr), cache.data()})
            for (int threads : {1, cores}) {
                // The three timings do not depend on their order: first and second release the
                // spectra before each measurement, and later makes its own two warm-up calls.
                const double first = fastSeconds(g, threads, table, Call::first);
                const double second = fastSeconds(g, threads, table, Call::second);
                const double later = fastSeconds(g, threads, table, Call::later);
                std::printf("| %d^2 | %s | %d | %.3f | %.3f | %.3f | %.2fx |\n", n,
                            table ? "cached" : "direct", threads, 1e3 * first, 1e3 * second, 1e3 * later,
                            first / later);
            }
    }
}

void cachedForm(int cores)
{
    std::printf("\nCached form against the cached reference, S = N\n");
    std::printf("| grid | cached GravCalc_LS [ms] | cached fft 1 thread [ms] | ratio | cached fft %d threads "
                "[ms] |\n",
                cores);
    std::printf("|---|---:|---:|---:|---:|\n");
    for (int n : {256, 1024}) {
        const Grid g(n, n);
        // The table is built once, outside the timings, and serves both the reference and the FFT
        // form. Neither column includes the cost of building it.
        const std::vector<double> cache = cacheFor(g);
        const double reference = referenceSeconds(g, g.N, [&](const int* gridSz, double* gcalc) {
            GravCalc2D::GravCalc_LS(gridSz, g.Psi.data(), rhos, g.gridinfo.data(), cache.data(), gcalc);
        });
        // Passing the table selects the cached overload. The ratio column uses the one-thread
        // time, so it compares methods and not thread counts.
        const double single = fastSeconds(g, 1, cache.data()), all = fastSeconds(g, cores, cache.data());
        std::printf("| %d^2 | %.1f | %.3f | %.0fx | %.3f |\n", n, 1e3 * reference, 1e3 * single,
                    reference / single, 1e3 * all);
    }
}

}  // namespace

int main()
{
    // The upper thread count for all five tables.
    const int cores = lsgrav::parallel::threadLimit();
    std::printf("GravCalc_LSfft against the reference sums (best of repeated runs; threads: %d)\n", cores);
    comparisonAt1024(cores);
    scaling(cores);
    threadScaling(cores);
    keptSpectra(cores);
    cachedForm(cores);
    return 0;
}
