// bodyPieces.h - the body a level set holds, in metres: its connected pieces of covered
// cells (what a result lists and what the loop prunes) and the outlines of its zero level
// set as closed polygons (what leaves the toolbox).
#ifndef LSGRAV_BODYPIECES_H
#define LSGRAV_BODYPIECES_H

#include <vector>

#include "sectionGravity.h"

namespace lsgrav::inversion {

/// One connected piece of the body: its covered cells k = r + c*M (8-neighbours connect).
struct Piece {
    double mass = 0.0;  ///< kg per metre of strike: contrast times area
    double area = 0.0;  ///< m^2: the coverage of its cells times the cell area
    double x = 0.0;     ///< centroid, metres (coverage-weighted cell centres)
    double z = 0.0;
    std::vector<int> cells;
};

/// The pieces of the cells with coverage > 0, the largest area first. The cell of grid
/// (rows, columns, z0, dz, x0, dx) at (r, c) is centred at (x0 + c*dx, z0 + r*dz); spacings
/// may be negative (the seed model's gridinfo), the area counts their size.
std::vector<Piece> bodyPieces(const double* Psi, const gravity::Section& grid, gravity::Coverage rule,
                              double contrast);

/// A closed ring of points in metres; the first point is not repeated at the end.
struct Ring {
    std::vector<double> x, z;
    double area = 0.0;  ///< shoelace area in (x, z): > 0 around the body, < 0 around a hole
};

/// One piece of the outline: the ring around it and the rings of its holes.
struct OutlinePiece {
    Ring outer;
    std::vector<Ring> holes;
    double area() const;  ///< m^2: the outer ring's area less its holes'
};

/// The zero level set of Psi (inside where Psi <= 0) as closed polygons, linearly
/// interpolated between cell centres, the largest first. The body reaches the section's
/// edges where its edge cells are inside, so every ring closes. With the coverage ramp of
/// fractional coverage the enclosed area is the covered area to within the ramp.
std::vector<OutlinePiece> bodyOutline(const double* Psi, const gravity::Section& grid);

}  // namespace lsgrav::inversion

#endif
