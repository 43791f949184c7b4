// sectionGravity.cpp - the section model summed over column runs, the incremental update,
// and the choice between the run sums and the lattice transform.
// A run of cells of one column with one weight is one rectangle, so a body costs per
// station the number of its runs (about its boundary length), not its area. Each station
// is summed by one worker in a fixed order: results never depend on the thread count.
#include "sectionGravity.h"

#include "parallelFor.h"
#include "rectangleIntegrals.h"
#include "sectionPieces.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace lsgrav::gravity {
namespace {

using detail::Piece;

// Stations handed to a worker at a time, and the piece-station pairs (about 0.1 us each)
// that pay for one more thread.
constexpr std::size_t stationsPerChunk = 8;
constexpr double pairsPerThread = 2.0e4;

// gz and gx of a rectangle with the given station-relative extents, unit contrast, mGal.
Attraction rectangleAttraction(double x1, double x2, double z1, double z2, double halfStrike)
{
    const double scale = 2.0 * newtonConstant * milligalPerSI;
    return {scale * detail::sectionIntegral(x1, x2, z1, z2, halfStrike),
            scale * detail::sectionIntegral(z1, z2, x1, x2, halfStrike)};
}

// The 2-D attraction of a width x height rectangle of unit contrast far from the station, from
// the mean of the line-mass field over it: with w = ux + i uz the offset of its centre from
// the station, gx + i gz = 2 G A (1 / conj(w) + (width^2 - height^2) / (12 conj(w)^3)), the
// second term from the rectangle's second moments. The rest falls like (d / r)^4, d the
// diagonal: beyond 6 diagonals it is below 1e-5 of the attraction (9e-6 measured for a run
// of aspect 20, 4e-6 for a cell of aspect 2.5).
bool farFieldAttraction(double ux, double uz, double width, double height, Attraction& a)
{
    constexpr double farDiagonals = 6.0;
    const double r2 = ux * ux + uz * uz;
    if (!(r2 > farDiagonals * farDiagonals * (width * width + height * height))) return false;
    const double scale = 2.0 * newtonConstant * milligalPerSI * width * height;
    const double moment = (width * width - height * height) / 12.0;
    const double q = 1.0 / r2;
    const double re = ux * q, im = uz * q;  // 1 / conj(w)
    a = {scale * (im + moment * (3.0 * re * re * im - im * im * im)),
         scale * (re + moment * (re * re * re - 3.0 * re * im * im))};
    return true;
}

// Sum over the pieces of weight * attraction at each station, times factor, added to g.
void addPieces(const Section& section, double strike, const std::vector<Piece>& pieces, double factor,
               const Stations& stations, double* g, int threads, CellKernel kernel)
{
    const std::size_t S = stations.count;
    if (S == 0 || pieces.empty()) return;
    const std::size_t chunks = (S + stationsPerChunk - 1) / stationsPerChunk;
    const double pairs = static_cast<double>(pieces.size()) * static_cast<double>(S);
    const double workerLimit =
        static_cast<double>(std::min<std::size_t>(chunks, static_cast<std::size_t>(std::max(threads, 1))));
    const int workers = static_cast<int>(std::clamp(std::floor(pairs / pairsPerThread), 1.0, workerLimit));
    lsgrav::detail::parallelFor(chunks, workers, [&](int, std::size_t chunk) noexcept {
        const std::size_t end = std::min(S, (chunk + 1) * stationsPerChunk);
        for (std::size_t s = chunk * stationsPerChunk; s < end; ++s) {
            double gz = 0.0, gx = 0.0;
            for (const Piece& piece : pieces) {
                const Attraction a = columnRunAttraction(section, strike, piece.column, piece.firstRow,
                                                         piece.lastRow, stations.x[s], stations.z[s], kernel);
                gz += piece.weight * a.gz;
                gx += piece.weight * a.gx;
            }
            g[s] += factor * gz;
            g[S + s] += factor * gx;
        }
    });
}

}  // namespace

double coverageOf(double psi, Coverage coverage)
{
    if (coverage == Coverage::binary) return psi <= 0.0 ? 1.0 : 0.0;
    return std::min(1.0, std::max(0.0, 0.5 - psi));
}

Attraction columnRunAttraction(const Section& section, double strike, int column, int firstRow, int lastRow,
                               double x, double z, CellKernel kernel)
{
    const double centre = (section.x0 + column * section.dx) - x;
    const double z1 = (section.z0 + firstRow * section.dz - z) - 0.5 * section.dz;
    const double z2 = (section.z0 + lastRow * section.dz - z) + 0.5 * section.dz;
    Attraction far;
    if (kernel == CellKernel::farField && std::isinf(strike) &&
        farFieldAttraction(centre, 0.5 * (z1 + z2), section.dx, z2 - z1, far))
        return far;
    return rectangleAttraction(centre - 0.5 * section.dx, centre + 0.5 * section.dx, z1, z2, 0.5 * strike);
}

Attraction cellAttraction(const Section& section, double strike, int row, int column, double x, double z,
                          CellKernel kernel)
{
    return columnRunAttraction(section, strike, column, row, row, x, z, kernel);
}

namespace detail {

std::vector<Piece> coveragePieces(const Section& section, const double* Psi, Coverage coverage)
{
    std::vector<Piece> pieces;
    const std::size_t M = static_cast<std::size_t>(section.rows);
    for (int c = 0; c < section.columns; ++c) {
        const double* column = Psi + c * M;
        int r = 0;
        while (r < section.rows) {
            const double f = coverageOf(column[r], coverage);
            if (f == 0.0) {
                ++r;
            } else if (f < 1.0) {
                pieces.push_back({c, r, r, f});
                ++r;
            } else {
                const int first = r;
                while (r < section.rows && coverageOf(column[r], coverage) == 1.0) ++r;
                pieces.push_back({c, first, r - 1, 1.0});
            }
        }
    }
    return pieces;
}

std::vector<Piece> changePieces(const Section& section, Coverage coverage, const int* cells,
                                std::size_t count, const double* oldPsi, const double* newPsi)
{
    std::vector<int> sorted(cells, cells + count);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<Piece> pieces;
    for (const int k : sorted) {
        const double w = coverageOf(newPsi[k], coverage) - coverageOf(oldPsi[k], coverage);
        if (w == 0.0) continue;
        const int r = k % section.rows, c = k / section.rows;
        // The cell below the last piece's run in its column with the same weight: extend.
        if (!pieces.empty()) {
            Piece& last = pieces.back();
            if (last.column == c && last.lastRow == r - 1 && last.weight == w) {
                last.lastRow = r;
                continue;
            }
        }
        pieces.push_back({c, r, r, w});
    }
    return pieces;
}

void addPieceGravity(const SectionModel& model, const std::vector<Piece>& pieces, const Stations& stations,
                     double* g, int threads, CellKernel kernel)
{
    addPieces(model.section, model.strike, pieces, model.contrast, stations, g, threads, kernel);
}

}  // namespace detail

void sectionGravity(const SectionModel& model, const double* Psi, const Stations& stations, double* g,
                    const ComputeOptions& options)
{
    std::fill(g, g + 2 * stations.count, 0.0);
    if (options.summation == Summation::lattice) {
        if (!stationsOnLattice(model.section, stations))
            throw std::invalid_argument("the stations are not on the column lattice at one height");
        detail::latticeGravity(model, Psi, stations, g, options);
        return;
    }
    const std::vector<Piece> pieces = detail::coveragePieces(model.section, Psi, model.coverage);
    if (options.summation == Summation::automatic && stationsOnLattice(model.section, stations) &&
        detail::latticeCheaper(model, pieces.size(), stations, options)) {
        detail::latticeGravity(model, Psi, stations, g, options);
        return;
    }
    detail::addPieceGravity(model, pieces, stations, g, options.threads);
}

void sectionGravityUpdate(const SectionModel& model, const int* cells, std::size_t count,
                          const double* oldPsi, const double* newPsi, const Stations& stations, double* g,
                          int threads, CellKernel kernel)
{
    detail::addPieceGravity(model,
                            detail::changePieces(model.section, model.coverage, cells, count, oldPsi, newPsi),
                            stations, g, threads, kernel);
}

}  // namespace lsgrav::gravity
