// PhysicalModel.cpp - the section gravity behind the ForwardModel interface.
#include "PhysicalModel.h"

#include <algorithm>
#include <cmath>

#include "GravCalcFast.h"
#include "argumentChecks.h"
#include "threadPool.h"
#include "workerCount.h"

namespace lsgrav::inversion {

namespace {

void require(bool condition, const char* reason, const char* text)
{
    if (!condition) throw arguments::ArgumentError(arguments::ErrorKind::value, reason, text);
}

bool positiveFinite(double v)
{
    return std::isfinite(v) && v > 0.0;
}

}  // namespace

// The 2-D attraction of a whole cell of unit contrast far from the station, from the mean
// of the line-mass field over the cell: with w = u_x + i u_z the offset of the cell centre
// from the station, g_x + i g_z = 2 G A (1 / conj(w) + (dx^2 - dz^2) / (12 conj(w)^3)),
// the second term from the cell's second moments (dx^2 / 12, dz^2 / 12). The rest falls
// like (d / r)^4: beyond 6 cell diagonals it is below 4e-6 of the attraction (measured for
// cells of aspect 2.5; less for square ones), far below what moves a front. Only the speed
// uses it; the data are always the closed forms.
class PhysicalModel::FarCell {
public:
    FarCell(const gravity::Section& section, double strike)
        : twoDimensional_(std::isinf(strike)),
          scale_(2.0 * gravity::newtonConstant * gravity::milligalPerSI * section.dx * section.dz),
          moment_((section.dx * section.dx - section.dz * section.dz) / 12.0),
          nearSquared_(farCells * farCells * (section.dx * section.dx + section.dz * section.dz))
    {
    }
    /// True when the expansion replaces the closed form at offset (ux, uz) of the cell from the station.
    bool applies(double ux, double uz) const { return twoDimensional_ && ux * ux + uz * uz > nearSquared_; }
    gravity::Attraction attraction(double ux, double uz) const
    {
        const double q = 1.0 / (ux * ux + uz * uz);
        const double a = ux * q, b = uz * q;  // 1 / conj(w) = a + i b
        return {scale_ * (b + moment_ * (3.0 * a * a * b - b * b * b)),
                scale_ * (a + moment_ * (a * a * a - 3.0 * a * b * b))};
    }

private:
    static constexpr double farCells = 6.0;
    bool twoDimensional_;
    double scale_, moment_, nearSquared_;
};

PhysicalModel::PhysicalModel(const gravity::Section& section, std::vector<double> stationX,
                             std::vector<double> stationZ, double contrast, double strike, Coverage coverage)
    : x_(std::move(stationX)), z_(std::move(stationZ)), threads_(GravCalcFast2D::threadLimit())
{
    require(section.rows >= 1 && section.columns >= 1, "badSection", "the section must hold cells");
    require(positiveFinite(section.dz) && positiveFinite(section.dx) && std::isfinite(section.z0) &&
                std::isfinite(section.x0),
            "badSection", "the section needs finite z0 and x0 and finite spacings dz > 0 and dx > 0");
    require(strike > 0.0, "badOption", "strike must be > 0 (metres) or Inf for 2-D");
    require(!x_.empty(), "badStations", "stations must hold at least one station [x z]");
    for (std::size_t s = 0; s < x_.size(); ++s)
        require(std::isfinite(x_[s]) && std::isfinite(z_[s]), "badStations",
                "stations must hold finite positions [x z] in metres");
    model_.section = section;
    model_.contrast = contrast;
    model_.strike = strike;
    model_.coverage = coverage;
}

void PhysicalModel::compute(const double* Psi, double* data)
{
    gravity::ComputeOptions options;
    options.threads = threads_;
    gravity::sectionGravity(model_, Psi, stations(), data, options);
}

void PhysicalModel::addCells(const std::vector<int>& cells, const double* oldPsi, const double* newPsi,
                             double* data)
{
    if (cells.empty()) return;
    const gravity::Section& section = model_.section;
    std::vector<double> change(cells.size());
    for (std::size_t j = 0; j < cells.size(); ++j)
        change[j] = model_.contrast * (gravity::coverageOf(newPsi[cells[j]], model_.coverage) -
                                       gravity::coverageOf(oldPsi[cells[j]], model_.coverage));
    const FarCell far(section, model_.strike);
    const std::size_t S = x_.size();
    // Stations are shared out, each station's sum runs over the cells in list order: the
    // result does not depend on the number of threads.
    gravity::ThreadPool::shared().run(S, workerCount(S * cells.size(), threads_), [&](int, std::size_t s) noexcept {
        double gz = 0.0, gx = 0.0;
        for (std::size_t j = 0; j < cells.size(); ++j) {
            if (change[j] == 0.0) continue;
            const int row = cells[j] % section.rows, column = cells[j] / section.rows;
            const double ux = section.x0 + column * section.dx - x_[s];
            const double uz = section.z0 + row * section.dz - z_[s];
            const gravity::Attraction a = far.applies(ux, uz)
                                              ? far.attraction(ux, uz)
                                              : gravity::cellAttraction(section, model_.strike, row, column,
                                                                        x_[s], z_[s]);
            gz += change[j] * a.gz;
            gx += change[j] * a.gx;
        }
        data[s] += gz;
        data[S + s] += gx;
    });
}

gravity::Attraction PhysicalModel::pointCell(const FarCell& far, double pointRow, double pointColumn,
                                             std::size_t s) const
{
    // A cell centred at the point attracts a station as cell (0, 0) attracts the station
    // shifted by the point's offset from the centre of cell (0, 0).
    const gravity::Section& section = model_.section;
    const double stationX = x_[s] - pointColumn * section.dx, stationZ = z_[s] - pointRow * section.dz;
    const double ux = section.x0 - stationX, uz = section.z0 - stationZ;
    return far.applies(ux, uz) ? far.attraction(ux, uz)
                               : gravity::cellAttraction(section, model_.strike, 0, 0, stationX, stationZ);
}

void PhysicalModel::sensitivity(const std::vector<double>& pointRows, const std::vector<double>& pointColumns,
                                const double* weights, double* out)
{
    const std::size_t S = x_.size();
    const FarCell far(model_.section, model_.strike);
    constexpr std::size_t pointsPerItem = 16;
    const std::size_t points = pointRows.size();
    const std::size_t items = (points + pointsPerItem - 1) / pointsPerItem;
    gravity::ThreadPool::shared().run(items, workerCount(S * points, threads_), [&](int, std::size_t item) noexcept {
        const std::size_t end = std::min(points, (item + 1) * pointsPerItem);
        for (std::size_t j = item * pointsPerItem; j < end; ++j) {
            double sum = 0.0;
            for (std::size_t s = 0; s < S; ++s) {
                const gravity::Attraction a = pointCell(far, pointRows[j], pointColumns[j], s);
                sum += weights[s] * a.gz + weights[S + s] * a.gx;
            }
            out[j] = model_.contrast * sum;
        }
    });
}

void PhysicalModel::response(const std::vector<double>& pointRows, const std::vector<double>& pointColumns,
                             const double* const amplitudes[2], double* const data[2])
{
    const std::size_t S = x_.size();
    const FarCell far(model_.section, model_.strike);
    const std::size_t points = pointRows.size();
    gravity::ThreadPool::shared().run(S, workerCount(S * points, threads_), [&](int, std::size_t s) noexcept {
        double gz[2] = {}, gx[2] = {};
        for (std::size_t j = 0; j < points; ++j) {
            const gravity::Attraction a = pointCell(far, pointRows[j], pointColumns[j], s);
            for (int m = 0; m < 2; ++m) {
                gz[m] += amplitudes[m][j] * a.gz;
                gx[m] += amplitudes[m][j] * a.gx;
            }
        }
        for (int m = 0; m < 2; ++m) {
            data[m][s] = model_.contrast * gz[m];
            data[m][S + s] = model_.contrast * gx[m];
        }
    });
}

}  // namespace lsgrav::inversion
