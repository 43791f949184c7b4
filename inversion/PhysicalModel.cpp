// PhysicalModel.cpp - the section gravity behind the ForwardModel interface.
#include "PhysicalModel.h"

#include <algorithm>
#include <cmath>

#include "argumentChecks.h"
#include "lsgravError.h"
#include "pairKernels.h"
#include "threadPool.h"
#include "workers.h"

namespace lsgrav::inversion {

namespace {

// Throws on the first condition that fails, so the later checks in the constructor may rely on the
// earlier ones, and a refused problem leaves no half-built model.
void require(bool condition, const char* reason, const std::string& text)
{
    if (!condition) throw lsgrav::ArgumentError(lsgrav::ArgumentKind::value, reason, text);
}

// The finiteness test matters for infinity, which passes v > 0; NaN fails either test.
bool positiveFinite(double v)
{
    return std::isfinite(v) && v > 0.0;
}

}  // namespace

// The base class is initialised before the members, so stationX.size() is read before the vector
// is moved into x_. The checks in the body run after that and use x_ and z_, since the parameters
// have been moved from.
PhysicalModel::PhysicalModel(const gravity::Section& section, std::vector<double> stationX,
                             std::vector<double> stationZ, double contrast, double strike, Coverage coverage,
                             gravity::Edges edges, double extendTo)
    : ForwardModel({section.rows, section.columns, static_cast<int>(stationX.size()), section.dx * section.dz,
                    contrast, coverage, "physical"}),
      x_(std::move(stationX)), z_(std::move(stationZ)), threads_(parallel::threadLimit())
{
    require(section.rows >= 1 && section.columns >= 1, "badSection", "the section must hold cells");
    // The origin may be zero or negative, but a zero spacing would collapse the cells.
    require(positiveFinite(section.dz) && positiveFinite(section.dx) && std::isfinite(section.z0) &&
                std::isfinite(section.x0),
            "badSection", "the section needs finite z0 and x0 and finite spacings dz > 0 and dx > 0");
    // Written as >= so that a NaN strike is refused, while Inf passes and selects the 2-D
    // formulas.
    require(strike >= gravity::smallestStrike, "badOption",
            "strike must be a length >= " + arguments::numberText(gravity::smallestStrike) +
                " in metres, or Inf for 2-D");
    require(!x_.empty(), "badStations", "stations must hold at least one station [x z]");
    for (std::size_t s = 0; s < x_.size(); ++s)
        require(std::isfinite(x_[s]) && std::isfinite(z_[s]), "badStations",
                "stations must hold finite positions [x z] in metres");
    model_.section = section;
    model_.contrast = contrast;
    model_.strike = strike;
    model_.coverage = coverage;
    model_.edges = edges;
    model_.extendTo = extendTo;
    // Depends on the section and stations alone, both fixed from here on, so it is worked out once
    // and reused by recomputeCheaper.
    onLattice_ = gravity::stationsOnLattice(section, stations());
}

void PhysicalModel::compute(const double* Psi, double* data)
{
    gravity::ComputeOptions options;
    options.threads = threads_;
    gravity::sectionGravity(model_, Psi, stations(), data, options);
}

// The same far-field kernel choice is named here, in recomputeCheaper and in pointCell; keep the
// first two alike, or the cost comparison judges a different update from the one made.
void PhysicalModel::addCells(const std::vector<int>& cells, const double* oldPsi, const double* newPsi,
                             double* data)
{
    gravity::sectionGravityUpdate(model_, cells.data(), cells.size(), oldPsi, newPsi, stations(), data,
                                  threads_, gravity::CellKernel::farField);
}

// Off the lattice the answer is false at once, without estimating any cost.
bool PhysicalModel::recomputeCheaper(std::size_t changedCells) const
{
    gravity::ComputeOptions options;
    options.threads = threads_;
    return onLattice_ && gravity::latticeRecomputeCheaper(model_, changedCells, stations(), options,
                                                          gravity::CellKernel::farField);
}

gravity::Attraction PhysicalModel::pointCell(double pointRow, double pointColumn, std::size_t s) const
{
    // A cell centred at the point attracts a station as cell (0, 0) attracts the station
    // shifted by the point's offset from the centre of cell (0, 0).
    const gravity::Section& section = model_.section;
    // With dx = 10 and dz = 5, a point at row 2, column 3 and a station at x = 100, z = 0 become
    // cell (0, 0) and a station at x = 70, z = -10. Fractional rows and columns need no special
    // case this way.
    return gravity::cellAttraction(section, model_.strike, 0, 0, x_[s] - pointColumn * section.dx,
                                   z_[s] - pointRow * section.dz, gravity::CellKernel::farField);
}

namespace {

using gravity::kernels::anySet;
using gravity::kernels::farField;
using gravity::kernels::Offsets;
using gravity::kernels::pointCellOffsets;

// Points of the speed, and stations of the response, taken together in the vectorised loops:
// one worker's item, whose lanes do not depend on the vector unit.
constexpr std::size_t lanes = 16;

// Up to `lanes` values from first on, the last repeated to fill the lanes.
void fillLanes(const double* values, std::size_t first, std::size_t count, double* lane)
{
    // With count 3 the lanes hold values first, first + 1, first + 2 and then thirteen copies of
    // the last. count must be at least 1, because count - 1 is unsigned and would wrap at 0.
    for (std::size_t i = 0; i < lanes; ++i) lane[i] = values[first + std::min(i, count - 1)];
}

// The speed's sums of one block of points over every station, stations in order: the far-field
// form a vector of points at a time, the points within its reach by the closed form.
LSGRAV_VECTOR_TARGETS
void sensitivityLanes(const gravity::Section& section, const double* x, const double* z, std::size_t S,
                      const double* weights, const double* pointRow, const double* pointColumn,
                      std::size_t count, double* sum)
{
    // One flag per lane, 1 where the far-field form does not apply to the pair and the second loop
    // has to add it.
    double near[lanes];
    std::fill(sum, sum + lanes, 0.0);
    for (std::size_t s = 0; s < S; ++s) {
        // The weights hold S values for gz followed by S values for gx.
        const double wz = weights[s], wx = weights[S + s];
        for (std::size_t i = 0; i < lanes; ++i) {
            const Offsets o = pointCellOffsets(section, pointRow[i], pointColumn[i], x[s], z[s]);
            double gz, gx;
            const bool far = farField(o, section.dx, gz, gx);
            near[i] = far ? 0.0 : 1.0;
            // A near pair adds 0 here and its real term below, still within the same station, so a
            // point's terms are summed in station order whichever form they take.
            sum[i] += far ? gravity::kernels::sensitivityTerm(wz, wx, gz, gx) : 0.0;
        }
        // The padded lanes repeat a real point, so they cannot raise a flag that no real lane
        // raises.
        if (!anySet(near, lanes)) continue;
        // Stops at count, not lanes: the sums of padded lanes may therefore lack their near terms
        // and must not be read.
        for (std::size_t i = 0; i < count; ++i) {
            if (near[i] == 0.0) continue;
            // The strike is fixed at INFINITY because this function serves the plane case alone; a
            // finite strike goes through pointCell.
            const gravity::Attraction a = gravity::cellAttraction(
                section, INFINITY, 0, 0, x[s] - pointColumn[i] * section.dx, z[s] - pointRow[i] * section.dz);
            sum[i] += gravity::kernels::sensitivityTerm(wz, wx, a.gz, a.gx);
        }
    }
}

// The response's sums of two moves at one block of stations over every point, points in order.
LSGRAV_VECTOR_TARGETS
void responseLanes(const gravity::Section& section, const double* x, const double* z, std::size_t count,
                   const double* pointRow, const double* pointColumn, std::size_t points,
                   const double* const amplitudes[2], double (*sums)[lanes])
{
    double near[lanes];
    // Rows 0 and 1 are gz and gx of the first move, rows 2 and 3 those of the second, so move m
    // owns rows 2 * m and 2 * m + 1.
    for (int m = 0; m < 4; ++m) std::fill(sums[m], sums[m] + lanes, 0.0);
    for (std::size_t j = 0; j < points; ++j) {
        const double a0 = amplitudes[0][j], a1 = amplitudes[1][j];
        for (std::size_t i = 0; i < lanes; ++i) {
            const Offsets o = pointCellOffsets(section, pointRow[j], pointColumn[j], x[i], z[i]);
            double gz, gx;
            const bool far = farField(o, section.dx, gz, gx);
            near[i] = far ? 0.0 : 1.0;
            // Near pairs are zeroed before the four products; otherwise whatever farField left in
            // gz and gx would be added on top of the closed form below.
            gz = far ? gz : 0.0;
            gx = far ? gx : 0.0;
            sums[0][i] += a0 * gz;
            sums[1][i] += a0 * gx;
            sums[2][i] += a1 * gz;
            sums[3][i] += a1 * gx;
        }
        if (!anySet(near, lanes)) continue;
        for (std::size_t i = 0; i < count; ++i) {
            if (near[i] == 0.0) continue;
            const gravity::Attraction a = gravity::cellAttraction(
                section, INFINITY, 0, 0, x[i] - pointColumn[j] * section.dx, z[i] - pointRow[j] * section.dz);
            sums[0][i] += a0 * a.gz;
            sums[1][i] += a0 * a.gx;
            sums[2][i] += a1 * a.gz;
            sums[3][i] += a1 * a.gx;
        }
    }
}

}  // namespace

std::vector<PhysicalModel::EdgePoint> PhysicalModel::edgePoints(const std::vector<double>& pointRows,
                                                                const std::vector<double>& pointColumns) const
{
    // A point whose cell is in the first or the last column moves a run that continues.
    std::vector<EdgePoint> out;
    // Without extended edges the list is empty, and the strip loops of sensitivity and response do
    // nothing.
    if (model_.edges != gravity::Edges::extend) return out;
    const gravity::Section& section = model_.section;
    for (std::size_t j = 0; j < pointRows.size(); ++j) {
        // Integer rows are cell centres and z0 is the centre of row 0: with z0 = 5 and dz = 10, a
        // point at row 2 gets a strip from 20 to 30.
        const double top = section.z0 + (pointRows[j] - 0.5) * section.dz;
        if (pointColumns[j] < 0.5) out.push_back({j, -1, top, top + section.dz});
        // With 20 columns this takes points beyond column 18.5, those nearest to column 19. In a
        // section one column wide a point at column 0 passes both tests and gets two entries, so
        // callers must add strips, not assign them.
        if (pointColumns[j] > section.columns - 1.5) out.push_back({j, 1, top, top + section.dz});
    }
    return out;
}

gravity::Attraction PhysicalModel::stripAt(const EdgePoint& point, std::size_t s) const
{
    return gravity::edgeStripAttraction(model_.section, model_.strike, model_.extendTo, point.side, point.top,
                                        point.bottom, x_[s], z_[s]);
}

// Sets out[j] to the contrast times the weighted sum over stations of the attraction of a cell
// centred at point j. It is the transpose of response, so a change to the kernels or strips in one
// has to be made in the other. weights holds 2 * S values.
void PhysicalModel::sensitivity(const std::vector<double>& pointRows, const std::vector<double>& pointColumns,
                                const double* weights, double* out)
{
    const std::size_t S = x_.size();
    const std::size_t points = pointRows.size();
    if (points == 0) return;
    // Rounds up: 35 points make three items of 16, 16 and 3, so no item is empty, as fillLanes
    // requires.
    const std::size_t items = (points + lanes - 1) / lanes;
    const int workers = parallel::workersFor(static_cast<double>(S * points), parallel::evaluationsPerWorker,
                                             items, threads_);
    const bool plane = std::isinf(model_.strike);
    // Items write disjoint ranges of out, so no locking is needed and the worker count does not
    // affect the sums. The body is noexcept: an exception escaping it would end the program.
    parallel::ThreadPool::shared().run(items, workers, [&](int, std::size_t item) noexcept {
        const std::size_t first = item * lanes, count = std::min(lanes, points - first);
        if (!plane) {  // the prism's closed form, a pair at a time
            for (std::size_t j = first; j < first + count; ++j) {
                double sum = 0.0;
                for (std::size_t s = 0; s < S; ++s) {
                    const gravity::Attraction a = pointCell(pointRows[j], pointColumns[j], s);
                    sum += weights[s] * a.gz + weights[S + s] * a.gx;
                }
                out[j] = model_.contrast * sum;
            }
            return;
        }
        double row[lanes], column[lanes], sum[lanes];
        fillLanes(pointRows.data(), first, count, row);
        fillLanes(pointColumns.data(), first, count, column);
        sensitivityLanes(model_.section, x_.data(), z_.data(), S, weights, row, column, count, sum);
        for (std::size_t i = 0; i < count; ++i) out[first + i] = model_.contrast * sum[i];
    });
    // Has to follow the pool's run, because the blocks assign out[j] and would overwrite a strip
    // added earlier.
    for (const EdgePoint& point : edgePoints(pointRows, pointColumns)) {
        double sum = 0.0;
        for (std::size_t s = 0; s < S; ++s) {
            const gravity::Attraction a = stripAt(point, s);
            sum += weights[s] * a.gz + weights[S + s] * a.gx;
        }
        out[point.index] += model_.contrast * sum;
    }
}

// Linear data change of two moves at once, so that each attraction is evaluated once and used for
// both. Both amplitude arrays are read and both data arrays written unconditionally, so a caller
// with one move must still supply a second pair. data[m] receives S values of gz, then S of gx;
// with no points they become 0.
void PhysicalModel::response(const std::vector<double>& pointRows, const std::vector<double>& pointColumns,
                             const double* const amplitudes[2], double* const data[2])
{
    const std::size_t S = x_.size();
    const std::size_t points = pointRows.size();
    // Blocks run over stations here, not points, so that each item owns its own entries of data
    // and the workers never add into a shared sum.
    const std::size_t items = (S + lanes - 1) / lanes;
    const bool plane = std::isinf(model_.strike);
    const int workers = parallel::workersFor(static_cast<double>(S * points), parallel::evaluationsPerWorker,
                                             items, threads_);
    parallel::ThreadPool::shared().run(items, workers, [&](int, std::size_t item) noexcept {
        const std::size_t first = item * lanes, count = std::min(lanes, S - first);
        double sums[4][lanes];
        if (plane) {
            double x[lanes], z[lanes];
            fillLanes(x_.data(), first, count, x);
            fillLanes(z_.data(), first, count, z);
            responseLanes(model_.section, x, z, count, pointRows.data(), pointColumns.data(), points,
                          amplitudes, sums);
        } else {  // the prism's closed form, a pair at a time
            // Fills the first count lanes of sums and leaves the rest unset; the copy into data
            // below reads no further.
            for (std::size_t i = 0; i < count; ++i) {
                double gz[2] = {}, gx[2] = {};
                for (std::size_t j = 0; j < points; ++j) {
                    const gravity::Attraction a = pointCell(pointRows[j], pointColumns[j], first + i);
                    for (int m = 0; m < 2; ++m) {
                        gz[m] += amplitudes[m][j] * a.gz;
                        gx[m] += amplitudes[m][j] * a.gx;
                    }
                }
                sums[0][i] = gz[0], sums[1][i] = gx[0], sums[2][i] = gz[1], sums[3][i] = gx[1];
            }
        }
        for (std::size_t i = 0; i < count; ++i)
            for (int m = 0; m < 2; ++m) {
                data[m][first + i] = model_.contrast * sums[2 * m][i];
                data[m][S + first + i] = model_.contrast * sums[2 * m + 1][i];
            }
    });
    // Added after the blocks have assigned data, as in sensitivity. point.index leads back to the
    // amplitude of the point that moves the strip.
    for (const EdgePoint& point : edgePoints(pointRows, pointColumns))
        for (std::size_t s = 0; s < S; ++s) {
            const gravity::Attraction a = stripAt(point, s);
            for (int m = 0; m < 2; ++m) {
                data[m][s] += model_.contrast * amplitudes[m][point.index] * a.gz;
                data[m][S + s] += model_.contrast * amplitudes[m][point.index] * a.gx;
            }
        }
}

}  // namespace lsgrav::inversion
