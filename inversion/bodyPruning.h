// bodyPruning.h - what the data do not need, taken away when the loop ends: the cells of
// sheets thinner than a cell, and the pieces whose removal barely raises chi^2.
#ifndef LSGRAV_BODYPRUNING_H
#define LSGRAV_BODYPRUNING_H

#include <functional>
#include <vector>

#include "ForwardModel.h"

namespace lsgrav::inversion {

/// With fractional coverage, the covered cells (Psi < 1/2) of which neither the cell nor any
/// of its 8 neighbours is fully covered (Psi <= -1/2): a sheet thinner than a cell, or a
/// speck. A thicker body's coverage ramp lies within a cell of its full cells, so it stays.
/// Binary coverage counts whole cells: none.
std::vector<int> sliverCells(const double* Psi, int M, int N, Coverage rule);

/// What pruneBody took away.
struct Pruning {
    std::vector<double> Psi;  ///< M x N level set without them (empty when nothing went)
    int sliverCells = 0;      ///< cells of thin sheets and specks
    int pieces = 0;           ///< whole pieces
};

/// chi^2 of a body's data (S x 2 as the model gives them), as the loop measures it: after
/// the regional and a free contrast are fitted.
using Misfit = std::function<double(const std::vector<double>& data)>;

/// The level set without its slivers and without every piece (but the largest) whose
/// removal from the body left after the slivers raises chi^2 by less than chi2Rise. Removed
/// cells get Psi >= 1/2 (no coverage under either rule). Cells of `inside` (M x N, or empty)
/// stay, and so does every piece that holds one.
Pruning pruneBody(ForwardModel& model, const double* Psi, const std::vector<unsigned char>& inside,
                  const Misfit& chi2Of, double chi2Rise);

}  // namespace lsgrav::inversion

#endif
