// Ensemble.cpp - the members' inversions on the thread pool and their statistics.
#include "Ensemble.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "DataStart.h"
#include "PhysicalModel.h"
#include "lsgravError.h"
#include "threadPool.h"

namespace lsgrav::inversion {

namespace {

using Clock = std::chrono::steady_clock;
constexpr double pi = 3.14159265358979323846;

// Advances the caller's state by a fixed odd step and returns a scrambled copy, so successive
// calls walk through one repeatable sequence. The arithmetic must stay unsigned 64-bit: its
// wrap-around is part of the method.
std::uint64_t splitmix64(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A uniform number in (0, 1]: 53 random bits, never 0 (the logarithm below needs > 0).
double uniformOpenAtZero(std::uint64_t& state)
{
    // The shift leaves an integer from 0 to 2^53 - 1 and the added 1 makes it 1 to 2^53. A double
    // holds each of these exactly, so the result runs from 2^-53 to exactly 1.
    return (static_cast<double>(splitmix64(state) >> 11) + 1.0) * 0x1.0p-53;
}

// Throws, so the checks after a call can rely on the member's value; index 0 is reported as member
// 1.
void refuseMember(std::size_t i, const std::string& text)
{
    throw ArgumentError(ArgumentKind::value, "badMember", "member " + std::to_string(i + 1) + ": " + text);
}

struct Stats {
    double mean = 0.0, spread = 0.0, low = 0.0, high = 0.0;
};

// The spread divides by n, not n - 1: the values 1 and 3 give mean 2 and spread 1, and a single
// value gives 0. No values give all zeros, which a caller must tell apart from real results.
Stats statsOf(const std::vector<double>& values)
{
    Stats s;
    if (values.empty()) return s;
    double sum = 0.0;
    for (double v : values) sum += v;
    s.mean = sum / static_cast<double>(values.size());
    double squares = 0.0;
    for (double v : values) squares += (v - s.mean) * (v - s.mean);
    s.spread = std::sqrt(squares / static_cast<double>(values.size()));
    s.low = *std::min_element(values.begin(), values.end());
    s.high = *std::max_element(values.begin(), values.end());
    return s;
}

}  // namespace

std::vector<double> standardNormal(std::uint64_t seed, std::size_t count)
{
    std::vector<double> out(count);
    std::uint64_t state = seed;
    for (std::size_t i = 0; i < count; i += 2) {
        // The radius and the angle are drawn in separate statements because their order fixes the
        // sequence for a seed. The smallest uniform, 2^-53, bounds the radius at about 8.57.
        const double radius = std::sqrt(-2.0 * std::log(uniformOpenAtZero(state)));
        const double angle = 2.0 * pi * uniformOpenAtZero(state);
        out[i] = radius * std::cos(angle);
        // An odd count drops the last sine, so a shorter draw equals the beginning of a longer one
        // from the same seed.
        if (i + 1 < count) out[i + 1] = radius * std::sin(angle);
    }
    return out;
}

std::vector<double> memberData(const EnsembleProblem& problem, const EnsembleMember& member)
{
    std::vector<double> data = problem.observed;
    if (member.noiseSeed < 0) return data;
    // Noise is drawn for every position, NaN data included, so the noise of one datum does not
    // depend on which others are missing.
    const std::vector<double> noise =
        standardNormal(static_cast<std::uint64_t>(member.noiseSeed), data.size());
    const bool oneSigma = problem.sigma.size() == 1;
    for (std::size_t k = 0; k < data.size(); ++k)
        data[k] += (oneSigma ? problem.sigma[0] : problem.sigma[k]) * noise[k];
    return data;
}

// Pieces weigh by area: areas 3 and 1 at x = 0 and x = 4 give x = 1. Without area the NaN defaults
// stay, and the callers below test for them or pass them on.
Centroid centroidOf(const std::vector<Piece>& pieces)
{
    double area = 0.0, x = 0.0, z = 0.0;
    for (const Piece& p : pieces) {
        area += p.area;
        x += p.area * p.x;
        z += p.area * p.z;
    }
    Centroid c;
    if (area > 0.0) {
        c.x = x / area;
        c.z = z / area;
    }
    return c;
}

// The lists for runs, errors and done marks are sized from members_, not from the moved-from
// parameter, so members_ must stay declared before them in the class.
Ensemble::Ensemble(EnsembleProblem problem, std::vector<EnsembleMember> members)
    : problem_(std::move(problem)), members_(std::move(members)), runs_(members_.size()),
      errors_(members_.size()), done_(members_.size(), 0)
{
    if (members_.empty())
        throw ArgumentError(ArgumentKind::value, "badMember", "an ensemble needs at least one member");
    const std::size_t cells = static_cast<std::size_t>(problem_.section.rows) * problem_.section.columns;
    const bool oneSigma = problem_.sigma.size() == 1;
    if (!oneSigma && problem_.sigma.size() != problem_.observed.size())
        throw ArgumentError(ArgumentKind::value, "badSigma", "sigma must be one value or one per datum");
    // All members are checked before any work is done: for the later ones start runs inside run,
    // where an exception ends up only as stored text. NaN passes for alpha and contrast since it
    // means the problem's own value.
    for (std::size_t i = 0; i < members_.size(); ++i) {
        const EnsembleMember& m = members_[i];
        if (!m.startPsi.empty() && m.startPsi.size() != cells)
            refuseMember(i, "its start must be " + std::to_string(problem_.section.rows) + " x " +
                                std::to_string(problem_.section.columns) + " like the section");
        if (!std::isnan(m.alpha) && !(m.alpha >= 0.0 && std::isfinite(m.alpha)))
            refuseMember(i, "its alpha must be a finite number >= 0");
        if (!std::isnan(m.contrast) && !(std::isfinite(m.contrast) && m.contrast != 0.0))
            refuseMember(i, "its contrast must be a finite non-zero number in kg/m^3");
        if (m.regionalDegree < -2 || m.regionalDegree > 3)
            refuseMember(i, "its regional degree must be -1 (none) ... 3");
    }
    // Built outside the pool, so a fault in the shared problem reaches the caller as an exception.
    // The first call of run finds this inversion ready and does not build it again.
    start(0);
}

Ensemble::~Ensemble() = default;

// Applies the member's changes to a copy of the shared settings, so members do not affect each
// other. runs_[i] is assigned last: if anything throws, it stays null.
void Ensemble::start(std::size_t i)
{
    const EnsembleMember& m = members_[i];
    InversionSettings settings = problem_.settings;
    double contrast = problem_.contrast.model;
    settings.loop.contrastLow = problem_.contrast.low;
    settings.loop.contrastHigh = problem_.contrast.high;
    if (!std::isnan(m.contrast)) {
        contrast = m.contrast;
        // A known contrast must also drop the bounds. With both NaN the inversion holds its scale
        // at 1; with the old bounds kept, it could refit the contrast or refuse a value outside
        // them.
        settings.loop.contrastLow = settings.loop.contrastHigh = std::numeric_limits<double>::quiet_NaN();
    }
    if (!std::isnan(m.alpha)) settings.loop.alpha = m.alpha;
    if (m.regionalDegree != -2) settings.loop.regionalDegree = m.regionalDegree;
    if (m.noiseSeed >= 0) {
        // The data carry their own noise already: with the redrawn noise, chi^2 at the truth
        // is about twice the problem's target.
        const double data = static_cast<double>(std::count_if(
            problem_.observed.begin(), problem_.observed.end(), [](double v) { return !std::isnan(v); }));
        // With no positive target set, 40 data that are not NaN give 80; a set target of 30 gives
        // 60.
        settings.loop.targetChi2 = 2.0 * (settings.loop.targetChi2 > 0.0 ? settings.loop.targetChi2 : data);
    }

    // This vector and psi below are only viewed by the inversion's constructor, which copies what
    // it keeps, so they may end with this function.
    const std::vector<double> data = memberData(problem_, m);
    const gravity::Section& grid = problem_.section;
    const MatrixView observed{data.data(), static_cast<long>(data.size()) / problem_.dataColumns,
                              problem_.dataColumns};
    const MatrixView sigma{problem_.sigma.data(), problem_.sigmaRows, problem_.sigmaColumns};
    const MaskView outside{problem_.outside.get(), problem_.outside ? grid.rows : 0,
                           problem_.outside ? grid.columns : 0};
    const MaskView inside{problem_.inside.get(), problem_.inside ? grid.rows : 0,
                          problem_.inside ? grid.columns : 0};
    const gravity::Stations stations{problem_.stationX.data(), problem_.stationZ.data(),
                                     problem_.stationX.size()};
    std::vector<double> psi = m.startPsi;
    // The start comes from the member's own data and contrast, so redrawn noise or a changed
    // contrast moves the starting body too.
    if (psi.empty()) {
        gravity::SectionModel model;
        model.section = grid;
        model.contrast = contrast;
        model.strike = settings.strike;
        psi = dataStart(model, stations, observed, sigma, outside, inside).psi;
    }
    const Coverage coverage = settings.coverage == "binary" ? Coverage::binary : Coverage::fractional;
    auto forward = std::make_unique<PhysicalModel>(
        grid, problem_.stationX, problem_.stationZ, contrast, settings.strike, coverage,
        edgesFor(settings, psi.data(), grid.rows, grid.columns), settings.extendTo);
    runs_[i] = std::make_unique<Inversion>(std::move(forward), observed, sigma,
                                           MatrixView{psi.data(), grid.rows, grid.columns}, outside, inside,
                                           settings.loop);
}

bool Ensemble::run(double seconds, int threads)
{
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < members_.size(); ++i)
        if (!done_[i]) pending.push_back(i);
    if (pending.empty()) return true;
    // Never more participants than pending members: 3 pending on 8 threads give 3. A thread count
    // of zero or less counts as one.
    const int participants = static_cast<int>(std::min<std::size_t>(pending.size(), std::max(threads, 1)));
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    parallel::ThreadPool::shared().run(pending.size(), participants, [&](int, std::size_t k) noexcept {
        // Each task writes only slot i of runs_, errors_ and done_, and pending holds no index
        // twice, so no lock is needed. The done marks are whole bytes; packed bits would make
        // neighbouring members share memory.
        const std::size_t i = pending[k];
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        // The first member of each thread always runs a step, so that every chunk advances.
        if (left <= 0.0 && k >= static_cast<std::size_t>(participants)) return;
        // The task is noexcept, so an exception leaving it would end the process. A failed member
        // is marked done and is not tried again.
        try {
            if (!runs_[i]) start(i);
            // With no time left the inversion still makes one pass of its loop before it looks at
            // the clock.
            if (runs_[i]->run(std::max(left, 0.0))) done_[i] = 1;
        } catch (const std::exception& e) {
            errors_[i] = e.what();
            done_[i] = 1;
        } catch (...) {
            errors_[i] = "the member's inversion failed";
            done_[i] = 1;
        }
    });
    return std::all_of(done_.begin(), done_.end(), [](unsigned char d) { return d != 0; });
}

// Marks every member done, so a later run returns true at once. Members that had already stopped
// keep their reason. Nothing is locked here, so call it between chunks, not during run.
void Ensemble::interrupt()
{
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (runs_[i] && !done_[i]) runs_[i]->interrupt();
        done_[i] = 1;
    }
}

// The done mark alone is not enough: failed and interrupted members carry it too, as do those
// interrupted before they started, whose run is null.
bool Ensemble::finished(std::size_t i) const
{
    return done_[i] && runs_[i] && errors_[i].empty() && runs_[i]->stopReason() != StopReason::interrupted;
}

bool Ensemble::fits(std::size_t i) const
{
    // Compares the last chi^2 itself, not the stop reason, because the inversion can recompute its
    // data in full after the reason was set.
    return finished(i) && runs_[i]->chi2History().back() <= runs_[i]->targetChi2();
}

EnsembleSummary Ensemble::summary() const
{
    EnsembleSummary s;
    const std::size_t cells = static_cast<std::size_t>(problem_.section.rows) * problem_.section.columns;
    s.probability.assign(cells, 0.0);
    std::vector<std::size_t> fitting, finishedOnes;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (finished(i)) finishedOnes.push_back(i);
        if (fits(i)) fitting.push_back(i);
    }
    s.finished = static_cast<int>(finishedOnes.size());
    s.fitting = static_cast<int>(fitting.size());
    for (std::size_t i : fitting) {
        const double* psi = runs_[i]->band().Psi;
        // Counts first and divides below: a cell inside 3 of 4 fitting bodies ends at 0.75. With
        // no fitting member the map stays all zero, even though the mass and centroid then come
        // from the finished ones.
        for (std::size_t k = 0; k < cells; ++k)
            if (psi[k] <= 0.0) s.probability[k] += 1.0;
    }
    if (!fitting.empty())
        for (double& p : s.probability) p /= static_cast<double>(fitting.size());
    const std::vector<std::size_t>& counted = fitting.empty() ? finishedOnes : fitting;
    std::vector<double> mass, x, z;
    for (std::size_t i : counted) {
        mass.push_back(runs_[i]->massHistory().back());
        const Centroid c = centroidOf(runs_[i]->pieces());
        // A member without a body still counts in the mass but not in the centroid, so x and z may
        // be shorter than mass.
        if (!std::isnan(c.x)) {
            x.push_back(c.x);
            z.push_back(c.z);
        }
    }
    const Stats m = statsOf(mass), cx = statsOf(x), cz = statsOf(z);
    s.massMean = m.mean, s.massSpread = m.spread, s.massLow = m.low, s.massHigh = m.high;
    // statsOf returns zeros for an empty list, which would read as a centroid at the origin; the
    // guard leaves NaN instead.
    if (!x.empty()) {
        s.centroidMean = {cx.mean, cz.mean};
        s.centroidSpread = {cx.spread, cz.spread};
        s.centroidLow = {cx.low, cz.low};
        s.centroidHigh = {cx.high, cz.high};
    }
    return s;
}

std::vector<TradeoffRow> Ensemble::tradeoff() const
{
    std::vector<TradeoffRow> rows;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (!finished(i)) continue;
        const Inversion& run = *runs_[i];
        // The contrast is the one the inversion ended with, which may differ from the member's
        // setting when bounds let it vary. The depth is NaN when no body is left.
        rows.push_back({i, run.contrast(), run.chi2History().back(), run.massHistory().back(),
                        centroidOf(run.pieces()).z, fits(i)});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TradeoffRow& a, const TradeoffRow& b) { return a.contrast < b.contrast; });
    return rows;
}

}  // namespace lsgrav::inversion
