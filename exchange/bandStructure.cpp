// bandStructure.cpp - the steps of reading a band structure, one per group of fields.
#include "bandStructure.h"

#include "parallelFor.h"
#include "workers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

static_assert(sizeof(int) == sizeof(std::int32_t), "int32 fields are copied into int lists");

namespace bandStructure {

bool hasField(NBstructForm form, int field)
{
    return field != dtField || form == NBstructForm::full;
}

namespace {

using arguments::ArrayView;

void require(bool holds, const char* text)
{
    if (!holds) throw lsgrav::ArgumentError(lsgrav::ArgumentKind::value, "badStructure", text);
}

// A real number held as a single element of any numeric class.
double realScalar(const ArrayView& a, const char* text)
{
    require(a.isNumeric() && !a.complex && !a.sparse && a.elements() == 1, text);
    return arguments::firstValue(a);
}

// Real int32 data with at least count values.
const std::int32_t* int32Values(const ArrayView& a, std::size_t count, const char* text)
{
    require(a.isRealInt32() && a.elements() >= count, text);
    return a.int32s();
}

// Real double data with at least count values.
const double* doubleValues(const ArrayView& a, std::size_t count, const char* text)
{
    require(a.isRealDouble() && a.elements() >= count, text);
    return a.doubles();
}

// bw is the value plus 0.5, truncated toward zero (2.5 -> 3, 2.49 -> 2, -0.7 -> 0).
int roundedBandWidth(double x)
{
    require(std::isfinite(x), "bw must be finite and not negative");
    const double rounded = std::trunc(x + 0.5);
    require(rounded >= 0.0, "bw must be finite and not negative");
    // headLocs holds bw+2 int32 entries, so bw+2 must be an int too.
    require(rounded <= static_cast<double>(std::numeric_limits<int>::max() - 2),
            "bw is too large for an int32 band");
    return static_cast<int>(rounded);
}

template <class Source, class Target>
void copyValues(const Source* from, std::size_t count, std::vector<Target>& to)
{
    to.resize(count);
    std::copy_n(from, count, to.begin());
}

// bw, alpha, dt and the layer starts headLocs, which bw sizes. headLocs is checked before
// initSetBW, so that no bw reserves more than the structure actually holds.
void readScalars(const FieldViews& fields, NBstructForm form, NBcont& band)
{
    const int width = roundedBandWidth(realScalar(fields.field[bwField], "bw must be a real numeric scalar"));
    const double alpha = realScalar(fields.field[alphaField], "alpha must be a real numeric scalar");
    const bool withDt = hasField(form, dtField);
    const double dt = withDt ? realScalar(fields.field[dtField], "dt must be a real numeric scalar") : 0.0;
    const std::size_t layerStarts = static_cast<std::size_t>(width) + 2;
    const std::int32_t* headLocs =
        int32Values(fields.field[headLocsField], layerStarts,
                    "headLocs must be a real int32 array with at least bw+2 entries");
    band.initSetBW(width);
    band.setAlpha(alpha);
    if (withDt) band.setdt(dt);
    // The setters refuse negative and NaN values; an infinite weight or step would turn
    // every band value of Psi into Inf or NaN.
    require(!std::isinf(band.alpha), "alpha must be finite");
    require(!std::isinf(band.dt), "dt must be finite");
    copyValues(headLocs, layerStarts, band.headLocs);
}

// indices, velExtInd and pertExt, with room for twice their length as the engine expects.
void readBandLists(const FieldViews& fields, NBcont& band)
{
    const ArrayView& indices = fields.field[indicesField];
    const std::size_t n = arguments::vectorLength(indices);
    const std::int32_t* indicesIn = int32Values(indices, n, "indices must be a real int32 vector");
    band.indices.reserve(2 * n);
    copyValues(indicesIn, n, band.indices);

    const std::vector<int>& starts = band.headLocs;
    require(starts[0] == 0 && std::is_sorted(starts.begin(), starts.end()) &&
                static_cast<std::size_t>(starts.back()) <= n,
            "headLocs must start at 0, never decrease and end within the length of indices");

    const std::int32_t* parentsIn = int32Values(
        fields.field[velExtIndField], n, "velExtInd must be a real int32 array at least as long as indices");
    band.velExtInd.reserve(2 * n);
    copyValues(parentsIn, n, band.velExtInd);
    for (int l = 1; l <= band.bw; ++l)
        for (int p = starts[l]; p < starts[l + 1]; ++p)
            require(band.velExtInd[p] >= starts[l - 1] && band.velExtInd[p] < starts[l],
                    "velExtInd entries of layers 1..bw must be band positions in the layer before");

    const ArrayView& pertExt = fields.field[pertExtField];
    const double* speeds = doubleValues(pertExt, 0, "pertExt must be a real double vector");
    if (!pertExt.isEmpty()) {
        const std::size_t P = arguments::vectorLength(pertExt);
        band.pertExt.reserve(2 * P);
        copyValues(speeds, P, band.pertExt);
    }
    band.bandDist.reserve(2 * n);
}

// K points [row col]: K rows of two columns, or K columns when there are exactly 2 rows.
void readCurvePoints(const FieldViews& fields, NBcont& band)
{
    const ArrayView& points = fields.field[curvePtsField];
    const std::size_t K = points.rows == 2 ? points.columns : points.rows;
    const double* values =
        doubleValues(points, 2 * K, "curvePts must be a real double K-by-2 matrix of [row col] points");
    if (K == 0) return;
    require(arguments::allFinite(values, 2 * K), "curvePts must hold finite values");
    band.curveRow.assign(values, values + K);
    band.curveCol.assign(values + K, values + 2 * K);
}

// Copies and tests go block by block: each block is copied with memcpy and then tested while
// it is still in the cache. A block of fixed length lets the tests vectorise.
constexpr std::size_t gridBlock = 4096;

// v * 0 is +-0 for a finite v and NaN for NaN and +-Inf: the bits of the products, ORed
// together, have every exponent bit set exactly when some value is not finite. (A test
// without branches, on whole words, so that it vectorises.)
constexpr std::uint64_t exponentBits = 0x7ff0000000000000ULL;

std::uint64_t nonFiniteIn(const double* values, std::size_t count)
{
    std::uint64_t found = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const double product = values[k] * 0.0;
        std::uint64_t bits;
        std::memcpy(&bits, &product, sizeof bits);
        found |= bits;
    }
    return (found & exponentBits) == exponentBits;
}

// Copies the grid; tells whether every value is finite.
bool copyFiniteGrid(const double* from, std::size_t count, double* to)
{
    std::uint64_t found = 0;
    std::size_t start = 0;
    for (; start + gridBlock <= count; start += gridBlock) {
        std::memcpy(to + start, from + start, gridBlock * sizeof(double));
        found |= nonFiniteIn(to + start, gridBlock);
    }
    std::memcpy(to + start, from + start, (count - start) * sizeof(double));
    found |= nonFiniteIn(to + start, count - start);
    return found == 0;
}

// Entries of a band map: how many are band positions, and whether any lies outside
// -1 .. bandSize-1 (q + 1, unsigned, lies in 0 .. bandSize exactly for those).
struct MapCensus {
    std::uint32_t positions = 0;
    std::uint32_t outOfRange = 0;
};

void countMapEntries(const int* map, std::size_t count, std::uint32_t bandSize, MapCensus& census)
{
    std::uint32_t positions = 0, outOfRange = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t shifted = static_cast<std::uint32_t>(map[k]) + 1u;
        positions += shifted > 0u;
        outOfRange |= shifted > bandSize;
    }
    census.positions += positions;
    census.outOfRange |= outOfRange;
}

// Copies the band map and counts its entries.
MapCensus copyBandMap(const std::int32_t* from, std::size_t count, std::uint32_t bandSize, int* to)
{
    MapCensus census;
    std::size_t start = 0;
    for (; start + gridBlock <= count; start += gridBlock) {
        std::memcpy(to + start, from + start, gridBlock * sizeof(int));
        countMapEntries(to + start, gridBlock, bandSize, census);
    }
    std::memcpy(to + start, from + start, (count - start) * sizeof(int));
    countMapEntries(to + start, count - start, bandSize, census);
    return census;
}

// What one stretch of the grids held: whether every Psi value was finite, and the census
// of its band map.
struct GridStretch {
    bool finite = true;
    MapCensus census;
};

GridStretch copyGridStretch(const ArrayView& psi, const ArrayView& map, std::size_t from, std::size_t to,
                            std::uint32_t bandSize, NBcont& band)
{
    GridStretch stretch;
    stretch.finite = copyFiniteGrid(psi.doubles() + from, to - from, band.Psi + from);
    stretch.census = copyBandMap(map.int32s() + from, to - from, bandSize, band.locNB + from);
    return stretch;
}

// A large grid is copied in stretches on several threads of the module's pool at once: the
// copy is bound by memory, and new pages (each of them zeroed by the system on first touch)
// fill faster from several cores. Each stretch is checked on its own and the stretches are
// combined in order, so the outcome does not depend on the thread count.
constexpr double pixelsPerCopyThread = double(std::size_t(1) << 19);
constexpr int copyThreadsAtMost = 8;  // beyond this the memory bus, not the cores, limits

GridStretch copyGrids(const ArrayView& psi, const ArrayView& map, std::uint32_t bandSize, NBcont& band)
{
    const std::size_t pixels = psi.elements();
    const int threads = lsgrav::parallel::workersFor(static_cast<double>(pixels), pixelsPerCopyThread,
                                                     copyThreadsAtMost, lsgrav::parallel::threadLimit());
    if (threads == 1) return copyGridStretch(psi, map, 0, pixels, bandSize, band);
    // Stretch s is [bounds[s], bounds[s+1]), its ends on whole blocks but the last.
    std::vector<std::size_t> bounds(static_cast<std::size_t>(threads) + 1, pixels);
    for (int s = 0; s < threads; ++s) bounds[s] = (pixels / threads * s) / gridBlock * gridBlock;
    std::vector<GridStretch> stretches(static_cast<std::size_t>(threads));
    lsgrav::parallel::parallelFor(stretches.size(), threads, [&](int, std::size_t s) noexcept {
        stretches[s] = copyGridStretch(psi, map, bounds[s], bounds[s + 1], bandSize, band);
    });

    GridStretch whole;
    for (const GridStretch& stretch : stretches) {
        whole.finite = whole.finite && stretch.finite;
        whole.census.positions += stretch.census.positions;
        whole.census.outOfRange |= stretch.census.outOfRange;
    }
    return whole;
}

// Psi and locNB: sized from Psi, copied once into grids from band.gridAllocator and checked
// in that copy.
void readGrids(const FieldViews& fields, NBcont& band)
{
    const ArrayView& psi = fields.field[PsiField];
    require(psi.isRealDouble() && psi.isMatrix(), "Psi must be a real double matrix");
    const std::size_t M = psi.rows, N = psi.columns;
    require(M > 0 && N > 0, "Psi must not be empty: the band needs at least one pixel");
    require(M <= static_cast<std::size_t>(std::numeric_limits<int>::max()) / N,
            "Psi is too large: its M*N pixels must have int32 indices");
    const std::size_t pixels = M * N;
    const ArrayView& map = fields.field[locNBField];
    require(map.isRealInt32() && map.elements() == pixels,
            "locNB must be a real int32 array with M*N entries");
    require(map.isMatrix() && map.rows == M, "locNB must be an M x N matrix, the size of Psi");

    const int size[2] = {static_cast<int>(M), static_cast<int>(N)};
    band.allocateGrids(size, "ERROR: Problem allocating Psi in convertMex2Cpp\n",
                       "ERROR: Problem allocating locNB in convertMex2Cpp\n");
    const std::uint32_t bandSize = static_cast<std::uint32_t>(band.headLocs.back());
    const GridStretch copied = copyGrids(psi, map, bandSize, band);
    require(copied.finite, "Psi must hold finite values");
    const MapCensus& census = copied.census;
    require(census.outOfRange == 0 && census.positions == bandSize,
            "locNB must hold the band position of every band pixel and -1 elsewhere");
}

// With exactly bandSize entries that are band positions (readGrids) and locNB[indices[p]] = p
// for every position, band pixels and positions match one to one.
void checkBandMap(const NBcont& band)
{
    const std::size_t pixels =
        static_cast<std::size_t>(band.imgSz[0]) * static_cast<std::size_t>(band.imgSz[1]);
    const int bandSize = band.headLocs.back();
    for (int p = 0; p < bandSize; ++p) {
        const int k = band.indices[p];
        require(k >= 0 && static_cast<std::size_t>(k) < pixels,
                "indices of the band must be pixels in 0..M*N-1");
        const int q = band.locNB[k];
        if (q != p) {
            require(!(q >= 0 && band.indices[q] == k), "indices must not repeat a pixel");
            require(false, "locNB must hold the band position of every band pixel and -1 elsewhere");
        }
    }
}

}  // namespace

void read(const FieldViews& fields, NBstructForm form, NBcont& band)
{
    readScalars(fields, form, band);
    readBandLists(fields, band);
    readCurvePoints(fields, band);
    readGrids(fields, band);
    checkBandMap(band);
}

void checkPerturbation(const ArrayView& perturbation, const NBcont& band)
{
    const std::size_t points = band.curveCol.size();
    require(band.headLocs[1] == 0 || points > 0, "curvePts must not be empty while layer 0 holds pixels");
    require(perturbation.isRealDouble() && perturbation.elements() >= points,
            "perturbation must be a real double array with one value per curve point");
    const double* speeds = perturbation.doubles();
    require(arguments::allFinite(speeds, points), "perturbation must hold finite values");
}

}  // namespace bandStructure
