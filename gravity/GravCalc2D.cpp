// GravCalc2D.cpp - reference sums of the two-component gravity of a level-set body.
// Running coordinates advance by adding one spacing per step; the band update
// computes them from the pixel index instead. The two differ only in rounding.
#include "GravCalc2D.h"

#include "gravityKernel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace {

using lsgrav::gravity::gravitationalConstant;
using lsgrav::gravity::isInside;
using lsgrav::gravity::kernel;

struct GridSpacing {
    double row;     // spacing between row coordinates
    double column;  // spacing between column coordinates (and between stations)
};

GridSpacing spacingOf(const int* gridSz, const double* gridinfo)
{
    return {(gridinfo[1] - gridinfo[0]) / (gridSz[0] - 1),
            (gridinfo[3] - gridinfo[2]) / (gridSz[1] - 1)};
}

// The constant divided by the cell area: every value that leaves this unit is scaled by it.
double normalisationOf(const GridSpacing& spacing)
{
    return gravitationalConstant / (spacing.row * spacing.column);
}

void scale(double* gcalc, int stationCount, double factor)
{
    for (std::size_t i = 0; i < 2 * static_cast<std::size_t>(std::max(stationCount, 0)); ++i)
        gcalc[i] *= factor;
}

}  // namespace

void GravCalc2D::determineCacheSz(const int* gridSz, const double* gridinfo, int* cacheSz)
{
    const double columnSpacing = (gridinfo[3] - gridinfo[2]) / (gridSz[1] - 1);
    const double largestDistance = std::max(std::fabs(gridinfo[7] - gridinfo[2]),
                                            std::fabs(gridinfo[3] - gridinfo[6]));
    cacheSz[0] = gridSz[0];
    // The distance in spacings counts for descending column coordinates too.
    cacheSz[1] = static_cast<int>(largestDistance * std::fabs(1.0 / columnSpacing) + 0.5) + 1;
}

int GravCalc2D::helperPrecomputeRinv3(const int* gridSz, const double* gridinfo,
                                      const int* cacheSz, double* cacheRinv3)
{
    const int M = gridSz[0];
    const GridSpacing spacing = spacingOf(gridSz, gridinfo);
    double E = gridinfo[2] - gridinfo[6];
    double* entry = cacheRinv3;
    for (int i = 0; i < cacheSz[1]; ++i) {
        double X = gridinfo[0] + gridinfo[4];
        for (int j = 0; j < M; ++j) {
            *entry++ = kernel(X, E);
            X += spacing.row;
        }
        E -= spacing.column;
    }
    return 0;
}

int GravCalc2D::helperPrecomputeRho(const int* gridSz, const double* Psi, const double* rhos,
                                    std::vector<double>& pixelRho)
{
    const long long pixelCount = static_cast<long long>(gridSz[0]) * gridSz[1];
    for (long long i = 0; i < pixelCount; ++i)
        pixelRho[i] = isInside(Psi[i]) ? rhos[1] : rhos[0];
    return 0;
}

int GravCalc2D::cacheColumnsRead(const int* gridSz, const double* gridinfo)
{
    const int M = gridSz[0], N = gridSz[1], S = gridSz[2];
    if (M <= 0 || N <= 0 || S <= 0)
        return 0;
    const GridSpacing spacing = spacingOf(gridSz, gridinfo);
    const double inverseColumnSpacing = 1.0 / spacing.column;
    // Walk the columns with the same running coordinate as the cached sum, so that the
    // rounding of every l is the one the sum meets.
    // An offset beyond the range of int saturates to INT_MAX: no cache can be that wide.
    const double largestOffset = INT_MAX / 2;
    long long widest = 0;
    double columnCoordinate = gridinfo[2];
    for (int c = 0; c < N; ++c) {
        const double H = columnCoordinate - gridinfo[6];
        if (!(std::fabs(H * inverseColumnSpacing) < largestOffset))
            return INT_MAX;
        const long long l = GravCalc2D::cacheColumnOffset(H, inverseColumnSpacing);
        widest = std::max({widest, std::llabs(l), std::llabs(l - (S - 1))});
        columnCoordinate += spacing.column;
    }
    return static_cast<int>(std::min<long long>(widest + 1, INT_MAX));
}

int GravCalc2D::GravCalc_LS(const int* gridSz, const double* Psi, const double* rhos,
                            const double* gridinfo, double* gcalc)
{
    const int M = gridSz[0], N = gridSz[1], S = gridSz[2];
    const GridSpacing spacing = spacingOf(gridSz, gridinfo);
    const double rho = rhos[1];
    double columnCoordinate = gridinfo[2];
    for (int c = 0; c < N; ++c) {
        const double* column = Psi + static_cast<std::size_t>(c) * M;
        double X = gridinfo[0] + gridinfo[4];
        for (int r = 0; r < M; ++r, X += spacing.row) {
            if (!isInside(column[r]))
                continue;
            double H = columnCoordinate - gridinfo[6];
            for (int k = 0; k < S; ++k) {
                const double K = kernel(X, H);
                gcalc[k] += K * rho * X;
                gcalc[S + k] += K * rho * H;
                H -= spacing.column;
            }
        }
        columnCoordinate += spacing.column;
    }
    scale(gcalc, S, normalisationOf(spacing));
    return 0;
}

int GravCalc2D::GravCalc_LS(const int* gridSz, const double* Psi, const double* rhos,
                            const double* gridinfo, const double* cacheRinv3, double* gcalc)
{
    const int M = gridSz[0], N = gridSz[1], S = gridSz[2];
    const GridSpacing spacing = spacingOf(gridSz, gridinfo);
    const double inverseColumnSpacing = 1.0 / spacing.column;
    const double rho = rhos[1];
    double columnCoordinate = gridinfo[2];
    for (int c = 0; c < N; ++c) {
        const double* column = Psi + static_cast<std::size_t>(c) * M;
        double X = gridinfo[0] + gridinfo[4];
        for (int r = 0; r < M; ++r, X += spacing.row) {
            if (!isInside(column[r]))
                continue;
            double H = columnCoordinate - gridinfo[6];
            const int l = GravCalc2D::cacheColumnOffset(H, inverseColumnSpacing);
            for (int k = 0; k < S; ++k) {
                const std::size_t cacheColumn = static_cast<std::size_t>(std::abs(l - k));
                const double v = cacheRinv3[r + cacheColumn * M] * rho;
                gcalc[k] += v * X;
                gcalc[S + k] += v * H;
                H -= spacing.column;
            }
        }
        columnCoordinate += spacing.column;
    }
    scale(gcalc, S, normalisationOf(spacing));
    return 0;
}

int GravCalc2D::GravCalc_LSCache(const int* gridSz, const double* Psi, const double* rhos,
                                 const double* gridinfo, double* gcalc)
{
    int cacheSz[2];
    determineCacheSz(gridSz, gridinfo, cacheSz);
    // Never fewer columns than the sum reads, whatever gridinfo[7] holds.
    cacheSz[1] = std::max(cacheSz[1], cacheColumnsRead(gridSz, gridinfo));
    std::vector<double> cache(static_cast<std::size_t>(cacheSz[0]) * cacheSz[1]);
    helperPrecomputeRinv3(gridSz, gridinfo, cacheSz, cache.data());
    return GravCalc_LS(gridSz, Psi, rhos, gridinfo, cache.data(), gcalc);
}

int GravCalc2D::GravCalc_LSarr(const int* gridSz, const double* Psi, const double* rhos,
                               const double* gridinfo, double* gcalc)
{
    const int M = gridSz[0], N = gridSz[1], S = gridSz[2];
    const GridSpacing spacing = spacingOf(gridSz, gridinfo);
    const double rho = rhos[1];
    double stationCoordinate = gridinfo[6];
    for (int k = 0; k < S; ++k) {
        double H = gridinfo[2] - stationCoordinate;
        for (int c = 0; c < N; ++c) {
            const double* column = Psi + static_cast<std::size_t>(c) * M;
            double X = gridinfo[0] + gridinfo[4];
            for (int r = 0; r < M; ++r, X += spacing.row) {
                if (!isInside(column[r]))
                    continue;
                const double K = kernel(X, H);
                gcalc[k] += K * rho * X;
                gcalc[S + k] += K * rho * H;
            }
            H += spacing.column;
        }
        stationCoordinate += spacing.column;
    }
    scale(gcalc, S, normalisationOf(spacing));
    return 0;
}

int GravCalc2D::GravCalc_LSarr(const int* gridSz, const double* Psi, const double* rhos,
                               const double* gridinfo, const double* cacheRinv3, double* gcalc)
{
    const int M = gridSz[0], N = gridSz[1], S = gridSz[2];
    const GridSpacing spacing = spacingOf(gridSz, gridinfo);
    const double inverseColumnSpacing = 1.0 / spacing.column;
    const double rho = rhos[1];
    double stationCoordinate = gridinfo[6];
    for (int k = 0; k < S; ++k) {
        double H = gridinfo[2] - stationCoordinate;
        for (int c = 0; c < N; ++c) {
            const double* column = Psi + static_cast<std::size_t>(c) * M;
            // The actual distance in spacings, rounded halves up.
            const std::size_t l =
                static_cast<std::size_t>(static_cast<int>(std::fabs(H * inverseColumnSpacing) + 0.5));
            const double* cacheColumn = cacheRinv3 + l * M;
            double X = gridinfo[0] + gridinfo[4];
            for (int r = 0; r < M; ++r, X += spacing.row) {
                if (!isInside(column[r]))
                    continue;
                const double v = cacheColumn[r] * rho;
                gcalc[k] += v * X;
                gcalc[S + k] += v * H;
            }
            H += spacing.column;
        }
        stationCoordinate += spacing.column;
    }
    scale(gcalc, S, normalisationOf(spacing));
    return 0;
}

int GravCalc2D::GravCalc_LSarrCache(const int* gridSz, const double* Psi, const double* rhos,
                                    const double* gridinfo, double* gcalc)
{
    int cacheSz[2];
    determineCacheSz(gridSz, gridinfo, cacheSz);
    std::vector<double> cache(static_cast<std::size_t>(cacheSz[0]) * cacheSz[1]);
    helperPrecomputeRinv3(gridSz, gridinfo, cacheSz, cache.data());
    return GravCalc_LSarr(gridSz, Psi, rhos, gridinfo, cache.data(), gcalc);
}

int GravCalc2D::GravCalcTranslate(const int* gridSz, const double* Psi, const double* rhos,
                                  const double* gridinfo, double* gcalc)
{
    const int M = gridSz[0], N = gridSz[1], S = gridSz[2];
    const GridSpacing spacing = spacingOf(gridSz, gridinfo);
    const double rho = rhos[1];
    auto inside = [&](int r, int c) { return isInside(Psi[r + static_cast<std::size_t>(c) * M]); };
    double X = gridinfo[0] + gridinfo[4];
    for (int r = 0; r < M; ++r, X += spacing.row) {
        double G = gridinfo[2] - gridinfo[6];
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
            G -= spacing.column;
        }
    }
    scale(gcalc, S, normalisationOf(spacing));
    return 0;
}

int GravCalc2D::updateGravCalc_NB(const double* prevValues, const std::vector<int>& changedList,
                                  const int* gridSz, const double* Psi, const double* rhos,
                                  const double* gridinfo, double* gcalc)
{
    const int M = gridSz[0], S = gridSz[2];
    const GridSpacing spacing = spacingOf(gridSz, gridinfo);
    const double normalisation = normalisationOf(spacing);
    std::copy(prevValues, prevValues + 2 * static_cast<std::size_t>(std::max(S, 0)), gcalc);
    for (const int i : changedList) {
        const int r = i % M;
        const int c = i / M;
        const double X = (gridinfo[0] + r * spacing.row) + gridinfo[4];
        double H = (gridinfo[2] + c * spacing.column) - gridinfo[6];
        // prevValues is already normalised, so each term is scaled here.
        const double densityChange = isInside(Psi[i]) ? rhos[1] - rhos[0] : rhos[0] - rhos[1];
        const double weight = densityChange * normalisation;
        for (int k = 0; k < S; ++k) {
            const double t = kernel(X, H) * weight;
            gcalc[k] += t * X;
            gcalc[S + k] += t * H;
            H -= spacing.column;
        }
    }
    return 0;
}

int GravCalc2D::updateGravCalc_NB(const double* prevValues, const std::vector<int>& changedList,
                                  const int* gridSz, const double* Psi, const double* rhos,
                                  const double* gridinfo, const double* /*cacheRinv3*/,
                                  double* gcalc)
{
    return updateGravCalc_NB(prevValues, changedList, gridSz, Psi, rhos, gridinfo, gcalc);
}
