// SeedModel.cpp - the seed kernel behind the ForwardModel interface.
#include "SeedModel.h"

#include <algorithm>
#include <cmath>

#include "GravCalcFast.h"
#include "argumentChecks.h"
#include "gravityKernel.h"
#include "lsgravError.h"
#include "threadPool.h"
#include "workers.h"

namespace lsgrav::inversion {

namespace {

// The grid and station line of gridinfo, one station per column.
gravity::GridGeometry geometryOf(int rows, int columns, const double* gridinfo)
{
    const int gridSz[3] = {rows, columns, columns};
    return gravity::GridGeometry(gridSz, gridinfo);
}

// One point's sum over the stations: sum of kernel * (wz * X + wx * H), with H the offset of
// the point from each station. The terms of a block of stations are formed first, in a loop
// without a sum that vectorises (square roots and divisions a vector at a time), then added
// into eight fixed lanes, station s into lane s % 8 and the stations past the last whole
// eight into lane 0, so the order of the sum never depends on the vector unit. A wider
// vector unit gets its own clone of the loop.
__attribute__((target_clones("avx2", "default")))
double stationSum(double X, double offset, double columnStep, const double* weights, int S)
{
    constexpr int lanes = 8;
    constexpr int block = 64 * lanes;  // the terms of a block stay in the first-level cache
    double partial[lanes] = {};
    double terms[block];
    const int laned = S - S % lanes;
    for (int begin = 0; begin < S; begin += block) {
        const int count = std::min(block, S - begin);
        for (int i = 0; i < count; ++i) {
            const int s = begin + i;
            const double H = offset - s * columnStep;
            terms[i] = gravity::kernel(X, H) * (weights[s] * X + weights[S + s] * H);
        }
        const int inLanes = std::clamp(laned - begin, 0, count);
        for (int i = 0; i < inLanes; i += lanes)
            for (int l = 0; l < lanes; ++l) partial[l] += terms[i + l];
        for (int i = inLanes; i < count; ++i) partial[0] += terms[i];
    }
    double sum = 0.0;
    for (double p : partial) sum += p;
    return sum;
}

}  // namespace

SeedModel::SeedModel(int rows, int columns, const double* gridinfo, double contrast)
    : ForwardModel({rows, columns, columns,
                    std::fabs(geometryOf(rows, columns, gridinfo).rowSpacing *
                              geometryOf(rows, columns, gridinfo).columnSpacing),
                    contrast, Coverage::binary, "seed"}),
      gridSz_{rows, columns, columns}, rhos_{0.0, contrast}, geometry_(geometryOf(rows, columns, gridinfo))
{
    if (rows < 2 || columns < 2)
        throw lsgrav::ArgumentError(lsgrav::ArgumentKind::value, "badStartPsi",
                                       "startPsi must have at least 2 rows and 2 columns");
    std::copy(gridinfo, gridinfo + 8, gridinfo_);
    if (!std::isfinite(geometry_.rowSpacing) || !std::isfinite(geometry_.columnSpacing) ||
        geometry_.rowSpacing == 0.0 || geometry_.columnSpacing == 0.0)
        throw lsgrav::ArgumentError(lsgrav::ArgumentKind::value, "badSection",
                             "gridinfo must give finite, non-zero row and column spacings");
}

void SeedModel::compute(const double* Psi, double* data)
{
    std::fill(data, data + 2 * gridSz_[2], 0.0);
    GravCalcFast2D::GravCalc_LSfft(gridSz_, Psi, rhos_, gridinfo_, data, parallel::threadLimit());
}

void SeedModel::addCells(const std::vector<int>& cells, const double* /*oldPsi*/, const double* newPsi,
                         double* data)
{
    if (cells.empty()) return;
    GravCalcFast2D::updateGravCalc_NBparallel(data, cells, gridSz_, newPsi, rhos_, gridinfo_, data,
                                              parallel::threadLimit());
}

void SeedModel::sensitivity(const std::vector<double>& pointRows, const std::vector<double>& pointColumns,
                            const double* weights, double* out)
{
    const int S = gridSz_[2];
    const double scale =
        rhos_[1] * gravity::seedGravitationalConstant / (geometry_.rowSpacing * geometry_.columnSpacing);
    constexpr std::size_t pointsPerItem = 16;  // a few thousand points share evenly over 15 workers
    const std::size_t points = pointRows.size();
    const std::size_t items = (points + pointsPerItem - 1) / pointsPerItem;
    const int workers = parallel::workersFor(static_cast<double>(points) * S, parallel::evaluationsPerWorker,
                                             items, parallel::threadLimit());
    parallel::ThreadPool::shared().run(items, workers, [&](int, std::size_t item) noexcept {
        const std::size_t end = std::min(points, (item + 1) * pointsPerItem);
        for (std::size_t j = item * pointsPerItem; j < end; ++j) {
            const double X = geometry_.pointDistance(pointRows[j]);
            const double offset = geometry_.pointOffset(pointColumns[j]);
            const double sum = stationSum(X, offset, geometry_.columnSpacing, weights, S);
            out[j] = scale * sum;
        }
    });
}

void SeedModel::response(const std::vector<double>& pointRows, const std::vector<double>& pointColumns,
                         const double* const amplitudes[2], double* const data[2])
{
    const int S = gridSz_[2];
    const double scale =
        rhos_[1] * gravity::seedGravitationalConstant / (geometry_.rowSpacing * geometry_.columnSpacing);
    const std::size_t points = pointRows.size();
    const std::size_t items = static_cast<std::size_t>(S);
    const int workers = parallel::workersFor(static_cast<double>(points) * S, parallel::evaluationsPerWorker,
                                             items, parallel::threadLimit());
    parallel::ThreadPool::shared().run(items, workers, [&](int, std::size_t s) noexcept {
        double gz[2] = {}, gx[2] = {};
        for (std::size_t j = 0; j < points; ++j) {
            const double X = geometry_.pointDistance(pointRows[j]);
            const double H = geometry_.pointOffset(pointColumns[j]) - s * geometry_.columnSpacing;
            const double K = gravity::kernel(X, H);
            for (int m = 0; m < 2; ++m) {
                gz[m] += amplitudes[m][j] * K * X;
                gx[m] += amplitudes[m][j] * K * H;
            }
        }
        for (int m = 0; m < 2; ++m) {
            data[m][s] = scale * gz[m];
            data[m][S + s] = scale * gx[m];
        }
    });
}

}  // namespace lsgrav::inversion
