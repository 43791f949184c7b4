// bench_dataStart.cpp - what the start from the data costs against the inversion that follows
// it, on the demo's section (two ellipses, 1 km x 2 km, one station per column at the
// surface, 1% noise) at 100 x 200 and at 1000 x 2000, side by side in one run. The inversion
// at the larger size is run for at most a minute; its time is then a lower bound (">=").
#include "DataStart.h"
#include "benchClock.h"
#include "Inversion.h"
#include "PhysicalModel.h"
#include "sectionGravity.h"
#include "workers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace lsgrav::inversion;
using benchClock::Clock;
using benchClock::ellipse;
using benchClock::seconds;

// Prints one table row for a grid size. The section stays 1000 m by 2000 m, so 100 x 200 means 10
// m cells and 1000 x 2000 means 1 m cells.
void measure(int rows, int columns)
{
    const double dz = 1000.0 / rows, dx = 2000.0 / columns;
    const lsgrav::gravity::Section section{rows, columns, 0.5 * dz, dz, 0.5 * dx, dx};
    std::vector<double> truth(static_cast<std::size_t>(rows) * columns), x(columns), z(columns, 0.0);
    for (int c = 0; c < columns; ++c) {
        x[c] = section.x0 + c * dx;
        for (int r = 0; r < rows; ++r) {
            const double zc = section.z0 + r * dz;
            // The smaller of the two level sets is the union of the ellipses, and dividing by dz
            // turns metres into cells.
            truth[r + static_cast<std::size_t>(c) * rows] =
                std::min(ellipse(x[c], zc, 650, 230, 280, 110), ellipse(x[c], zc, 1400, 410, 200, 120)) / dz;
        }
    }
    lsgrav::gravity::SectionModel model;
    model.section = section;
    model.contrast = 400.0;
    model.coverage = lsgrav::gravity::Coverage::fractional;
    const lsgrav::gravity::Stations stations{x.data(), z.data(), x.size()};
    std::vector<double> observed(2 * columns);
    lsgrav::gravity::ComputeOptions options;
    options.threads = lsgrav::parallel::threadLimit();
    lsgrav::gravity::sectionGravity(model, truth.data(), stations, observed.data(), options);
    double largest = 0.0;
    for (double v : observed) largest = std::max(largest, std::fabs(v));
    // The noise level is one hundredth of the largest absolute value over both components, and the
    // fixed seed below repeats the same noise from run to run.
    const double sigma = 0.01 * largest;
    std::mt19937 generator(7);
    std::normal_distribution<double> normal;
    for (double& v : observed) v += sigma * normal(generator);
    // Both views point at locals: observed as one row per station with two columns, and the single
    // sigma as a 1 x 1 matrix. These must stay alive until the inversion is done.
    const MatrixView data{observed.data(), columns, 2}, spread{&sigma, 1, 1};

    const auto startClock = Clock::now();
    const DataStart start = dataStart(model, stations, data, spread, {}, {});
    const double startSeconds = seconds(startClock);

    // The forward model is built between the two timed spans, so its construction counts in
    // neither; the inversion then takes ownership of it.
    auto forward = std::make_unique<PhysicalModel>(section, x, z, model.contrast, model.strike,
                                                   lsgrav::gravity::Coverage::fractional);
    const auto inversionClock = Clock::now();
    Inversion inversion(std::move(forward), data, spread, {start.psi.data(), rows, columns}, {}, {},
                        InversionOptions{});
    // True means that the inversion stopped by itself within the 60 s. Otherwise the row shows
    // ">=" and "running", and the last column is an upper bound, as it divides by a time that is
    // too short. The measured time also includes constructing the Inversion.
    const bool stopped = inversion.run(60.0);
    const double inversionSeconds = seconds(inversionClock);
    std::printf("| %4d x %4d | %8.3f | %s%8.3f | %5d | %-13s | %17.3f |\n", rows, columns, startSeconds,
                stopped ? "  " : ">=", inversionSeconds, inversion.iterations(),
                stopped ? stopReasonName(inversion.stopReason()) : "running", startSeconds / inversionSeconds);
}

}  // namespace

// The table's header is printed once here, and each call of measure adds a row.
int main()
{
    std::printf("Start from the data against the inversion from it (demo section, %d threads)\n\n",
                lsgrav::parallel::threadLimit());
    std::printf("| grid        | start s  | inversion s | steps | stop          | start / inversion |\n");
    std::printf("|-------------|----------|-------------|-------|---------------|-------------------|\n");
    measure(100, 200);
    measure(1000, 2000);
    return 0;
}
