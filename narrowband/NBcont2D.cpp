// NBcont2D.cpp - the band container: construction, sizing and setters, then building the
// layered band from the whole grid and rebuilding it around a moved zero level set.
#include "NBcont2D.h"
#include "bandRanges.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

void reportAllocationFailure(const char* text)
{
    const std::size_t length = std::strlen(text);
    std::fwrite(text, 1, length > 0 ? length - 1 : 0, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    throw text;
}

// ---- construction, sizing, setters and release ----

namespace {

// The container's refusals, thrown as constant C strings as its interface fixes them.
const char* const kImgSzBeforeBw = "Unsupported action: trying to init imgSz before bandwidth";
const char* const kResetBw = "Unsupported action: trying to reset bw";
const char* const kResetImgSz = "Unsupported action: trying to reset imgSz";
const char* const kNegativeAlpha = "ERROR: trying to set a negative alpha";
const char* const kNegativeDt = "ERROR: trying to set a negative dt";
const char* const kPsiNotAllocated = "ERROR: Trying to write to Psi before it's allocated";

// The container's own grids: plain blocks of the nothrow array allocation.
const GridAllocator ownGrids = {
    [](std::size_t bytes) { return ::operator new[](bytes, std::nothrow); },
    [](void* block) { ::operator delete[](block); },
};

// A reservation size; a negative one (from a width or size nobody validated) reserves nothing.
std::size_t roomFor(long long n)
{
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

}  // namespace

NBcont::NBcont() : alpha(0.0), dt(0.5), gridAllocator(&ownGrids), ownsGrids(true)
{
    setNullNBvars();
    setNullImgvars();
}

NBcont::NBcont(int bw) : alpha(0.0), dt(0.5), gridAllocator(&ownGrids), ownsGrids(true)
{
    initSetBW(bw);
    setNullImgvars();
}

NBcont::NBcont(int bw, const int* imgSz) : alpha(0.0), dt(0.5), gridAllocator(&ownGrids), ownsGrids(true)
{
    initSetBW(bw);
    initSetImgSz(imgSz);
}

NBcont::~NBcont()
{
    if (!ownsGrids) return;
    if (Psi != nullptr) gridAllocator->release(Psi);
    if (locNB != nullptr) gridAllocator->release(locNB);
}

void NBcont::setNullNBvars()
{
    bw = 0;
}

void NBcont::initSetBW(int b)
{
    bw = b;
    headLocs.reserve(roomFor(static_cast<long long>(b) + 2));
    prevHeadLocs.reserve(roomFor(static_cast<long long>(b) + 2));
    headLocs.push_back(0);
}

void NBcont::setNullImgvars()
{
    imgSz[0] = 0;
    imgSz[1] = 0;
    Psi = nullptr;
    locNB = nullptr;
}

void NBcont::initSetImgSz(const int* sz)
{
    if (bw == 0) throw kImgSzBeforeBw;
    allocateGrids(sz, "ERROR: Problem allocating Psi in initSetImgSz\n",
                  "ERROR: Problem allocating locNB in initSetImgSz\n");
    std::fill_n(locNB, static_cast<std::size_t>(sz[0]) * static_cast<std::size_t>(sz[1]), -1);
    const std::size_t room = roomFor((4LL * bw + 4) * (static_cast<long long>(sz[0]) + sz[1]));
    indices.reserve(room);
    bandDist.reserve(room);
    velExtInd.reserve(room);
}

void NBcont::allocateGrids(const int* sz, const char* psiText, const char* locNBText)
{
    imgSz[0] = sz[0];
    imgSz[1] = sz[1];
    const long long n = (sz[0] < 0 || sz[1] < 0) ? -1 : static_cast<long long>(sz[0]) * sz[1];
    // Pixel indices are ints: a grid they cannot index counts as one that cannot be had.
    const bool indexable = n >= 0 && n <= std::numeric_limits<int>::max();
    const std::size_t count = indexable ? static_cast<std::size_t>(n) : 0;
    Psi = indexable ? static_cast<double*>(gridAllocator->allocate(count * sizeof(double))) : nullptr;
    locNB = indexable ? static_cast<int*>(gridAllocator->allocate(count * sizeof(int))) : nullptr;
    if (Psi != nullptr && locNB != nullptr) return;
    // Release the grid that did come, so that a failed sizing leaves no half-sized container.
    const bool psiFailed = Psi == nullptr;
    if (Psi != nullptr) gridAllocator->release(Psi);
    if (locNB != nullptr) gridAllocator->release(locNB);
    Psi = nullptr;
    locNB = nullptr;
    reportAllocationFailure(psiFailed ? psiText : locNBText);
}

void NBcont::handOverGrids()
{
    ownsGrids = false;
}

void NBcont::setBW(int b)
{
    if (bw != 0) throw kResetBw;
    initSetBW(b);
}

void NBcont::setImgSz(const int* sz)
{
    if (Psi != nullptr) throw kResetImgSz;
    initSetImgSz(sz);
}

void NBcont::setAlpha(double a)
{
    if (!(a >= 0.0)) throw kNegativeAlpha;
    alpha = a;
}

void NBcont::setdt(double d)
{
    if (!(d >= 0.0)) throw kNegativeDt;
    dt = d;
}

void NBcont::setPsi(const double* src)
{
    if (Psi == nullptr) throw kPsiNotAllocated;
    std::copy_n(src, static_cast<std::size_t>(imgSz[0]) * static_cast<std::size_t>(imgSz[1]), Psi);
}

// ---- the layered band, built from the whole grid or rebuilt from the previous band ----

namespace {

// Calls visit(q) for every 4-neighbour q of pixel k that lies in the M x N grid,
// in the order next column, previous column, previous row, next row.
template <class Visit>
void forEachNeighbour(int k, int M, int N, Visit visit)
{
    const int r = k % M;
    const int c = k / M;
    if (c != N - 1) visit(k + M);
    if (c != 0) visit(k - M);
    if (r != 0) visit(k - 1);
    if (r != M - 1) visit(k + 1);
}

int lastPosition(const std::vector<int>& list)
{
    return static_cast<int>(list.size()) - 1;
}

}  // namespace

// ---- band construction ----

void NBcont::helperOfferLayer0(int q, double v)
{
    int& position = locNB[q];
    if (position == -1) {
        indices.push_back(q);
        bandDist.push_back(v);
        velExtInd.push_back(-1);
        position = lastPosition(indices);
    } else if (v < bandDist[position]) {
        bandDist[position] = v;
    }
}

void NBcont::helperZeroCrossingPair(int a, int b)
{
    if ((Psi[a] < 0.0) == (Psi[b] < 0.0)) return;
    // Where the straight line through the two values reaches 0, as a fraction from a to b.
    const double t = -Psi[a] / (Psi[b] - Psi[a]);
    helperOfferLayer0(a, t);
    helperOfferLayer0(b, 1.0 - t);
}

int NBcont::helperNBinitFindZLS()
{
    const int M = imgSz[0];
    const int N = imgSz[1];
    if (M > 0 && N > 0) {
        for (int c = 0; c < N - 1; ++c) {
            for (int r = 0; r < M - 1; ++r) {
                const int k = r + c * M;
                helperZeroCrossingPair(k, k + M);
                helperZeroCrossingPair(k, k + 1);
            }
            const int lastRow = (M - 1) + c * M;
            helperZeroCrossingPair(lastRow, lastRow + M);
        }
        for (int r = 0; r < M - 1; ++r) {
            const int k = r + (N - 1) * M;
            helperZeroCrossingPair(k, k + 1);
        }
    }
    headLocs.push_back(static_cast<int>(indices.size()));
    return 0;
}

int NBcont::helperNBAddLayer()
{
    const int M = imgSz[0];
    const int N = imgSz[1];
    const int start = headLocs[headLocs.size() - 2];
    const int end = headLocs.back();
    for (int p = start; p < end; ++p) {
        const double v = bandDist[p] + 1.0;
        forEachNeighbour(indices[p], M, N, [&](int q) {
            int& position = locNB[q];
            if (position == -1) {
                indices.push_back(q);
                bandDist.push_back(v);
                velExtInd.push_back(p);
                position = lastPosition(indices);
            } else if (v < bandDist[position]) {
                bandDist[position] = v;
                velExtInd[position] = p;
            }
        });
    }
    headLocs.push_back(static_cast<int>(indices.size()));
    return 0;
}

void NBcont::helperNBWriteBandValues(int firstLayer, int lastLayer, std::vector<int>* stateChanged)
{
    // The layers' positions are consecutive: one pass over them on the pool, the moves
    // between inside and outside marked per position and listed in band order after it.
    const int begin = headLocs[firstLayer], end = headLocs[lastLayer + 1];
    if (stateChanged != nullptr) refreshCrossed.resize(headLocs.back());
    bandRanges::overPositions(begin, end, [&](int first, int last) {
        for (int p = first; p < last; ++p) {
            const int i = indices[p];
            const double old = Psi[i];
            Psi[i] = old < 0.0 ? -bandDist[p] : bandDist[p];
            if (stateChanged != nullptr) refreshCrossed[p] = (old > 0.0) != (Psi[i] > 0.0);
        }
    });
    if (stateChanged != nullptr)
        for (int p = begin; p < end; ++p)
            if (refreshCrossed[p]) stateChanged->push_back(indices[p]);
}

int NBcont::helperNBSetPsiValues(int firstLayer, int lastLayer)
{
    helperNBWriteBandValues(firstLayer, lastLayer, nullptr);
    return 0;
}

int NBcont::initNB(const double* psi)
{
    const int n = bw;
    setPsi(psi);
    helperNBinitFindZLS();
    for (int l = 0; l < n; ++l) helperNBAddLayer();
    helperNBSetPsiValues(0, n);
    return 0;
}

// ---- band refresh ----

int NBcont::helperNBResetLocNB()
{
    // Layers 0..bw are consecutive positions, each a different pixel.
    bandRanges::overPositions(prevHeadLocs[0], prevHeadLocs[bw + 1], [&](int first, int last) {
        for (int p = first; p < last; ++p) locNB[prevIndices[p]] = -1;
    });
    return 0;
}

int NBcont::helperNBupdateFindZLS(int searchDepth)
{
    const int M = imgSz[0];
    const int N = imgSz[1];
    for (int l = 0; l < searchDepth; ++l) {
        for (int p = prevHeadLocs[l]; p < prevHeadLocs[l + 1]; ++p) {
            const int i = prevIndices[p];
            if (i % M != M - 1) helperZeroCrossingPair(i, i + 1);
            if (i / M != N - 1) helperZeroCrossingPair(i, i + M);
        }
    }
    headLocs.push_back(static_cast<int>(indices.size()));
    return 0;
}

void NBcont::helperNBRecordStateChanges(const std::vector<int>& stateChanged)
{
    if (stateChanged.empty()) return;
    // A listed pixel changed state in the time step and changes back here: no change over
    // the call. Any other one changed in the refresh alone.
    std::vector<int> sorted(stateChanged);
    std::sort(sorted.begin(), sorted.end());
    std::vector<bool> wasListed(sorted.size(), false);
    const auto findSorted = [&](int k) {
        const auto it = std::lower_bound(sorted.begin(), sorted.end(), k);
        return (it != sorted.end() && *it == k) ? it - sorted.begin() : -1;
    };
    changedInd.erase(std::remove_if(changedInd.begin(), changedInd.end(),
                                    [&](int k) {
                                        const auto at = findSorted(k);
                                        if (at < 0) return false;
                                        wasListed[at] = true;
                                        return true;
                                    }),
                     changedInd.end());
    for (int k : stateChanged) {
        if (!wasListed[findSorted(k)]) changedInd.push_back(k);
    }
}

int NBcont::bandRefresh()
{
    const int searchDepth = std::min(3, bw + 1);
    indices.swap(prevIndices);
    headLocs.swap(prevHeadLocs);
    indices.clear();
    indices.reserve(prevIndices.capacity());
    bandDist.clear();
    velExtInd.clear();
    headLocs.clear();
    headLocs.push_back(0);
    helperNBResetLocNB();
    helperNBupdateFindZLS(searchDepth);
    for (int l = 0; l < bw; ++l) helperNBAddLayer();
    // The rewrite gives a pixel of exactly 0 in layers 1..bw a positive value (and a crossing
    // fraction that underflows can turn a tiny positive value into 0); changedInd has to
    // follow such moves between inside and outside.
    refreshStateChanged.clear();
    helperNBWriteBandValues(0, bw, &refreshStateChanged);
    helperNBRecordStateChanges(refreshStateChanged);
    return 0;
}

// ---- the table of the band's fields ----

namespace bandFields {

namespace {

using E = Element;
using X = Extent;

constexpr Field scalarInt(const char* name, const char* python, const char* missing, int NBcont::*m)
{
    return {name,    python,  missing, E::real, X::scalar, m,
            nullptr, nullptr, nullptr, nullptr, nullptr,   nullptr};
}

constexpr Field scalarReal(const char* name, const char* python, const char* missing, double NBcont::*m)
{
    return {name, python,  missing, E::real, X::scalar, nullptr,
            m,    nullptr, nullptr, nullptr, nullptr,   nullptr};
}

constexpr Field intList(const char* name, const char* python, const char* missing, X extent,
                        std::vector<int> NBcont::*m)
{
    return {name, python, missing, E::int32, extent, nullptr, nullptr, m, nullptr, nullptr, nullptr, nullptr};
}

constexpr Field realList(const char* name, const char* python, const char* missing, X extent,
                         std::vector<double> NBcont::*m, std::vector<double> NBcont::*columns = nullptr)
{
    return {name, python, missing, E::real, extent, nullptr, nullptr, nullptr, m, columns, nullptr, nullptr};
}

}  // namespace

const Field members[memberCount] = {
    scalarInt("bw", "bw", "bw does not exist", &NBcont::bw),
    scalarReal("alpha", "alpha", "alpha does not exist", &NBcont::alpha),
    scalarReal("dt", "dt", "dt does not exist", &NBcont::dt),
    intList("headLocs", "head_locs", "headLocs does not exist", X::layerStarts, &NBcont::headLocs),
    intList("indices", "indices", "indices does not exist", X::bandPositions, &NBcont::indices),
    intList("velExtInd", "vel_ext_ind", "velExtInd does not exist", X::bandPositions, &NBcont::velExtInd),
    realList("pertExt", "pert_ext", "pertExt does not exist", X::whole, &NBcont::pertExt),
    intList("changedInd", "changed_ind", "changedInd does not exist", X::whole, &NBcont::changedInd),
    realList("curvePts", "curve_pts", "curvePts does not exist", X::points, &NBcont::curveRow,
             &NBcont::curveCol),
    {"Psi", "Psi", "Psi does not exist", E::real, X::grid, nullptr, nullptr, nullptr, nullptr, nullptr,
     &NBcont::Psi, nullptr},
    {"locNB", "loc_nb", "locNB does not exist", E::int32, X::grid, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, &NBcont::locNB},
    realList("bandDist", nullptr, nullptr, X::bandPositions, &NBcont::bandDist),
    intList("prevIndices", nullptr, nullptr, X::whole, &NBcont::prevIndices),
    intList("prevHeadLocs", nullptr, nullptr, X::whole, &NBcont::prevHeadLocs),
};

void copyBandState(const NBcont& from, NBcont& to)
{
    for (const Field& f : members) {
        if (f.integer) to.*f.integer = from.*f.integer;
        if (f.real) to.*f.real = from.*f.real;
        if (f.ints) to.*f.ints = from.*f.ints;
        if (f.reals) to.*f.reals = from.*f.reals;
        if (f.columns) to.*f.columns = from.*f.columns;
    }
}

}  // namespace bandFields
