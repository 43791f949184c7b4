// sectionLattice.cpp - the section model for stations at one height on the column lattice
// x0 + j*dx. A cell of column c and a station j meet only through the row and c - j, so
// a row's contribution to every station is its coverage row convolved with one kernel row,
// done by FFT. The kernel rows' spectra depend on the geometry only and are kept between
// calls. Rows are summed in fixed groups, then the groups in order: the result does not
// depend on the thread count.
#include "boundedCache.h"
#include "fftwResources.h"
#include "parallelFor.h"
#include "rectangleIntegrals.h"
#include "sectionPieces.h"
#include "workers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

namespace lsgrav::gravity {
namespace {

using fftw::Buffer;

// Kernel spectra kept between calls, at most this many bytes (one 1024 x 1024 geometry with
// 1024 stations takes 34 MB, a 2048 x 2048 one 134 MB).
constexpr std::size_t spectraBudget = std::size_t(256) << 20;
// Rows are summed in this many fixed groups (fewer for fewer rows).
constexpr std::size_t rowGroupCount = 64;
// Transforms longer than this are not used: the run sums serve such station spans.
constexpr long long longestTransform = 1LL << 24;
// Lattice indices beyond this are not taken as lattice points.
constexpr double largestLatticeIndex = 1.0e12;
// Cost model of the choice between the paths: per length * log2(length) of one real
// transform, per kernel cell evaluated, per piece-station pair of the run sums, exact and
// far-field. Only the ratios choose; the units are about twice to three times the seconds one
// core takes (bench_sectionGravity prints the far-field crossover measured and modelled).
constexpr double transformCost = 2.0e-9;
constexpr double kernelCellCost = 1.5e-7;
constexpr double pieceStationCost = 1.0e-7;
constexpr double farFieldPairCost = 5.0e-9;
// Transform work (length * log2(length) units) that pays for one more thread.
constexpr double transformWorkPerThread = 5.0e5;

// The station of lattice index j, or false when x is not on a lattice point to rounding.
bool latticeIndexOf(const Section& section, double x, long long& j)
{
    const double t = (x - section.x0) / section.dx;
    if (!(std::fabs(t) <= largestLatticeIndex)) return false;
    j = std::llround(t);
    const double onLattice = section.x0 + static_cast<double>(j) * section.dx;
    const double scale = std::max({std::fabs(x), std::fabs(section.x0), std::fabs(onLattice), section.dx});
    return std::fabs(x - onLattice) <= 8.0 * DBL_EPSILON * scale;
}

// What the kernel rows depend on: rows, columns, spacings, the station depth relative to the
// section, the stations' lattice span and the strike.
struct LatticeGeometry {
    int rows, columns;
    double dz, dx, firstRowOffset, halfStrike;
    long long firstIndex, span;  // lattice index of the leftmost station, indices covered
    long long length;            // transform length >= columns + span - 1
    std::size_t stride;          // doubles per spectrum, padded to keep FFTW's alignment

    LatticeGeometry(const SectionModel& model, const Stations& stations)
        : rows(model.section.rows), columns(model.section.columns), dz(model.section.dz),
          dx(model.section.dx), firstRowOffset(model.section.z0 - stations.z[0]),
          halfStrike(0.5 * model.strike)
    {
        long long low = 0, high = 0;
        for (std::size_t s = 0; s < stations.count; ++s) {
            long long j = 0;
            latticeIndexOf(model.section, stations.x[s], j);
            low = s == 0 ? j : std::min(low, j);
            high = s == 0 ? j : std::max(high, j);
        }
        firstIndex = low;
        span = high - low + 1;
        length = fftw::transformLength(columns + span - 1);
        stride = (fftw::spectrumSize(length) + 7) / 8 * 8;
    }

    std::vector<double> key() const
    {
        return {double(rows), double(columns),    dz,          dx, firstRowOffset,
                halfStrike,   double(firstIndex), double(span)};
    }
    std::size_t spectraBytes() const { return sizeof(double) * 2 * stride * static_cast<std::size_t>(rows); }
};

// The gz and gx kernel spectra of every row, row r's at data + 2*r*stride and (2*r+1)*stride.
struct KernelSpectra {
    explicit KernelSpectra(const LatticeGeometry& geometry)
        : stride(geometry.stride), data(2 * geometry.stride * static_cast<std::size_t>(geometry.rows))
    {}
    double* gz(int r) const { return data.data() + 2 * stride * r; }
    double* gx(int r) const { return data.data() + (2 * static_cast<std::size_t>(r) + 1) * stride; }
    std::size_t stride;
    Buffer<double> data;
};

BoundedCache<KernelSpectra>& spectraCache()
{
    static BoundedCache<KernelSpectra> cache(spectraBudget);
    return cache;
}

// Rows whose coverage is read together: a block reads whole cache lines of each Psi column.
constexpr int rowsPerBlock = 8;

// One worker's buffers: the coverage of a block of rows, each row padded like a spectrum to
// keep FFTW's alignment; beyond the columns the rows stay 0.
struct Workspace {
    explicit Workspace(const LatticeGeometry& geometry)
        : gzRow(geometry.length), gxRow(geometry.length), masks(rowsPerBlock * geometry.stride),
          maskSpectrum(geometry.stride), gzSpectrum(geometry.stride), gxSpectrum(geometry.stride)
    {
        masks.clear();
    }
    double* mask(int b) const { return masks.data() + b * gzSpectrum.size(); }
    Buffer<double> gzRow, gxRow, masks, maskSpectrum, gzSpectrum, gxSpectrum;
};

// The plans of the transform length, shared with every other call.
using Plans = fftw::RealPlans;

// Row r's kernel rows in convolution order (index m mod length holds the cell at column
// offset c - j = -m - firstIndex), transformed into gzSpectrum and gxSpectrum.
void kernelRowSpectra(const LatticeGeometry& geometry, const Plans& plans, int r, Workspace& w,
                      double* gzSpectrum, double* gxSpectrum)
{
    w.gzRow.clear();
    w.gxRow.clear();
    const double scale = 2.0 * newtonConstant * milligalPerSI;
    const double zCentre = geometry.firstRowOffset + r * geometry.dz;
    for (long long m = -(geometry.columns - 1); m < geometry.span; ++m) {
        const double xCentre = static_cast<double>(-m - geometry.firstIndex) * geometry.dx;
        const detail::CentredRectangle cell{xCentre, 0.5 * geometry.dx, zCentre, 0.5 * geometry.dz};
        const std::size_t i = static_cast<std::size_t>(m < 0 ? m + geometry.length : m);
        w.gzRow[i] = scale * detail::sectionIntegral(cell, geometry.halfStrike);
        w.gxRow[i] = scale * detail::sectionIntegral(cell.transposed(), geometry.halfStrike);
    }
    plans.forward(w.gzRow.data(), gzSpectrum);
    plans.forward(w.gxRow.data(), gxSpectrum);
}

double transformWork(const LatticeGeometry& geometry)
{
    return static_cast<double>(geometry.length) * std::log2(static_cast<double>(geometry.length));
}

// Every row's spectra, from the cache when kept for this geometry, else made (and kept when
// they fit); null when they are not to be kept, and the rows are transformed as they come.
std::shared_ptr<const KernelSpectra> keptSpectra(const LatticeGeometry& geometry, const Plans& plans,
                                                 std::vector<Workspace>& workspaces, bool keep)
{
    BoundedCache<KernelSpectra>& cache = spectraCache();
    if (!keep || !cache.fits(geometry.spectraBytes())) return nullptr;
    const std::vector<double> key = geometry.key();
    if (std::shared_ptr<const KernelSpectra> found = cache.find(key)) return found;
    auto spectra = std::make_shared<KernelSpectra>(geometry);
    parallel::parallelFor(static_cast<std::size_t>(geometry.rows), static_cast<int>(workspaces.size()),
                          [&](int slot, std::size_t r) noexcept {
                              const int row = static_cast<int>(r);
                              kernelRowSpectra(geometry, plans, row, workspaces[slot], spectra->gz(row),
                                               spectra->gx(row));
                          });
    cache.insert(key, spectra, geometry.spectraBytes());
    return spectra;
}

std::vector<Workspace> makeWorkspaces(const LatticeGeometry& geometry, int wanted)
{
    std::vector<Workspace> workspaces;
    workspaces.reserve(wanted);
    workspaces.emplace_back(geometry);
    try {
        while (static_cast<int>(workspaces.size()) < wanted) workspaces.emplace_back(geometry);
    } catch (const std::bad_alloc&) {  // fewer workers
    }
    return workspaces;
}

}  // namespace

bool stationsOnLattice(const Section& section, const Stations& stations)
{
    if (stations.count == 0) return false;
    long long j = 0;
    for (std::size_t s = 0; s < stations.count; ++s)
        if (stations.z[s] != stations.z[0] || !latticeIndexOf(section, stations.x[s], j)) return false;
    return true;
}

void releaseSectionSpectra()
{
    spectraCache().clear();
}

namespace detail {

bool latticeCheaper(const SectionModel& model, std::size_t pieceCount, const Stations& stations,
                    const ComputeOptions& options, CellKernel kernel)
{
    const LatticeGeometry geometry(model, stations);
    if (geometry.length > longestTransform) return false;
    const double rows = geometry.rows;
    // With spectra kept, their making is paid once for the many calls of a loop.
    const bool kept = options.keepSpectra && spectraCache().fits(geometry.spectraBytes());
    const double lattice = rows * transformWork(geometry) * transformCost * (kept ? 1.0 : 3.0) +
                           (kept ? 0.0 : rows * static_cast<double>(geometry.length) * kernelCellCost);
    const bool farField = kernel == CellKernel::farField && std::isinf(model.strike);
    const double runs = static_cast<double>(pieceCount) * static_cast<double>(stations.count) *
                        (farField ? farFieldPairCost : pieceStationCost);
    return lattice < runs;
}

}  // namespace detail

bool latticeRecomputeCheaper(const SectionModel& model, std::size_t changedCells, const Stations& stations,
                             const ComputeOptions& options, CellKernel kernel)
{
    return detail::latticeCheaper(model, changedCells, stations, options, kernel);
}

namespace detail {

void latticeGravity(const SectionModel& model, const double* Psi, const Stations& stations, double* g,
                    const ComputeOptions& options)
{
    const LatticeGeometry geometry(model, stations);
    const int M = geometry.rows, N = geometry.columns;
    const std::size_t groups = std::min<std::size_t>(rowGroupCount, static_cast<std::size_t>(M));
    std::vector<Workspace> workspaces =
        makeWorkspaces(geometry, parallel::workersFor(M * transformWork(geometry), transformWorkPerThread,
                                                      groups, options.threads));
    const std::shared_ptr<const Plans> sharedPlans = Plans::of(geometry.length);
    const Plans& plans = *sharedPlans;
    const std::shared_ptr<const KernelSpectra> spectra =
        keptSpectra(geometry, plans, workspaces, options.keepSpectra);

    // Per group: the products of its rows' mask and kernel spectra, gz then gx.
    const std::size_t stride = geometry.stride;
    Buffer<double> sums(2 * stride * groups);
    sums.clear();
    const int workers = static_cast<int>(workspaces.size());
    parallel::parallelFor(groups, workers, [&](int slot, std::size_t group) noexcept {
        Workspace& w = workspaces[slot];
        double* gzSum = sums.data() + 2 * stride * group;
        double* gxSum = gzSum + stride;
        const int firstRow = static_cast<int>(group * M / groups);
        const int endRow = static_cast<int>((group + 1) * M / groups);
        for (int blockRow = firstRow; blockRow < endRow; blockRow += rowsPerBlock) {
            const int blockRows = std::min(rowsPerBlock, endRow - blockRow);
            bool empty[rowsPerBlock];
            std::fill(empty, empty + rowsPerBlock, true);
            for (int c = 0; c < N; ++c) {
                const double* column = Psi + static_cast<std::size_t>(c) * M + blockRow;
                for (int b = 0; b < blockRows; ++b) {
                    const double f = coverageOf(column[b], model.coverage);
                    w.mask(b)[c] = f;
                    empty[b] = empty[b] && f == 0.0;
                }
            }
            for (int b = 0; b < blockRows; ++b) {
                if (empty[b]) continue;
                const int r = blockRow + b;
                plans.forward(w.mask(b), w.maskSpectrum.data());
                const double* gzKernel = w.gzSpectrum.data();
                const double* gxKernel = w.gxSpectrum.data();
                if (spectra) {
                    gzKernel = spectra->gz(r);
                    gxKernel = spectra->gx(r);
                } else {
                    kernelRowSpectra(geometry, plans, r, w, w.gzSpectrum.data(), w.gxSpectrum.data());
                }
                fftw::addProductPair(w.maskSpectrum.data(), gzKernel, gxKernel, gzSum, gxSum,
                                     fftw::spectrumSize(geometry.length));
            }
        }
    });
    for (std::size_t group = 1; group < groups; ++group)
        for (std::size_t i = 0; i < 2 * stride; ++i) sums[i] += sums[2 * stride * group + i];

    // The inverse transform is unnormalised; c2r overwrites its input, no longer needed.
    Workspace& w = workspaces[0];
    plans.backward(sums.data(), w.gzRow.data());
    plans.backward(sums.data() + stride, w.gxRow.data());
    const double factor = model.contrast / static_cast<double>(geometry.length);
    const std::size_t S = stations.count;
    for (std::size_t s = 0; s < S; ++s) {
        long long j = 0;
        latticeIndexOf(model.section, stations.x[s], j);
        const std::size_t t = static_cast<std::size_t>(j - geometry.firstIndex);
        g[s] = factor * w.gzRow[t];
        g[S + s] = factor * w.gxRow[t];
    }
}

}  // namespace detail
}  // namespace lsgrav::gravity
