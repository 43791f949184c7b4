// bench_memory.cpp - the working memory of the compiled loop beyond its inputs, in Psi-sized
// grids (M*N doubles), at 2000 x 4000 with 4000 stations on the columns: the peak resident
// size while the loop is built and runs a few steps (physical model, fractional coverage,
// one resynchronisation), less that before, with the inputs (startPsi, the data) in place;
// the kernel spectra the lattice path keeps (a bounded cache) shown apart.
#include "Inversion.h"
#include "PhysicalModel.h"
#include "sectionGravity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace lsgrav::inversion;

// The resident size (VmRSS) or its peak since the last resetPeak (VmHWM), in bytes.
double statusBytes(const char* field)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    double kB = 0;
    while (status && std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, std::strlen(field)) == 0) kB = std::atof(line + std::strlen(field) + 1);
    if (status) std::fclose(status);
    return 1024.0 * kB;
}

void resetPeak()
{
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

}  // namespace

int main()
{
    const int M = 2000, N = 4000;
    const lsgrav::gravity::Section section{M, N, 0.25, 0.5, 0.25, 0.5};
    std::vector<double> x(N), z(N, 0.0), observed(2 * N);
    for (int c = 0; c < N; ++c) x[c] = 0.25 + 0.5 * c;
    std::vector<double> start(static_cast<std::size_t>(M) * N);
    {
        std::vector<double> truth(start.size());
        for (int c = 0; c < N; ++c)
            for (int r = 0; r < M; ++r) {
                const double xm = 0.25 + 0.5 * c, zm = 0.25 + 0.5 * r;
                const std::size_t k = r + static_cast<std::size_t>(c) * M;
                truth[k] = 200.0 * std::min(std::hypot((xm - 650) / 280, (zm - 230) / 110) - 1,
                                            std::hypot((xm - 1400) / 200, (zm - 410) / 120) - 1);
                start[k] = std::max(std::max(50 - zm, zm - 450), std::max(150 - xm, xm - 1850)) / 0.5;
            }
        PhysicalModel(section, x, z, 400.0, INFINITY, Coverage::fractional)
            .compute(truth.data(), observed.data());
    }
    lsgrav::gravity::releaseSectionSpectra();  // the loop's own spectra are counted below
    const double before = statusBytes("VmRSS");
    resetPeak();
    double largest = 0;
    for (double v : observed) largest = std::max(largest, std::fabs(v));
    const double sigma = 1e-6 * largest;
    InversionOptions options;
    options.maxIterations = 5;
    options.resync = 5;
    options.targetChi2 = 1e-300;
    options.progressTolerance = 0.0;
    double spectra = 0;
    {
        Inversion inversion(
            std::make_unique<PhysicalModel>(section, x, z, 400.0, INFINITY, Coverage::fractional),
            MatrixView{observed.data(), N, 2}, MatrixView{&sigma, 1, 1}, MatrixView{start.data(), M, N},
            MaskView{}, MaskView{}, options);
        while (!inversion.run(1e9)) {
        }
        const double held = statusBytes("VmRSS");
        lsgrav::gravity::releaseSectionSpectra();
        spectra = held - statusBytes("VmRSS");
    }
    const double grid = 8.0 * M * N;
    const double added = statusBytes("VmHWM") - before;
    std::printf("Working memory of the loop at %d x %d, %d stations (peak beyond the inputs)\n", M, N, N);
    std::printf("| quantity | MB | Psi grids |\n|---|---:|---:|\n");
    std::printf("| Psi grid | %.0f | 1 |\n", grid / 1e6);
    std::printf("| added, all | %.0f | %.1f |\n", added / 1e6, added / grid);
    std::printf("| of which the kept kernel spectra (at most 256 MiB) | %.0f | %.1f |\n", spectra / 1e6,
                spectra / grid);
    std::printf("| working memory beside the spectra | %.0f | %.1f |\n", (added - spectra) / 1e6,
                (added - spectra) / grid);
    return 0;
}
