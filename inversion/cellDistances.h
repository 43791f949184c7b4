// cellDistances.h - distances between cell centres of the section, in cells: to the nearest
// cell of a set, and the level set of a set of cells.
#ifndef LSGRAV_CELLDISTANCES_H
#define LSGRAV_CELLDISTANCES_H

#include <vector>

namespace lsgrav::inversion {

/// The squared distance (in cells) from each cell centre of the M x N grid to the nearest
/// centre of a cell whose isFeature is `feature`; about 1e20 when there is none.
std::vector<double> squaredDistances(const std::vector<unsigned char>& isFeature, bool feature, int M, int N);

/// The level set of a set of cells: the distance in cells from each cell centre to the
/// nearest centre of the other kind, less 1/2, negative inside, held within +-10. Its zero
/// level runs along the edges between inside and outside cells.
std::vector<double> maskLevelSet(const std::vector<unsigned char>& inside, int rows, int columns);

}  // namespace lsgrav::inversion

#endif
