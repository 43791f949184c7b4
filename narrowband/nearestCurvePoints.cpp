// nearestCurvePoints.cpp - ties every layer-0 pixel to its nearest zero-level-set point.
//
// The rule is that of a plain loop over all curve points: squared distance
// (curveRow[j]-r)^2 + (curveCol[j]-c)^2 in double, the strictly smaller one wins (so ties
// go to the lower number), nothing at 1e9 or beyond is taken, and a pixel that takes
// nothing inherits the number chosen for the band position before it. The loop costs
// L*n for L pixels and n points and runs in every front step, so the exact search below
// gets the same answer from a bucket grid in about L + n.
#include "NBcont2D.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A point at this squared distance or more is never chosen.
constexpr double kFarSquared = 1e9;

// Fewer windowed positions than this are searched exactly by helperNearestCurvePtLayer0b.
constexpr int kExactPositions = 200;

const char* const kNoCurvePoints = "ERROR: no curve points for the pixels of layer 0";

double squaredDistance(double pointRow, double pointCol, double r, double c) {
    const double dr = pointRow - r;
    const double dc = pointCol - c;
    return dr * dr + dc * dc;
}

int layer0End(const NBcont& band) {
    return band.headLocs.size() > 1 ? band.headLocs[1] : 0;
}

// Curve points sorted into square cells over the bounding box of the pixels searched.
// A point outside the box is filed under its projection onto the box: the projection is
// never farther from a pixel in the box than the point, so the cell distances stay lower
// bounds. Points that no pixel of the box could take (1e9 or beyond, NaN, infinite) are left out.
class CurvePointBuckets {
public:
    CurvePointBuckets(const NBcont& band, int first, int last) {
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
    int nearest(double r, double c, int carried) const {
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
    int rowIndex(double r) const {
        return std::min(cellRows_ - 1, std::max(0, static_cast<int>((r - rowMin_) / cellSize_)));
    }
    int colIndex(double c) const {
        return std::min(cellCols_ - 1, std::max(0, static_cast<int>((c - colMin_) / cellSize_)));
    }
    int cellOf(double r, double c) const { return rowIndex(r) * cellCols_ + colIndex(c); }

    void scanCell(int row, int col, double r, double c, double& best, int& bestNumber) const {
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
int attachNearestExactly(NBcont& band, int first, int last, int carried) {
    if (first >= last) return carried;
    if (band.curveCol.empty()) throw kNoCurvePoints;
    const CurvePointBuckets buckets(band, first, last);
    const int M = band.imgSz[0];
    for (int p = first; p < last; ++p) {
        carried = buckets.nearest(band.indices[p] % M, band.indices[p] / M, carried);
        band.velExtInd[p] = carried;
    }
    return carried;
}

// Smallest and largest candidate, from the given starting values.
void candidateSpan(const std::vector<int>& candidates, int loStart, int& lo, int& hi) {
    lo = loStart;
    hi = -1;
    for (int v : candidates) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

}  // namespace

int NBcont::helperNearestCurvePtLayer0() {
    attachNearestExactly(*this, 0, layer0End(*this), 0);
    return 0;
}

int NBcont::helperNearestCurvePtLayer0b() {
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

void NBcont::setCurveOnPixel(int n, const double* pts) {
    const int count = std::max(n, 0);
    curveCol.resize(count);
    curveRow.resize(count);
    for (int i = 0; i < count; ++i) {
        curveCol[i] = pts[2 * i];
        curveRow[i] = pts[2 * i + 1];
    }
}
