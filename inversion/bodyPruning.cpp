// bodyPruning.cpp - slivers by a 3 x 3 look for full cells; pieces judged one at a time
// against the body left after the slivers, each by the data change of its own cells.
#include "bodyPruning.h"

#include <algorithm>

#include "bodyPieces.h"

namespace lsgrav::inversion {

namespace {

constexpr double removedValue = 0.5;  // no coverage under either rule

}  // namespace

std::vector<int> sliverCells(const double* Psi, int M, int N, Coverage rule)
{
    std::vector<int> cells;
    if (rule == Coverage::binary) return cells;
    for (int c = 0; c < N; ++c)
        for (int r = 0; r < M; ++r) {
            if (!(Psi[r + c * M] < 0.5)) continue;
            bool nearFull = false;
            for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, N - 1) && !nearFull; ++cc)
                for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, M - 1); ++rr)
                    if (Psi[rr + cc * M] <= -0.5) nearFull = true;
            if (!nearFull) cells.push_back(r + c * M);
        }
    return cells;
}

Pruning pruneBody(ForwardModel& model, const double* Psi, const std::vector<unsigned char>& inside,
                  const Misfit& chi2Of, double chi2Rise)
{
    const int M = model.rows(), N = model.columns();
    const auto kept = [&](int k) { return !inside.empty() && inside[k]; };
    Pruning out;
    std::vector<double> psi(Psi, Psi + static_cast<std::size_t>(M) * N);
    for (int k : sliverCells(psi.data(), M, N, model.coverage())) {
        if (kept(k)) continue;
        psi[k] = std::max(psi[k], removedValue);
        ++out.sliverCells;
    }

    // The pieces of what is left; the grid's geometry does not matter for their cells.
    const std::vector<Piece> pieces = bodyPieces(psi.data(), gravity::Section{M, N, 0.0, 1.0, 0.0, 1.0},
                                                 model.coverage(), model.contrast());
    if (pieces.size() > 1) {
        std::vector<double> data(2 * static_cast<std::size_t>(model.stationCount())), trial;
        model.compute(psi.data(), data.data());
        const double chi2 = chi2Of(data);
        std::vector<double> without = psi;
        for (std::size_t p = 1; p < pieces.size(); ++p) {
            const std::vector<int>& cells = pieces[p].cells;
            if (std::any_of(cells.begin(), cells.end(), kept)) continue;
            for (int k : cells) without[k] = std::max(psi[k], removedValue);
            trial = data;
            model.addCells(cells, psi.data(), without.data(), trial.data());
            if (chi2Of(trial) - chi2 < chi2Rise) {
                ++out.pieces;
            } else {
                for (int k : cells) without[k] = psi[k];
            }
        }
        psi.swap(without);
    }
    if (out.sliverCells > 0 || out.pieces > 0) out.Psi = std::move(psi);
    return out;
}

}  // namespace lsgrav::inversion
