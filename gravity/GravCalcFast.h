// GravCalcFast.h - the fast full-grid gravity used by the modules.
// Each row's contribution to all stations is a correlation of the row's inside mask
// with a kernel row; FFTW computes it in O(N log N), rows spread over a few threads.
// Results agree with the reference sums of GravCalc2D to rounding.
#ifndef LSGRAV_GRAVCALCFAST_H
#define LSGRAV_GRAVCALCFAST_H

#include "threadPool.h"

#include <cstddef>
#include <vector>

class GravCalcFast2D {
public:
    /// Same result as the direct GravCalc2D::GravCalc_LS; gcalc must hold 2*S zeros.
    static int GravCalc_LSfft(const int* gridSz, const double* Psi, const double* rhos,
                              const double* gridinfo, double* gcalc, lsgrav::parallel::Threads threads);
    /// Same result as the cached GravCalc2D::GravCalc_LS, reading the same cache entries.
    static int GravCalc_LSfft(const int* gridSz, const double* Psi, const double* rhos,
                              const double* gridinfo, const double* cacheRinv3, double* gcalc,
                              lsgrav::parallel::Threads threads);
    /// Same result as GravCalc2D::updateGravCalc_NB, stations split over threads when large.
    /// Every routine here gives the same bits for any thread count.
    static int updateGravCalc_NBparallel(const double* prevValues, const std::vector<int>& changedList,
                                         const int* gridSz, const double* Psi, const double* rhos,
                                         const double* gridinfo, double* gcalc,
                                         lsgrav::parallel::Threads threads);
    /// The FFT forms keep the kernel spectra of a geometry (gridSz and gridinfo, and for the
    /// cached form the cache entries read) from its second call on: at most 256 MiB per
    /// module, the least recently used dropped first; a geometry that needs more is
    /// transformed on every call. Released here (for measurements) and when the module is
    /// unloaded.
    static void releaseKernelSpectra();
    static std::size_t keptKernelSpectraBytes();
};

#endif
