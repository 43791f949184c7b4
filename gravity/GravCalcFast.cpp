// GravCalcFast.cpp - full-grid gravity by FFT correlation of rows, and the threaded band update.
// A pixel at column c and a station k meet only through the row and d = c - k, so a row's
// contribution to all stations is its inside mask correlated with one kernel row in d.
// Products of the row spectra are summed per worker and transformed back once.
#include "GravCalcFast.h"

#include "GravCalc2D.h"
#include "gravityKernel.h"
#include "parallelFor.h"

#include <fftw3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <new>

namespace {

using lsgrav::detail::parallelFor;
using lsgrav::gravity::gravitationalConstant;
using lsgrav::gravity::isInside;
using lsgrav::gravity::kernel;

// Rows handed to a worker at a time: a block reads whole cache lines of each Psi column.
const int rowsPerBlock = 8;
// Work each further thread must bring: starting and joining one takes some tens of
// microseconds, so a thread is added per about ten times that (measured on 16 cores).
// Units: rows times length * log2(length) for the correlation (about 2 ns each on one
// core), kernel evaluations for the band update (about 3 ns each).
const double correlationWorkPerThread = 5.0e5;
const double bandWorkPerThread = 1.0e5;
// Stations handed to a worker at a time in the band update: at most so many that the
// chunk's sums stay in L1, at least so many that the vector loop runs long.
const int largestStationChunk = 512;
const int smallestStationChunk = 64;
// With more column groups than this, rows are correlated directly instead of transformed.
const std::size_t largestTransformedGroupCount = 8;

struct Geometry {
    int rows, columns, stations;
    double rowSpacing, columnSpacing;
    double normalisation;  // the constant over the cell area

    Geometry(const int* gridSz, const double* gridinfo)
        : rows(gridSz[0]),
          columns(gridSz[1]),
          stations(gridSz[2]),
          rowSpacing((gridinfo[1] - gridinfo[0]) / (gridSz[0] - 1)),
          columnSpacing((gridinfo[3] - gridinfo[2]) / (gridSz[1] - 1)),
          normalisation(gravitationalConstant / (rowSpacing * columnSpacing))
    {
    }
};

// Memory from fftw_malloc, aligned for its vector code; released on scope exit.
template <class T>
class FftwBuffer {
public:
    explicit FftwBuffer(std::size_t count)
        : data_(static_cast<T*>(fftw_malloc(sizeof(T) * std::max<std::size_t>(count, 1)))),
          count_(count)
    {
        if (!data_)
            throw std::bad_alloc();
    }
    ~FftwBuffer() { fftw_free(data_); }
    FftwBuffer(FftwBuffer&& other) noexcept : data_(other.data_), count_(other.count_)
    {
        other.data_ = nullptr;
        other.count_ = 0;
    }
    FftwBuffer(const FftwBuffer&) = delete;
    FftwBuffer& operator=(const FftwBuffer&) = delete;
    FftwBuffer& operator=(FftwBuffer&&) = delete;

    T* data() const { return data_; }
    std::size_t size() const { return count_; }
    T& operator[](std::size_t i) const { return data_[i]; }
    void clear() const { std::fill(data_, data_ + count_, T()); }

private:
    T* data_;
    std::size_t count_;
};

// Spectra are kept as interleaved (real, imaginary) doubles.
inline fftw_complex* asFftw(double* spectrum)
{
    return reinterpret_cast<fftw_complex*>(spectrum);
}

// One plan, destroyed on scope exit. Plans are made and destroyed on the calling thread
// only (the planner is not thread-safe); executing them on any thread is.
class FftwPlan {
public:
    explicit FftwPlan(fftw_plan plan) : plan_(plan)
    {
        if (!plan_)
            throw std::bad_alloc();
    }
    ~FftwPlan() { fftw_destroy_plan(plan_); }
    FftwPlan(const FftwPlan&) = delete;
    FftwPlan& operator=(const FftwPlan&) = delete;
    fftw_plan get() const { return plan_; }

private:
    fftw_plan plan_;
};

// The smallest even length >= minimum whose prime factors are at most 7: FFTW's fast sizes.
int transformLength(long long minimum)
{
    for (long long length = std::max(2LL, minimum + (minimum & 1));; length += 2) {
        long long rest = length;
        for (const int prime : {2, 3, 5, 7})
            while (rest % prime == 0)
                rest /= prime;
        if (rest == 1)
            return static_cast<int>(length);
    }
}

int workersFor(double work, double workPerThread, std::size_t items, int maxThreads)
{
    const double wanted = std::max(1.0, std::floor(work / workPerThread));
    const double limit = static_cast<double>(std::min<std::size_t>(
        items, static_cast<std::size_t>(std::max(maxThreads, 1))));
    return static_cast<int>(std::max(1.0, std::min(wanted, limit)));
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
ColumnGroups cacheColumnGroups(const Geometry& grid, const double* gridinfo)
{
    ColumnGroups result;
    result.groupOf.resize(grid.columns);
    std::map<long long, int> groupOfOffset;
    const double inverseColumnSpacing = 1.0 / grid.columnSpacing;
    double columnCoordinate = gridinfo[2];
    for (int c = 0; c < grid.columns; ++c) {
        const long long offset =
            cacheColumnOffset(columnCoordinate - gridinfo[6], inverseColumnSpacing) - c;
        const auto found = groupOfOffset.try_emplace(offset, static_cast<int>(result.groups.size()));
        if (found.second)
            result.groups.push_back({offset, c, c});
        result.groups[found.first->second].lastColumn = c;
        result.groupOf[c] = found.first->second;
        columnCoordinate += grid.columnSpacing;
    }
    return result;
}

// Doubles of the spectrum of a real transform of this length.
inline std::size_t spectrumSize(int length)
{
    return 2 * (static_cast<std::size_t>(length) / 2 + 1);
}

// sum += a * b for spectra, multiplied out by hand: the values are finite, so the
// infinity rules of std::complex's product are not needed, and the loop vectorises.
void addProduct(const double* __restrict a, const double* __restrict b, double* __restrict sum,
                std::size_t size)
{
    for (std::size_t j = 0; j < size; j += 2) {
        sum[j] += a[j] * b[j] - a[j + 1] * b[j + 1];
        sum[j + 1] += a[j] * b[j + 1] + a[j + 1] * b[j];
    }
}

// One worker's buffers. A kernel row is stored in convolution order: the value for column c
// and station k sits at (k - c) mod length, so the correlation is a plain circular product.
struct RowWorkspace {
    RowWorkspace(int length, const Geometry& grid)
        : mask(length),
          first(length),
          second(length),
          maskSpectrum(spectrumSize(length)),
          firstSpectrum(spectrumSize(length)),
          secondSpectrum(spectrumSize(length)),
          firstSum(spectrumSize(length)),
          secondSum(spectrumSize(length)),
          directFirst(grid.stations, 0.0),
          directSecond(grid.stations, 0.0),
          blockGroups(static_cast<std::size_t>(rowsPerBlock) * grid.columns)
    {
        mask.clear();
        firstSum.clear();
        secondSum.clear();
    }

    FftwBuffer<double> mask, first, second;
    FftwBuffer<double> maskSpectrum, firstSpectrum, secondSpectrum;
    FftwBuffer<double> firstSum, secondSum;  // products summed over this worker's rows
    std::vector<double> directFirst, directSecond;  // rows added without the transform
    std::vector<int> blockGroups;  // column group of each pixel of the block, -1 outside
};

// As many workspaces as memory allows, at least one.
std::vector<RowWorkspace> makeWorkspaces(int wanted, int length, const Geometry& grid)
{
    std::vector<RowWorkspace> workspaces;
    workspaces.reserve(wanted);
    workspaces.emplace_back(length, grid);
    try {
        while (static_cast<int>(workspaces.size()) < wanted)
            workspaces.emplace_back(length, grid);
    } catch (const std::bad_alloc&) {  // fewer workers
    }
    return workspaces;
}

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
void correlateRows(const Geometry& grid, const double* Psi, const double* gridinfo,
                   const ColumnGroups& columns, const KernelAt& kernelAt, double rho,
                   int maxThreads, double* gcalc)
{
    const int M = grid.rows, N = grid.columns, S = grid.stations;
    const double factor = grid.normalisation;
    if (M <= 0 || N <= 0 || S <= 0) {
        for (int i = 0; i < 2 * std::max(S, 0); ++i)
            gcalc[i] *= factor;
        return;
    }
    const int length = transformLength(static_cast<long long>(N) + S - 1);
    const bool transformed = columns.groups.size() <= largestTransformedGroupCount;

    // Row coordinates advance by one spacing per row, as in the reference sums.
    std::vector<double> rowX(M);
    double X = gridinfo[0] + gridinfo[4];
    for (int r = 0; r < M; ++r, X += grid.rowSpacing)
        rowX[r] = X;
    const double firstOffset = gridinfo[2] - gridinfo[6];  // H of column 0 and station 0

    const std::size_t blockCount = (static_cast<std::size_t>(M) + rowsPerBlock - 1) / rowsPerBlock;
    const double work = static_cast<double>(M) * length * std::log2(static_cast<double>(length)) *
                        static_cast<double>(columns.groups.size());
    std::vector<RowWorkspace> workspaces =
        makeWorkspaces(workersFor(work, correlationWorkPerThread, blockCount, maxThreads), length, grid);

    RowWorkspace& w0 = workspaces[0];
    const FftwPlan forward(fftw_plan_dft_r2c_1d(length, w0.mask.data(), asFftw(w0.maskSpectrum.data()),
                                                FFTW_ESTIMATE));
    const FftwPlan backward(fftw_plan_dft_c2r_1d(length, asFftw(w0.firstSum.data()), w0.first.data(),
                                                 FFTW_ESTIMATE));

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

    auto processBlock = [&](int worker, std::size_t block) noexcept {
        RowWorkspace& w = workspaces[worker];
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
                    fftw_execute_dft_r2c(forward.get(), w.first.data(), asFftw(w.firstSpectrum.data()));
                    fftw_execute_dft_r2c(forward.get(), w.second.data(), asFftw(w.secondSpectrum.data()));
                }
                // A non-finite kernel value (a station on a pixel) would spread over every
                // station through the transform. It makes the sum of the row, the spectrum's
                // first element, non-finite: nothing in a transform turns it finite again.
                if (!transformed || !std::isfinite(w.firstSpectrum[0]) ||
                    !std::isfinite(w.secondSpectrum[0])) {
                    correlateDirectly(w, length, group, S, w.directFirst.data(), w.directSecond.data());
                    continue;
                }
                fftw_execute_dft_r2c(forward.get(), w.mask.data(), asFftw(w.maskSpectrum.data()));
                addProduct(w.maskSpectrum.data(), w.firstSpectrum.data(), w.firstSum.data(), w.firstSum.size());
                addProduct(w.maskSpectrum.data(), w.secondSpectrum.data(), w.secondSum.data(), w.secondSum.size());
            }
        }
    };
    const int workers = static_cast<int>(workspaces.size());
    parallelFor(blockCount, workers, processBlock);

    for (int worker = 1; worker < workers; ++worker) {
        const RowWorkspace& w = workspaces[worker];
        for (std::size_t j = 0; j < w0.firstSum.size(); ++j) {
            w0.firstSum[j] += w.firstSum[j];
            w0.secondSum[j] += w.secondSum[j];
        }
        for (int k = 0; k < S; ++k) {
            w0.directFirst[k] += w.directFirst[k];
            w0.directSecond[k] += w.directSecond[k];
        }
    }
    // Inverse transforms are unnormalised. c2r overwrites its input, which is no longer needed.
    fftw_execute_dft_c2r(backward.get(), asFftw(w0.firstSum.data()), w0.first.data());
    fftw_execute_dft_c2r(backward.get(), asFftw(w0.secondSum.data()), w0.second.data());
    const double inverseLength = 1.0 / length;
    for (int k = 0; k < S; ++k) {
        gcalc[k] = (gcalc[k] + rho * (w0.first[k] * inverseLength + w0.directFirst[k])) * factor;
        gcalc[S + k] = (gcalc[S + k] + rho * (w0.second[k] * inverseLength + w0.directSecond[k])) * factor;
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
                                   const double* gridinfo, double* gcalc, int maxThreads)
{
    const Geometry grid(gridSz, gridinfo);
    auto direct = [](const ColumnGroup&, int, double X, double H, int) { return kernel(X, H); };
    correlateRows(grid, Psi, gridinfo, allColumns(std::max(grid.columns, 0)), direct, rhos[1],
                  maxThreads, gcalc);
    return 0;
}

int GravCalcFast2D::GravCalc_LSfft(const int* gridSz, const double* Psi, const double* rhos,
                                   const double* gridinfo, const double* cacheRinv3, double* gcalc,
                                   int maxThreads)
{
    const Geometry grid(gridSz, gridinfo);
    const std::size_t M = static_cast<std::size_t>(std::max(grid.rows, 0));
    auto cached = [cacheRinv3, M](const ColumnGroup& group, int r, double, double, int d) {
        return cacheRinv3[r + M * static_cast<std::size_t>(std::llabs(d + group.offset))];
    };
    correlateRows(grid, Psi, gridinfo, cacheColumnGroups(grid, gridinfo), cached, rhos[1], maxThreads,
                  gcalc);
    return 0;
}

int GravCalcFast2D::updateGravCalc_NBparallel(const double* prevValues,
                                              const std::vector<int>& changedList,
                                              const int* gridSz, const double* Psi,
                                              const double* rhos, const double* gridinfo,
                                              double* gcalc, int maxThreads)
{
    const Geometry grid(gridSz, gridinfo);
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
        const int r = i % M, c = i / M;
        pixelX[p] = (gridinfo[0] + r * grid.rowSpacing) + gridinfo[4];
        pixelH[p] = (gridinfo[2] + c * grid.columnSpacing) - gridinfo[6];
        // prevValues is already normalised, so each term is scaled here.
        const double densityChange = isInside(Psi[i]) ? rhos[1] - rhos[0] : rhos[0] - rhos[1];
        pixelWeight[p] = densityChange * grid.normalisation;
    }

    // Stations are split over the workers, each station's terms kept in list order.
    const double work = static_cast<double>(pixelCount) * S;
    const int workers = workersFor(work, bandWorkPerThread,
                                   (S + smallestStationChunk - 1) / smallestStationChunk, maxThreads);
    const int chunk = std::clamp((S + workers - 1) / workers, smallestStationChunk, largestStationChunk);
    const std::size_t chunkCount = (static_cast<std::size_t>(S) + chunk - 1) / chunk;
    double* first = gcalc;
    double* second = gcalc + S;
    parallelFor(chunkCount, workers, [&](int, std::size_t index) noexcept {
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
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const char* text = std::getenv("LSGRAV_NUM_THREADS");
    if (!text || !*text)
        return cores;
    long long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return cores;  // not a whole number: ignored
        value = std::min<long long>(value * 10 + (*p - '0'), INT_MAX);
    }
    return value >= 1 ? static_cast<int>(std::min<long long>(value, cores)) : cores;
}
