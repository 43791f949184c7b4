// bench_fieldDeltaBand.cpp - kernel evaluations per second of the band update, side by side:
// the reference updateGravCalc_NB, the vectorised update on one thread and on every core,
// its speed-up against the thread count, and what the persistent pool gains on small calls
// over threads started for each call.
#include "GravCalc2D.h"
#include "GravCalcFast.h"
#include "benchTiming.h"
#include "workers.h"

#include <cstdio>
#include <random>
#include <vector>

namespace {

using lsgrav::parallel::ThreadPool;
using lsgrav::parallel::Threads;

const double rhos[2] = {0.0, 2500.0};

// One fixed workload that owns its inputs and its output buffer, so that each timing on it repeats
// the same update.
struct Update {
    int M, S;
    std::vector<double> gridinfo, Psi, prevValues;
    std::vector<int> changed;
    // Mutable because run is const yet writes its result here. The runs share this one buffer, so
    // two of them must not overlap.
    mutable std::vector<double> gcalc;

    Update(int M_, int S_, int changedPixels)
        : M(M_), S(S_), gridinfo(bench::unitGridinfo(M_, S_)), Psi(bench::ellipseBody(M_, S_)),
          prevValues(2 * S_, 0.0), changed(changedPixels), gcalc(2 * S_)
    {
        // The fixed seed gives each run of the benchmark the same pixels. They are drawn
        // independently, so an index can occur more than once in changed.
        std::mt19937 random(1);
        // Both bounds are inclusive, hence the - 1 to stay inside Psi.
        std::uniform_int_distribution<int> pixel(0, M * S - 1);
        for (int& i : changed) i = pixel(random);
    }
    // Counts one evaluation per changed pixel and station: 5000 pixels with S = 1024 give 5.12
    // million.
    double evaluations() const { return double(changed.size()) * S; }
    void run(Threads threads) const
    {
        // The grid has as many columns as stations, which matches how the constructor sized Psi
        // and gridinfo.
        const int gridSz[3] = {M, S, S};
        GravCalcFast2D::updateGravCalc_NBparallel(prevValues.data(), changed, gridSz, Psi.data(), rhos,
                                                  gridinfo.data(), gcalc.data(), threads);
    }
    double seconds(Threads threads, int repeats) const
    {
        return bench::bestSeconds(repeats, [&] { run(threads); });
    }
};

void referenceComparison(int cores)
{
    const int changedPixels = 5000;
    std::printf("Band update, %d changed pixels, M = 512, N = S (best of repeated runs)\n", changedPixels);
    std::printf("| S | reference [Meval/s] | 1 thread [Meval/s] | ratio | %d threads [Meval/s] "
                "| per core [Meval/s] | speed-up |\n",
                cores);
    std::printf("|---:|---:|---:|---:|---:|---:|---:|\n");
    for (int S : {1024, 2048, 4096}) {
        const Update u(512, S, changedPixels);
        const int gridSz[3] = {u.M, S, S};
        // The reference gets the same inputs and writes to the same buffer as the fast update, but
        // is repeated 3 times instead of 10.
        const double reference = bench::bestSeconds(3, [&] {
            GravCalc2D::updateGravCalc_NB(u.prevValues.data(), u.changed, gridSz, u.Psi.data(), rhos,
                                          u.gridinfo.data(), u.gcalc.data());
        });
        const double single = u.seconds(1, 10), all = u.seconds(cores, 10);
        const double e = u.evaluations();
        // Evaluations over seconds, scaled to millions: 5.12 million in 10 ms print as 512
        // Meval/s. The per-core figure divides the threaded rate by cores.
        std::printf("| %d | %.0f | %.0f | %.2fx | %.0f | %.0f | %.1fx |\n", S, 1e-6 * e / reference,
                    1e-6 * e / single, reference / single, 1e-6 * e / all, 1e-6 * e / all / cores,
                    single / all);
    }
}

void threadScaling(int cores)
{
    const Update u(512, 2048, 5000);
    std::printf("\nSpeed-up against threads, 5000 changed pixels, S = 2048\n");
    std::printf("| threads | time [ms] | speed-up |\n|---:|---:|---:|\n");
    const double single = u.seconds(1, 20);
    for (int threads : bench::threadCounts(cores)) {
        // The one-thread row reuses the baseline, so its speed-up prints as exactly 1.00.
        const double t = threads == 1 ? single : u.seconds(threads, 20);
        std::printf("| %d | %.3f | %.2fx |\n", threads, 1e3 * t, single / t);
    }
}

// Threads started for each call, as a pool made and destroyed around it, against the
// module's pool whose threads wait between calls; both split the work the same way.
void smallCalls(int cores)
{
    std::printf("\nSmall updates: 50 changed pixels, %d threads at most (best of 200 calls)\n", cores);
    std::printf("| S | 1 thread [us] | threads started per call [us] | pool [us] | pool gain over per-call "
                "| pool speed-up over 1 thread |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|\n");
    for (int S : {1024, 4096, 16384}) {
        const Update u(512, S, 50);
        const double single = u.seconds(1, 200);
        // The pool is a local of the timed lambda, so making it and destroying it both count
        // towards each call.
        const double perCall = bench::bestSeconds(200, [&] {
            ThreadPool fresh;
            u.run(Threads(cores, fresh));
        });
        const double pooled = u.seconds(cores, 200);
        // Both gains are old time over new time, so a value below 1 means that the pool was
        // slower.
        std::printf("| %d | %.1f | %.1f | %.1f | %.2fx | %.2fx |\n", S, 1e6 * single, 1e6 * perCall,
                    1e6 * pooled, perCall / pooled, single / pooled);
    }
}

}  // namespace

int main()
{
    const int cores = lsgrav::parallel::threadLimit();
    referenceComparison(cores);
    threadScaling(cores);
    smallCalls(cores);
    return 0;
}
