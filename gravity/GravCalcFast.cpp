// GravCalcFast.cpp - full-grid gravity by FFT correlation of rows, and the threaded band update.
// A pixel at column c and a station k meet only through the row and d = c - k, so a row's
// contribution to all stations is its inside mask correlated with one kernel row in d.
// Products of the row spectra are summed per fixed chunk of rows, the chunks added in one order
// whatever the thread count, and transformed back once.
#include "GravCalcFast.h"

#include "GravCalc2D.h"
#include "boundedCache.h"
#include "fftwResources.h"
#include "gravityKernel.h"
#include "gridGeometry.h"
#include "keptTransforms.h"
#include "workers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace {

using lsgrav::fftw::addProductPair;
using lsgrav::fftw::RealPlans;
using lsgrav::fftw::spectrumSize;
using FftwBuffer = lsgrav::fftw::Buffer<double>;
using lsgrav::gravity::BoundedCache;
using lsgrav::gravity::GridGeometry;
using lsgrav::gravity::isInside;
using lsgrav::gravity::kernel;
using lsgrav::gravity::SpectraTable;
using lsgrav::parallel::Threads;

// Rows handed to a thread at a time: a block reads whole cache lines of each Psi column.
const int rowsPerBlock = 8;
// Chunks of blocks with partial sums of their own, at most: a number fixed by the grid, so
// that the partial sums are added in one order for every thread count.
const std::size_t largestChunkCount = 64;
// Work each further thread must bring: waking a pool thread takes some microseconds, so a
// thread is added per about ten times that (measured on 15 shared cores). Units: rows times
// length * log2(length) for the correlation (about 2 ns each on one core), kernel
// evaluations for the band update (about 1.6 ns each).
const double correlationWorkPerThread = 1.0e5;
const double bandWorkPerThread = 2.0e4;
// Stations handed to a thread at a time in the band update: at most so many that the
// chunk's sums stay in L1, at least so many that the vector loop runs long.
const int largestStationChunk = 512;
const int smallestStationChunk = 32;
// With more column groups than this, rows are correlated directly instead of transformed.
const std::size_t largestTransformedGroupCount = 8;
// Kernel spectra kept between calls, at most this many bytes per module: a 1024 x 1024 grid
// with 1024 stations takes 34 MB, a 2048 x 2048 one 134 MB; a geometry that needs more is
// transformed on every call, as without the cache.
const std::size_t keptSpectraBudget = std::size_t(256) << 20;

// What the kernel rows of one call depend on: a few numbers of the geometry and, for the
// cached form, the entries of the caller's table that the sum may read (compared in place,
// copied only when spectra are kept).
struct SpectraKey {
    std::vector<double> geometry;
    const double* table = nullptr;
    std::size_t tableSize = 0;

    bool empty() const { return geometry.empty(); }
    std::size_t size() const { return geometry.size() + tableSize; }
    bool matches(const std::vector<double>& key) const
    {
        return key.size() == size() && std::equal(geometry.begin(), geometry.end(), key.begin()) &&
               std::equal(table, table + tableSize, key.begin() + geometry.size());
    }
    std::vector<double> copy() const
    {
        std::vector<double> key = geometry;
        key.insert(key.end(), table, table + tableSize);
        return key;
    }
    // A hash of the key's bits, one multiply per double.
    std::uint64_t hash() const
    {
        std::uint64_t h = 0x9e3779b97f4a7c15ull;
        auto add = [&h](double value) {
            std::uint64_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            h = (h ^ bits) * 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        };
        for (const double value : geometry) add(value);
        for (std::size_t i = 0; i < tableSize; ++i) add(table[i]);
        return h;
    }
};

// The kernel spectra of the geometries met last, and the geometries met once (by the hash
// of their key): spectra are kept from the second call on a geometry, so a geometry used
// once costs neither memory nor the writing of the table. Released when the module is
// unloaded.
struct KeptSpectra {
    BoundedCache<SpectraTable> tables{keptSpectraBudget};
    std::mutex mutex;  // guards metOnce
    std::deque<std::uint64_t> metOnce;

    // True when the key was met before (or its hash collides with one that was).
    bool metBefore(const SpectraKey& key)
    {
        const std::uint64_t hash = key.hash();
        const std::lock_guard<std::mutex> lock(mutex);
        if (std::find(metOnce.begin(), metOnce.end(), hash) != metOnce.end()) return true;
        metOnce.push_back(hash);
        if (metOnce.size() > 16) metOnce.pop_front();
        return false;
    }
};

KeptSpectra& keptSpectra()
{
    static KeptSpectra kept;
    return kept;
}

// The table kept for this key, made (empty) on the key's second call; null on its first,
// for an empty key or when the table cannot be kept.
std::shared_ptr<const SpectraTable> keptSpectraFor(const SpectraKey& key, std::size_t slotCount,
                                                   std::size_t spectrumSize)
{
    KeptSpectra& kept = keptSpectra();
    const std::size_t bytes =
        SpectraTable::bytesFor(slotCount, 2, spectrumSize) + key.size() * sizeof(double);
    if (key.empty() || !kept.tables.fits(bytes)) return nullptr;
    if (std::shared_ptr<const SpectraTable> found =
            kept.tables.findWhere([&](const std::vector<double>& k) { return key.matches(k); }))
        return found;
    if (!kept.metBefore(key)) return nullptr;
    try {
        auto table = std::make_shared<const SpectraTable>(slotCount, 2, spectrumSize);
        kept.tables.insert(key.copy(), table, bytes);
        return table;
    } catch (const std::bad_alloc&) {  // transformed on every call instead
        return nullptr;
    }
}

// Threads worth waking for this much work, at most one per item and within the budget.
Threads threadsFor(double work, double workPerThread, std::size_t items, Threads budget)
{
    return {lsgrav::parallel::workersFor(work, workPerThread, items, budget.count), *budget.pool};
}

// Columns that share the offset l(c) - c between their cache column and their index; the
// direct form has one group holding every column.
struct ColumnGroup {
    long long offset;
    int firstColumn, lastColumn;
};

struct ColumnGroups {
    std::vector<int> groupOf;  // per column
    std::vector<ColumnGroup> groups;
};

ColumnGroups allColumns(int columns)
{
    return {std::vector<int>(columns, 0), {{0, 0, columns - 1}}};
}

// The cached column-outer sum's station offset of a column; offsets beyond int (only from
// broken spacings) are clamped instead of converted.
long long cacheColumnOffset(double H, double inverseColumnSpacing)
{
    const double a = H * inverseColumnSpacing;
    if (!(std::fabs(a) < static_cast<double>(INT_MAX - 1)))
        return std::isnan(a) ? 0 : (a > 0 ? INT_MAX : INT_MIN);
    return GravCalc2D::cacheColumnOffset(H, inverseColumnSpacing);
}

// Groups the columns by the cache column the cached column-outer sum reads, with l computed
// from the same running coordinate, so every kernel value comes from the same cache entry.
ColumnGroups cacheColumnGroups(const GridGeometry& grid)
{
    ColumnGroups result;
    result.groupOf.resize(grid.columns);
    std::map<long long, int> groupOfOffset;
    const double inverseColumnSpacing = 1.0 / grid.columnSpacing;
    double columnCoordinate = grid.firstColumn;
    for (int c = 0; c < grid.columns; ++c) {
        const long long offset =
            cacheColumnOffset(columnCoordinate - grid.firstStation, inverseColumnSpacing) - c;
        const auto found = groupOfOffset.try_emplace(offset, static_cast<int>(result.groups.size()));
        if (found.second) result.groups.push_back({offset, c, c});
        result.groups[found.first->second].lastColumn = c;
        result.groupOf[c] = found.first->second;
        columnCoordinate += grid.columnSpacing;
    }
    return result;
}

// One thread's buffers. A kernel row is stored in convolution order: the value for column c
// and station k sits at (k - c) mod length, so the correlation is a plain circular product.
struct RowWorkspace {
    RowWorkspace(int length, const GridGeometry& grid)
        : mask(length), first(length), second(length), maskSpectrum(spectrumSize(length)),
          firstSpectrum(spectrumSize(length)), secondSpectrum(spectrumSize(length)),
          blockGroups(static_cast<std::size_t>(rowsPerBlock) * grid.columns)
    {
        mask.clear();
    }

    FftwBuffer mask, first, second;
    FftwBuffer maskSpectrum, firstSpectrum, secondSpectrum;
    std::vector<int> blockGroups;  // column group of each pixel of the block, -1 outside
};

// As many workspaces as memory allows, at least one.
std::vector<RowWorkspace> makeWorkspaces(int wanted, int length, const GridGeometry& grid)
{
    std::vector<RowWorkspace> workspaces;
    workspaces.reserve(wanted);
    workspaces.emplace_back(length, grid);
    try {
        while (static_cast<int>(workspaces.size()) < wanted) workspaces.emplace_back(length, grid);
    } catch (const std::bad_alloc&) {  // fewer threads
    }
    return workspaces;
}

// The sums of one chunk of rows: spectrum products of the transformed rows and station
// sums of the rows added directly, laid out as [first spectrum, second spectrum,
// first direct, second direct] in one row of a table with one row per chunk.
struct ChunkSums {
    ChunkSums(std::size_t chunkCount, int length, int stations)
        : spectrum(spectrumSize(length)), stations(static_cast<std::size_t>(stations)),
          stride(2 * spectrum + 2 * this->stations), values(chunkCount * stride, 0.0)
    {}
    double* firstSpectrum(std::size_t chunk) { return values.data() + chunk * stride; }
    double* secondSpectrum(std::size_t chunk) { return firstSpectrum(chunk) + spectrum; }
    double* firstDirect(std::size_t chunk) { return firstSpectrum(chunk) + 2 * spectrum; }
    double* secondDirect(std::size_t chunk) { return firstDirect(chunk) + this->stations; }

    // Row 0 becomes the sum of all rows, added in chunk order whatever the thread count.
    void reduce(Threads threads)
    {
        const std::size_t chunkCount = values.size() / stride;
        const std::size_t slice = 2048;
        const std::size_t sliceCount = (stride + slice - 1) / slice;
        threads.pool->run(sliceCount, threads.count, [&](int, std::size_t index) noexcept {
            const std::size_t begin = index * slice, end = std::min(stride, begin + slice);
            for (std::size_t chunk = 1; chunk < chunkCount; ++chunk) {
                const double* part = values.data() + chunk * stride;
                for (std::size_t j = begin; j < end; ++j) values[j] += part[j];
            }
        });
    }

    std::size_t spectrum, stations, stride;
    std::vector<double> values;
};

// Adds mask (x) kernel row to the station sums term by term: only inside columns meet the
// kernel, so a non-finite kernel value reaches exactly the stations the direct sum gives it to.
void correlateDirectly(const RowWorkspace& w, int length, const ColumnGroup& group, int stations,
                       double* sumFirst, double* sumSecond)
{
    for (int c = group.firstColumn; c <= group.lastColumn; ++c) {
        if (w.mask[c] == 0.0) continue;
        const int left = std::min(c, stations);  // stations k < c wrap round to k - c + length
        for (int k = 0; k < left; ++k) {
            sumFirst[k] += w.first[k - c + length];
            sumSecond[k] += w.second[k - c + length];
        }
        for (int k = left; k < stations; ++k) {
            sumFirst[k] += w.first[k - c];
            sumSecond[k] += w.second[k - c];
        }
    }
}

// The rows of one call and what the phases of its correlation share: a kernel row filled
// for a column group and a row, its spectra (kept from an earlier call or transformed now),
// and the row's masks transformed and multiplied into its chunk's sums (or, for a kernel row
// with a non-finite value, added directly).
template <class KernelAt>
struct RowCorrelation {
    const GridGeometry& grid;
    const double* Psi;
    const ColumnGroups& columns;
    const KernelAt& kernelAt;
    int length;
    bool transformed;          // few enough column groups for the transforms to pay
    std::vector<double> rowX;  // row distances, advanced by one spacing per row as in the reference sums
    double firstOffset;        // H of column 0 at station 0
    std::shared_ptr<const RealPlans> transforms;
    std::shared_ptr<const SpectraTable> kept;  // slot r * groups + g: row r's kernel spectra for group g
    ChunkSums& sums;

    // Fills the kernel row of the group's columns on row r.
    void fillKernelRow(RowWorkspace& w, const ColumnGroup& group, int r) const noexcept
    {
        const int S = grid.stations;
        w.first.clear();
        w.second.clear();
        const double Xr = rowX[r];
        // Only the offsets d that the group's columns meet: d = c - k lies in [low, high],
        // stored at index (-d) mod length, i.e. index i holds d = base - i.
        const int low = group.firstColumn - (S - 1), high = group.lastColumn;
        // Locals, so that the stores below cannot alias them and the loop vectorises.
        double* first = w.first.data();
        double* second = w.second.data();
        const double offset = firstOffset, spacing = grid.columnSpacing;
        const KernelAt kernelOf = kernelAt;
        auto fill = [&](int begin, int end, int base) {
            for (int i = begin; i < end; ++i) {
                const int d = base - i;
                const double H = offset + d * spacing;
                const double K = kernelOf(group, r, Xr, H, d);
                first[i] = Xr * K;
                second[i] = H * K;
            }
        };
        if (low <= 0) fill(std::max(0, -high), -low + 1, 0);
        if (high >= 1) fill(length - high, length - std::max(1, low) + 1, length);
    }

    // Adds row r's pixels of column group g (their mask in w.mask) to the chunk's sums.
    void addRowGroup(RowWorkspace& w, std::size_t chunk, int r, std::size_t g) const noexcept
    {
        const ColumnGroup& group = columns.groups[g];
        // The kernel row's spectra: kept from an earlier call, or transformed now (into
        // the kept table when this call may fill the slot).
        bool kernelRowFilled = false;
        const double* firstSpectrum = w.firstSpectrum.data();
        const double* secondSpectrum = w.secondSpectrum.data();
        const std::size_t slot = static_cast<std::size_t>(r) * columns.groups.size() + g;
        if (const double* ready = kept ? kept->ready(slot) : nullptr) {
            firstSpectrum = ready;
            secondSpectrum = ready + kept->stride();
        } else if (transformed) {
            fillKernelRow(w, group, r);
            kernelRowFilled = true;
            double* target = kept ? kept->claim(slot) : nullptr;
            double* first = target ? target : w.firstSpectrum.data();
            double* second = target ? target + kept->stride() : w.secondSpectrum.data();
            transforms->forward(w.first.data(), first);
            transforms->forward(w.second.data(), second);
            if (target) kept->publish(slot);
            firstSpectrum = first;
            secondSpectrum = second;
        }
        // A non-finite kernel value (a station on a pixel) would spread over every
        // station through the transform. It makes the sum of the row, the spectrum's
        // first element, non-finite: nothing in a transform turns it finite again.
        if (!transformed || !std::isfinite(firstSpectrum[0]) || !std::isfinite(secondSpectrum[0])) {
            if (!kernelRowFilled) fillKernelRow(w, group, r);
            correlateDirectly(w, length, group, grid.stations, sums.firstDirect(chunk),
                              sums.secondDirect(chunk));
            return;
        }
        transforms->forward(w.mask.data(), w.maskSpectrum.data());
        addProductPair(w.maskSpectrum.data(), firstSpectrum, secondSpectrum, sums.firstSpectrum(chunk),
                       sums.secondSpectrum(chunk), sums.spectrum);
    }

    // The rows of one block: each pixel's column group (-1 outside the body), then each row's
    // mask per group into the chunk's sums.
    void addBlock(RowWorkspace& w, std::size_t chunk, std::size_t block) const noexcept
    {
        const int M = grid.rows, N = grid.columns;
        const int firstRow = static_cast<int>(block) * rowsPerBlock;
        const int blockRows = std::min(rowsPerBlock, M - firstRow);
        // The block's piece of each column lies a column length from the last: fetch a few
        // columns ahead, as the hardware does not guess such strides.
        const int ahead = 16;
        for (int c = 0; c < N; ++c) {
            const double* column = Psi + static_cast<std::size_t>(c) * M + firstRow;
            if (c + ahead < N) {  // both cache lines the block's rows may straddle
                __builtin_prefetch(column + static_cast<std::size_t>(ahead) * M);
                __builtin_prefetch(column + static_cast<std::size_t>(ahead) * M + blockRows - 1);
            }
            for (int b = 0; b < blockRows; ++b)
                w.blockGroups[static_cast<std::size_t>(b) * N + c] =
                    isInside(column[b]) ? columns.groupOf[c] : -1;
        }
        for (int b = 0; b < blockRows; ++b) {
            const int* groupOfPixel = w.blockGroups.data() + static_cast<std::size_t>(b) * N;
            for (std::size_t g = 0; g < columns.groups.size(); ++g) {
                const ColumnGroup& group = columns.groups[g];
                // Outside the group's columns the mask is 0: r2c leaves its input alone, and
                // other groups' columns are cleared.
                if (columns.groups.size() > 1) w.mask.clear();
                double* mask = w.mask.data();
                int inside = 0;
                for (int c = group.firstColumn; c <= group.lastColumn; ++c) {
                    const bool member = groupOfPixel[c] == static_cast<int>(g);
                    mask[c] = member ? 1.0 : 0.0;
                    inside += member;
                }
                if (inside > 0) addRowGroup(w, chunk, firstRow + b, g);
            }
        }
    }
};

// The reduced sums back from the spectra, added to gcalc: gcalc = (gcalc + rho * sum) * factor.
void addStationSums(ChunkSums& sums, RowWorkspace& w, const RealPlans& transforms, int length, int S,
                    double rho, double factor, double* gcalc)
{
    // Inverse transforms are unnormalised and overwrite their input.
    std::copy(sums.firstSpectrum(0), sums.firstSpectrum(0) + sums.spectrum, w.firstSpectrum.data());
    std::copy(sums.secondSpectrum(0), sums.secondSpectrum(0) + sums.spectrum, w.secondSpectrum.data());
    transforms.backward(w.firstSpectrum.data(), w.first.data());
    transforms.backward(w.secondSpectrum.data(), w.second.data());
    const double inverseLength = 1.0 / length;
    const double* directFirst = sums.firstDirect(0);
    const double* directSecond = sums.secondDirect(0);
    for (int k = 0; k < S; ++k) {
        gcalc[k] = (gcalc[k] + rho * (w.first[k] * inverseLength + directFirst[k])) * factor;
        gcalc[S + k] = (gcalc[S + k] + rho * (w.second[k] * inverseLength + directSecond[k])) * factor;
    }
}

// The correlation engine shared by the direct and the cached form; they differ only in
// kernelAt(group, row, X, H, d), the kernel for offset d = c - k on a row at distance X.
// The kernel spectra are kept under spectraKey (nothing is kept for an empty key).
template <class KernelAt>
void correlateRows(const GridGeometry& grid, const double* Psi, const ColumnGroups& columns,
                   const KernelAt& kernelAt, const SpectraKey& spectraKey, double rho, Threads budget,
                   double* gcalc)
{
    const int M = grid.rows, N = grid.columns, S = grid.stations;
    const double factor = grid.normalisation;
    if (M <= 0 || N <= 0 || S <= 0) {
        for (int i = 0; i < 2 * std::max(S, 0); ++i) gcalc[i] *= factor;
        return;
    }
    const int length = static_cast<int>(lsgrav::fftw::transformLength(static_cast<long long>(N) + S - 1));

    // Rows go in blocks to a thread and in fixed chunks of blocks to one set of partial sums.
    const std::size_t blockCount = (static_cast<std::size_t>(M) + rowsPerBlock - 1) / rowsPerBlock;
    const std::size_t blocksPerChunk = (blockCount + largestChunkCount - 1) / largestChunkCount;
    const std::size_t chunkCount = (blockCount + blocksPerChunk - 1) / blocksPerChunk;
    const std::size_t groupCount = columns.groups.size();
    const double work = static_cast<double>(M) * length * std::log2(static_cast<double>(length)) *
                        static_cast<double>(groupCount);
    std::vector<RowWorkspace> workspaces =
        makeWorkspaces(threadsFor(work, correlationWorkPerThread, chunkCount, budget).count, length, grid);
    const Threads threads{static_cast<int>(workspaces.size()), *budget.pool};
    ChunkSums sums(chunkCount, length, S);

    RowCorrelation<KernelAt> rows{grid,
                                  Psi,
                                  columns,
                                  kernelAt,
                                  length,
                                  groupCount <= largestTransformedGroupCount,
                                  std::vector<double>(M),
                                  grid.firstColumnOffset(),
                                  RealPlans::of(length),
                                  nullptr,
                                  sums};
    double X = grid.firstRowDistance();
    for (int r = 0; r < M; ++r, X += grid.rowSpacing) rows.rowX[r] = X;
    if (rows.transformed)
        rows.kept =
            keptSpectraFor(spectraKey, static_cast<std::size_t>(M) * groupCount, spectrumSize(length));

    threads.pool->run(chunkCount, threads.count, [&](int slot, std::size_t chunk) noexcept {
        const std::size_t end = std::min(blockCount, (chunk + 1) * blocksPerChunk);
        for (std::size_t block = chunk * blocksPerChunk; block < end; ++block)
            rows.addBlock(workspaces[slot], chunk, block);
    });
    sums.reduce(threads);
    addStationSums(sums, workspaces[0], *rows.transforms, length, S, rho, factor, gcalc);
}

// One changed pixel's terms for the stations firstStation .. firstStation + count - 1, added
// to first[0 .. count - 1] and second[0 .. count - 1]; H is computed from k, not stepped,
// so that the loop vectorises.
void addPixelToStations(double* __restrict first, double* __restrict second, int firstStation, int count,
                        double X, double firstH, double columnSpacing, double weight)
{
    for (int i = 0; i < count; ++i) {
        const double H = firstH - (firstStation + i) * columnSpacing;
        const double t = kernel(X, H) * weight;
        first[i] += t * X;
        second[i] += t * H;
    }
}

}  // namespace

int GravCalcFast2D::GravCalc_LSfft(const int* gridSz, const double* Psi, const double* rhos,
                                   const double* gridinfo, double* gcalc, Threads threads)
{
    const GridGeometry grid(gridSz, gridinfo);
    auto direct = [](const ColumnGroup&, int, double X, double H, int) { return kernel(X, H); };
    const SpectraKey key{{0.0, double(grid.rows), double(grid.columns), double(grid.stations),
                          grid.firstRowDistance(), grid.rowSpacing, grid.firstColumnOffset(),
                          grid.columnSpacing}};
    correlateRows(grid, Psi, allColumns(std::max(grid.columns, 0)), direct, key, rhos[1], threads, gcalc);
    return 0;
}

int GravCalcFast2D::GravCalc_LSfft(const int* gridSz, const double* Psi, const double* rhos,
                                   const double* gridinfo, const double* cacheRinv3, double* gcalc,
                                   Threads threads)
{
    const GridGeometry grid(gridSz, gridinfo);
    const std::size_t M = static_cast<std::size_t>(std::max(grid.rows, 0));
    auto cached = [cacheRinv3, M](const ColumnGroup& group, int r, double, double, int d) {
        return cacheRinv3[r + M * static_cast<std::size_t>(std::llabs(d + group.offset))];
    };
    // The kernel rows depend on the table too: the key holds the entries the sum may read.
    SpectraKey key;
    const int columnsRead = GravCalc2D::cacheColumnsRead(gridSz, gridinfo);
    if (columnsRead < INT_MAX)
        key = {{1.0, double(grid.rows), double(grid.columns), double(grid.stations), grid.firstRowDistance(),
                grid.rowSpacing, grid.firstColumn, grid.firstStation, grid.columnSpacing},
               cacheRinv3,
               M * static_cast<std::size_t>(columnsRead)};
    correlateRows(grid, Psi, cacheColumnGroups(grid), cached, key, rhos[1], threads, gcalc);
    return 0;
}

int GravCalcFast2D::updateGravCalc_NBparallel(const double* prevValues, const std::vector<int>& changedList,
                                              const int* gridSz, const double* Psi, const double* rhos,
                                              const double* gridinfo, double* gcalc, Threads budget)
{
    const GridGeometry grid(gridSz, gridinfo);
    const int M = grid.rows, S = std::max(grid.stations, 0);
    if (gcalc != prevValues) std::copy(prevValues, prevValues + 2 * static_cast<std::size_t>(S), gcalc);
    if (S == 0 || M <= 0 || changedList.empty()) return 0;

    // Per pixel: its distance, its offset from station 0 and its weight, from the index.
    const std::size_t pixelCount = changedList.size();
    std::vector<double> pixelX(pixelCount), pixelH(pixelCount), pixelWeight(pixelCount);
    for (std::size_t p = 0; p < pixelCount; ++p) {
        const int i = changedList[p];
        pixelX[p] = grid.rowDistance(i % M);
        pixelH[p] = grid.columnOffset(i / M);
        // prevValues is already normalised, so each term is scaled here.
        pixelWeight[p] = GridGeometry::densityChange(Psi[i], rhos) * grid.normalisation;
    }

    // Stations go in chunks to the threads, each station's terms added in list order; the
    // chunks are fixed by S alone, about 64 of them.
    const int chunk = std::clamp((S + 63) / 64, smallestStationChunk, largestStationChunk);
    const std::size_t chunkCount = (static_cast<std::size_t>(S) + chunk - 1) / chunk;
    const Threads threads =
        threadsFor(static_cast<double>(pixelCount) * S, bandWorkPerThread, chunkCount, budget);
    double* first = gcalc;
    double* second = gcalc + S;
    threads.pool->run(chunkCount, threads.count, [&](int, std::size_t index) noexcept {
        const int begin = static_cast<int>(index) * chunk;
        const int count = std::min(S - begin, chunk);
        // Sums kept apart from gcalc while the pixels are added: chunks that share a cache
        // line of gcalc would otherwise fight over it once per pixel.
        alignas(64) double chunkFirst[largestStationChunk], chunkSecond[largestStationChunk];
        std::copy(first + begin, first + begin + count, chunkFirst);
        std::copy(second + begin, second + begin + count, chunkSecond);
        for (std::size_t p = 0; p < pixelCount; ++p)
            addPixelToStations(chunkFirst, chunkSecond, begin, count, pixelX[p], pixelH[p],
                               grid.columnSpacing, pixelWeight[p]);
        std::copy(chunkFirst, chunkFirst + count, first + begin);
        std::copy(chunkSecond, chunkSecond + count, second + begin);
    });
    return 0;
}

void GravCalcFast2D::releaseKernelSpectra()
{
    KeptSpectra& kept = keptSpectra();
    kept.tables.clear();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    kept.metOnce.clear();
}

std::size_t GravCalcFast2D::keptKernelSpectraBytes()
{
    return keptSpectra().tables.bytesKept();
}
