// bodyPieces.cpp - connected pieces by a flood over 8-neighbours; outlines by marching
// squares over the cell centres framed by the section's edges.
#include "bodyPieces.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace lsgrav::inversion {

std::vector<Piece> bodyPieces(const double* Psi, const gravity::Section& grid, gravity::Coverage rule,
                              double contrast)
{
    const int M = grid.rows, N = grid.columns;
    const double cellArea = std::fabs(grid.dx * grid.dz);
    std::vector<int> label(static_cast<std::size_t>(M) * N, -1);
    std::vector<Piece> pieces;
    std::vector<int> stack;
    for (int start = 0; start < M * N; ++start) {
        if (label[start] >= 0 || gravity::coverageOf(Psi[start], rule) <= 0.0) continue;
        Piece piece;
        double weight = 0.0, sumX = 0.0, sumZ = 0.0;
        label[start] = static_cast<int>(pieces.size());
        stack.assign(1, start);
        while (!stack.empty()) {
            const int k = stack.back();
            stack.pop_back();
            piece.cells.push_back(k);
            const int r = k % M, c = k / M;
            const double f = gravity::coverageOf(Psi[k], rule);
            weight += f;
            sumX += f * (grid.x0 + c * grid.dx);
            sumZ += f * (grid.z0 + r * grid.dz);
            for (int dc = -1; dc <= 1; ++dc)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int rr = r + dr, cc = c + dc;
                    if (rr < 0 || rr >= M || cc < 0 || cc >= N) continue;
                    const int n = rr + cc * M;
                    if (label[n] >= 0 || gravity::coverageOf(Psi[n], rule) <= 0.0) continue;
                    label[n] = label[k];
                    stack.push_back(n);
                }
        }
        std::sort(piece.cells.begin(), piece.cells.end());
        piece.area = weight * cellArea;
        piece.mass = contrast * piece.area;
        piece.x = sumX / weight;
        piece.z = sumZ / weight;
        pieces.push_back(std::move(piece));
    }
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& a, const Piece& b) { return a.area > b.area; });
    return pieces;
}

double OutlinePiece::area() const
{
    double total = outer.area;
    for (const Ring& hole : holes) total += hole.area;
    return total;
}

namespace {

// The grid of marching squares: the cell centres framed twice on the section's edges, by an
// inner frame that carries the value of the nearest edge cell (the level set held constant
// out to the edge) and an outer frame, at the same places, always outside. So a body whose
// edge cells are inside runs along the edge, into the section's corners, and every ring
// closes.
class FramedGrid {
public:
    FramedGrid(const double* Psi, const gravity::Section& grid)
        : Psi_(Psi), M_(grid.rows), N_(grid.columns), rows_(grid.rows + 4), columns_(grid.columns + 4)
    {
        for (int c = 0; c < columns_; ++c) x_.push_back(grid.x0 + framedIndex(c, N_) * grid.dx);
        for (int r = 0; r < rows_; ++r) z_.push_back(grid.z0 + framedIndex(r, M_) * grid.dz);
    }
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    bool outer(int r, int c) const { return r == 0 || c == 0 || r == rows_ - 1 || c == columns_ - 1; }
    double value(int r, int c) const
    {
        const int row = std::clamp(r - 2, 0, M_ - 1), column = std::clamp(c - 2, 0, N_ - 1);
        return Psi_[row + static_cast<std::size_t>(column) * M_];
    }
    bool inside(int r, int c) const { return !outer(r, c) && value(r, c) <= 0.0; }
    /// The crossing on the edge from node a (inside) to node b (outside).
    void crossing(int ra, int ca, int rb, int cb, double& x, double& z) const
    {
        const double t = outer(rb, cb) ? 1.0 : value(ra, ca) / (value(ra, ca) - value(rb, cb));
        x = x_[ca] + t * (x_[cb] - x_[ca]);
        z = z_[ra] + t * (z_[rb] - z_[ra]);
    }

private:
    // Node i of a framed line of n cells, in cell steps from the first centre: both frames
    // lie half a cell beyond the first and last centres.
    static double framedIndex(int i, int n) { return std::clamp(i - 2.0, -0.5, n - 0.5); }
    const double* Psi_;
    int M_, N_, rows_, columns_;
    std::vector<double> x_, z_;
};

// Edges are numbered by their first node: 2*node for the edge to the next column, 2*node + 1
// for the edge to the next row.
struct Square {
    int r, c;
    // Corners counter-clockwise in (column, row): (r, c), (r, c+1), (r+1, c+1), (r+1, c).
    int cornerRow(int i) const { return r + (i >= 2); }
    int cornerColumn(int i) const { return c + (i == 1 || i == 2); }
    // Edge i runs from corner i to corner i+1.
    int edge(int i, int columns) const
    {
        switch (i) {
        case 0: return 2 * (r * columns + c);
        case 1: return 2 * (r * columns + c + 1) + 1;
        case 2: return 2 * ((r + 1) * columns + c);
        default: return 2 * (r * columns + c) + 1;
        }
    }
};

double shoelace(const Ring& ring)
{
    double twice = 0.0;
    const std::size_t n = ring.x.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        twice += ring.x[i] * ring.z[j] - ring.x[j] * ring.z[i];
    }
    return 0.5 * twice;
}

bool contains(const Ring& ring, double x, double z)
{
    bool in = false;
    const std::size_t n = ring.x.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        if ((ring.z[i] > z) != (ring.z[j] > z) &&
            x < ring.x[j] + (z - ring.z[j]) * (ring.x[i] - ring.x[j]) / (ring.z[i] - ring.z[j]))
            in = !in;
    }
    return in;
}

}  // namespace

std::vector<OutlinePiece> bodyOutline(const double* Psi, const gravity::Section& grid)
{
    const FramedGrid g(Psi, grid);
    const int columns = g.columns();
    // Each segment runs with the inside on its left in (x, z) index space; every crossing
    // begins one segment and ends another, so next[] closes into rings.
    std::unordered_map<int, int> next;
    const auto add = [&](const Square& s, int from, int to, double towardsInside[2]) {
        // from, to: the square's edges 0..3. Orientation from the inside's side.
        double p[2], q[2];
        const auto mid = [&](int e, double out[2]) {
            const int a = e, b = (e + 1) % 4;
            out[0] = 0.5 * (s.cornerColumn(a) + s.cornerColumn(b));
            out[1] = 0.5 * (s.cornerRow(a) + s.cornerRow(b));
        };
        mid(from, p);
        mid(to, q);
        const double leftX = -(q[1] - p[1]), leftZ = q[0] - p[0];
        if (leftX * towardsInside[0] + leftZ * towardsInside[1] < 0.0) std::swap(from, to);
        next[s.edge(from, columns)] = s.edge(to, columns);
    };
    for (int r = 0; r + 1 < g.rows(); ++r)
        for (int c = 0; c + 1 < columns; ++c) {
            const Square s{r, c};
            bool in[4];
            int count = 0;
            for (int i = 0; i < 4; ++i) count += in[i] = g.inside(s.cornerRow(i), s.cornerColumn(i));
            if (count == 0 || count == 4) continue;
            std::vector<int> crossed;
            for (int i = 0; i < 4; ++i)
                if (in[i] != in[(i + 1) % 4]) crossed.push_back(i);
            if (crossed.size() == 2) {
                double towards[2] = {0.0, 0.0};
                for (int i = 0; i < 4; ++i) {
                    const double sign = in[i] ? 1.0 / count : -1.0 / (4 - count);
                    towards[0] += sign * s.cornerColumn(i);
                    towards[1] += sign * s.cornerRow(i);
                }
                add(s, crossed[0], crossed[1], towards);
                continue;
            }
            // A saddle (inside at opposite corners, never on the outer frame): the centre's
            // mean value says whether the inside corners join; each segment cuts off one corner.
            double centre = 0.0;
            for (int i = 0; i < 4; ++i) centre += 0.25 * g.value(s.cornerRow(i), s.cornerColumn(i));
            const bool joined = centre <= 0.0;
            for (int i = 0; i < 4; ++i) {
                if (in[i] == joined) continue;  // the corners cut off are the other kind
                const double sign = in[i] ? 1.0 : -1.0;
                double towards[2] = {sign * (s.cornerColumn(i) - (c + 0.5)),
                                     sign * (s.cornerRow(i) - (r + 0.5))};
                add(s, (i + 3) % 4, i, towards);
            }
        }

    const auto point = [&](int edge, double& x, double& z) {
        const int node = edge / 2, r = node / columns, c = node % columns;
        const int rb = r + (edge % 2), cb = c + (edge % 2 == 0);
        if (g.inside(r, c))
            g.crossing(r, c, rb, cb, x, z);
        else
            g.crossing(rb, cb, r, c, x, z);
    };
    std::vector<Ring> outers, holes;
    std::vector<int> starts;
    for (const auto& link : next) starts.push_back(link.first);
    std::sort(starts.begin(), starts.end());  // rings in the same order on every run
    std::unordered_map<int, bool> used;
    for (int start : starts) {
        if (used[start]) continue;
        Ring ring;
        for (int e = start; !used[e]; e = next.at(e)) {
            used[e] = true;
            double x, z;
            point(e, x, z);
            if (!ring.x.empty() && x == ring.x.back() && z == ring.z.back()) continue;
            ring.x.push_back(x);
            ring.z.push_back(z);
        }
        while (ring.x.size() > 1 && ring.x.front() == ring.x.back() && ring.z.front() == ring.z.back())
            ring.x.pop_back(), ring.z.pop_back();
        if (ring.x.size() < 3) continue;
        // Index space and metres agree in orientation when both spacings have one sign.
        ring.area = shoelace(ring) * ((grid.dx < 0) != (grid.dz < 0) ? -1.0 : 1.0);
        if (ring.area == 0.0) continue;
        (ring.area > 0.0 ? outers : holes).push_back(std::move(ring));
    }
    std::vector<OutlinePiece> pieces(outers.size());
    for (std::size_t k = 0; k < outers.size(); ++k) pieces[k].outer = std::move(outers[k]);
    std::sort(pieces.begin(), pieces.end(),
              [](const OutlinePiece& a, const OutlinePiece& b) { return a.outer.area > b.outer.area; });
    for (Ring& hole : holes) {
        // The smallest ring around the hole holds it.
        OutlinePiece* holder = nullptr;
        for (OutlinePiece& piece : pieces)
            if (contains(piece.outer, hole.x[0], hole.z[0]) &&
                (holder == nullptr || piece.outer.area < holder->outer.area))
                holder = &piece;
        if (holder != nullptr) holder->holes.push_back(std::move(hole));
    }
    return pieces;
}

}  // namespace lsgrav::inversion
