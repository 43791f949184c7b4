// topologyMoves.h - changes of the body's topology that a moving front cannot make: a thin
// neck the data do not need is cut, a body is made where the data demand mass far from any
// boundary, and a hole where they demand less.
#ifndef LSGRAV_TOPOLOGYMOVES_H
#define LSGRAV_TOPOLOGYMOVES_H

#include <vector>

#include "ForwardModel.h"

namespace lsgrav::inversion {

enum class TopologyChange { none, split, nucleate, hole };

/// Name of a change as the hosts show it: "split", "nucleate", "hole", "none".
const char* topologyChangeName(TopologyChange change);

struct TopologyMove {
    TopologyChange change = TopologyChange::none;
    std::vector<double> Psi;  ///< the M x N level set after the change (empty for none)
    double chi2 = 0.0;        ///< its chi^2 (the full model's data)
};

/// What the loop knows when it stops.
struct TopologyProblem {
    ForwardModel* model = nullptr;
    const double* Psi = nullptr;  ///< M x N, negative inside
    double chi2 = 0.0;            ///< of Psi
    double target = 0.0;          ///< the target chi^2
    int dataUsed = 0;
    int bandWidth = 3;  ///< cells; a new body or hole lies farther than this from the front
    const std::vector<double>* observed = nullptr;         ///< S x 2
    const std::vector<double>* inverseVariance = nullptr;  ///< S x 2, 0 where left out
    const std::vector<unsigned char>* outside = nullptr;   ///< M x N or empty
    const std::vector<unsigned char>* inside = nullptr;    ///< M x N or empty
};

/// The rule, each change judged by the full model's chi^2 of the changed body, with
/// noise = sqrt(2 * data used), the spread of chi^2 over noise alone:
///   split: the body less what an opening by a disk of radius 2, 3 or 4 cells removes,
///     when that leaves more pieces, each holding at least 8 cells, and its chi^2 is at
///     most max(chi2, target) + noise (the data do not need the neck); the smallest radius
///     that splits is tried first.
///   nucleate / hole (only while chi2 > target): the topological sensitivity (the misfit's
///     change for a cell of the contrast put in, the front's own speed) at cells farther than
///     bandWidth + 2 cells from the front, outside the body for a new body and inside for a
///     hole, at most about 4000 of them on a lattice; at the most demanding one a disk of
///     radius 2, 3 or 5 cells is made or cut, the best kept when it lowers chi2 by more
///     than noise.
/// The masks' cells never change. Returns change none when no move passes.
TopologyMove topologyMove(const TopologyProblem& problem);

}  // namespace lsgrav::inversion

#endif
