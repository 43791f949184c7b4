// bench_ensemble.cpp - an ensemble of 32 members on the demo's section at 100 x 200 (two
// ellipses, one station per column at the surface, 1% noise): its time on every thread
// against the slowest member's time alone on one thread times 32 / threads, the time the
// members would take if each thread ran its share as fast as the slowest one runs alone.
// The members are the default kinds: the start from the data, three slabs, two contrasts,
// and noise members.
#include "Ensemble.h"
#include "benchClock.h"
#include "inversionOptions.h"
#include "sectionGravity.h"
#include "workers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace lsgrav::inversion;
using benchClock::Clock;
using benchClock::ellipse;
using benchClock::seconds;

EnsembleProblem demoProblem(int rows, int columns)
{
    const double dz = 1000.0 / rows, dx = 2000.0 / columns;
    EnsembleProblem problem;
    problem.section = {rows, columns, 0.5 * dz, dz, 0.5 * dx, dx};
    std::vector<double> truth(static_cast<std::size_t>(rows) * columns);
    for (int c = 0; c < columns; ++c) {
        problem.stationX.push_back(problem.section.x0 + c * dx);
        problem.stationZ.push_back(0.0);
        for (int r = 0; r < rows; ++r) {
            const double x = problem.stationX[c], z = problem.section.z0 + r * dz;
            truth[r + static_cast<std::size_t>(c) * rows] =
                std::min(ellipse(x, z, 650, 230, 280, 110), ellipse(x, z, 1400, 410, 200, 120)) / dz;
        }
    }
    lsgrav::gravity::SectionModel model;
    model.section = problem.section;
    model.contrast = 400.0;
    model.coverage = lsgrav::gravity::Coverage::fractional;
    problem.observed.assign(2 * columns, 0.0);
    problem.dataColumns = 2;
    lsgrav::gravity::sectionGravity(model, truth.data(),
                                    {problem.stationX.data(), problem.stationZ.data(), problem.stationX.size()},
                                    problem.observed.data(), {});
    double largest = 0.0;
    for (double v : problem.observed) largest = std::max(largest, std::fabs(v));
    problem.sigma = {0.01 * largest};
    std::mt19937 generator(7);
    std::normal_distribution<double> normal;
    for (double& v : problem.observed) v += problem.sigma[0] * normal(generator);
    problem.settings = checkedSettings(std::vector<OptionValue>(inversionOptionTable().size()), Spelling::octave);
    problem.contrast.model = 400.0;
    return problem;
}

// A slab between the depths top and bottom under the middle 80% of the section.
std::vector<double> slab(const lsgrav::gravity::Section& s, double top, double bottom)
{
    std::vector<double> psi(static_cast<std::size_t>(s.rows) * s.columns);
    const double left = s.x0 - s.dx / 2, width = s.columns * s.dx;
    for (int c = 0; c < s.columns; ++c)
        for (int r = 0; r < s.rows; ++r) {
            const double z = s.z0 + r * s.dz, x = s.x0 + c * s.dx;
            psi[r + static_cast<std::size_t>(c) * s.rows] =
                std::max((std::max(top - z, z - bottom)) / s.dz,
                         std::max(left + 0.1 * width - x, x - left - 0.9 * width) / s.dx);
        }
    return psi;
}

std::vector<EnsembleMember> demoMembers(const EnsembleProblem& problem, int count)
{
    std::vector<EnsembleMember> members(1);
    members[0].label = "data start";
    for (const auto& [top, bottom] : {std::pair{1.0 / 6, 1.0 / 3}, {5.0 / 12, 7.0 / 12}, {2.0 / 3, 5.0 / 6}}) {
        EnsembleMember m;
        m.label = "slab";
        m.startPsi = slab(problem.section, 1000.0 * top, 1000.0 * bottom);
        members.push_back(m);
    }
    for (double contrast : {320.0, 500.0}) {
        EnsembleMember m;
        m.label = "contrast";
        m.contrast = contrast;
        members.push_back(m);
    }
    for (int seed = 0; static_cast<int>(members.size()) < count; ++seed) {
        EnsembleMember m;
        m.label = "noise";
        m.noiseSeed = seed;
        members.push_back(m);
    }
    return members;
}

}  // namespace

int main()
{
    const int count = 32, threads = lsgrav::parallel::threadLimit();
    const std::vector<EnsembleMember> members = demoMembers(demoProblem(100, 200), count);

    // Each member alone on one thread.
    double slowest = 0.0, total = 0.0;
    lsgrav::parallel::callingThreadLimit() = 1;
    for (const EnsembleMember& member : members) {
        const auto clock = Clock::now();
        Ensemble alone(demoProblem(100, 200), {member});
        while (!alone.run(1e9, 1)) {
        }
        const double t = seconds(clock);
        slowest = std::max(slowest, t);
        total += t;
    }
    lsgrav::parallel::callingThreadLimit() = 0;

    // The ensemble, in chunks of 0.25 s as the hosts run it.
    const auto clock = Clock::now();
    Ensemble ensemble(demoProblem(100, 200), members);
    while (!ensemble.run(0.25, threads)) {
    }
    const double together = seconds(clock);
    const double bound = slowest * count / threads;
    std::printf("Ensemble of %d members, 100 x 200 demo section, %d threads\n\n", count, threads);
    std::printf("| members alone: slowest s | sum s  | ensemble s | slowest x %d / threads s | ratio |\n", count);
    std::printf("|--------------------------|--------|------------|--------------------------|-------|\n");
    std::printf("| %24.3f | %6.3f | %10.3f | %24.3f | %5.2f |\n", slowest, total, together, bound,
                together / bound);
    std::printf("\nensemble / (sum / threads): %.2f (the ensemble against its members' work shared evenly)\n",
                together / (total / threads));
    return 0;
}
