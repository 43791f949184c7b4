// gravityArguments.h - the arguments of the gravity modules checked on host-neutral views,
// one check per argument, shared by fieldFromLevel and fieldDeltaBand and by other
// bindings. Each returns what the gravity routines need or throws arguments::ArgumentError
// with the reason bad<Argument> and a text that names the argument and what was expected.
#ifndef LSGRAV_GRAVITYARGUMENTS_H
#define LSGRAV_GRAVITYARGUMENTS_H

#include "argumentChecks.h"

#include <cstddef>
#include <cstdint>

namespace gravityArguments {

/// The level-set grid as the gravity routines take it: data and gridSz = {M, N, N}.
struct LevelGrid {
    const double* Psi;
    int gridSz[3];
};

/// The int32 entries of changedList, all within the grid.
struct PixelList {
    const std::int32_t* entries;
    std::size_t count;
};

/// Psi: a real double M x N matrix, M >= 2 and N >= 2 (the spacings divide by M - 1 and N - 1).
LevelGrid levelGrid(const arguments::ArrayView& Psi);

/// rhos: at least 2 real finite doubles, any shape.
const double* densities(const arguments::ArrayView& rhos);

/// gridinfo: at least 8 real finite doubles, any shape, with non-zero row and column spacings
/// whose normalisation 6.67e-11 / (row spacing * column spacing) and coordinate offsets are
/// finite numbers.
const double* gridinfo(const arguments::ArrayView& gridinfo, const LevelGrid& grid);

/// prevValues: a real double array of 2 * N values, the gcalc of an earlier call.
const double* previousValues(const arguments::ArrayView& prevValues, const LevelGrid& grid);

/// changedList: an int32 row or column (or empty) of linear pixel indices 0 ... M*N - 1.
PixelList pixelList(const arguments::ArrayView& changedList, const LevelGrid& grid);

/// cacheRinv3: a real double matrix with M rows and at least as many columns as the cached
/// column-outer sum reads for this grid and gridinfo.
const double* kernelCache(const arguments::ArrayView& cacheRinv3, const LevelGrid& grid,
                          const double* gridinfo);

}  // namespace gravityArguments

#endif
