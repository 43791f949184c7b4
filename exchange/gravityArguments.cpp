// gravityArguments.cpp - argument checks of the gravity modules.
#include "gravityArguments.h"

#include "GravCalc2D.h"
#include "gravityKernel.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace gravityArguments {

using arguments::ArrayView;
using arguments::ErrorKind;

// The sizes checked here are what the other checks rely on: gridinfo divides by gridSz minus 1 in
// both directions, and previousValues, pixelList and kernelCache measure their arrays against
// gridSz. So Psi is checked first.
LevelGrid levelGrid(const ArrayView& Psi)
{
    const char* const text = "Psi must be a real double matrix with at least 2 rows and 2 columns";
    arguments::requireRealDouble(Psi, "badPsi", text);
    // The INT_MAX limits come before the casts below, because gridSz holds ints and a larger size
    // would not survive the conversion.
    if (!Psi.isMatrix() || Psi.rows < 2 || Psi.columns < 2 || Psi.rows > INT_MAX || Psi.columns > INT_MAX)
        arguments::refuse(ErrorKind::value, "badPsi", "%s", text);
    const int rows = static_cast<int>(Psi.rows), columns = static_cast<int>(Psi.columns);
    // The column count fills the last two entries: a 200 x 300 Psi gives gridSz = {200, 300, 300}.
    // Psi is not copied, so the grid is usable only while the host's array lives.
    return {Psi.doubles(), {rows, columns, columns}};
}

const double* densities(const ArrayView& rhos)
{
    return arguments::finiteDoubles(
        rhos, 2, "badRhos",
        "rhos must be a real double vector of at least 2 finite values (outside and inside density)");
}

const double* gridinfo(const ArrayView& gridinfo, const LevelGrid& grid)
{
    const char* const reason = "badGridinfo";
    const double* g = arguments::finiteDoubles(
        gridinfo, 8, reason, "gridinfo must be a real double vector of at least 8 finite values");
    // Only exactly equal ends are refused here, as they would make a spacing zero. Ends that are
    // merely too close are caught by the finite test on onePixel. Descending coordinates pass,
    // since the spacings take absolute values.
    if (g[1] == g[0] || g[3] == g[2])
        arguments::refuse(
            ErrorKind::value, reason, "%s",
            "gridinfo must give distinct first and last row coordinates (gridinfo(1) ~= gridinfo(2)) "
            "and column coordinates (gridinfo(3) ~= gridinfo(4))");
    // Every gravity value is scaled by G / (row spacing * column spacing), and a pixel one
    // spacing from a station adds that scale over the spacing squared; the kernel takes the
    // row and column offsets of pixels from stations. None of these may leave the range of
    // doubles, or the result would hold Inf and NaN.
    const double rowSpacing = std::fabs((g[1] - g[0]) / (grid.gridSz[0] - 1));
    // 101 columns from 0 to 500 have 100 gaps, hence a spacing of 5.
    const double columnSpacing = std::fabs((g[3] - g[2]) / (grid.gridSz[1] - 1));
    const double smaller = std::min(rowSpacing, columnSpacing);
    // The nearest neighbour lies along the finer axis, so the smaller spacing gives the largest
    // single contribution. Spacings of 2 and 5 give G / 10 / 4.
    const double onePixel =
        lsgrav::gravity::seedGravitationalConstant / (rowSpacing * columnSpacing) / (smaller * smaller);
    // The first and last coordinate of each axis are enough, since the rows and columns between
    // them give offsets between these.
    const double offsets[] = {g[0] + g[4], g[1] + g[4], g[2] - g[6], g[3] - g[6], g[2] - g[7], g[3] - g[7]};
    bool finite = std::isfinite(onePixel);
    // Finite entries can still overflow when combined: 1e308 + 1e308 is Inf.
    for (double offset : offsets) finite = finite && std::isfinite(offset);
    if (!finite)
        arguments::refuse(
            ErrorKind::value, reason, "%s",
            "gridinfo gives spacings or offsets out of range: the gravity of one pixel one spacing "
            "away, 6.67e-11/(row spacing * column spacing * smaller spacing^2), and the offsets of "
            "pixels from stations must be finite");
    return g;
}

const double* previousValues(const ArrayView& prevValues, const LevelGrid& grid)
{
    const char* const text = "prevValues must be a real double N x 2 matrix (2 values per column of Psi)";
    arguments::requireRealDouble(prevValues, "badPrevValues", text);
    // Widening N before doubling it keeps 2 * N from overflowing int for a very wide Psi.
    arguments::requireElementCount(prevValues, 2 * static_cast<std::size_t>(grid.gridSz[1]), "badPrevValues",
                                   text);
    return prevValues.doubles();
}

PixelList pixelList(const ArrayView& changedList, const LevelGrid& grid)
{
    const char* const kind = "changedList must be a real int32 row or column vector";
    arguments::requireRealInt32(changedList, "badChangedList", kind);
    arguments::requireVector(changedList, "badChangedList", kind);
    // The count is the number of columns, or of rows for a single column; an empty list has
    // none, whatever its shape.
    const std::size_t count =
        changedList.isEmpty() ? 0 : (changedList.columns == 1 ? changedList.rows : changedList.columns);
    const std::int32_t* entries = changedList.int32s();
    // The product is taken in long long: a 100000 x 100000 grid has 1e10 pixels, beyond int.
    const long long pixelCount = static_cast<long long>(grid.gridSz[0]) * grid.gridSz[1];
    // Only the range is tested; duplicates and any order pass through. With a count of 0 the loop
    // never touches entries.
    for (std::size_t i = 0; i < count; ++i)
        if (entries[i] < 0 || entries[i] >= pixelCount)
            arguments::refuse(ErrorKind::value, "badChangedList", "%s",
                              "changedList must hold 0-based linear pixel indices from 0 to numel(Psi) - 1");
    return {entries, count};
}

const double* kernelCache(const ArrayView& cacheRinv3, const LevelGrid& grid, const double* gridinfo)
{
    // The width needed depends on the grid and on gridinfo, so both must have passed their own
    // checks before this call.
    const int columnsRead = GravCalc2D::cacheColumnsRead(grid.gridSz, gridinfo);
    // The row count must match exactly, because it is the step from one stored column to the next;
    // extra columns are accepted. A columnsRead of INT_MAX is refused however wide the cache is.
    const bool fits = cacheRinv3.isRealDouble() && cacheRinv3.isMatrix() &&
                      cacheRinv3.rows == static_cast<std::size_t>(grid.gridSz[0]) && columnsRead < INT_MAX &&
                      cacheRinv3.columns >= static_cast<std::size_t>(columnsRead);
    // The same text serves both faults, but the kind differs: type for a wrong class, value for a
    // real double of the wrong size.
    if (!fits)
        arguments::refuse(cacheRinv3.isRealDouble() ? ErrorKind::value : ErrorKind::type, "badCacheRinv3",
                          "cacheRinv3 must be a real double matrix with %d rows and at least %d columns "
                          "for this Psi and gridinfo",
                          grid.gridSz[0], columnsRead);
    return cacheRinv3.doubles();
}

}  // namespace gravityArguments
