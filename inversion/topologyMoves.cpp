// topologyMoves.cpp - the neck by an opening of the body's cells and the pieces either side
// of what it removes; new bodies and holes at the largest topological sensitivity; every
// candidate judged by the full model.
#include "topologyMoves.h"

#include <algorithm>
#include <cmath>

#include "bodyPieces.h"
#include "cellDistances.h"

namespace lsgrav::inversion {

namespace {

constexpr int neckRadii[] = {2, 3, 4};
constexpr std::size_t smallestPiece = 8;  // cells; smaller pieces of an opening are specks
constexpr double diskRadii[] = {2.0, 3.0, 5.0};
constexpr std::size_t sensitivityPoints = 4000;

struct Grid {
    int M, N;
    std::size_t cells() const { return static_cast<std::size_t>(M) * N; }
};

// Labels of the 8-connected components of the set cells (-1 elsewhere); returns their count.
int labelComponents(const std::vector<unsigned char>& set, const Grid& g, std::vector<int>& label)
{
    label.assign(g.cells(), -1);
    std::vector<int> stack;
    int count = 0;
    for (std::size_t seed = 0; seed < g.cells(); ++seed) {
        if (!set[seed] || label[seed] >= 0) continue;
        label[seed] = count;
        stack.assign(1, static_cast<int>(seed));
        while (!stack.empty()) {
            const int k = stack.back();
            stack.pop_back();
            const int r = k % g.M, c = k / g.M;
            for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, g.N - 1); ++cc)
                for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, g.M - 1); ++rr) {
                    const int n = rr + cc * g.M;
                    if (!set[n] || label[n] >= 0) continue;
                    label[n] = count;
                    stack.push_back(n);
                }
        }
        ++count;
    }
    return count;
}

class Judge {
public:
    explicit Judge(const TopologyProblem& p) : p_(p), data_(p.observed->size()) {}
    double chi2(const std::vector<double>& psi)
    {
        p_.model->compute(psi.data(), data_.data());
        double sum = 0.0;
        for (std::size_t i = 0; i < data_.size(); ++i) {
            const double r = (*p_.observed)[i] - data_[i];
            sum += r * r * (*p_.inverseVariance)[i];
        }
        return sum;
    }
    const std::vector<double>& data() const { return data_; }

private:
    const TopologyProblem& p_;
    std::vector<double> data_;
};

bool masked(const std::vector<unsigned char>* mask, std::size_t k)
{
    return mask != nullptr && !mask->empty() && (*mask)[k];
}

// The body less the neck cells of an opening of the given radius: the components of what
// the opening removes that touch two or more of its pieces of at least smallestPiece cells.
// Empty when the opening cuts no neck.
std::vector<unsigned char> withoutNeck(const std::vector<unsigned char>& body, const Grid& g, int radius,
                                       const TopologyProblem& p)
{
    const double r2 = static_cast<double>(radius) * radius;
    const std::vector<double> toOutside = squaredDistances(body, false, g.M, g.N);
    std::vector<unsigned char> eroded(g.cells());
    for (std::size_t k = 0; k < g.cells(); ++k) eroded[k] = body[k] && toOutside[k] > r2;
    const std::vector<double> toEroded = squaredDistances(eroded, true, g.M, g.N);
    std::vector<unsigned char> opened(g.cells()), removed(g.cells());
    for (std::size_t k = 0; k < g.cells(); ++k) {
        opened[k] = body[k] && toEroded[k] <= r2;
        removed[k] = body[k] && !opened[k] && !masked(p.inside, k);
    }
    std::vector<int> piece, part;
    const int pieces = labelComponents(opened, g, piece);
    std::vector<std::size_t> pieceCells(pieces, 0);
    for (std::size_t k = 0; k < g.cells(); ++k)
        if (piece[k] >= 0) ++pieceCells[piece[k]];
    const int parts = labelComponents(removed, g, part);
    std::vector<int> firstPiece(parts, -1);
    std::vector<unsigned char> isNeck(parts, 0);
    for (std::size_t k = 0; k < g.cells(); ++k) {
        if (part[k] < 0) continue;
        const int r = static_cast<int>(k % g.M), c = static_cast<int>(k / g.M);
        for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, g.N - 1); ++cc)
            for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, g.M - 1); ++rr) {
                const int q = piece[rr + cc * g.M];
                if (q < 0 || pieceCells[q] < smallestPiece) continue;
                int& first = firstPiece[part[k]];
                if (first < 0)
                    first = q;
                else if (first != q)
                    isNeck[part[k]] = 1;
            }
    }
    if (std::none_of(isNeck.begin(), isNeck.end(), [](unsigned char v) { return v != 0; })) return {};
    std::vector<unsigned char> out = body;
    for (std::size_t k = 0; k < g.cells(); ++k)
        if (part[k] >= 0 && isNeck[part[k]]) out[k] = 0;
    return out;
}

// Psi changed where the cells of the new body differ from those of the old: removed cells
// held at +1/2 or beyond (no coverage), added ones at -1/2 or below (full).
std::vector<double> psiOf(const double* Psi, const std::vector<unsigned char>& body,
                          const std::vector<unsigned char>& changed, const Grid& g)
{
    std::vector<double> psi(Psi, Psi + g.cells());
    const std::vector<double> level = maskLevelSet(changed, g.M, g.N);
    for (std::size_t k = 0; k < g.cells(); ++k) {
        if (body[k] && !changed[k]) psi[k] = std::max(level[k], 0.5);
        if (!body[k] && changed[k]) psi[k] = std::min(level[k], -0.5);
    }
    return psi;
}

// The body less the cells of the three columns at its narrowest waist: the column whose
// count of body cells is the smallest fraction (below waistRatio) of the smaller of the
// largest counts on its left and on its right. Empty when there is no such waist or the cut
// leaves fewer than two pieces of smallestPiece cells.
std::vector<unsigned char> withoutWaist(const std::vector<unsigned char>& body, const Grid& g,
                                        const TopologyProblem& p)
{
    constexpr double waistRatio = 0.75;
    std::vector<int> height(g.N, 0);
    for (int c = 0; c < g.N; ++c)
        for (int r = 0; r < g.M; ++r) height[c] += body[r + static_cast<std::size_t>(c) * g.M];
    std::vector<int> leftMost(g.N, 0), rightMost(g.N, 0);
    for (int c = 1; c < g.N; ++c) leftMost[c] = std::max(leftMost[c - 1], height[c - 1]);
    for (int c = g.N - 2; c >= 0; --c) rightMost[c] = std::max(rightMost[c + 1], height[c + 1]);
    int waist = -1;
    double best = waistRatio;
    for (int c = 1; c + 1 < g.N; ++c) {
        const int shoulder = std::min(leftMost[c], rightMost[c]);
        if (height[c] == 0 || shoulder == 0) continue;
        const double ratio = static_cast<double>(height[c]) / shoulder;
        if (ratio < best) best = ratio, waist = c;
    }
    if (waist < 0) return {};
    std::vector<unsigned char> out = body;
    for (int c = std::max(waist - 1, 0); c <= std::min(waist + 1, g.N - 1); ++c)
        for (int r = 0; r < g.M; ++r) {
            const std::size_t k = r + static_cast<std::size_t>(c) * g.M;
            if (!masked(p.inside, k)) out[k] = 0;
        }
    // The mass cut out goes back around the pieces (the data fix the mass far better than the
    // shape): the cells nearest the cut body, beyond the cut's columns, as many as were cut.
    std::size_t cut = 0;
    for (std::size_t k = 0; k < g.cells(); ++k) cut += body[k] && !out[k];
    const std::vector<double> toBody = squaredDistances(out, true, g.M, g.N);
    std::vector<int> around;
    for (std::size_t k = 0; k < g.cells(); ++k) {
        const int c = static_cast<int>(k / g.M);
        if (!out[k] && std::abs(c - waist) > 1 && !masked(p.outside, k))
            around.push_back(static_cast<int>(k));
    }
    cut = std::min(cut, around.size());
    if (cut > 0) {
        std::nth_element(around.begin(), around.begin() + (cut - 1), around.end(), [&](int x, int y) {
            return toBody[x] != toBody[y] ? toBody[x] < toBody[y] : x < y;
        });
        for (std::size_t n = 0; n < cut; ++n) out[around[n]] = 1;
    }
    std::vector<int> label;
    const int pieces = labelComponents(out, g, label);
    std::vector<std::size_t> cells(pieces, 0);
    for (int l : label)
        if (l >= 0) ++cells[l];
    std::vector<int> before;
    const int piecesBefore = labelComponents(body, g, before);
    const auto large =
        std::count_if(cells.begin(), cells.end(), [](std::size_t n) { return n >= smallestPiece; });
    return large >= 2 && pieces > piecesBefore ? out : std::vector<unsigned char>{};
}

// The first cut that splits the body: a neck, the smallest opening radius first, then a
// waist. Its chi^2 is the cut body's; whether the data need what it cut is for the loop to
// find out, by fitting on from it.
TopologyMove trySplit(const TopologyProblem& p, const Grid& g, const std::vector<unsigned char>& body,
                      Judge& judge)
{
    for (const int radius : neckRadii) {
        const std::vector<unsigned char> kept = withoutNeck(body, g, radius, p);
        if (kept.empty()) continue;
        TopologyMove move{TopologyChange::split, psiOf(p.Psi, body, kept, g), 0.0};
        move.chi2 = judge.chi2(move.Psi);
        return move;
    }
    const std::vector<unsigned char> kept = withoutWaist(body, g, p);
    if (kept.empty()) return {};
    TopologyMove move{TopologyChange::split, psiOf(p.Psi, body, kept, g), 0.0};
    move.chi2 = judge.chi2(move.Psi);
    return move;
}

// A disk of the contrast made (grow) or cut at the cell of the most demanding topological
// sensitivity among those far enough from the front on the right side of it.
TopologyMove tryDisk(const TopologyProblem& p, const Grid& g, const std::vector<unsigned char>& body,
                     Judge& judge, double noise, bool grow)
{
    const std::vector<double> toOther = squaredDistances(body, grow, g.M, g.N);  // to the front
    const double reach = p.bandWidth + 2.0;
    std::size_t candidates = 0;
    for (std::size_t k = 0; k < g.cells(); ++k)
        candidates +=
            body[k] != grow && toOther[k] > reach * reach && !masked(grow ? p.outside : p.inside, k);
    if (candidates == 0) return {};
    const int stride =
        std::max(1, static_cast<int>(std::ceil(std::sqrt(double(candidates) / sensitivityPoints))));
    std::vector<double> rows, columns;
    for (int c = 0; c < g.N; c += stride)
        for (int r = 0; r < g.M; r += stride) {
            const std::size_t k = r + static_cast<std::size_t>(c) * g.M;
            if (body[k] == grow || !(toOther[k] > reach * reach) || masked(grow ? p.outside : p.inside, k))
                continue;
            rows.push_back(r);
            columns.push_back(c);
        }
    if (rows.empty()) return {};
    std::vector<double> weights(p.observed->size()), sensitivity(rows.size());
    judge.chi2(std::vector<double>(p.Psi, p.Psi + g.cells()));
    for (std::size_t i = 0; i < weights.size(); ++i)
        weights[i] = ((*p.observed)[i] - judge.data()[i]) * (*p.inverseVariance)[i];
    p.model->sensitivity(rows, columns, weights.data(), sensitivity.data());
    // sensitivity > 0: mass put there lowers the misfit. The place is the one where a cell's
    // data match the residual best, sensitivity / |g|: the misfit's largest fall for the
    // best amount of mass there. The sensitivity alone would always pick the shallowest
    // cells. |g| is taken at the middle column of each row (it changes with the depth).
    std::vector<double> rowNorm(g.M, 0.0);
    for (int r = 0; r < g.M; r += stride) {
        const std::vector<double> at{static_cast<double>(r)}, middle{0.5 * (g.N - 1)}, one{1.0};
        std::vector<double> data(p.observed->size()), unused(p.observed->size());
        const double* const amplitudes[2] = {one.data(), one.data()};
        double* const out[2] = {data.data(), unused.data()};
        p.model->response(at, middle, amplitudes, out);
        for (std::size_t i = 0; i < data.size(); ++i)
            rowNorm[r] += data[i] * data[i] * (*p.inverseVariance)[i];
        rowNorm[r] = std::sqrt(rowNorm[r]);
    }
    const auto score = [&](std::size_t j) {
        const double norm = rowNorm[static_cast<int>(rows[j])];
        return (grow ? sensitivity[j] : -sensitivity[j]) / (norm > 0.0 ? norm : 1.0);
    };
    std::size_t best = 0;
    for (std::size_t j = 1; j < rows.size(); ++j)
        if (score(j) > score(best)) best = j;
    if (!(score(best) > 0.0)) return {};
    TopologyMove kept;
    for (const double radius : diskRadii) {
        TopologyMove move{grow ? TopologyChange::nucleate : TopologyChange::hole,
                          std::vector<double>(p.Psi, p.Psi + g.cells()), 0.0};
        for (int c = 0; c < g.N; ++c)
            for (int r = 0; r < g.M; ++r) {
                const std::size_t k = r + static_cast<std::size_t>(c) * g.M;
                const double disk = std::hypot(r - rows[best], c - columns[best]) - radius;  // < 0 inside
                if (grow && !masked(p.outside, k)) move.Psi[k] = std::min(move.Psi[k], disk);
                if (!grow && !masked(p.inside, k)) move.Psi[k] = std::max(move.Psi[k], -disk);
            }
        move.chi2 = judge.chi2(move.Psi);
        if (move.chi2 < p.chi2 - noise && (kept.change == TopologyChange::none || move.chi2 < kept.chi2))
            kept = std::move(move);
    }
    return kept;
}

}  // namespace

const char* topologyChangeName(TopologyChange change)
{
    switch (change) {
    case TopologyChange::split: return "split";
    case TopologyChange::nucleate: return "nucleate";
    case TopologyChange::hole: return "hole";
    case TopologyChange::none: return "none";
    }
    return "none";
}

TopologyMove topologyMove(const TopologyProblem& p)
{
    const Grid g{p.model->rows(), p.model->columns()};
    std::vector<unsigned char> body(g.cells());
    for (std::size_t k = 0; k < g.cells(); ++k) body[k] = p.Psi[k] <= 0.0;
    const double noise = std::sqrt(2.0 * p.dataUsed);
    Judge judge(p);
    TopologyMove split = trySplit(p, g, body, judge);
    if (split.change != TopologyChange::none) return split;
    if (!(p.chi2 > p.target)) return {};
    TopologyMove grow = tryDisk(p, g, body, judge, noise, true);
    TopologyMove hole = tryDisk(p, g, body, judge, noise, false);
    if (hole.change != TopologyChange::none && (grow.change == TopologyChange::none || hole.chi2 < grow.chi2))
        return hole;
    return grow;
}

}  // namespace lsgrav::inversion
