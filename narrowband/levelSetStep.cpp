// levelSetStep.cpp - one front step of the band, in the order advanceFront runs it: the
// nearest curve point of every layer-0 pixel, the speed spread over the band, the explicit
// update of Psi; the refresh that follows is the container's (NBcont2D.cpp).
#include "NBcont2D.h"
#include "lsgravError.h"
#include "bandRanges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

// ---- nearest curve points: every layer-0 pixel tied to its nearest zero-level-set point ----
//
// The rule is that of a plain loop over all curve points: squared distance
// (curveRow[j]-r)^2 + (curveCol[j]-c)^2 in double, the strictly smaller one wins (so ties
// go to the lower number), nothing at 1e9 or beyond is taken, and a pixel that takes
// nothing inherits the number chosen for the band position before it. The loop costs
// L*n for L pixels and n points and runs in every front step, so the exact search below
// gets the same answer from a bucket grid in about L + n.

namespace {

// A point at this squared distance or more is never chosen.
constexpr double kFarSquared = 1e9;

// Fewer windowed positions than this are searched exactly by helperNearestCurvePtLayer0b.
constexpr int kExactPositions = 200;

// Calls pass(first, last) over the band positions [0, size), in ranges on the pool.
template <class Pass>
void overBand(int size, Pass&& pass)
{
    bandRanges::overPositions(0, size, std::forward<Pass>(pass));
}

const char* const kNoCurvePoints = "ERROR: no curve points for the pixels of layer 0";

double squaredDistance(double pointRow, double pointCol, double r, double c)
{
    const double dr = pointRow - r;
    const double dc = pointCol - c;
    return dr * dr + dc * dc;
}

int bandSize(const NBcont& band)
{
    return band.headLocs.empty() ? 0 : band.headLocs.back();
}

int layer0End(const NBcont& band)
{
    return band.headLocs.size() > 1 ? band.headLocs[1] : 0;
}

// Curve points sorted into square cells over the bounding box of the pixels searched.
// A point outside the box is filed under its projection onto the box: the projection is
// never farther from a pixel in the box than the point, so the cell distances stay lower
// bounds. Points that no pixel of the box could take (1e9 or beyond, NaN, infinite) are left out.
class CurvePointBuckets {
public:
    CurvePointBuckets(const NBcont& band, int first, int last)
    {
        const int M = band.imgSz[0];
        rowMin_ = colMin_ = 1e300;
        double rowMax = -1e300, colMax = -1e300;
        for (int p = first; p < last; ++p) {
            const double r = band.indices[p] % M, c = band.indices[p] / M;
            rowMin_ = std::min(rowMin_, r);
            rowMax = std::max(rowMax, r);
            colMin_ = std::min(colMin_, c);
            colMax = std::max(colMax, c);
        }

        const int n = static_cast<int>(band.curveCol.size());
        std::vector<int> kept;
        kept.reserve(n);
        for (int j = 0; j < n; ++j) {
            const double dr = std::max({rowMin_ - band.curveRow[j], band.curveRow[j] - rowMax, 0.0});
            const double dc = std::max({colMin_ - band.curveCol[j], band.curveCol[j] - colMax, 0.0});
            // The margin keeps every point a rounded distance could still place below 1e9.
            if (dr * dr + dc * dc < kFarSquared * (1.0 + 1e-6)) kept.push_back(j);
        }

        // About two cells per pixel or point: a ring or two reaches the nearest point.
        const double height = rowMax - rowMin_ + 1.0, width = colMax - colMin_ + 1.0;
        const double items = static_cast<double>(kept.size()) + (last - first);
        cellSize_ = std::max(1.0, std::sqrt(height * width / (2.0 * items)));
        cellRows_ = static_cast<int>((rowMax - rowMin_) / cellSize_) + 1;
        cellCols_ = static_cast<int>((colMax - colMin_) / cellSize_) + 1;

        // Counting sort by cell; a stable sort keeps each cell's points in number order.
        std::vector<int> cellOfPoint(kept.size());
        cellStart_.assign(static_cast<size_t>(cellRows_) * cellCols_ + 1, 0);
        for (size_t i = 0; i < kept.size(); ++i) {
            const int j = kept[i];
            cellOfPoint[i] = cellOf(std::clamp(band.curveRow[j], rowMin_, rowMax),
                                    std::clamp(band.curveCol[j], colMin_, colMax));
            ++cellStart_[cellOfPoint[i] + 1];
        }
        for (size_t cell = 1; cell < cellStart_.size(); ++cell) cellStart_[cell] += cellStart_[cell - 1];
        std::vector<int> fill(cellStart_.begin(), cellStart_.end() - 1);
        pointNumber_.resize(kept.size());
        pointRow_.resize(kept.size());
        pointCol_.resize(kept.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            const int slot = fill[cellOfPoint[i]]++;
            pointNumber_[slot] = kept[i];
            pointRow_[slot] = band.curveRow[kept[i]];
            pointCol_[slot] = band.curveCol[kept[i]];
        }
    }

    // The number the exhaustive loop would choose for the pixel (r, c) of the box, or
    // carried when it would choose none.
    int nearest(double r, double c, int carried) const
    {
        const int cellRow = rowIndex(r), cellCol = colIndex(c);
        double best = kFarSquared;
        int bestNumber = -1;
        for (int ring = 0;; ++ring) {
            const int top = cellRow - ring, bottom = cellRow + ring;
            const int left = cellCol - ring, right = cellCol + ring;
            for (int row = std::max(top, 0); row <= std::min(bottom, cellRows_ - 1); ++row) {
                if (row == top || row == bottom) {
                    for (int col = std::max(left, 0); col <= std::min(right, cellCols_ - 1); ++col)
                        scanCell(row, col, r, c, best, bestNumber);
                } else {
                    if (left >= 0) scanCell(row, left, r, c, best, bestNumber);
                    if (right < cellCols_) scanCell(row, right, r, c, best, bestNumber);
                }
            }
            // Distance from the pixel to the nearest side of the scanned block that still
            // has cells beyond it; every point not yet scanned lies at least that far.
            double reach = 1e300;
            if (top > 0) reach = std::min(reach, r - (rowMin_ + top * cellSize_));
            if (bottom < cellRows_ - 1) reach = std::min(reach, rowMin_ + (bottom + 1) * cellSize_ - r);
            if (left > 0) reach = std::min(reach, c - (colMin_ + left * cellSize_));
            if (right < cellCols_ - 1) reach = std::min(reach, colMin_ + (right + 1) * cellSize_ - c);
            if (reach == 1e300) break;
            // The small slack covers rounding in the cell filing and in the distances.
            reach -= 1e-6;
            if (reach > 0.0 && reach * reach > best) break;
        }
        return bestNumber >= 0 ? bestNumber : carried;
    }

private:
    int rowIndex(double r) const
    {
        return std::min(cellRows_ - 1, std::max(0, static_cast<int>((r - rowMin_) / cellSize_)));
    }
    int colIndex(double c) const
    {
        return std::min(cellCols_ - 1, std::max(0, static_cast<int>((c - colMin_) / cellSize_)));
    }
    int cellOf(double r, double c) const { return rowIndex(r) * cellCols_ + colIndex(c); }

    void scanCell(int row, int col, double r, double c, double& best, int& bestNumber) const
    {
        const int cell = row * cellCols_ + col;
        for (int slot = cellStart_[cell]; slot < cellStart_[cell + 1]; ++slot) {
            const double d2 = squaredDistance(pointRow_[slot], pointCol_[slot], r, c);
            const int number = pointNumber_[slot];
            if (d2 < best || (d2 == best && bestNumber >= 0 && number < bestNumber)) {
                best = d2;
                bestNumber = number;
            }
        }
    }

    double rowMin_, colMin_, cellSize_;
    int cellRows_, cellCols_;
    std::vector<int> cellStart_;    ///< cell -> first slot; one extra entry at the end
    std::vector<int> pointNumber_;  ///< slot -> curve-point number
    std::vector<double> pointRow_;  ///< slot -> row coordinate
    std::vector<double> pointCol_;  ///< slot -> column coordinate
};

// Exact nearest point for the band positions first .. last-1 of layer 0, carrying the
// number over as the exhaustive loop does; returns the last number chosen.
int attachNearestExactly(NBcont& band, int first, int last, int carried)
{
    if (first >= last) return carried;
    if (band.curveCol.empty()) throw lsgrav::ArgumentError(lsgrav::ArgumentKind::value, "noCurvePoints", kNoCurvePoints);
    const CurvePointBuckets buckets(band, first, last);
    const int M = band.imgSz[0];
    // Each pixel's own choice (-1 for none) on the pool, then the carries in band order.
    bandRanges::overPositions(first, last, [&](int from, int to) {
        for (int p = from; p < to; ++p)
            band.velExtInd[p] = buckets.nearest(band.indices[p] % M, band.indices[p] / M, -1);
    });
    for (int p = first; p < last; ++p) {
        if (band.velExtInd[p] < 0)
            band.velExtInd[p] = carried;
        else
            carried = band.velExtInd[p];
    }
    return carried;
}

// Smallest and largest candidate, from the given starting values.
void candidateSpan(const std::vector<int>& candidates, int loStart, int& lo, int& hi)
{
    lo = loStart;
    hi = -1;
    for (int v : candidates) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

}  // namespace

int NBcont::helperNearestCurvePtLayer0()
{
    attachNearestExactly(*this, 0, layer0End(*this), 0);
    return 0;
}

int NBcont::helperNearestCurvePtLayer0b()
{
    const int end = layer0End(*this);
    if (end < kExactPositions) return helperNearestCurvePtLayer0();

    int chosen = attachNearestExactly(*this, 0, kExactPositions, 0);
    const int M = imgSz[0], N = imgSz[1];
    const int n = static_cast<int>(curveCol.size());
    std::vector<int> candidates;
    candidates.reserve(16);
    for (int d = kExactPositions; d < end; ++d) {
        const int r = indices[d] % M, c = indices[d] / M;
        // Numbers chosen for the already handled pixels of a 4x4 window around (r, c).
        candidates.clear();
        for (int dc = -2; dc <= 1; ++dc) {
            if (c + dc < 0 || c + dc >= N) continue;
            for (int dr = -2; dr <= 1; ++dr) {
                if (r + dr < 0 || r + dr >= M) continue;
                const int q = locNB[(r + dr) + (c + dc) * M];
                if (q >= 0 && q < d) candidates.push_back(velExtInd[q]);
            }
        }
        int lo, hi;
        candidateSpan(candidates, n + 1, lo, hi);
        // A closed curve's numbering wraps: neighbours near both ends of the list are
        // really close, so the low numbers are moved past the end.
        if (hi - lo > n - 100) {
            for (int& v : candidates)
                if (v < n / 2) v += n;
            candidateSpan(candidates, 2 * n, lo, hi);
        }
        double best = kFarSquared;
        for (int s = lo - 5; s < hi + 5; ++s) {
            const int j = ((s % n) + n) % n;
            const double d2 = squaredDistance(curveRow[j], curveCol[j], r, c);
            if (d2 < best) {
                best = d2;
                chosen = j;
            }
        }
        velExtInd[d] = chosen;
    }
    return 0;
}

void NBcont::setCurveOnPixel(int n, const double* pts)
{
    const int count = std::max(n, 0);
    curveCol.resize(count);
    curveRow.resize(count);
    for (int i = 0; i < count; ++i) {
        curveCol[i] = pts[2 * i];
        curveRow[i] = pts[2 * i + 1];
    }
}

// ---- velocity extension: the speed given on the zero level set spread over the band ----
// Layer 0 takes the speed of its nearest curve point (or an interpolated one); every outer
// pixel copies the speed of its parent, so one pass per layer suffices.

namespace {

// Gives pertExt one entry per band position; kept entries keep their values, new ones are 0.0.
void sizeSpeedsToBand(NBcont& band)
{
    band.pertExt.resize(bandSize(band), 0.0);
}

bool nonNegative(double psi)
{
    return psi >= 0.0;
}

}  // namespace

int NBcont::extendVelocityLayer0_OnCurveNN(const double* perturbation)
{
    helperNearestCurvePtLayer0();
    sizeSpeedsToBand(*this);
    for (int p = 0; p < layer0End(*this); ++p) pertExt[p] = perturbation[velExtInd[p]];
    return 0;
}

int NBcont::extendVelocityLayersN_PureFMM()
{
    // Layers that the band does not hold (an incomplete headLocs) are skipped.
    for (int layer = 1; layer <= bw && layer + 1 < static_cast<int>(headLocs.size()); ++layer) {
        for (int p = headLocs[layer]; p < headLocs[layer + 1]; ++p) pertExt[p] = pertExt[velExtInd[p]];
    }
    return 0;
}

int NBcont::extendVelocityLayer0_OnNBInterp(const double* perturbation)
{
    sizeSpeedsToBand(*this);
    const int M = imgSz[0], N = imgSz[1];
    const int end = layer0End(*this);
    // Distance, as a fraction of an edge, to the crossing whose speed a pixel holds so far.
    std::vector<double> weight(end, 1e9);

    // Interpolates the speed at the crossing on the edge from layer-0 pixel p to pixel b and
    // gives it to whichever of the two has no nearer crossing yet.
    auto offerEdge = [&](int p, int b) {
        const int q = locNB[b];
        const int k = indices[p];
        if (q < 0 || q >= end || nonNegative(Psi[k]) == nonNegative(Psi[b])) return;
        const double t = -Psi[k] / (Psi[b] - Psi[k]);
        const double speed = (1.0 - t) * perturbation[p] + t * perturbation[q];
        if (t < weight[p]) {
            pertExt[p] = speed;
            weight[p] = t;
        }
        if (1.0 - t < weight[q]) {
            pertExt[q] = speed;
            weight[q] = 1.0 - t;
        }
    };

    for (int p = 0; p < end; ++p) {
        const int k = indices[p];
        if (k % M != M - 1) offerEdge(p, k + 1);
        if (k / M != N - 1) offerEdge(p, k + M);
    }
    return 0;
}

void NBcont::extendVelocityFMMLocalSearch(const double* /*perturbation*/)
{
    sizeSpeedsToBand(*this);
}

// ---- the update of Psi: one explicit level-set step over the narrow band ----
// Each band pixel moves by its extended speed times an upwind gradient norm, minus alpha
// times the curvature term, scaled so that the largest move is 2*dt. Differences use only
// neighbours that are in the grid and in the band, so the work is proportional to the band.

namespace {

// Slots of the derivative set.
enum DerivativeSlot { kCentralCol, kForwardCol, kBackwardCol, kCentralRow, kForwardRow, kBackwardRow };

// Slots of a BandNeighbourList entry.
enum NeighbourSlot { kNextCol, kPrevCol, kNextRow, kPrevRow };

// Sizes a work buffer; a failure is reported with text.
template <class Buffer>
void sizeBuffer(Buffer& buffer, int size, const char* text)
{
    try {
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        reportAllocationFailure(text);
    }
}

const char* const kDerivsText = "ERROR: Problem allocating derivs in helperCalcFirstDerivs\n";
const char* const kKappaText = "ERROR: Problem allocating returnVector in helperCalcKappaNGrPsi\n";

// Central, forward and backward differences along one direction; a missing side gives 0
// and the central difference falls back on the one-sided difference that exists.
void firstDifferences(double here, bool hasNext, double next, bool hasPrev, double prev, double& central,
                      double& forward, double& backward)
{
    forward = hasNext ? next - here : 0.0;
    backward = hasPrev ? here - prev : 0.0;
    if (hasNext && hasPrev)
        central = (next - prev) * 0.5;
    else
        central = hasNext ? forward : backward;
}

// Second difference f and mixed estimate g along one direction, from the central
// difference (other) of the crossing direction at this pixel and at its neighbours.
void secondDifferences(const double* psi, int k, int step, int next, int prev,
                       const std::vector<double>& other, int here, double& second, double& mixed)
{
    second = 0.0;
    if (next >= 0 && prev >= 0) {
        second = psi[k + step] - 2.0 * psi[k] + psi[k - step];
        mixed = 0.5 * (other[next] - other[prev]);
    } else if (next >= 0) {
        mixed = other[next] - other[here];
    } else if (prev >= 0) {
        mixed = other[here] - other[prev];
    } else {
        mixed = 0.0;
    }
}

}  // namespace

void NBcont::helperFindBandNeighbours(BandNeighbourList& neighbours, int first, int last) const
{
    const int M = imgSz[0], N = imgSz[1];
    for (int i = first; i < last; ++i) {
        const int k = indices[i];
        const int r = k % M, c = k / M;
        neighbours[i] = {c != N - 1 ? locNB[k + M] : -1, c != 0 ? locNB[k - M] : -1,
                         r != M - 1 ? locNB[k + 1] : -1, r != 0 ? locNB[k - 1] : -1};
    }
}

void NBcont::helperFillFirstDerivs(const BandNeighbourList& neighbours, DerivativeSet& derivs, int first,
                                   int last) const
{
    const int M = imgSz[0];
    for (int i = first; i < last; ++i) {
        const int k = indices[i];
        const std::array<int, 4>& nb = neighbours[i];
        firstDifferences(Psi[k], nb[kNextCol] >= 0, nb[kNextCol] >= 0 ? Psi[k + M] : 0.0, nb[kPrevCol] >= 0,
                         nb[kPrevCol] >= 0 ? Psi[k - M] : 0.0, derivs[kCentralCol][i], derivs[kForwardCol][i],
                         derivs[kBackwardCol][i]);
        firstDifferences(Psi[k], nb[kNextRow] >= 0, nb[kNextRow] >= 0 ? Psi[k + 1] : 0.0, nb[kPrevRow] >= 0,
                         nb[kPrevRow] >= 0 ? Psi[k - 1] : 0.0, derivs[kCentralRow][i], derivs[kForwardRow][i],
                         derivs[kBackwardRow][i]);
    }
}

DerivativeSet NBcont::helperCalcFirstDerivs() const
{
    const int size = bandSize(*this);
    BandNeighbourList neighbours;
    sizeBuffer(neighbours, size, kDerivsText);
    DerivativeSet derivs;
    for (std::vector<double>& slot : derivs) sizeBuffer(slot, size, kDerivsText);
    overBand(size, [&](int first, int last) {
        helperFindBandNeighbours(neighbours, first, last);
        helperFillFirstDerivs(neighbours, derivs, first, last);
    });
    return derivs;
}

void NBcont::helperApplyGradientNorm(const DerivativeSet& derivs, int first, int last)
{
    for (int i = first; i < last; ++i) {
        const double speed = pertExt[i];
        const double fc = derivs[kForwardCol][i], bc = derivs[kBackwardCol][i];
        const double fr = derivs[kForwardRow][i], br = derivs[kBackwardRow][i];
        // Upwind: a positive speed looks at forward differences that rise and backward
        // differences that fall; a negative or zero speed at the opposite pair.
        double sum = 0.0;
        if (speed > 0.0) {
            if (fc > 0.0) sum += fc * fc;
            if (bc < 0.0) sum += bc * bc;
            if (fr > 0.0) sum += fr * fr;
            if (br < 0.0) sum += br * br;
        } else {
            if (fc < 0.0) sum += fc * fc;
            if (bc > 0.0) sum += bc * bc;
            if (fr < 0.0) sum += fr * fr;
            if (br > 0.0) sum += br * br;
        }
        pertExt[i] = std::sqrt(sum) * speed;
    }
}

int NBcont::helperApplyNGrPsi(const DerivativeSet& derivs)
{
    overBand(bandSize(*this), [&](int first, int last) { helperApplyGradientNorm(derivs, first, last); });
    return 0;
}

void NBcont::helperFillKappa(const BandNeighbourList& neighbours, const DerivativeSet& derivs,
                             std::vector<double>& kappa, int first, int last) const
{
    const int M = imgSz[0];
    const std::vector<double>& X = derivs[kCentralCol];
    const std::vector<double>& Y = derivs[kCentralRow];
    for (int j = first; j < last; ++j) {
        const int k = indices[j];
        const std::array<int, 4>& nb = neighbours[j];
        double f, l, g, gRow;
        secondDifferences(Psi, k, M, nb[kNextCol], nb[kPrevCol], Y, j, f, g);
        secondDifferences(Psi, k, 1, nb[kNextRow], nb[kPrevRow], X, j, l, gRow);
        g += gRow;
        const double x = X[j], y = Y[j];
        const double S = x * x + y * y;
        kappa[j] = S != 0.0 ? (f * y * y + l * x * x - g * x * y) * (1.0 / S) : 0.0;
    }
}

std::vector<double> NBcont::helperCalcKappaNGrPsi(const DerivativeSet& derivs) const
{
    const int size = bandSize(*this);
    BandNeighbourList neighbours;
    sizeBuffer(neighbours, size, kDerivsText);
    std::vector<double> kappa;
    sizeBuffer(kappa, size, kKappaText);
    overBand(size, [&](int first, int last) {
        helperFindBandNeighbours(neighbours, first, last);
        helperFillKappa(neighbours, derivs, kappa, first, last);
    });
    return kappa;
}

int NBcont::updatePsi()
{
    const double curvatureWeight = alpha;
    const double stepFactor = dt;
    const int size = bandSize(*this);
    sizeBuffer(stepNeighbours, size, kDerivsText);
    for (std::vector<double>& slot : stepDerivs) sizeBuffer(slot, size, kDerivsText);
    // Each pass reads what the one before wrote at other positions, so each is one job; a
    // position's values depend on the position only.
    overBand(size, [&](int first, int last) {
        helperFindBandNeighbours(stepNeighbours, first, last);
        helperFillFirstDerivs(stepNeighbours, stepDerivs, first, last);
        helperApplyGradientNorm(stepDerivs, first, last);
    });
    sizeBuffer(stepKappa, size, kKappaText);
    const int ranges = static_cast<int>((size + bandRanges::span - 1) / bandRanges::span);
    sizeBuffer(stepRangeLargest, ranges, kKappaText);
    sizeBuffer(stepCrossed, size, kKappaText);
    // The combined speed and, per range, its largest magnitude (NaN when one is not finite).
    overBand(size, [&](int first, int last) {
        helperFillKappa(stepNeighbours, stepDerivs, stepKappa, first, last);
        double largest = -1.0;
        bool finite = true;
        for (int i = first; i < last; ++i) {
            pertExt[i] = pertExt[i] - curvatureWeight * stepKappa[i];
            largest = std::max(largest, std::fabs(pertExt[i]));
            finite = finite && std::isfinite(pertExt[i]);
        }
        stepRangeLargest[first / bandRanges::span] = finite ? largest : NAN;
    });
    double fmax = -1.0;
    bool finite = true;
    for (double largest : stepRangeLargest) {
        fmax = std::max(fmax, largest);
        finite = finite && !std::isnan(largest);
    }
    // Values near the limit of double overflow in the differences; a step from them would
    // hand back a grid of NaN, so it is refused before Psi changes.
    if (!finite) throw lsgrav::NumericalError("ERROR: the combined speed is not finite: Psi, perturbation or alpha too large");

    // Each move is F * (2*dt / Fmax). When that scale overflows (a tiny Fmax), the speeds
    // are divided by Fmax first: the ratios lie in [-1, 1], so finite speeds and a finite
    // 2*dt always give finite moves, the largest 2*dt. With no speed anywhere nothing
    // moves (the ratio has no meaning).
    const double largestMove = 2.0 * stepFactor;
    if (!std::isfinite(largestMove)) throw lsgrav::NumericalError("ERROR: the step leaves the range of doubles: dt too large");
    double scale = fmax > 0.0 ? largestMove / fmax : 0.0;
    if (!std::isfinite(scale)) {
        for (int i = 0; i < size; ++i) pertExt[i] = pertExt[i] / fmax;
        scale = largestMove;
    }
    // A move below half a unit in the last place of the largest double cannot take a
    // finite value beyond it; only larger moves need the test, made before Psi changes.
    if (largestMove >= std::ldexp(1.0, 970)) {
        for (int i = 0; i < size; ++i)
            if (!std::isfinite(Psi[indices[i]] - scale * pertExt[i]))
                throw lsgrav::NumericalError("ERROR: the step leaves the range of doubles: dt or Psi too large");
    }

    // Pixels that cross between outside (Psi > 0) and inside are what the gravity update needs.
    overBand(size, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const int k = indices[i];
            const bool wasOutside = Psi[k] > 0.0;
            pertExt[i] = scale * pertExt[i];
            Psi[k] = Psi[k] - pertExt[i];
            stepCrossed[i] = (Psi[k] > 0.0) != wasOutside;
        }
    });
    changedInd.reserve(curveCol.size());
    for (int i = 0; i < size; ++i)
        if (stepCrossed[i]) changedInd.push_back(indices[i]);
    return 0;
}

// ---- advanceFront: the four engine operations of a front step, in order ----

namespace {

struct FrontOperation {
    const char* label;
    int (*run)(NBcont& band, const double* perturbation);
};

const FrontOperation frontOperations[] = {
    {"C++:extendVelocityLayer0_OnCurveNN",
     [](NBcont& band, const double* perturbation) {
         return band.extendVelocityLayer0_OnCurveNN(perturbation);
     }},
    {"C++:extendVelocityLayersN_PureFMM",
     [](NBcont& band, const double*) { return band.extendVelocityLayersN_PureFMM(); }},
    {"C++:updatePsi", [](NBcont& band, const double*) { return band.updatePsi(); }},
    {"C++:bandRefresh", [](NBcont& band, const double*) { return band.bandRefresh(); }},
};

}  // namespace

FrontStepStatus advanceFront(NBcont& band, const double* perturbation, BandAfterStep after)
{
    const std::size_t operations = after == BandAfterStep::rebuilt ? 4 : 3;  // the refresh is last
    for (std::size_t i = 0; i < operations; ++i) {
        const int status = frontOperations[i].run(band, perturbation);
        if (status != 0) return {status, frontOperations[i].label};
    }
    return {};
}
