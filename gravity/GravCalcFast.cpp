// GravCalcFast.cpp - full-grid gravity by FFT correlation of rows, and the threaded band update.
// A pixel at column c and a station k meet only through the row and d = c - k, so a row's
// contribution to all stations is its inside mask correlated with one kernel row in d.
// Products of the row spectra are summed per fixed chunk of rows, the chunks added in one order
// whatever the thread count, and transformed back once.
#include "GravCalcFast.h"

#include "GravCalc2D.h"
#include "gravityKernel.h"
#include "gridGeometry.h"
#include "fftwResources.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>

namespace {

using lsgrav::fftw::addProduct;
using lsgrav::fftw::RealPlans;
using lsgrav::fftw::spectrumSize;
using FftwBuffer = lsgrav::fftw::Buffer<double>;
using lsgrav::gravity::Threads;
using lsgrav::gravity::GridGeometry;
using lsgrav::gravity::isInside;
using lsgrav::gravity::kernel;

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
const int smallestStationChunk = 64;
// With more column groups than this, rows are correlated directly instead of transformed.
const std::size_t largestTransformedGroupCount = 8;

// Threads worth waking for this much work, at most one per item and within the budget.
Threads threadsFor(double work, double workPerThread, std::size_t items, Threads budget)
{
    const double wanted = std::max(1.0, std::floor(work / workPerThread));
    const double limit = static_cast<double>(std::min<std::size_t>(
        items, static_cast<std::size_t>(std::max(budget.count, 1))));
    return {static_cast<int>(std::max(1.0, std::min(wanted, limit))), *budget.pool};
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
        if (found.second)
            result.groups.push_back({offset, c, c});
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
        : mask(length),
          first(length),
          second(length),
          maskSpectrum(spectrumSize(length)),
          firstSpectrum(spectrumSize(length)),
          secondSpectrum(spectrumSize(length)),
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
        while (static_cast<int>(workspaces.size()) < wanted)
            workspaces.emplace_back(length, grid);
    } catch (const std::bad_alloc&) {  // fewer threads
    }
    return workspaces;
}

// The sums of one chunk of rows: spectrum products of the transformed rows and station
// sums of the rows added directly, laid out as [first spectrum, second spectrum,
// first direct, second direct] in one row of a table with one row per chunk.
struct ChunkSums {
    ChunkSums(std::size_t chunkCount, int length, int stations)
        : spectrum(spectrumSize(length)),
          stations(static_cast<std::size_t>(stations)),
          stride(2 * spectrum + 2 * this->stations),
          values(chunkCount * stride, 0.0)
    {
    }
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
                for (std::size_t j = begin; j < end; ++j)
                    values[j] += part[j];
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
        if (w.mask[c] == 0.0)
            continue;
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

// The correlation engine shared by the direct and the cached form; they differ only in
// kernelAt(group, row, X, H, d), the kernel for offset d = c - k on a row at distance X.
template <class KernelAt>
void correlateRows(const GridGeometry& grid, const double* Psi,
                   const ColumnGroups& columns, const KernelAt& kernelAt, double rho,
                   Threads budget, double* gcalc)
{
    const int M = grid.rows, N = grid.columns, S = grid.stations;
    const double factor = grid.normalisation;
    if (M <= 0 || N <= 0 || S <= 0) {
        for (int i = 0; i < 2 * std::max(S, 0); ++i)
            gcalc[i] *= factor;
        return;
    }
    const int length = static_cast<int>(lsgrav::fftw::transformLength(static_cast<long long>(N) + S - 1));
    const bool transformed = columns.groups.size() <= largestTransformedGroupCount;

    // Row coordinates advance by one spacing per row, as in the reference sums.
    std::vector<double> rowX(M);
    double X = grid.firstRowDistance();
    for (int r = 0; r < M; ++r, X += grid.rowSpacing)
        rowX[r] = X;
    const double firstOffset = grid.firstColumnOffset();

    // Rows go in blocks to a thread and in fixed chunks of blocks to one set of partial sums.
    const std::size_t blockCount = (static_cast<std::size_t>(M) + rowsPerBlock - 1) / rowsPerBlock;
    const std::size_t blocksPerChunk = (blockCount + largestChunkCount - 1) / largestChunkCount;
    const std::size_t chunkCount = (blockCount + blocksPerChunk - 1) / blocksPerChunk;
    const double work = static_cast<double>(M) * length * std::log2(static_cast<double>(length)) *
                        static_cast<double>(columns.groups.size());
    std::vector<RowWorkspace> workspaces = makeWorkspaces(
        threadsFor(work, correlationWorkPerThread, chunkCount, budget).count, length, grid);
    const Threads threads{static_cast<int>(workspaces.size()), *budget.pool};
    ChunkSums sums(chunkCount, length, S);

    RowWorkspace& w0 = workspaces[0];
    const std::shared_ptr<const RealPlans> transforms = RealPlans::of(length);

    // Fills the kernel row of the group's columns on row r.
    auto fillKernelRow = [&](RowWorkspace& w, const ColumnGroup& group, int r) noexcept {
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
        if (low <= 0)
            fill(std::max(0, -high), -low + 1, 0);
        if (high >= 1)
            fill(length - high, length - std::max(1, low) + 1, length);
    };

    auto processBlock = [&](RowWorkspace& w, std::size_t chunk, std::size_t block) noexcept {
        const int firstRow = static_cast<int>(block) * rowsPerBlock;
        const int blockRows = std::min(rowsPerBlock, M - firstRow);
        for (int c = 0; c < N; ++c) {
            const double* column = Psi + static_cast<std::size_t>(c) * M + firstRow;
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
                if (columns.groups.size() > 1)
                    w.mask.clear();
                double* mask = w.mask.data();
                int inside = 0;
                for (int c = group.firstColumn; c <= group.lastColumn; ++c) {
                    const bool member = groupOfPixel[c] == static_cast<int>(g);
                    mask[c] = member ? 1.0 : 0.0;
                    inside += member;
                }
                if (inside == 0)
                    continue;
                fillKernelRow(w, group, firstRow + b);
                if (transformed) {
                    transforms->forward(w.first.data(), w.firstSpectrum.data());
                    transforms->forward(w.second.data(), w.secondSpectrum.data());
                }
                // A non-finite kernel value (a station on a pixel) would spread over every
                // station through the transform. It makes the sum of the row, the spectrum's
                // first element, non-finite: nothing in a transform turns it finite again.
                if (!transformed || !std::isfinite(w.firstSpectrum[0]) ||
                    !std::isfinite(w.secondSpectrum[0])) {
                    correlateDirectly(w, length, group, S, sums.firstDirect(chunk), sums.secondDirect(chunk));
                    continue;
                }
                transforms->forward(w.mask.data(), w.maskSpectrum.data());
                addProduct(w.maskSpectrum.data(), w.firstSpectrum.data(), sums.firstSpectrum(chunk),
                           sums.spectrum);
                addProduct(w.maskSpectrum.data(), w.secondSpectrum.data(), sums.secondSpectrum(chunk),
                           sums.spectrum);
            }
        }
    };
    threads.pool->run(chunkCount, threads.count, [&](int slot, std::size_t chunk) noexcept {
        const std::size_t end = std::min(blockCount, (chunk + 1) * blocksPerChunk);
        for (std::size_t block = chunk * blocksPerChunk; block < end; ++block)
            processBlock(workspaces[slot], chunk, block);
    });
    sums.reduce(threads);

    // Inverse transforms are unnormalised and overwrite their input.
    std::copy(sums.firstSpectrum(0), sums.firstSpectrum(0) + sums.spectrum, w0.firstSpectrum.data());
    std::copy(sums.secondSpectrum(0), sums.secondSpectrum(0) + sums.spectrum, w0.secondSpectrum.data());
    transforms->backward(w0.firstSpectrum.data(), w0.first.data());
    transforms->backward(w0.secondSpectrum.data(), w0.second.data());
    const double inverseLength = 1.0 / length;
    const double* directFirst = sums.firstDirect(0);
    const double* directSecond = sums.secondDirect(0);
    for (int k = 0; k < S; ++k) {
        gcalc[k] = (gcalc[k] + rho * (w0.first[k] * inverseLength + directFirst[k])) * factor;
        gcalc[S + k] = (gcalc[S + k] + rho * (w0.second[k] * inverseLength + directSecond[k])) * factor;
    }
}

// One changed pixel's terms for the stations firstStation .. firstStation + count - 1, added
// to first[0 .. count - 1] and second[0 .. count - 1]; H is computed from k, not stepped,
// so that the loop vectorises.
void addPixelToStations(double* __restrict first, double* __restrict second, int firstStation,
                        int count, double X, double firstH, double columnSpacing, double weight)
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
    correlateRows(grid, Psi, allColumns(std::max(grid.columns, 0)), direct, rhos[1],
                  threads, gcalc);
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
    correlateRows(grid, Psi, cacheColumnGroups(grid), cached, rhos[1], threads,
                  gcalc);
    return 0;
}

int GravCalcFast2D::updateGravCalc_NBparallel(const double* prevValues,
                                              const std::vector<int>& changedList,
                                              const int* gridSz, const double* Psi,
                                              const double* rhos, const double* gridinfo,
                                              double* gcalc, Threads budget)
{
    const GridGeometry grid(gridSz, gridinfo);
    const int M = grid.rows, S = std::max(grid.stations, 0);
    if (gcalc != prevValues)
        std::copy(prevValues, prevValues + 2 * static_cast<std::size_t>(S), gcalc);
    if (S == 0 || M <= 0 || changedList.empty())
        return 0;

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
    // chunks are fixed by S alone, about 32 of them.
    const int chunk = std::clamp((S + 31) / 32, smallestStationChunk, largestStationChunk);
    const std::size_t chunkCount = (static_cast<std::size_t>(S) + chunk - 1) / chunk;
    const Threads threads = threadsFor(static_cast<double>(pixelCount) * S, bandWorkPerThread, chunkCount,
                                       budget);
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

int GravCalcFast2D::threadLimit()
{
    return lsgrav::gravity::threadLimit();
}
