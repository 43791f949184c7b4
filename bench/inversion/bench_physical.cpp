// bench_physical.cpp - one iteration of the compiled loop on the demo's section at 1000 x 2000
// (two ellipses, a slab start, 2000 stations on the columns at the surface), side by side in
// one run: the physical model (mGal, fractional coverage) against its pair-work bound and
// against the seed model's iteration on the same case, on 1 thread and on all cores, and the
// serial level-set part of the iteration (all but the model's calls).
//
// The pair-work bound is the iteration's kernel pairs (curve points x stations for the speed
// and for the subspace response, changed cells x stations for the data updates) at the cost
// of one far-field pair in a plain loop over stations, plus the resynchronisation's full
// recompute shared over its steps.
#include "Inversion.h"
#include "PhysicalModel.h"
#include "SeedModel.h"
#include "pairKernels.h"
#include "sectionGravity.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace lsgrav::inversion;
using Clock = std::chrono::steady_clock;

// Grids hold rows * columns = 2,000,000 doubles, stored column by column. There is one station per
// column, so columns also serves as the station count in the buffers and loops below.
constexpr int rows = 1000, columns = 2000;
constexpr double cell = 1.0;  // metres: 1 km x 2 km
constexpr double contrast = 400.0;
constexpr int iterations = 10;
constexpr int resync = 5;

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The model's calls timed, everything else passed through.
class TimedModel final : public ForwardModel {
public:
    // The base class is initialised before inner_, so the accessors are read while inner still
    // holds the model, and only then is it moved. inner must not be null.
    explicit TimedModel(std::unique_ptr<ForwardModel> inner)
        : ForwardModel({inner->rows(), inner->columns(), inner->stationCount(), inner->cellArea(),
                        inner->contrast(), inner->coverage(), inner->name()}),
          inner_(std::move(inner))
    {}
    void compute(const double* Psi, double* data) override
    {
        const auto start = Clock::now();
        inner_->compute(Psi, data);
        computeSeconds += seconds(start);
        ++computes;
    }
    // The pair count is the list length times the stations: 1000 changed cells at 2000 stations
    // add 2e6 pairs. It is kept as a double, as are the sums. Full recomputes add no pairs, since
    // their measured time enters the bound directly.
    void addCells(const std::vector<int>& cells, const double* oldPsi, const double* newPsi,
                  double* data) override
    {
        const auto start = Clock::now();
        inner_->addCells(cells, oldPsi, newPsi, data);
        updateSeconds += seconds(start);
        updatePairs += static_cast<double>(cells.size()) * stationCount();
    }
    double stationPosition(int s) const override { return inner_->stationPosition(s); }
    // Forwarded without a timer, like stationPosition, so whatever time it takes lands in the
    // serial part that runLoop gets by subtraction.
    bool recomputeCheaper(std::size_t changedCells) const override
    {
        return inner_->recomputeCheaper(changedCells);
    }
    void sensitivity(const std::vector<double>& pointRows, const std::vector<double>& pointColumns,
                     const double* weights, double* out) override
    {
        const auto start = Clock::now();
        inner_->sensitivity(pointRows, pointColumns, weights, out);
        speedSeconds += seconds(start);
        speedPairs += static_cast<double>(pointRows.size()) * stationCount();
    }
    // Two amplitude sets are handled in one call, but each point and station counts as one pair,
    // not two.
    void response(const std::vector<double>& pointRows, const std::vector<double>& pointColumns,
                  const double* const amplitudes[2], double* const data[2]) override
    {
        const auto start = Clock::now();
        inner_->response(pointRows, pointColumns, amplitudes, data);
        responseSeconds += seconds(start);
        responsePairs += static_cast<double>(pointRows.size()) * stationCount();
    }
    // Sums the four timers, which run on from construction and are never reset; a caller that
    // wants one stretch takes the difference of two readings.
    double modelSeconds() const { return computeSeconds + updateSeconds + speedSeconds + responseSeconds; }

    // Public so that runLoop can read them through its reference after the wrapper has been handed
    // to the inversion.
    double computeSeconds = 0, updateSeconds = 0, speedSeconds = 0, responseSeconds = 0;
    double updatePairs = 0, speedPairs = 0, responsePairs = 0;
    int computes = 0;

private:
    std::unique_ptr<ForwardModel> inner_;
};

// The inputs shared by all runs. The section puts the first cell centre half a cell in and the
// next ones a cell apart, which must agree with the positions makeCase computes.
struct Case {
    std::vector<double> truth, start, gridinfo, x, z;
    lsgrav::gravity::Section section{rows, columns, 0.5 * cell, cell, 0.5 * cell, cell};
};

// The demo's section: two ellipses (the truth, in metres of distance from their outlines
// scaled to cells), a slab start 50 m to 450 m deep between 150 m and 1850 m.
Case makeCase()
{
    Case c;
    c.truth.resize(static_cast<std::size_t>(rows) * columns);
    c.start.resize(c.truth.size());
    for (int col = 0; col < columns; ++col)
        for (int r = 0; r < rows; ++r) {
            // Cell centres: column 0 lies at x = 0.5 m, row 999 at z = 999.5 m.
            const double x = (col + 0.5) * cell, z = (r + 0.5) * cell;
            // Column-major index, widened before the product: r = 3, col = 2 gives 2003.
            const std::size_t k = r + static_cast<std::size_t>(col) * rows;
            // Negative inside, zero on an outline, positive outside; the minimum joins the two
            // ellipses. At (650, 230) the first term is 0 - 1 and the second about 3, so the value
            // is -100; at (650, 340) it is 0.
            c.truth[k] = 100.0 * std::min(std::hypot((x - 650) / 280, (z - 230) / 110) - 1,
                                          std::hypot((x - 1400) / 200, (z - 410) / 120) - 1);
            // The largest of the four signed distances to the slab's sides is negative only inside
            // all of them. At x = 1000, z = 250 they are -200, -200, -850 and -850, which gives
            // -200 cells.
            c.start[k] = std::max(std::max(50 - z, z - 450), std::max(150 - x, x - 1850)) / cell;
        }
    // Used by the seed model only, which gets its geometry from here instead of from section, x
    // and z. The extents run between cell centres, 0.5 to 999.5 and 0.5 to 1999.5, and must stay
    // in step with section.
    c.gridinfo = {0.5 * cell, (rows - 0.5) * cell,   0.5 * cell, (columns - 0.5) * cell, 0.5 * cell, 0,
                  0.5 * cell, (columns - 0.5) * cell};
    for (int s = 0; s < columns; ++s) {
        c.x.push_back((s + 0.5) * cell);
        c.z.push_back(0.0);
    }
    return c;
}

// Each call builds a new model, so runs share no model object. The case must match both kinds: the
// physical one reads section and stations, the seed one gridinfo.
std::unique_ptr<ForwardModel> makeModel(const Case& c, bool physical)
{
    if (physical)
        return std::make_unique<PhysicalModel>(c.section, c.x, c.z, contrast, INFINITY, Coverage::fractional);
    return std::make_unique<SeedModel>(rows, columns, c.gridinfo.data(), contrast);
}

// Times are in seconds and pairs is a count, averaged over the iterations done; the printing code
// scales them to ms and millions.
struct Measure {
    double perIteration = 0, serial = 0, pairs = 0, computeShare = 0;
    double speed = 0, response = 0, update = 0, compute = 0;  // per iteration
};

// Runs one whole inversion and splits its time into the model's calls and the rest. Only the
// stepping loop is on the clock, not the making of the data or the construction of the inversion.
Measure runLoop(const Case& c, bool physical, int threads)
{
    // Set before any model is built and removed after the loop, so the data, the construction and
    // the run all see the same limit.
    setenv("LSGRAV_NUM_THREADS", std::to_string(threads).c_str(), 1);
    auto timed = std::make_unique<TimedModel>(makeModel(c, physical));
    // The pointer is moved into the inversion below; this reference still reaches the wrapper's
    // counters, and is used only while inversion is in scope.
    TimedModel& model = *timed;
    std::vector<double> observed(2 * columns);
    // The data come from a second, unwrapped model of the same kind, so this compute does not
    // enter the counters.
    makeModel(c, physical)->compute(c.truth.data(), observed.data());
    InversionOptions options;
    options.maxIterations = iterations;
    options.resync = resync;
    // A tiny target misfit and a zero progress tolerance are there to leave maxIterations as what
    // ends the run.
    options.targetChi2 = 1e-300;
    options.progressTolerance = 0.0;
    double largest = 0;
    for (double v : observed) largest = std::max(largest, std::fabs(v));
    const double sigma = 1e-6 * largest;  // far from the target: every step is taken
    Inversion inversion(std::move(timed), MatrixView{observed.data(), columns, 2}, MatrixView{&sigma, 1, 1},
                        MatrixView{c.start.data(), rows, columns}, MaskView{}, MaskView{}, options);
    // Model calls made before the clock starts would otherwise be subtracted from a total that
    // does not contain them, making the serial part too small.
    const double modelBefore = model.modelSeconds();
    const double computeBefore = model.computeSeconds;
    const auto start = Clock::now();
    while (!inversion.run(1e9)) {
    }
    const double total = seconds(start);
    unsetenv("LSGRAV_NUM_THREADS");
    // Avoids a division by zero if no iteration was done.
    const int n = std::max(inversion.iterations(), 1);
    Measure m;
    m.perIteration = total / n;
    // Wall time outside the timed calls: 2.0 s in total with 1.5 s in the model over 10 iterations
    // gives 0.05 s.
    m.serial = (total - (model.modelSeconds() - modelBefore)) / n;
    m.pairs = (model.updatePairs + model.speedPairs + model.responsePairs) / n;
    m.compute = (model.computeSeconds - computeBefore) / n;
    m.speed = model.speedSeconds / n;
    m.response = model.responseSeconds / n;
    m.update = model.updateSeconds / n;
    return m;
}

// One cell's far-field attraction added at every station: the plain loop over stations.
LSGRAV_VECTOR_TARGETS
void addFarField(const lsgrav::gravity::Section& section, double row, double column, const double* x,
                 const double* z, double* gz, double* gx, int S)
{
    // The cell stays fixed while the station varies, and results are added to gz and gx, so the
    // caller must zero them first.
    for (int s = 0; s < S; ++s) {
        const auto o = lsgrav::gravity::kernels::pointCellOffsets(section, row, column, x[s], z[s]);
        double cz, cx;
        lsgrav::gravity::kernels::farField(o, section.dx, cz, cx);
        gz[s] += cz;
        gx[s] += cx;
    }
}

// Seconds per pair of the far-field kernel in a plain loop over stations.
double farFieldPairSeconds(const Case& c)
{
    std::vector<double> gz(columns), gx(columns);
    const int cells = 4000;
    const auto start = Clock::now();
    // Rows cycle through 100..399 and columns through 300..1699, inside the section and about 100
    // m or more below the stations. For k = 250 the cell is row 350, column 650.
    for (int k = 0; k < cells; ++k)
        addFarField(c.section, 100 + k % 300, 300 + (7 * k) % 1400, c.x.data(), c.z.data(), gz.data(),
                    gx.data(), columns);
    const double t = seconds(start);
    // Reading results into a volatile keeps the compiler from dropping the timed loop as unused
    // work.
    volatile double sink = gz[columns / 2] + gx[columns / 3];
    (void)sink;
    // 4000 cells at 2000 stations are 8e6 pairs, so 8 ms would mean 1 ns per pair.
    return t / (double(cells) * columns);
}

template <class F>
std::pair<double, double> range(int repeats, F&& f)
{
    double low = 1e300, high = 0;
    for (int i = 0; i < repeats; ++i) {
        const double v = f();
        low = std::min(low, v);
        high = std::max(high, v);
    }
    return {low, high};
}

}  // namespace

int main()
{
    // hardware_concurrency may return 0 when the count is unknown; that becomes one thread.
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const Case c = makeCase();
    std::printf("Inversion iteration, demo section at %d x %d, %d stations, %d iterations, resync %d; "
                "three rounds, ranges low-high\n",
                rows, columns, columns, iterations, resync);
    std::vector<Measure> physical1, physicalAll, seed1, seedAll;
    std::vector<double> pairCost;
    // Every vector gains one entry per round, so equal indices belong to the same round; ratio and
    // bound rely on this.
    for (int round = 0; round < 3; ++round) {  // interleaved: each round sees the same load
        physical1.push_back(runLoop(c, true, 1));
        seed1.push_back(runLoop(c, false, 1));
        physicalAll.push_back(runLoop(c, true, cores));
        seedAll.push_back(runLoop(c, false, cores));
        pairCost.push_back(farFieldPairSeconds(c));
    }
    // Needs a non-empty vector, since it dereferences the smallest and largest elements.
    const auto span = [](const std::vector<double>& v) {
        return std::make_pair(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    };
    const auto of = [](const std::vector<Measure>& v, double Measure::*field) {
        std::vector<double> out;
        for (const Measure& m : v) out.push_back(m.*field);
        return out;
    };
    // Divides round by round before the range is taken, so load common to a round cancels: {10,
    // 12} over {5, 6} gives 2 to 2, where dividing the range ends would give 1.67 to 2.4. b must
    // be at least as long as a.
    const auto ratio = [](const std::vector<double>& a, const std::vector<double>& b) {
        std::vector<double> out;
        for (std::size_t i = 0; i < a.size(); ++i) out.push_back(a[i] / b[i]);
        return out;
    };
    std::vector<double> bound;
    for (std::size_t i = 0; i < physical1.size(); ++i)
        bound.push_back(physical1[i].pairs * pairCost[i] + physical1[i].compute);
    // scale turns the stored unit into the printed one: 1e3 for ms, 1e9 for ns, 1e-6 for millions.
    // 0.0123 s prints as 12.30.
    const auto print = [&](const char* what, const std::vector<double>& v, double scale, const char* unit) {
        const auto [low, high] = span(v);
        std::printf("| %s | %.2f-%.2f%s |\n", what, scale * low, scale * high, unit);
    };
    std::printf("| quantity | value |\n|---|---:|\n");
    print("physical, 1 thread [ms]", of(physical1, &Measure::perIteration), 1e3, "");
    print("  speed (points x stations) [ms]", of(physical1, &Measure::speed), 1e3, "");
    print("  subspace response [ms]", of(physical1, &Measure::response), 1e3, "");
    print("  data updates [ms]", of(physical1, &Measure::update), 1e3, "");
    print("  full recomputes, per iteration [ms]", of(physical1, &Measure::compute), 1e3, "");
    print("  serial level-set part [ms]", of(physical1, &Measure::serial), 1e3, "");
    print("  kernel pairs per iteration [M]", of(physical1, &Measure::pairs), 1e-6, "");
    print("far-field pair in a plain loop [ns]", pairCost, 1e9, "");
    print("pair-work bound, 1 thread [ms]", bound, 1e3, "");
    print("seed, 1 thread [ms]", of(seed1, &Measure::perIteration), 1e3, "");
    // Written out because print takes a fixed label and this one carries the thread count.
    std::printf("| physical, %d threads [ms] | %.2f-%.2f |\n", cores,
                1e3 * span(of(physicalAll, &Measure::perIteration)).first,
                1e3 * span(of(physicalAll, &Measure::perIteration)).second);
    std::printf("| seed, %d threads [ms] | %.2f-%.2f |\n", cores,
                1e3 * span(of(seedAll, &Measure::perIteration)).first,
                1e3 * span(of(seedAll, &Measure::perIteration)).second);
    std::printf("\n| ratio | range |\n|---|---:|\n");
    // A value of 1.00x would mean the iteration costs no more than its pairs and recomputes.
    print("physical iteration / its pair-work bound, 1 thread",
          ratio(of(physical1, &Measure::perIteration), bound), 1.0, "x");
    print("physical / seed iteration, 1 thread",
          ratio(of(physical1, &Measure::perIteration), of(seed1, &Measure::perIteration)), 1.0, "x");
    print("physical / seed iteration, all cores",
          ratio(of(physicalAll, &Measure::perIteration), of(seedAll, &Measure::perIteration)), 1.0, "x");
    // One-thread time over all-core time, so values above 1 are the speed-up.
    std::printf(
        "| physical, 1 thread / %d threads | %.1f-%.1fx |\n", cores,
        span(ratio(of(physical1, &Measure::perIteration), of(physicalAll, &Measure::perIteration))).first,
        span(ratio(of(physical1, &Measure::perIteration), of(physicalAll, &Measure::perIteration))).second);
    print("serial level-set part, all cores [ms]", of(physicalAll, &Measure::serial), 1e3, "");
    return 0;
}
