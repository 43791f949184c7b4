// gravityArgs.cpp - argument checks of the gravity modules.
#include "gravityArgs.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "GravCalc2D.h"

namespace gravityArgs {
namespace {

// Checks host arrays before their raw pointers reach the kernels. Each check tests type and shape,
// then returns a pointer into the host's own array, not a copy, or ends in raise. The grid from
// requireLevelGrid comes first, since the checks of previous values, pixel list and cache measure
// against it; the cache check also needs an accepted gridinfo.
bool isRealDouble(const mxArray* array)
{
    return mxIsDouble(array) && !mxIsComplex(array) && !mxIsSparse(array);
}

bool isMatrix(const mxArray* array)
{
    return mxGetNumberOfDimensions(array) == 2;
}

// At least count elements, the first count of them finite.
bool holdsFinite(const mxArray* array, std::size_t count)
{
    // Type and size are tested before the loop, which reads count doubles without further bounds
    // checks.
    if (!isRealDouble(array) || mxGetNumberOfElements(array) < count)
        return false;
    const double* values = mxGetPr(array);
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

}  // namespace

// Octave puts the module's name in front of the text.
void raise(const char* module, const char* reason, const char* text)
{
    char id[64];
    // The id is cut to fit the buffer; lsgrav:fieldFromLevel:badCacheRinv3 takes 35 characters.
    std::snprintf(id, sizeof id, "lsgrav:%s:%s", module, reason);
    // The text goes through %s, so a percent sign in an exception's message is not read as a
    // format.
    mexErrMsgIdAndTxt(id, "%s", text);
    std::abort();  // not reached: the host's error raiser does not return
}

LevelGrid requireLevelGrid(const char* module, const mxArray* Psi)
{
    const std::size_t M = mxGetM(Psi), N = mxGetN(Psi);
    // The INT_MAX limits keep the casts below exact. Values of Psi are not tested: NaN is accepted
    // and counts as inside.
    if (!isRealDouble(Psi) || !isMatrix(Psi) || M < 2 || N < 2 || M > INT_MAX || N > INT_MAX)
        raise(module, "badPsi", "Psi must be a real double matrix with at least 2 rows and 2 columns");
    const int rows = static_cast<int>(M), columns = static_cast<int>(N);
    return {mxGetPr(Psi), {rows, columns, columns}};
}

const double* requireDensities(const char* module, const mxArray* rhos)
{
    if (!holdsFinite(rhos, 2))
        raise(module, "badRhos",
               "rhos must be a real double vector of at least 2 finite values (outside and inside density)");
    return mxGetPr(rhos);
}

const double* requireGridinfo(const char* module, const mxArray* gridinfo)
{
    if (!holdsFinite(gridinfo, 8))
        raise(module, "badGridinfo", "gridinfo must be a real double vector of at least 8 finite values");
    const double* values = mxGetPr(gridinfo);
    // Equal ends give a zero spacing, and the normalisation divides by the product of both
    // spacings. Descending coordinates pass.
    if (values[1] == values[0] || values[3] == values[2])
        raise(module, "badGridinfo",
               "gridinfo must give distinct first and last row coordinates (gridinfo(1) ~= gridinfo(2)) "
               "and column coordinates (gridinfo(3) ~= gridinfo(4))");
    return values;
}

const double* requirePreviousValues(const char* module, const mxArray* prevValues, const LevelGrid& grid)
{
    // Only the number of values is compared, not the shape: 80 columns need 160. The cast widens
    // before doubling, so the product cannot overflow int.
    if (!isRealDouble(prevValues) ||
        mxGetNumberOfElements(prevValues) != 2 * static_cast<std::size_t>(grid.gridSz[1]))
        raise(module, "badPrevValues",
               "prevValues must be a real double N x 2 matrix (2 values per column of Psi)");
    return mxGetPr(prevValues);
}

PixelList requirePixelList(const char* module, const mxArray* changedList, const LevelGrid& grid)
{
    const std::size_t rows = mxGetM(changedList), columns = mxGetN(changedList);
    const bool vectorOrEmpty = isMatrix(changedList) && (rows <= 1 || columns <= 1);
    if (!mxIsInt32(changedList) || mxIsComplex(changedList) || !vectorOrEmpty)
        raise(module, "badChangedList", "changedList must be a real int32 row or column vector");
    // The count is the number of columns, or of rows for a single column; an empty
    // list has none, whatever its shape.
    const std::size_t count = mxIsEmpty(changedList) ? 0 : (columns == 1 ? rows : columns);
    const auto* entries = static_cast<const std::int32_t*>(mxGetData(changedList));
    // Widened before multiplying, as M * N can exceed int. A 50 x 80 grid accepts entries 0 to
    // 3999.
    const long long pixelCount = static_cast<long long>(grid.gridSz[0]) * grid.gridSz[1];
    for (std::size_t i = 0; i < count; ++i)
        if (entries[i] < 0 || entries[i] >= pixelCount)
            raise(module, "badChangedList",
                   "changedList must hold 0-based linear pixel indices from 0 to numel(Psi) - 1");
    return {entries, count};
}

const double* requireKernelCache(const char* module, const mxArray* cacheRinv3, const LevelGrid& grid,
                                 const double* gridinfo)
{
    const int columnsRead = GravCalc2D::cacheColumnsRead(grid.gridSz, gridinfo);
    // Rows must match exactly, while extra columns are accepted. A needed column count of INT_MAX
    // is refused whatever the matrix's width.
    const bool fits = isRealDouble(cacheRinv3) && isMatrix(cacheRinv3) &&
                      mxGetM(cacheRinv3) == static_cast<std::size_t>(grid.gridSz[0]) &&
                      columnsRead < INT_MAX && mxGetN(cacheRinv3) >= static_cast<std::size_t>(columnsRead);
    if (!fits) {
        char expected[200];
        std::snprintf(expected, sizeof expected,
                      "cacheRinv3 must be a real double matrix with %d rows and at least %d columns "
                      "for this Psi and gridinfo",
                      grid.gridSz[0], columnsRead);
        raise(module, "badCacheRinv3", expected);
    }
    return mxGetPr(cacheRinv3);
}

}  // namespace gravityArgs
