// bench_fieldDeltaBand.cpp - kernel evaluations per second of the band update, side by side:
// the reference updateGravCalc_NB, the vectorised update on one thread and on every core.
#include "GravCalc2D.h"
#include "GravCalcFast.h"
#include "benchTiming.h"

#include <cstdio>
#include <random>
#include <vector>

int main()
{
    const int cores = GravCalcFast2D::threadLimit();
    const int changedPixels = 5000;
    const double rhos[2] = {0.0, 2500.0};
    std::printf("Band update, %d changed pixels, M = 512, N = S (best of repeated runs)\n", changedPixels);
    std::printf("| S | reference [Meval/s] | 1 thread [Meval/s] | ratio | %d threads [Meval/s] | per core [Meval/s] | speed-up |\n", cores);
    std::printf("|---:|---:|---:|---:|---:|---:|---:|\n");
    for (int S : {1024, 2048, 4096}) {
        const int M = 512, N = S;
        const int gridSz[3] = {M, N, S};
        const std::vector<double> gridinfo = bench::unitGridinfo(M, N);
        const std::vector<double> Psi = bench::ellipseBody(M, N);
        std::mt19937 random(1);
        std::uniform_int_distribution<int> pixel(0, M * N - 1);
        std::vector<int> changed(changedPixels);
        for (int& i : changed)
            i = pixel(random);
        const std::vector<double> prevValues(2 * S, 0.0);
        std::vector<double> gcalc(2 * S);
        const double evaluations = double(changedPixels) * S;
        const double reference = bench::bestSeconds(3, [&] {
            GravCalc2D::updateGravCalc_NB(prevValues.data(), changed, gridSz, Psi.data(), rhos,
                                          gridinfo.data(), gcalc.data());
        });
        auto fast = [&](int threads) {
            return bench::bestSeconds(10, [&] {
                GravCalcFast2D::updateGravCalc_NBparallel(prevValues.data(), changed, gridSz, Psi.data(),
                                                          rhos, gridinfo.data(), gcalc.data(), threads);
            });
        };
        const double single = fast(1), all = fast(cores);
        std::printf("| %d | %.0f | %.0f | %.2fx | %.0f | %.0f | %.1fx |\n", S, 1e-6 * evaluations / reference,
                    1e-6 * evaluations / single, reference / single, 1e-6 * evaluations / all,
                    1e-6 * evaluations / all / cores, single / all);
    }
    return 0;
}
