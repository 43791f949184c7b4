// GravCalc2D.cpp - reference sums of the two-component gravity of a level-set body.
// Each loop order is written once, over a kernel policy that either computes the kernel or
// reads it from the cache table. Running coordinates advance by adding one spacing per
// step; the band update computes them from the pixel index instead.
#include "GravCalc2D.h"

#include "gravityKernel.h"
#include "gridGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace {

using lsgrav::gravity::GridGeometry;
using lsgrav::gravity::isInside;
using lsgrav::gravity::kernel;

void scale(double* gcalc, int stationCount, double factor)
{
    for (std::size_t i = 0; i < 2 * static_cast<std::size_t>(std::max(stationCount, 0)); ++i)
        gcalc[i] *= factor;
}

// The kernel of every pixel-station pair, computed.
struct ComputedKernel {
    // For one pixel, the kernel at station k (X and H the pair's offsets).
    auto forPixel(int /*row*/, double /*H at station 0*/) const
    {
        return [](int /*station*/, double X, double H) { return kernel(X, H); };
    }
    // For one station and pixel column, the kernel at row r.
    auto forColumn(double /*H*/) const
    {
        return [](int /*row*/, double X, double H) { return kernel(X, H); };
    }
};

// The kernel read from the cache table (rows x cache columns, column-major): the exact
// offsets still form the numerators, only the kernel comes from the table.
struct TabulatedKernel {
    const double* cacheRinv3;
    std::size_t rows;
    double inverseColumnSpacing;

    // Station k reads cache column |l - k|, l the pixel's offset from station 0 in spacings.
    auto forPixel(int r, double H) const
    {
        const int l = GravCalc2D::cacheColumnOffset(H, inverseColumnSpacing);
        const double* table = cacheRinv3;
        const std::size_t M = rows;
        return [table, r, l, M](int k, double, double) {
            return table[r + static_cast<std::size_t>(std::abs(l - k)) * M];
        };
    }
    // The actual distance in spacings, rounded halves up, names the cache column.
    auto forColumn(double H) const
    {
        const std::size_t l =
            static_cast<std::size_t>(static_cast<int>(std::fabs(H * inverseColumnSpacing) + 0.5));
        const double* column = cacheRinv3 + l * rows;
        return [column](int r, double, double) { return column[r]; };
    }
};

TabulatedKernel tabulated(const GridGeometry& grid, const double* cacheRinv3)
{
    return {cacheRinv3, static_cast<std::size_t>(std::max(grid.rows, 0)), 1.0 / grid.columnSpacing};
}

// Column, row, station: for every station the pixel terms are added in column-major order.
template <class Kernel>
void sumColumnRowStation(const GridGeometry& grid, const double* Psi, double rho, const Kernel& kernelOf,
                         double* gcalc)
{
    // Locals, so that the stores into gcalc cannot be taken to change them.
    const int M = grid.rows, N = grid.columns, S = grid.stations;
    const double rowSpacing = grid.rowSpacing, columnSpacing = grid.columnSpacing;
    const double firstStation = grid.firstStation;
    double columnCoordinate = grid.firstColumn;
    for (int c = 0; c < N; ++c) {
        const double* column = Psi + static_cast<std::size_t>(c) * M;
        double X = grid.firstRowDistance();
        for (int r = 0; r < M; ++r, X += rowSpacing) {
            if (!isInside(column[r])) continue;
            double H = columnCoordinate - firstStation;
            const auto pixelKernel = kernelOf.forPixel(r, H);
            for (int k = 0; k < S; ++k) {
                const double v = pixelKernel(k, X, H) * rho;
                gcalc[k] += v * X;
                gcalc[S + k] += v * H;
                H -= columnSpacing;
            }
        }
        columnCoordinate += columnSpacing;
    }
    scale(gcalc, S, grid.normalisation);
}

// Station, column, row: the innermost loop walks Psi (and a cache column) with unit stride.
template <class Kernel>
void sumStationColumnRow(const GridGeometry& grid, const double* Psi, double rho, const Kernel& kernelOf,
                         double* gcalc)
{
    const int M = grid.rows, N = grid.columns, S = grid.stations;
    const double rowSpacing = grid.rowSpacing, columnSpacing = grid.columnSpacing;
    const double firstColumn = grid.firstColumn;
    double stationCoordinate = grid.firstStation;
    for (int k = 0; k < S; ++k) {
        double H = firstColumn - stationCoordinate;
        for (int c = 0; c < N; ++c) {
            const double* column = Psi + static_cast<std::size_t>(c) * M;
            const auto columnKernel = kernelOf.forColumn(H);
            double X = grid.firstRowDistance();
            for (int r = 0; r < M; ++r, X += rowSpacing) {
                if (!isInside(column[r])) continue;
                const double v = columnKernel(r, X, H) * rho;
                gcalc[k] += v * X;
                gcalc[S + k] += v * H;
            }
            H += columnSpacing;
        }
        stationCoordinate += columnSpacing;
    }
    scale(gcalc, S, grid.normalisation);
}

// The two loop orders, as objects that take either kernel policy.
const auto columnRowStation = [](const auto&... arguments) { sumColumnRowStation(arguments...); };
const auto stationColumnRow = [](const auto&... arguments) { sumStationColumnRow(arguments...); };

// A reference sum in the given loop order: with the computed kernel, or with the kernel read
// from cacheRinv3 when one is given. Only rhos[1] is read: outside pixels add nothing.
template <class Order>
int referenceSum(const Order& order, const int* gridSz, const double* Psi, const double* rhos,
                 const double* gridinfo, const double* cacheRinv3, double* gcalc)
{
    const GridGeometry grid(gridSz, gridinfo);
    if (cacheRinv3)
        order(grid, Psi, rhos[1], tabulated(grid, cacheRinv3), gcalc);
    else
        order(grid, Psi, rhos[1], ComputedKernel{}, gcalc);
    return 0;
}

// A cache table for this grid, with every column either cached sum reads.
std::vector<double> ownCache(const int* gridSz, const double* gridinfo)
{
    int cacheSz[2];
    GravCalc2D::determineCacheSz(gridSz, gridinfo, cacheSz);
    // Never fewer columns than the column-outer sum reads, whatever gridinfo[7] holds.
    cacheSz[1] = std::max(cacheSz[1], GravCalc2D::cacheColumnsRead(gridSz, gridinfo));
    std::vector<double> cache(static_cast<std::size_t>(cacheSz[0]) * cacheSz[1]);
    GravCalc2D::helperPrecomputeRinv3(gridSz, gridinfo, cacheSz, cache.data());
    return cache;
}

}  // namespace

void GravCalc2D::determineCacheSz(const int* gridSz, const double* gridinfo, int* cacheSz)
{
    const double columnSpacing = GridGeometry(gridSz, gridinfo).columnSpacing;
    const double largestDistance =
        std::max(std::fabs(gridinfo[7] - gridinfo[2]), std::fabs(gridinfo[3] - gridinfo[6]));
    cacheSz[0] = gridSz[0];
    // The distance in spacings counts for descending column coordinates too.
    cacheSz[1] = static_cast<int>(largestDistance * std::fabs(1.0 / columnSpacing) + 0.5) + 1;
}

int GravCalc2D::helperPrecomputeRinv3(const int* gridSz, const double* gridinfo, const int* cacheSz,
                                      double* cacheRinv3)
{
    const GridGeometry grid(gridSz, gridinfo);
    double E = grid.firstColumnOffset();
    double* entry = cacheRinv3;
    for (int i = 0; i < cacheSz[1]; ++i) {
        double X = grid.firstRowDistance();
        for (int j = 0; j < grid.rows; ++j) {
            *entry++ = kernel(X, E);
            X += grid.rowSpacing;
        }
        E -= grid.columnSpacing;
    }
    return 0;
}

int GravCalc2D::helperPrecomputeRho(const int* gridSz, const double* Psi, const double* rhos,
                                    std::vector<double>& pixelRho)
{
    const long long pixelCount = static_cast<long long>(gridSz[0]) * gridSz[1];
    for (long long i = 0; i < pixelCount; ++i) pixelRho[i] = isInside(Psi[i]) ? rhos[1] : rhos[0];
    return 0;
}

int GravCalc2D::cacheColumnsRead(const int* gridSz, const double* gridinfo)
{
    const GridGeometry grid(gridSz, gridinfo);
    const int M = grid.rows, N = grid.columns, S = grid.stations;
    if (M <= 0 || N <= 0 || S <= 0) return 0;
    const double inverseColumnSpacing = 1.0 / grid.columnSpacing;
    // Walk the columns with the same running coordinate as the cached sum, so that the
    // rounding of every l is the one the sum meets.
    // An offset beyond the range of int saturates to INT_MAX: no cache can be that wide.
    const double largestOffset = INT_MAX / 2;
    long long widest = 0;
    double columnCoordinate = grid.firstColumn;
    for (int c = 0; c < N; ++c) {
        const double H = columnCoordinate - grid.firstStation;
        if (!(std::fabs(H * inverseColumnSpacing) < largestOffset)) return INT_MAX;
        const long long l = GravCalc2D::cacheColumnOffset(H, inverseColumnSpacing);
        widest = std::max({widest, std::llabs(l), std::llabs(l - (S - 1))});
        columnCoordinate += grid.columnSpacing;
    }
    return static_cast<int>(std::min<long long>(widest + 1, INT_MAX));
}

int GravCalc2D::GravCalc_LS(const int* gridSz, const double* Psi, const double* rhos, const double* gridinfo,
                            double* gcalc)
{
    return referenceSum(columnRowStation, gridSz, Psi, rhos, gridinfo, nullptr, gcalc);
}

int GravCalc2D::GravCalc_LS(const int* gridSz, const double* Psi, const double* rhos, const double* gridinfo,
                            const double* cacheRinv3, double* gcalc)
{
    return referenceSum(columnRowStation, gridSz, Psi, rhos, gridinfo, cacheRinv3, gcalc);
}

int GravCalc2D::GravCalc_LSCache(const int* gridSz, const double* Psi, const double* rhos,
                                 const double* gridinfo, double* gcalc)
{
    return GravCalc_LS(gridSz, Psi, rhos, gridinfo, ownCache(gridSz, gridinfo).data(), gcalc);
}

int GravCalc2D::GravCalc_LSarr(const int* gridSz, const double* Psi, const double* rhos,
                               const double* gridinfo, double* gcalc)
{
    return referenceSum(stationColumnRow, gridSz, Psi, rhos, gridinfo, nullptr, gcalc);
}

int GravCalc2D::GravCalc_LSarr(const int* gridSz, const double* Psi, const double* rhos,
                               const double* gridinfo, const double* cacheRinv3, double* gcalc)
{
    return referenceSum(stationColumnRow, gridSz, Psi, rhos, gridinfo, cacheRinv3, gcalc);
}

int GravCalc2D::GravCalc_LSarrCache(const int* gridSz, const double* Psi, const double* rhos,
                                    const double* gridinfo, double* gcalc)
{
    return GravCalc_LSarr(gridSz, Psi, rhos, gridinfo, ownCache(gridSz, gridinfo).data(), gcalc);
}

int GravCalc2D::GravCalcTranslate(const int* gridSz, const double* Psi, const double* rhos,
                                  const double* gridinfo, double* gcalc)
{
    const GridGeometry grid(gridSz, gridinfo);
    const int M = grid.rows, N = grid.columns, S = grid.stations;
    const double rho = rhos[1];
    auto inside = [&](int r, int c) { return isInside(Psi[r + static_cast<std::size_t>(c) * M]); };
    double X = grid.firstRowDistance();
    for (int r = 0; r < M; ++r, X += grid.rowSpacing) {
        double G = grid.firstColumnOffset();
        for (int j = 0; j < S; ++j) {
            const double K = kernel(X, G);
            const double A = rho * K * X;
            const double B = rho * K * G;
            // Pixels left of their station: pixel c, station c + j.
            for (int c = 0; c <= N - 1 - j; ++c) {
                if (inside(r, c)) {
                    gcalc[c + j] += A;
                    gcalc[S + c + j] += B;
                }
            }
            // Pixels right of their station: the mirrored offset, same kernel.
            if (j > 0) {
                for (int c = j; c < N; ++c) {
                    if (inside(r, c)) {
                        gcalc[c - j] += A;
                        gcalc[S + c - j] -= B;
                    }
                }
            }
            G -= grid.columnSpacing;
        }
    }
    scale(gcalc, S, grid.normalisation);
    return 0;
}

int GravCalc2D::updateGravCalc_NB(const double* prevValues, const std::vector<int>& changedList,
                                  const int* gridSz, const double* Psi, const double* rhos,
                                  const double* gridinfo, double* gcalc)
{
    const GridGeometry grid(gridSz, gridinfo);
    const int M = grid.rows, S = grid.stations;
    const double columnSpacing = grid.columnSpacing;
    std::copy(prevValues, prevValues + 2 * static_cast<std::size_t>(std::max(S, 0)), gcalc);
    for (const int i : changedList) {
        const double X = grid.rowDistance(i % M);
        double H = grid.columnOffset(i / M);
        // prevValues is already normalised, so each term is scaled here.
        const double weight = GridGeometry::densityChange(Psi[i], rhos) * grid.normalisation;
        for (int k = 0; k < S; ++k) {
            const double t = kernel(X, H) * weight;
            gcalc[k] += t * X;
            gcalc[S + k] += t * H;
            H -= columnSpacing;
        }
    }
    return 0;
}

int GravCalc2D::updateGravCalc_NB(const double* prevValues, const std::vector<int>& changedList,
                                  const int* gridSz, const double* Psi, const double* rhos,
                                  const double* gridinfo, const double* /*cacheRinv3*/, double* gcalc)
{
    return updateGravCalc_NB(prevValues, changedList, gridSz, Psi, rhos, gridinfo, gcalc);
}
