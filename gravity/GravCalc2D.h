// GravCalc2D.h - two-component gravity of a level-set body at a line of stations.
// Stateless routines on caller-owned arrays: sizes first, inputs next, the output last.
// gridSz = {M, N, S}; Psi is M x N column-major; a pixel is outside when Psi > 0.
// gcalc is S x 2 column-major: first component at k, second at S + k.
// None of these routines checks its arguments; the module entries do.
#ifndef LSGRAV_GRAVCALC2D_H
#define LSGRAV_GRAVCALC2D_H

#include <vector>

class GravCalc2D {
public:
    // ---- grid and kernel cache ----
    static void determineCacheSz(const int* gridSz, const double* gridinfo, int* cacheSz);
    static int helperPrecomputeRinv3(const int* gridSz, const double* gridinfo, const int* cacheSz,
                                     double* cacheRinv3);
    static int helperPrecomputeRho(const int* gridSz, const double* Psi, const double* rhos,
                                   std::vector<double>& pixelRho);
    /// The station offset, in whole column spacings, of a pixel column H away from station 0,
    /// rounded halves away from zero of H: the cached column-outer sum reads cache column
    /// |offset - k| for station k. For descending column coordinates (H and H / spacing of
    /// opposite signs) this is one less than the nearest whole number of spacings.
    static int cacheColumnOffset(double H, double inverseColumnSpacing)
    {
        const double a = H * inverseColumnSpacing;
        return H >= 0.0 ? static_cast<int>(a + 0.5) : static_cast<int>(a - 0.5);
    }
    /// Number of cache columns that the cached GravCalc_LS reads for this grid at most
    /// (0 for an empty grid or no stations); INT_MAX when the offsets do not fit an int.
    static int cacheColumnsRead(const int* gridSz, const double* gridinfo);

    // ---- full-grid sums (reference forms); gcalc must hold 2*S zeros ----
    static int GravCalc_LS(const int* gridSz, const double* Psi, const double* rhos, const double* gridinfo,
                           double* gcalc);
    static int GravCalc_LS(const int* gridSz, const double* Psi, const double* rhos, const double* gridinfo,
                           const double* cacheRinv3, double* gcalc);
    static int GravCalc_LSCache(const int* gridSz, const double* Psi, const double* rhos,
                                const double* gridinfo, double* gcalc);
    static int GravCalc_LSarr(const int* gridSz, const double* Psi, const double* rhos,
                              const double* gridinfo, double* gcalc);
    static int GravCalc_LSarr(const int* gridSz, const double* Psi, const double* rhos,
                              const double* gridinfo, const double* cacheRinv3, double* gcalc);
    static int GravCalc_LSarrCache(const int* gridSz, const double* Psi, const double* rhos,
                                   const double* gridinfo, double* gcalc);
    /// Requires S = N.
    static int GravCalcTranslate(const int* gridSz, const double* Psi, const double* rhos,
                                 const double* gridinfo, double* gcalc);

    // ---- band update: gcalc = prevValues + effect of the listed pixels ----
    static int updateGravCalc_NB(const double* prevValues, const std::vector<int>& changedList,
                                 const int* gridSz, const double* Psi, const double* rhos,
                                 const double* gridinfo, double* gcalc);
    /// Same result as the form without the cache, which it does not read.
    static int updateGravCalc_NB(const double* prevValues, const std::vector<int>& changedList,
                                 const int* gridSz, const double* Psi, const double* rhos,
                                 const double* gridinfo, const double* cacheRinv3, double* gcalc);
};

#endif
