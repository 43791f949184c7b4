// sectionPieces.h - the pieces the section sums are made of, and the two summations,
// shared by sectionGravity.cpp and sectionLattice.cpp.
#ifndef LSGRAV_SECTIONPIECES_H
#define LSGRAV_SECTIONPIECES_H

#include "sectionGravity.h"

#include <cstddef>
#include <vector>

namespace lsgrav::gravity::detail {

/// Rows firstRow ... lastRow of one column, each cell counted with weight.
struct Piece {
    int column, firstRow, lastRow;
    double weight;
};

/// The covered cells of Psi, column by column: each run of full cells one piece, each
/// partly covered cell one piece of its coverage. On up to `threads` threads of the pool.
std::vector<Piece> coveragePieces(const Section& section, const double* Psi, Coverage coverage,
                                  int threads = 1);

/// The listed cells whose coverage changes from oldPsi to newPsi, weighted by the change;
/// each cell once, cells adjacent in a column with the same change merged.
std::vector<Piece> changePieces(const Section& section, Coverage coverage, const int* cells,
                                std::size_t count, const double* oldPsi, const double* newPsi);

/// Adds contrast * sum of the pieces' attractions to g at each station.
void addPieceGravity(const SectionModel& model, const std::vector<Piece>& pieces, const Stations& stations,
                     double* g, int threads, CellKernel kernel = CellKernel::exact);

/// The covered cells of the first and the last column, as coveragePieces gives them.
std::vector<Piece> edgeColumnPieces(const Section& section, const double* Psi, Coverage coverage);

/// With model.edges == extend, adds contrast * the attraction of the outward strip of every
/// piece in the first or the last column (weighted like the piece) to g at each station.
void addEdgeStrips(const SectionModel& model, const std::vector<Piece>& pieces, const Stations& stations,
                   double* g, int threads);

/// Whether the transform is expected to be faster than summing pieceCount pieces at each
/// station with the kernel; the stations must be on the lattice.
bool latticeCheaper(const SectionModel& model, std::size_t pieceCount, const Stations& stations,
                    const ComputeOptions& options, CellKernel kernel = CellKernel::exact);

/// The full model by row correlation; the stations must be on the lattice. g holds zeros.
void latticeGravity(const SectionModel& model, const double* Psi, const Stations& stations, double* g,
                    const ComputeOptions& options);

}  // namespace lsgrav::gravity::detail

#endif
