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

void require(bool condition, const char* reason, const std::string& text)
{
    if (!condition) throw arguments::ArgumentError(arguments::ErrorKind::value, reason, text);
}

bool positiveFinite(double v)
{
    return std::isfinite(v) && v > 0.0;
}

}  // namespace

PhysicalModel::PhysicalModel(const gravity::Section& section, std::vector<double> stationX,
                             std::vector<double> stationZ, double contrast, double strike, Coverage coverage)
    : ForwardModel({section.rows, section.columns, static_cast<int>(stationX.size()), section.dx * section.dz,
                    contrast, coverage, "physical"}),
      x_(std::move(stationX)), z_(std::move(stationZ)), threads_(GravCalcFast2D::threadLimit())
{
    require(section.rows >= 1 && section.columns >= 1, "badSection", "the section must hold cells");
    require(positiveFinite(section.dz) && positiveFinite(section.dx) && std::isfinite(section.z0) &&
                std::isfinite(section.x0),
            "badSection", "the section needs finite z0 and x0 and finite spacings dz > 0 and dx > 0");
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
    gravity::sectionGravityUpdate(model_, cells.data(), cells.size(), oldPsi, newPsi, stations(), data,
                                  threads_, gravity::CellKernel::farField);
}

gravity::Attraction PhysicalModel::pointCell(double pointRow, double pointColumn, std::size_t s) const
{
    // A cell centred at the point attracts a station as cell (0, 0) attracts the station
    // shifted by the point's offset from the centre of cell (0, 0).
    const gravity::Section& section = model_.section;
    return gravity::cellAttraction(section, model_.strike, 0, 0, x_[s] - pointColumn * section.dx,
                                   z_[s] - pointRow * section.dz, gravity::CellKernel::farField);
}

void PhysicalModel::sensitivity(const std::vector<double>& pointRows, const std::vector<double>& pointColumns,
                                const double* weights, double* out)
{
    const std::size_t S = x_.size();
    constexpr std::size_t pointsPerItem = 16;
    const std::size_t points = pointRows.size();
    const std::size_t items = (points + pointsPerItem - 1) / pointsPerItem;
    const int workers = workerCount(S * points, threads_);
    gravity::ThreadPool::shared().run(items, workers, [&](int, std::size_t item) noexcept {
        const std::size_t end = std::min(points, (item + 1) * pointsPerItem);
        for (std::size_t j = item * pointsPerItem; j < end; ++j) {
            double sum = 0.0;
            for (std::size_t s = 0; s < S; ++s) {
                const gravity::Attraction a = pointCell(pointRows[j], pointColumns[j], s);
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
    const std::size_t points = pointRows.size();
    gravity::ThreadPool::shared().run(S, workerCount(S * points, threads_), [&](int, std::size_t s) noexcept {
        double gz[2] = {}, gx[2] = {};
        for (std::size_t j = 0; j < points; ++j) {
            const gravity::Attraction a = pointCell(pointRows[j], pointColumns[j], s);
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
