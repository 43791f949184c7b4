// gravityArgs.h - the checks of the gravity modules' arguments, one per argument kind,
// shared by fieldFromLevel and fieldDeltaBand. Each check either returns what the
// kernels need or raises a host error "lsgrav:<module>:bad<Argument>" whose text names
// the argument and what was expected; nothing is allocated before a check raises.
#ifndef LSGRAV_GRAVITYARGS_H
#define LSGRAV_GRAVITYARGS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>

#include "mex.h"

namespace gravityArgs {

/// The level-set grid as the kernels take it: data and gridSz = {M, N, N}.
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
LevelGrid requireLevelGrid(const char* module, const mxArray* Psi);

/// rhos: at least 2 real finite doubles, any shape.
const double* requireDensities(const char* module, const mxArray* rhos);

/// gridinfo: at least 8 real finite doubles, any shape, with non-zero row and column spacings.
const double* requireGridinfo(const char* module, const mxArray* gridinfo);

/// prevValues: a real double array of 2 * N values, the gcalc of an earlier call.
const double* requirePreviousValues(const char* module, const mxArray* prevValues,
                                    const LevelGrid& grid);

/// changedList: an int32 row or column (or empty) of linear pixel indices 0 ... M*N - 1.
PixelList requirePixelList(const char* module, const mxArray* changedList, const LevelGrid& grid);

/// cacheRinv3: a real double matrix with M rows and at least as many columns as the cached
/// column-outer sum reads for this grid and gridinfo.
const double* requireKernelCache(const char* module, const mxArray* cacheRinv3,
                                 const LevelGrid& grid, const double* gridinfo);

/// Raises the host error "lsgrav:<module>:<reason>" with the given text; does not return.
[[noreturn]] void raise(const char* module, const char* reason, const char* text);

/// Runs compute() and returns its status. A C++ exception from it (out of memory, no
/// thread, anything else) becomes the host error "lsgrav:<module>:outOfMemory" or
/// "lsgrav:<module>:internal", raised once compute's objects and the exception are gone.
template <class Compute>
int runReportingExceptions(const char* module, Compute compute)
{
    const char* reason = "internal";
    char text[256] = "unexpected failure in the gravity computation";
    try {
        return compute();
    } catch (const std::bad_alloc&) {
        reason = "outOfMemory";
        std::snprintf(text, sizeof text, "out of memory; try a smaller grid");
    } catch (const std::exception& error) {
        std::snprintf(text, sizeof text, "%s", error.what());
    } catch (...) {
    }
    raise(module, reason, text);
}

}  // namespace gravityArgs

#endif
