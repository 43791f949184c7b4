// DataStart.cpp - the smooth model is solved on a grid of at most a few thousand coarse cells
// with a dense sensitivity of at most (2 x stations) x coarse cells: the closed form of each
// coarse rectangle at each station used. Its bounds are handled by projected gradient steps
// of Barzilai-Borwein length, and its regularisation weight by bisection in log(lambda)
// until chi^2 = the number of data used.
#include "DataStart.h"
#include "cellDistances.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>

#include "argumentChecks.h"
#include "threadPool.h"
#include "weightedData.h"
#include "workers.h"

namespace lsgrav::inversion {

namespace {

void require(bool condition, const char* reason, const std::string& text)
{
    if (!condition) throw arguments::ArgumentError(arguments::ErrorKind::value, reason, text);
}

// Weight of the smallness term against the first differences: only keeps the problem
// definite where the data do not reach; the bounds do the rest.
constexpr double smallness = 1e-3;
// Steps of one regularised solve at most, and the relative fall of the objective over
// ten steps below which it counts as solved.
constexpr int solveSteps = 400;
constexpr double solveTolerance = 1e-5;
// Halvings of log(lambda) once chi^2 = N is bracketed; lambda moves by 10 while bracketing.
constexpr int bisections = 6;
constexpr int bracketSteps = 14;

struct Datum {
    int station;
    int component;  // 0: gz, 1: gx
    double value;   // observed / sigma
    double weight;  // 1 / sigma
};

std::vector<Datum> dataOf(const gravity::Stations& stations, MatrixView observed, MatrixView sigma, int limit)
{
    const long S = static_cast<long>(stations.count);
    const WeightedData weighted = weightedData(observed, sigma, static_cast<int>(S));
    // Stations evenly picked along the list, the first and the last among them.
    const long picked = std::min<long>(S, std::max(limit, 2));
    std::vector<Datum> data;
    for (long p = 0; p < picked; ++p) {
        const long s = picked == 1 ? 0 : (p * (S - 1) + (picked - 1) / 2) / (picked - 1);
        for (long c = 0; c < 2; ++c) {
            const long i = s + c * S;
            if (weighted.inverseVariance[i] == 0.0) continue;
            const double w = std::sqrt(weighted.inverseVariance[i]);
            data.push_back({static_cast<int>(s), static_cast<int>(c), weighted.observed[i] * w, w});
        }
    }
    require(!data.empty(), "noData", "the stations picked hold no datum that is not NaN: give more data");
    return data;
}

// The coarse grid: blocks of rowBlock x columnBlock cells, near square in metres.
struct CoarseGrid {
    int M, N, rowBlock, columnBlock, rows, columns;

    CoarseGrid(const gravity::Section& s, int budget) : M(s.rows), N(s.columns)
    {
        const double side = std::sqrt(s.rows * s.dz * s.columns * s.dx / std::max(budget, 1));
        rowBlock = std::clamp(static_cast<int>(std::ceil(side / s.dz - 1e-9)), 1, M);
        columnBlock = std::clamp(static_cast<int>(std::ceil(side / s.dx - 1e-9)), 1, N);
        rows = (M + rowBlock - 1) / rowBlock;
        columns = (N + columnBlock - 1) / columnBlock;
    }
    int cells() const { return rows * columns; }
    int firstRow(int I) const { return I * rowBlock; }
    int endRow(int I) const { return std::min(M, (I + 1) * rowBlock); }
    int firstColumn(int J) const { return J * columnBlock; }
    int endColumn(int J) const { return std::min(N, (J + 1) * columnBlock); }
};

// The regularised, bounded least-squares problem of the coarse model f (fractions of the
// contrast): chi^2(f) + lambda * |L (w f)|^2 with lo <= f <= hi.
class SmoothProblem {
public:
    SmoothProblem(std::vector<double> G, std::vector<double> d, const CoarseGrid& grid, double xWeight,
                  double zWeight, double depthExponent, std::vector<double> lo, std::vector<double> hi)
        : G_(std::move(G)), d_(std::move(d)), grid_(grid), xWeight_(xWeight), zWeight_(zWeight),
          lo_(std::move(lo)), hi_(std::move(hi)), D_(d_.size()), C_(lo_.size())
    {
        Gt_.resize(G_.size());
        for (std::size_t j = 0; j < C_; ++j)
            for (std::size_t i = 0; i < D_; ++i) Gt_[j + i * C_] = G_[i + j * D_];
        workers_ = parallel::workersFor(static_cast<double>(C_ * D_ / 4), parallel::evaluationsPerWorker,
                                        std::max(C_, D_), parallel::threadLimit());
        w_.resize(C_);
        columnNorm_.resize(C_);
        diagonal_.resize(C_);
        for (int J = 0; J < grid_.columns; ++J)
            for (int I = 0; I < grid_.rows; ++I)
                diagonal_[I + J * grid_.rows] = 2.0 * (smallness + zWeight_ * ((I > 0) + 1) + 2.0 * xWeight_);
        // The weight depends on the depth only: the best-placed cell of each coarse row sets
        // it. A weight of each cell's own sensitivity would make the insensitive cells at the
        // section's deep corners cheap, and the smooth model would put density there.
        std::vector<double> rowSensitivity(grid_.rows, 0.0);
        double sensitivity = 0.0;
        for (std::size_t j = 0; j < C_; ++j) {
            double sum = 0.0;
            for (std::size_t i = 0; i < D_; ++i) sum += G_[i + j * D_] * G_[i + j * D_];
            sensitivity += sum;
            columnNorm_[j] = 2.0 * sum;
            double& row = rowSensitivity[j % grid_.rows];
            row = std::max(row, sum);
        }
        double largest = 0.0;
        for (std::size_t j = 0; j < C_; ++j) {
            w_[j] = std::pow(rowSensitivity[j % grid_.rows], 0.5 * depthExponent);
            largest = std::max(largest, w_[j]);
        }
        double regulariser = 0.0;
        for (double& v : w_) {
            v = std::max(v / largest, 1e-12);
            regulariser += (2.0 * (xWeight_ + zWeight_) + smallness) * v * v;
        }
        lambdaScale_ = sensitivity / regulariser;
    }

    std::size_t cells() const { return C_; }
    double lambdaScale() const { return lambdaScale_; }
    const std::vector<double>& lower() const { return lo_; }

    double chi2(const std::vector<double>& f)
    {
        residual(f, r_);
        return dot(r_, r_);
    }

    /// Minimises from f (kept feasible) for this lambda; f receives the solution. The steps
    /// are scaled by the Hessian's diagonal (which keeps the box a box), so that deep and
    /// shallow cells move alike; their length is Barzilai-Borwein's in that scaling.
    void solve(double lambda, std::vector<double>& f)
    {
        std::vector<double> g(C_), fn(C_), gn(C_), rn(D_), s(C_), scale(C_);
        for (std::size_t j = 0; j < C_; ++j)
            scale[j] = 1.0 / (columnNorm_[j] + lambda * w_[j] * w_[j] * diagonal_[j]);
        residual(f, r_);
        gradient(lambda, f, r_, g);
        double step = 0.5;
        std::vector<double> recent(10, objective(lambda, f, r_));
        for (int it = 0; it < solveSteps; ++it) {
            double descent = 0.0, sizeOfStep = 0.0;
            for (std::size_t j = 0; j < C_; ++j) {
                fn[j] = std::clamp(f[j] - step * scale[j] * g[j], lo_[j], hi_[j]);
                s[j] = fn[j] - f[j];
                descent += g[j] * s[j];
                sizeOfStep = std::max(sizeOfStep, std::fabs(s[j]));
            }
            if (!(descent < 0.0) || sizeOfStep < 1e-7) break;
            residual(fn, rn);
            const double phiNew = objective(lambda, fn, rn);
            const double reference = *std::max_element(recent.begin(), recent.end());
            if (phiNew > reference + 1e-4 * descent) {
                step *= 0.25;
                continue;
            }
            gradient(lambda, fn, rn, gn);
            double sy = 0.0, ss = 0.0;
            for (std::size_t j = 0; j < C_; ++j) {
                sy += s[j] * (gn[j] - g[j]);
                ss += s[j] * s[j] / scale[j];
            }
            f.swap(fn);
            r_.swap(rn);
            g.swap(gn);
            const double tenAgo = recent[it % 10];
            recent[it % 10] = phiNew;
            step = sy > 0.0 ? std::min(ss / sy, 1e3) : 1.0;
            if (it >= 10 && tenAgo - phiNew <= solveTolerance * phiNew) break;
        }
    }

private:
    static double dot(const std::vector<double>& a, const std::vector<double>& b)
    {
        return std::inner_product(a.begin(), a.end(), b.begin(), 0.0);
    }

    // r = G f - d, each datum summed over the cells in order (on the pool, the same bits).
    void residual(const std::vector<double>& f, std::vector<double>& r) const
    {
        r.resize(D_);
        parallel::ThreadPool::shared().run(D_, workers_, [&](int, std::size_t i) noexcept {
            const double* row = &Gt_[i * C_];
            double sum = 0.0;
            for (std::size_t j = 0; j < C_; ++j) sum += row[j] * f[j];
            r[i] = sum - d_[i];
        });
    }

    // A u for u = w f: the first differences' normal operator plus the smallness. Beyond the
    // sides and the bottom of the section the density is taken as 0, so that the section's
    // edges, where the data are least sensitive, are no cheaper place for mass than its
    // middle; the top is free, for a body that reaches the surface.
    void regularise(const std::vector<double>& f, std::vector<double>& out) const
    {
        const int Mc = grid_.rows, Nc = grid_.columns;
        u_.resize(C_);
        for (std::size_t j = 0; j < C_; ++j) u_[j] = w_[j] * f[j];
        out.assign(C_, 0.0);
        for (int J = 0; J < Nc; ++J)
            for (int I = 0; I < Mc; ++I) {
                const int j = I + J * Mc;
                double v = smallness * u_[j];
                if (I > 0) v += zWeight_ * (u_[j] - u_[j - 1]);
                v += zWeight_ * (u_[j] - (I + 1 < Mc ? u_[j + 1] : 0.0));
                v += xWeight_ * (u_[j] - (J > 0 ? u_[j - Mc] : 0.0));
                v += xWeight_ * (u_[j] - (J + 1 < Nc ? u_[j + Mc] : 0.0));
                out[j] = v;
            }
    }

    double objective(double lambda, const std::vector<double>& f, const std::vector<double>& r) const
    {
        regularise(f, a_);
        double model = 0.0;
        for (std::size_t j = 0; j < C_; ++j) model += u_[j] * a_[j];
        return dot(r, r) + lambda * model;
    }

    void gradient(double lambda, const std::vector<double>& f, const std::vector<double>& r,
                  std::vector<double>& g) const
    {
        regularise(f, a_);
        parallel::ThreadPool::shared().run(C_, workers_, [&](int, std::size_t j) noexcept {
            const double* column = &G_[j * D_];
            double sum = 0.0;
            for (std::size_t i = 0; i < D_; ++i) sum += column[i] * r[i];
            g[j] = 2.0 * sum + 2.0 * lambda * w_[j] * a_[j];
        });
    }

    std::vector<double> G_, Gt_, d_;  // D x C and its transpose
    CoarseGrid grid_;
    double xWeight_, zWeight_;
    std::vector<double> lo_, hi_, w_, columnNorm_, diagonal_;
    std::size_t D_, C_;
    double lambdaScale_ = 1.0;
    int workers_ = 1;
    std::vector<double> r_;
    mutable std::vector<double> u_, a_;
};

// The fit of chi^2 = target by lambda: bracketed by factors of 10 from lambdaScale, then
// bisected in log(lambda). Returns the solution of the largest lambda found with
// chi^2 <= target, or of the smallest tried when none fits.
std::vector<double> fitToTarget(SmoothProblem& problem, double target)
{
    std::vector<double> f = problem.lower(), fitting;
    double lambda = problem.lambdaScale();
    problem.solve(lambda, f);
    const bool startFits = problem.chi2(f) <= target;
    double low = startFits ? lambda : 0.0, high = startFits ? 0.0 : lambda;  // chi2 <= and > target
    if (startFits) fitting = f;
    for (int k = 0; k < bracketSteps && (low == 0.0 || high == 0.0); ++k) {
        lambda *= startFits ? 10.0 : 0.1;
        problem.solve(lambda, f);
        if (problem.chi2(f) <= target)
            low = lambda, fitting = f;
        else
            high = lambda;
    }
    if (low == 0.0) return f;         // nothing fits: the closest fit tried
    if (high == 0.0) return fitting;  // the smoothest tried fits
    for (int k = 0; k < bisections; ++k) {
        lambda = std::sqrt(low * high);
        f = fitting;
        problem.solve(lambda, f);
        if (problem.chi2(f) <= target)
            low = lambda, fitting = f;
        else
            high = lambda;
    }
    return fitting;
}

// The smooth model of the coarse grid at every cell of the section, bilinear between the
// coarse cell centres (held at the outermost ones).
std::vector<double> fineDensity(const std::vector<double>& f, const CoarseGrid& grid)
{
    const auto coordinate = [](int fine, int block, int count) {
        const double t = (fine + 0.5) / block - 0.5;
        return std::clamp(t, 0.0, static_cast<double>(count - 1));
    };
    std::vector<double> out(static_cast<std::size_t>(grid.M) * grid.N);
    for (int c = 0; c < grid.N; ++c) {
        const double x = coordinate(c, grid.columnBlock, grid.columns);
        const int J = std::min(static_cast<int>(x), grid.columns - 1), J1 = std::min(J + 1, grid.columns - 1);
        const double tx = x - J;
        for (int r = 0; r < grid.M; ++r) {
            const double z = coordinate(r, grid.rowBlock, grid.rows);
            const int I = std::min(static_cast<int>(z), grid.rows - 1), I1 = std::min(I + 1, grid.rows - 1);
            const double tz = z - I;
            const auto at = [&](int i, int j) { return f[i + static_cast<std::size_t>(j) * grid.rows]; };
            out[r + static_cast<std::size_t>(c) * grid.M] =
                (1 - tz) * ((1 - tx) * at(I, J) + tx * at(I, J1)) +
                tz * ((1 - tx) * at(I1, J) + tx * at(I1, J1));
        }
    }
    return out;
}

// The lobes of the smooth model worth a body: the 4-connected sets of coarse cells above a
// quarter of its peak whose mass is at least a tenth of the heaviest one's. Smaller lobes are
// the noise's: at the noise level a flat model has bumps of nearly its peak density.
struct Lobe {
    double mass = 0.0, x = 0.0, z = 0.0, xx = 0.0, xz = 0.0, zz = 0.0;  // moments, metres
};

std::vector<Lobe> massiveLobes(const std::vector<double>& f, const std::vector<double>& area,
                               const CoarseGrid& grid, const gravity::Section& section)
{
    constexpr double lobeLevel = 0.25, lobeMass = 0.1;
    const double peak = *std::max_element(f.begin(), f.end());
    std::vector<int> lobe(f.size(), -1), stack;
    std::vector<Lobe> lobes;
    for (std::size_t seed = 0; seed < f.size() && peak > 0.0; ++seed) {
        if (lobe[seed] >= 0 || !(f[seed] >= lobeLevel * peak)) continue;
        const int id = static_cast<int>(lobes.size());
        Lobe L;
        lobe[seed] = id;
        stack.assign(1, static_cast<int>(seed));
        while (!stack.empty()) {
            const int j = stack.back();
            stack.pop_back();
            const int I = j % grid.rows, J = j / grid.rows;
            const double m = f[j] * area[j];
            const double x = section.x0 + 0.5 * (grid.firstColumn(J) + grid.endColumn(J) - 1) * section.dx;
            const double z = section.z0 + 0.5 * (grid.firstRow(I) + grid.endRow(I) - 1) * section.dz;
            L.mass += m, L.x += m * x, L.z += m * z, L.xx += m * x * x, L.xz += m * x * z, L.zz += m * z * z;
            const int next[4][2] = {{I - 1, J}, {I + 1, J}, {I, J - 1}, {I, J + 1}};
            for (const auto& [i, k] : next) {
                if (i < 0 || i >= grid.rows || k < 0 || k >= grid.columns) continue;
                const int n = i + k * grid.rows;
                if (lobe[n] >= 0 || !(f[n] >= lobeLevel * peak)) continue;
                lobe[n] = id;
                stack.push_back(n);
            }
        }
        lobes.push_back(L);
    }
    double heaviest = 0.0;
    for (const Lobe& L : lobes) heaviest = std::max(heaviest, L.mass);
    std::vector<Lobe> kept;
    for (Lobe L : lobes) {
        if (L.mass < lobeMass * heaviest) continue;
        L.x /= L.mass, L.z /= L.mass;
        L.xx = L.xx / L.mass - L.x * L.x, L.xz = L.xz / L.mass - L.x * L.z, L.zz = L.zz / L.mass - L.z * L.z;
        kept.push_back(L);
    }
    return kept;
}

// For each lobe, the cells nearest its centroid in the metric of its second moments, as many
// as its share of the mass holds: an ellipse of the lobe's place, orientation and aspect.
// A smooth model's densest cells lie above its centroid (its density falls off more slowly
// downwards); its centroid is what the data fix.
void addLobeBodies(const std::vector<Lobe>& lobes, double cellsWanted, const gravity::Section& section,
                   const std::vector<unsigned char>& outside, std::vector<unsigned char>& body)
{
    double total = 0.0;
    for (const Lobe& L : lobes) total += L.mass;
    const int M = section.rows, N = section.columns;
    const std::size_t cells = static_cast<std::size_t>(M) * N;
    const double cellSize = std::min(section.dx, section.dz);
    std::vector<double> distance(cells);
    std::vector<int> order(cells);
    for (const Lobe& L : lobes) {
        // The metric's floor of a cell keeps a lobe of one coarse cell (zero spread) defined.
        const double xx = L.xx + cellSize * cellSize, zz = L.zz + cellSize * cellSize;
        const double determinant = xx * zz - L.xz * L.xz;
        std::size_t candidates = 0;
        for (int c = 0; c < N; ++c)
            for (int r = 0; r < M; ++r) {
                const std::size_t k = r + static_cast<std::size_t>(c) * M;
                if (!outside.empty() && outside[k]) continue;
                const double dx = section.x0 + c * section.dx - L.x, dz = section.z0 + r * section.dz - L.z;
                distance[k] = (zz * dx * dx - 2.0 * L.xz * dx * dz + xx * dz * dz) / determinant;
                order[candidates++] = static_cast<int>(k);
            }
        const std::size_t count =
            std::min(candidates, static_cast<std::size_t>(std::llround(cellsWanted * L.mass / total)));
        if (count == 0) continue;
        std::nth_element(
            order.begin(), order.begin() + (count - 1), order.begin() + candidates,
            [&](int a, int b) { return distance[a] != distance[b] ? distance[a] < distance[b] : a < b; });
        for (std::size_t n = 0; n < count; ++n) body[order[n]] = 1;
    }
}

// chi^2 of the body of the cells set, at the data used.
double bodyMisfit(const gravity::SectionModel& model, const gravity::Stations& stations,
                  const std::vector<Datum>& data, const std::vector<unsigned char>& body)
{
    std::vector<double> x, z, psi(body.size());
    for (const Datum& d : data)
        if (x.empty() || stations.x[d.station] != x.back() || stations.z[d.station] != z.back())
            x.push_back(stations.x[d.station]), z.push_back(stations.z[d.station]);
    for (std::size_t k = 0; k < body.size(); ++k) psi[k] = body[k] ? -1.0 : 1.0;
    gravity::SectionModel binary = model;
    binary.coverage = gravity::Coverage::binary;
    std::vector<double> g(2 * x.size());
    gravity::ComputeOptions options;
    options.threads = parallel::threadLimit();
    gravity::sectionGravity(binary, psi.data(), {x.data(), z.data(), x.size()}, g.data(), options);
    double chi2 = 0.0;
    std::size_t s = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i > 0 && data[i].station != data[i - 1].station) ++s;
        const double r = g[s + data[i].component * x.size()] * data[i].weight - data[i].value;
        chi2 += r * r;
    }
    return chi2;
}

}  // namespace

DataStart dataStart(const gravity::SectionModel& model, const gravity::Stations& stations,
                    MatrixView observed, MatrixView sigma, MaskView outsideView, MaskView insideView,
                    const DataStartOptions& options)
{
    const gravity::Section& section = model.section;
    const int M = section.rows, N = section.columns;
    require(std::isfinite(model.contrast) && model.contrast != 0.0, "badContrast",
            "contrast must be a finite, non-zero density contrast (kg/m^3)");
    const std::vector<Datum> data = dataOf(stations, observed, sigma, options.stations);
    const std::vector<unsigned char> outside = maskCells(outsideView, "outside", M, N);
    const std::vector<unsigned char> inside = maskCells(insideView, "inside", M, N);
    const std::size_t cells = static_cast<std::size_t>(M) * N;
    for (std::size_t k = 0; k < outside.size() && !inside.empty(); ++k)
        require(!(outside[k] && inside[k]), "masksOverlap", "outside and inside must not both hold a cell");

    const CoarseGrid grid(section, options.coarseCells);
    const std::size_t C = grid.cells(), D = data.size();
    std::vector<double> G(C * D), d(D), lo(C, 0.0), hi(C, 1.0), area(C);
    for (std::size_t i = 0; i < D; ++i) d[i] = data[i].value;
    for (int J = 0; J < grid.columns; ++J)
        for (int I = 0; I < grid.rows; ++I) {
            const std::size_t j = I + static_cast<std::size_t>(J) * grid.rows;
            int count = 0, in = 0, out = 0;
            for (int c = grid.firstColumn(J); c < grid.endColumn(J); ++c)
                for (int r = grid.firstRow(I); r < grid.endRow(I); ++r) {
                    const std::size_t k = r + static_cast<std::size_t>(c) * M;
                    ++count;
                    in += !inside.empty() && inside[k];
                    out += !outside.empty() && outside[k];
                }
            lo[j] = static_cast<double>(in) / count;
            hi[j] = 1.0 - static_cast<double>(out) / count;
            area[j] = count * section.dx * section.dz;
        }
    const int workers = parallel::workersFor(static_cast<double>(C * D), parallel::evaluationsPerWorker, C,
                                             parallel::threadLimit());
    parallel::ThreadPool::shared().run(C, workers, [&](int, std::size_t j) noexcept {
        const int I = static_cast<int>(j % grid.rows), J = static_cast<int>(j / grid.rows);
        const int r0 = grid.firstRow(I), r1 = grid.endRow(I), c0 = grid.firstColumn(J),
                  c1 = grid.endColumn(J);
        gravity::Section block;
        block.rows = block.columns = 1;
        block.dz = (r1 - r0) * section.dz;
        block.dx = (c1 - c0) * section.dx;
        block.z0 = section.z0 + 0.5 * (r0 + r1 - 1) * section.dz;
        block.x0 = section.x0 + 0.5 * (c0 + c1 - 1) * section.dx;
        for (std::size_t i = 0; i < D; ++i) {
            const int s = data[i].station;
            const gravity::Attraction a =
                gravity::cellAttraction(block, model.strike, 0, 0, stations.x[s], stations.z[s]);
            G[i + j * D] = model.contrast * (data[i].component == 0 ? a.gz : a.gx) * data[i].weight;
        }
    });

    const double blockHeight = grid.rowBlock * section.dz, blockWidth = grid.columnBlock * section.dx;
    SmoothProblem problem(std::move(G), d, grid, blockHeight / blockWidth, blockWidth / blockHeight,
                          options.depthExponent, lo, hi);
    DataStart start;
    start.dataUsed = static_cast<int>(D);
    start.coarseRows = grid.rows;
    start.coarseColumns = grid.columns;
    const bool anyInside = std::any_of(lo.begin(), lo.end(), [](double v) { return v > 0.0; });
    require(anyInside || problem.chi2(lo) > static_cast<double>(D), "noSignal",
            "the data are fitted to chi^2 <= the number of data without any body: there is no anomaly "
            "above the noise to start from; give a start, or check sigma");
    const std::vector<double> f = fitToTarget(problem, static_cast<double>(D));
    start.chi2 = problem.chi2(f);
    double covered = 0.0;
    for (std::size_t j = 0; j < C; ++j) covered += f[j] * area[j];
    start.smoothMass = model.contrast * covered;

    // Two bodies of the smooth model's mass: ellipses at its massive lobes, and its densest
    // cells. The ellipses hold the centroid of a buried body, the densest cells the shape of
    // one at the surface; the one whose data fit better is the start. The masks' cells are
    // decided first.
    start.density = fineDensity(f, grid);
    std::vector<unsigned char> fixedCells(cells, 0);
    std::size_t allowed = cells, forced = 0;
    for (std::size_t k = 0; k < cells; ++k) {
        if (!outside.empty() && outside[k]) start.density[k] = 0.0, --allowed;
        if (!inside.empty() && inside[k]) start.density[k] = 1.0, fixedCells[k] = 1, ++forced;
    }
    const double cellsWanted = covered / (section.dx * section.dz);
    std::vector<unsigned char> body = fixedCells;
    addLobeBodies(massiveLobes(f, area, grid, section), cellsWanted, section, outside, body);
    std::vector<unsigned char> densest = fixedCells;
    {
        std::vector<double> rank = start.density;
        for (std::size_t k = 0; k < cells; ++k) {
            if (!outside.empty() && outside[k]) rank[k] = -1.0;
            if (fixedCells[k]) rank[k] = 2.0;
        }
        std::size_t count = static_cast<std::size_t>(std::max(std::round(cellsWanted), 1.0));
        count =
            std::min(std::clamp(count, std::max<std::size_t>(forced, 1), std::max<std::size_t>(allowed, 1)),
                     cells - 1);
        std::vector<int> order(cells);
        std::iota(order.begin(), order.end(), 0);
        std::nth_element(order.begin(), order.begin() + (count - 1), order.end(),
                         [&](int a, int b) { return rank[a] != rank[b] ? rank[a] > rank[b] : a < b; });
        for (std::size_t n = 0; n < count; ++n) densest[order[n]] = 1;
    }
    if (bodyMisfit(model, stations, data, densest) < bodyMisfit(model, stations, data, body))
        body.swap(densest);
    // A start needs a boundary: at least one cell inside, one outside.
    const std::size_t insideCount = std::count(body.begin(), body.end(), 1);
    if (insideCount == 0)
        body[std::max_element(start.density.begin(), start.density.end()) - start.density.begin()] = 1;
    if (insideCount == cells) body[0] = 0;
    start.psi = maskLevelSet(body, M, N);
    return start;
}

}  // namespace lsgrav::inversion
