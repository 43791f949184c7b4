// sectionGravity.cpp - the section model summed over column runs, the incremental update,
// and the choice between the run sums and the lattice transform.
// A run of cells of one column with one weight is one rectangle, so a body costs per
// station the number of its runs (about its boundary length), not its area. Each station
// is summed by one worker in a fixed order: results never depend on the thread count.
#include "sectionGravity.h"

#include "lsgravError.h"
#include "pairKernels.h"
#include "parallelFor.h"
#include "rectangleIntegrals.h"
#include "sectionPieces.h"
#include "workers.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <vector>

namespace lsgrav::gravity {
namespace {

using detail::Piece;

// Stations summed together: one worker's block, the lanes of the vectorised loops.
constexpr std::size_t blockStations = 16;
// Piece-station pairs that pay for one more thread.
constexpr double pairsPerThread = 2.0e4;

// gz and gx of a rectangle with the given station-relative extents, unit contrast, mGal.
Attraction rectangleAttraction(const detail::CentredRectangle& rectangle, double halfStrike)
{
    // The integral weights by c, so with a = x and c = z it gives gz; exchanging the axes gives gx
    // from the same routine.
    return {kernels::unitScale * detail::sectionIntegral(rectangle, halfStrike),
            kernels::unitScale * detail::sectionIntegral(rectangle.transposed(), halfStrike)};
}

// One block of stations (the last one padded with its last station) and its sums.
struct StationBlock {
    double x[blockStations], z[blockStations];
    // Sums of piece weight times attraction, without the contrast; addPieces multiplies that in
    // once when it copies them out.
    double gz[blockStations] = {}, gx[blockStations] = {};
    double scalar[blockStations];                       // 1 where the pair takes the scalar closed form
    double termZ[blockStations], termX[blockStations];  // one piece's attractions
    // Number of real stations in the block. Lanes from count on are computed like the others, but
    // their sums are never copied out.
    std::size_t count;

    // Needs first < stations.count: with no station left, count would be 0 and count - 1 would
    // wrap around.
    StationBlock(const Stations& stations, std::size_t first)
        : count(std::min(blockStations, stations.count - first))
    {
        for (std::size_t i = 0; i < blockStations; ++i) {
            // Past the end the last station is repeated, which keeps the lane loops at a fixed
            // length without reading outside the arrays. With 20 stations the second block has
            // first = 16 and count = 4, and lanes 4 to 15 all hold station 19.
            const std::size_t s = first + std::min(i, count - 1);
            x[i] = stations.x[s];
            z[i] = stations.z[s];
        }
    }

    // The flagged pairs of the piece by columnRunAttraction, exact.
    void addScalar(const Section& section, double strike, const Piece& piece)
    {
        if (!kernels::anySet(scalar, blockStations)) return;
        // Stops at count, not blockStations: an exact evaluation for a padding lane would be
        // thrown away.
        for (std::size_t i = 0; i < count; ++i) {
            if (scalar[i] == 0.0) continue;
            const Attraction a =
                columnRunAttraction(section, strike, piece.column, piece.firstRow, piece.lastRow, x[i], z[i]);
            gz[i] += piece.weight * a.gz;
            gx[i] += piece.weight * a.gx;
        }
    }
};

// The 2-D sums of the pieces over the block, each piece's term added to each station's
// sums in the order of the pieces, whatever the vector unit.
LSGRAV_VECTOR_TARGETS
void planeBlock(const Section& section, const std::vector<Piece>& pieces, CellKernel kernel, StationBlock& b)
{
    // Halving infinity leaves it infinite, so the scalar fallback also ends in the plane form and
    // agrees with the vector loop.
    const double inf = std::numeric_limits<double>::infinity();
    for (const Piece& piece : pieces) {
        if (kernel == CellKernel::farField) {
            for (std::size_t i = 0; i < blockStations; ++i) {
                const kernels::Offsets o =
                    kernels::runOffsets(section, piece.column, piece.firstRow, piece.lastRow, b.x[i], b.z[i]);
                double gz, gx;
                const bool far = kernels::farField(o, section.dx, gz, gx);
                // A station too near for the far form adds 0 here and is flagged, so addScalar
                // supplies its whole term before the next piece starts. gz and gx are read only
                // where farField returned true.
                b.scalar[i] = far ? 0.0 : 1.0;
                b.gz[i] += piece.weight * (far ? gz : 0.0);
                b.gx[i] += piece.weight * (far ? gx : 0.0);
            }
        } else {
            for (std::size_t i = 0; i < blockStations; ++i) {
                const kernels::Offsets o =
                    kernels::runOffsets(section, piece.column, piece.firstRow, piece.lastRow, b.x[i], b.z[i]);
                double scalarNeeded = 0.0;
                kernels::exactPlaneAttraction(o, section.dx, b.termZ[i], b.termX[i], scalarNeeded);
                b.scalar[i] = scalarNeeded;
            }
            for (std::size_t i = 0; i < blockStations; ++i) {
                // The term of a flagged lane is selected away, not multiplied by 0, so even a
                // non-finite value there cannot reach the sum. addScalar then adds the exact term
                // in its place.
                b.gz[i] += piece.weight * (b.scalar[i] != 0.0 ? 0.0 : b.termZ[i]);
                b.gx[i] += piece.weight * (b.scalar[i] != 0.0 ? 0.0 : b.termX[i]);
            }
        }
        // Has to run inside the piece loop, because the next piece overwrites the flags.
        b.addScalar(section, inf, piece);
    }
}

// The same with a finite strike, by the exact prism form (the far-field form is 2-D only).
LSGRAV_VECTOR_TARGETS
void prismBlock(const Section& section, double strike, const std::vector<Piece>& pieces, StationBlock& b)
{
    // The prism kernels take the half length b, while addScalar below gets the full strike, since
    // columnRunAttraction halves it itself.
    const double halfStrike = 0.5 * strike;
    for (const Piece& piece : pieces) {
        for (std::size_t i = 0; i < blockStations; ++i) {
            const kernels::Offsets o =
                kernels::runOffsets(section, piece.column, piece.firstRow, piece.lastRow, b.x[i], b.z[i]);
            double scalarNeeded = 0.0;
            b.termZ[i] = kernels::exactPrismComponent<true>(o, section.dx, halfStrike, scalarNeeded);
            b.scalar[i] = scalarNeeded;
        }
        for (std::size_t i = 0; i < blockStations; ++i) {
            const kernels::Offsets o =
                kernels::runOffsets(section, piece.column, piece.firstRow, piece.lastRow, b.x[i], b.z[i]);
            // The flag from the gz pass goes in as the starting value; starting from 0 again would
            // forget a lane that only gz had flagged.
            double scalarNeeded = b.scalar[i];
            b.termX[i] = kernels::exactPrismComponent<false>(o, section.dx, halfStrike, scalarNeeded);
            b.scalar[i] = scalarNeeded;
        }
        for (std::size_t i = 0; i < blockStations; ++i) {
            const kernels::Offsets o =
                kernels::runOffsets(section, piece.column, piece.firstRow, piece.lastRow, b.x[i], b.z[i]);
            const bool scalar = kernels::prismNeedsScalar(o, section.dx, halfStrike, b.termZ[i], b.termX[i]);
            // This check can raise a flag but never clears one set by the two passes above.
            b.scalar[i] = scalar ? 1.0 : b.scalar[i];
        }
        for (std::size_t i = 0; i < blockStations; ++i) {
            // One flag covers both components: if either needs the scalar form, both terms are
            // dropped here and addScalar adds both.
            b.gz[i] += piece.weight * (b.scalar[i] != 0.0 ? 0.0 : b.termZ[i]);
            b.gx[i] += piece.weight * (b.scalar[i] != 0.0 ? 0.0 : b.termX[i]);
        }
        b.addScalar(section, strike, piece);
    }
}

// Sum over the pieces of weight * attraction at each station, times factor, added to g.
void addPieces(const Section& section, double strike, const std::vector<Piece>& pieces, double factor,
               const Stations& stations, double* g, int threads, CellKernel kernel)
{
    const std::size_t S = stations.count;
    if (S == 0 || pieces.empty()) return;
    // Rounded up, so a partial block counts: 33 stations give (33 + 15) / 16 = 3 blocks.
    const std::size_t blocks = (S + blockStations - 1) / blockStations;
    // Multiplied as doubles, so a large model with many stations cannot overflow an integer
    // product.
    const double pairs = static_cast<double>(pieces.size()) * static_cast<double>(S);
    const int workers = parallel::workersFor(pairs, pairsPerThread, blocks, threads);
    // Each block writes only the entries of its own stations in g, so the workers need no lock.
    // The body is noexcept, as parallelFor demands.
    parallel::parallelFor(blocks, workers, [&](int, std::size_t block) noexcept {
        const std::size_t first = block * blockStations;
        StationBlock b(stations, first);
        if (std::isinf(strike))
            planeBlock(section, pieces, kernel, b);
        else
            prismBlock(section, strike, pieces, b);
        // g holds gz in [0, S) and gx in [S, 2S). Copying the padding lanes too would spill over:
        // with 20 stations, lane 4 of the second block would add its gz to g[20], which is the gx
        // of station 0.
        for (std::size_t i = 0; i < b.count; ++i) {
            g[first + i] += factor * b.gz[i];
            g[S + first + i] += factor * b.gx[i];
        }
    });
}

}  // namespace

// Both rows are inclusive, and the run is treated as one rectangle. The far form is tried only for
// an infinite strike; if it is not asked for or declines the offsets, the closed-form path below
// gives the result.
Attraction columnRunAttraction(const Section& section, double strike, int column, int firstRow, int lastRow,
                               double x, double z, CellKernel kernel)
{
    const kernels::Offsets o = kernels::runOffsets(section, column, firstRow, lastRow, x, z);
    Attraction far;
    if (kernel == CellKernel::farField && std::isinf(strike) &&
        kernels::farField(o, section.dx, far.gz, far.gx))
        return far;
    // The braces follow CentredRectangle's order: a centre, a half side, c centre, c half side,
    // with a along x and c along z.
    return rectangleAttraction({o.centre, 0.5 * section.dx, o.zCentre, o.zHalf}, 0.5 * strike);
}

// A cell is a run whose first and last row are the same. Note that row comes before column here,
// but after it in columnRunAttraction.
Attraction cellAttraction(const Section& section, double strike, int row, int column, double x, double z,
                          CellKernel kernel)
{
    return columnRunAttraction(section, strike, column, row, row, x, z, kernel);
}

// Attraction of a strip of width extendTo that starts at the outer edge of the first column (side
// = -1) or the last column (side = 1) and runs away from the section. zBottom must be the larger
// z, or the half height turns negative.
Attraction edgeStripAttraction(const Section& section, double strike, double extendTo, int side, double zTop,
                               double zBottom, double x, double z)
{
    // x0 is the centre of the first column, so the edges lie half a cell further out. With x0 = 0,
    // dx = 10 and 5 columns they are at -5 and 45; extendTo = 100 then puts the strip centres at
    // -55 and 95, before x is subtracted.
    const double outer =
        side < 0 ? section.x0 - 0.5 * section.dx : section.x0 + (section.columns - 0.5) * section.dx;
    const double centre = (outer + side * 0.5 * extendTo) - x;
    return rectangleAttraction({centre, 0.5 * extendTo, 0.5 * (zTop + zBottom) - z, 0.5 * (zBottom - zTop)},
                               0.5 * strike);
}

namespace {

// The cell indices (>= 0) in increasing order: a radix sort by 11 bits at a time.
std::vector<int> sortedCells(const int* cells, std::size_t count)
{
    constexpr int digitBits = 11;
    constexpr unsigned digitMask = (1u << digitBits) - 1;
    std::vector<int> sorted(cells, cells + count), other(count);
    // One slot more than the 2048 digit values, because the counts are stored one place up.
    std::vector<std::size_t> start(digitMask + 2);
    // Three passes, at shifts 0, 11 and 22, cover the 31 value bits of a non-negative int.
    // Negative indices would not sort correctly.
    for (int shift = 0; shift < 31; shift += digitBits) {
        std::fill(start.begin(), start.end(), 0);
        for (int k : sorted) ++start[((static_cast<unsigned>(k) >> shift) & digitMask) + 1];
        // After this running sum start[d] is the number of keys with a digit below d, hence the
        // first output position for d. For digits 5, 3, 5 it gives start[3] = 0 and start[5] = 1,
        // so the 3 goes to position 0 and the 5s to 1 and 2.
        for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
        // Keys with equal digits keep their order, which the later passes rely on: they must not
        // disturb the order already reached by the lower digits.
        for (int k : sorted) other[start[(static_cast<unsigned>(k) >> shift) & digitMask]++] = k;
        sorted.swap(other);
    }
    return sorted;
}

}  // namespace

namespace detail {

// Psi is stored column by column, so the cell at row r and column c is Psi[c * rows + r]. The
// pieces come out by increasing column, then row, whatever the thread count.
std::vector<Piece> coveragePieces(const Section& section, const double* Psi, Coverage coverage, int threads)
{
    // The columns in ranges on the pool, each range's runs joined in column order.
    constexpr std::size_t columnsPerRange = 16;
    const std::size_t M = static_cast<std::size_t>(section.rows);
    const std::size_t N = static_cast<std::size_t>(std::max(section.columns, 0));
    // Each range fills a vector of its own, so workers share nothing but the failure pointer. 40
    // columns make 3 ranges, the last with columns 32 to 39.
    std::vector<std::vector<Piece>> ranges((N + columnsPerRange - 1) / columnsPerRange);
    std::exception_ptr failure;
    std::mutex failureMutex;
    const int workers = parallel::workersFor(static_cast<double>(M) * N, 8.0 * parallel::evaluationsPerWorker,
                                             ranges.size(), threads);
    parallel::parallelFor(ranges.size(), workers, [&](int, std::size_t range) noexcept {
        try {
            std::vector<Piece>& pieces = ranges[range];
            const std::size_t last = std::min(N, (range + 1) * columnsPerRange);
            for (std::size_t c = range * columnsPerRange; c < last; ++c) {
                const double* column = Psi + c * M;
                int r = 0;
                while (r < section.rows) {
                    // Empty cells are skipped, a partly covered cell becomes a piece by itself,
                    // and neighbouring full cells merge. Coverages 0, 0.3, 1, 1, 1, 0.6 give three
                    // pieces: row 1 with 0.3, rows 2 to 4 with 1, and row 5 with 0.6.
                    const double f = coverageOf(column[r], coverage);
                    if (f == 0.0) {
                        ++r;
                    } else if (f < 1.0) {
                        pieces.push_back({static_cast<int>(c), r, r, f});
                        ++r;
                    } else {
                        const int first = r;
                        while (r < section.rows && coverageOf(column[r], coverage) == 1.0) ++r;
                        pieces.push_back({static_cast<int>(c), first, r - 1, 1.0});
                    }
                }
            }
        } catch (...) {
            // push_back may run out of memory, and an exception leaving this noexcept body would
            // end the program. It is kept instead and rethrown on the calling thread; if several
            // ranges fail, the last one stored wins.
            const std::lock_guard<std::mutex> lock(failureMutex);
            failure = std::current_exception();
        }
    });
    // No lock is needed here, since parallelFor has joined its threads.
    if (failure) std::rethrow_exception(failure);
    std::size_t count = 0;
    for (const std::vector<Piece>& pieces : ranges) count += pieces.size();
    std::vector<Piece> pieces;
    pieces.reserve(count);
    for (const std::vector<Piece>& range : ranges) pieces.insert(pieces.end(), range.begin(), range.end());
    return pieces;
}

// Turns a list of changed cells into pieces weighted by new minus old coverage, so that adding
// their gravity moves a result from oldPsi to newPsi. The list may be unsorted and may repeat
// cells; both arrays are indexed by the full cell index.
std::vector<Piece> changePieces(const Section& section, Coverage coverage, const int* cells,
                                std::size_t count, const double* oldPsi, const double* newPsi)
{
    std::vector<int> sorted = sortedCells(cells, count);
    // A cell listed twice would otherwise add its change twice.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<Piece> pieces;
    for (const int k : sorted) {
        const double w = coverageOf(newPsi[k], coverage) - coverageOf(oldPsi[k], coverage);
        if (w == 0.0) continue;
        // Column-major index: with 100 rows, cell 250 is row 50 of column 2. If cells 250, 251 and
        // 252 all go from coverage 0 to 1, they end up as one piece, rows 50 to 52 with weight 1.
        const int r = k % section.rows, c = k / section.rows;
        // The cell below the last piece's run in its column with the same weight: extend.
        if (!pieces.empty()) {
            Piece& last = pieces.back();
            // The column has to be compared as well, since the next changed cell may lie one row
            // lower but in a later column. Weights must be exactly equal, because the piece
            // carries a single one.
            if (last.column == c && last.lastRow == r - 1 && last.weight == w) {
                last.lastRow = r;
                continue;
            }
        }
        pieces.push_back({c, r, r, w});
    }
    return pieces;
}

// Adds to g without clearing it. The pieces carry coverage only, so the density contrast enters
// here as the common factor.
void addPieceGravity(const SectionModel& model, const std::vector<Piece>& pieces, const Stations& stations,
                     double* g, int threads, CellKernel kernel)
{
    addPieces(model.section, model.strike, pieces, model.contrast, stations, g, threads, kernel);
}

void addEdgeStrips(const SectionModel& model, const std::vector<Piece>& pieces, const Stations& stations,
                   double* g, int threads)
{
    if (model.edges != Edges::extend) return;
    const Section& section = model.section;
    struct Strip {
        int side;
        double top, bottom, weight;
    };
    std::vector<Strip> strips;
    for (const Piece& piece : pieces) {
        // z0 is the centre of row 0, so a run reaches half a cell beyond its end rows. With z0 = 5
        // and dz = 10, rows 2 to 4 span z = 20 to 50.
        const double top = section.z0 + (piece.firstRow - 0.5) * section.dz;
        const double bottom = section.z0 + (piece.lastRow + 0.5) * section.dz;
        // Two separate tests, not an else: in a section of one column the same piece extends to
        // both sides.
        if (piece.column == 0) strips.push_back({-1, top, bottom, piece.weight});
        if (piece.column == section.columns - 1) strips.push_back({1, top, bottom, piece.weight});
    }
    const std::size_t S = stations.count;
    if (strips.empty() || S == 0) return;
    const double pairs = static_cast<double>(strips.size()) * static_cast<double>(S);
    const int workers = parallel::workersFor(pairs, pairsPerThread, S, threads);
    // Here the items are single stations, not blocks. One worker sums all strips of a station in
    // list order, so the result does not depend on the thread count.
    parallel::parallelFor(S, workers, [&](int, std::size_t s) noexcept {
        double gz = 0.0, gx = 0.0;
        for (const Strip& strip : strips) {
            const Attraction a = edgeStripAttraction(section, model.strike, model.extendTo, strip.side,
                                                     strip.top, strip.bottom, stations.x[s], stations.z[s]);
            gz += strip.weight * a.gz;
            gx += strip.weight * a.gx;
        }
        g[s] += model.contrast * gz;
        g[S + s] += model.contrast * gx;
    });
}

std::vector<Piece> edgeColumnPieces(const Section& section, const double* Psi, Coverage coverage)
{
    std::vector<Piece> pieces;
    const std::size_t M = static_cast<std::size_t>(section.rows);
    // A one-column copy of the section lets coveragePieces scan just the column that Psi + c * M
    // points to.
    Section column = section;
    column.columns = 1;
    const int last = section.columns - 1;
    // Visits the first and the last column. With a single column last is 0, and the step of at
    // least 1 ends the loop after one visit; a step of 0 would never end it.
    for (int c = 0; c <= last; c += std::max(last, 1))
        for (Piece piece : coveragePieces(column, Psi + c * M, coverage)) {
            // The scan numbered its only column 0; addEdgeStrips needs the real index to tell the
            // left side from the right.
            piece.column = c;
            pieces.push_back(piece);
        }
    return pieces;
}

}  // namespace detail

void sectionGravity(const SectionModel& model, const double* Psi, const Stations& stations, double* g,
                    const ComputeOptions& options)
{
    // The piece and strip sums below add to g, so it must start from zero; both the gz and the gx
    // half are cleared.
    std::fill(g, g + 2 * stations.count, 0.0);
    if (options.summation == Summation::lattice) {
        if (!stationsOnLattice(model.section, stations))
            throw lsgrav::ArgumentError(lsgrav::ArgumentKind::value, "badStations",
                                        "the stations are not on the column lattice at one height");
        detail::latticeGravity(model, Psi, stations, g, options);
    } else {
        // Built before the method is chosen, because the number of pieces is what latticeCheaper
        // weighs against the transform.
        const std::vector<Piece> pieces =
            detail::coveragePieces(model.section, Psi, model.coverage, options.threads);
        if (options.summation == Summation::automatic && stationsOnLattice(model.section, stations) &&
            detail::latticeCheaper(model, pieces.size(), stations, options))
            detail::latticeGravity(model, Psi, stations, g, options);
        else
            detail::addPieceGravity(model, pieces, stations, g, options.threads);
    }
    // Runs after either method, from the two outer columns only; addEdgeStrips returns at once
    // unless the model extends its edges.
    detail::addEdgeStrips(model, detail::edgeColumnPieces(model.section, Psi, model.coverage), stations, g,
                          options.threads);
}

// g must already hold the gravity of oldPsi for the same model and stations; only the difference
// is added. A cell that changed but is not listed in cells is missed.
void sectionGravityUpdate(const SectionModel& model, const int* cells, std::size_t count,
                          const double* oldPsi, const double* newPsi, const Stations& stations, double* g,
                          int threads, CellKernel kernel)
{
    const std::vector<Piece> pieces =
        detail::changePieces(model.section, model.coverage, cells, count, oldPsi, newPsi);
    detail::addPieceGravity(model, pieces, stations, g, threads, kernel);
    // The change pieces serve for the strips too: those in the first or last column bring their
    // weight along, and the others are ignored.
    detail::addEdgeStrips(model, pieces, stations, g, threads);
}

}  // namespace lsgrav::gravity
