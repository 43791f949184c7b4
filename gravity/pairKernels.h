// pairKernels.h - the cell-station pair kernels of the section model: the offsets of a
// rectangle (a cell or a column run) from a station, its 2-D far-field expansion, its exact
// 2-D closed form and the exact form of its prism of finite strike (2.5-D), and the
// sensitivity term of the speed. Each is a short inline function
// without branches, so that a loop over stations (or points) in structure-of-arrays form
// that calls it vectorises; log1p and atan2 come from vectorMath.h. The exact form flags
// the rare pairs (a station on a cell's corner line, coordinates whose squares underflow)
// that need the scalar closed form of rectangleIntegrals.cpp; the far-field form flags the
// pairs within its reach.
#ifndef LSGRAV_PAIRKERNELS_H
#define LSGRAV_PAIRKERNELS_H

#include "rectangleIntegrals.h"
#include "sectionGravity.h"
#include "vectorMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__)
/// The prism's kernels are too long for the inliner's own choice; a loop that calls them
/// vectorises only with them inlined.
#define LSGRAV_PAIR_KERNEL inline __attribute__((always_inline))
#else
#define LSGRAV_PAIR_KERNEL inline
#endif

namespace lsgrav::gravity::kernels {

/// mGal per unit contrast of the integrals: 2 G, in mGal.
constexpr double unitScale = 2.0 * newtonConstant * milligalPerSI;

/// A rectangle relative to a station: the offset of its horizontal centre (cell column
/// centre minus station x; it spans +-dx/2 about it), its vertical extent [z1, z2], and
/// the offset of its vertical centre and its half height, which keep a small rectangle's
/// size exactly far away (z1 and z2 round it).
struct Offsets {
    double centre, z1, z2, zCentre, zHalf;
};

/// The rows firstRow ... lastRow of one column, relative to the station (x, z).
inline Offsets runOffsets(const Section& section, int column, int firstRow, int lastRow, double x, double z)
{
    return {(section.x0 + column * section.dx) - x,
            (section.z0 + firstRow * section.dz - z) - 0.5 * section.dz,
            (section.z0 + lastRow * section.dz - z) + 0.5 * section.dz,
            (section.z0 + 0.5 * (firstRow + lastRow) * section.dz) - z,
            0.5 * (lastRow - firstRow + 1) * section.dz};
}

/// A cell centred at (pointRow, pointColumn) in cell units: cell (0, 0) seen from the
/// station shifted by the point's offset from cell (0, 0).
inline Offsets pointCellOffsets(const Section& section, double pointRow, double pointColumn, double x,
                                double z)
{
    return runOffsets(section, 0, 0, 0, x - pointColumn * section.dx, z - pointRow * section.dz);
}

/// The 2-D attraction (mGal, unit contrast) of a width x height rectangle whose centre is
/// at (ux, uz) from the station, from the mean of the line-mass field over it: with
/// w = ux + i uz, gx + i gz = 2 G A (1 / conj(w) + (width^2 - height^2) / (12 conj(w)^3)),
/// the second term from the rectangle's second moments. The rest falls like (d / r)^4, d the
/// diagonal: beyond 6 diagonals it is below 1e-5 of the attraction (9e-6 measured for a run
/// of aspect 20, 4e-6 for a cell of aspect 2.5). Returns whether the station is that far;
/// gz and gx are written either way (not finite at the centre).
inline bool farField(double ux, double uz, double width, double height, double& gz, double& gx)
{
    constexpr double farDiagonals = 6.0;
    const double r2 = ux * ux + uz * uz;
    const double scale = unitScale * width * height;
    const double moment = (width * width - height * height) * (1.0 / 12.0);  // one division a pair, not two
    const double q = 1.0 / r2;
    const double re = ux * q, im = uz * q;  // 1 / conj(w)
    gz = scale * (im + moment * (3.0 * re * re * im - im * im * im));
    gx = scale * (re + moment * (re * re * re - 3.0 * re * im * im));
    return r2 > farDiagonals * farDiagonals * (width * width + height * height);
}

/// The far-field form of the rectangle at the offsets; false within its reach. Its height
/// is the run's own, the same for every station, so a loop over stations forms the factors
/// of the size once.
inline bool farField(const Offsets& o, double width, double& gz, double& gx)
{
    return farField(o.centre, o.zCentre, width, 2.0 * o.zHalf, gz, gx);
}

/// a/2 ln((a^2 + c2^2) / (a^2 + c1^2)) as a/2 log1p(u), u = (c2^2 - c1^2) / (a^2 + c1^2),
/// accurate for every u the flag lets through: near 1 log1p keeps the digits, and away from
/// it 1 + u carries them. scalarNeeded is set to 1 where u is near -1 (a station close to
/// the line of a corner) or the squares underflow or overflow.
inline double halfLogRatio(double a, double c1, double c2, double& scalarNeeded)
{
    const double below = a * a + c1 * c1;
    const double u = (c2 - c1) * (c2 + c1) / below;
    const bool usable = (below >= DBL_MIN) & (u >= -0.75) & (u <= DBL_MAX);
    scalarNeeded = usable ? scalarNeeded : 1.0;
    return 0.5 * a * lsgrav_log1p(u);
}

/// c (atan(a2/c) - atan(a1/c)) = c atan2((a2 - a1) c, c^2 + a1 a2), 0 for c = 0.
inline double scaledAngle(double c, double a1, double a2)
{
    return c * lsgrav_atan2((a2 - a1) * c, c * c + a1 * a2);
}

/// The integral of c / (a^2 + c^2) over [a1, a2] x [c1, c2] (see rectangleIntegrals.h).
inline double planeIntegral(double a1, double a2, double c1, double c2, double& scalarNeeded)
{
    return (halfLogRatio(a2, c1, c2, scalarNeeded) - halfLogRatio(a1, c1, c2, scalarNeeded)) +
           (scaledAngle(c2, a1, a2) - scaledAngle(c1, a1, a2));
}

/// The exact 2-D attraction (mGal, unit contrast) of the rectangle of width dx at the offsets.
inline void planeAttraction(const Offsets& o, double dx, double& gz, double& gx, double& scalarNeeded)
{
    const double x1 = o.centre - 0.5 * dx, x2 = o.centre + 0.5 * dx;
    gz = unitScale * planeIntegral(x1, x2, o.z1, o.z2, scalarNeeded);
    gx = unitScale * planeIntegral(o.z1, o.z2, x1, x2, scalarNeeded);
}

/// planeAttraction, with the pairs beyond 100 times the rectangle's larger side flagged as
/// well: the scalar form takes them by the quadrature of rectangleIntegrals.h
/// (sectionIntegral), which keeps the digits there that the closed form loses to cancellation.
inline void exactPlaneAttraction(const Offsets& o, double dx, double& gz, double& gx, double& scalarNeeded)
{
    planeAttraction(o, dx, gz, gx, scalarNeeded);
    const bool far = detail::isFar({o.centre, 0.5 * dx, o.zCentre, o.zHalf});
    scalarNeeded = far ? 1.0 : scalarNeeded;
}

/// asinh(u) from log1p and a square root, which vectorise; not finite where u * u overflows.
LSGRAV_PAIR_KERNEL double vectorAsinh(double u)
{
    const double m = std::fabs(u);
    return std::copysign(lsgrav_log1p(m + m * m / (1.0 + std::sqrt(1.0 + m * m))), u);
}

/// The c-difference at fixed a of a ln(rho/(b+R)) - b ln(a+R), R = sqrt(a^2 + c^2 + b^2), as
/// rectangleIntegrals.cpp takes it: -a asinh of one ratio, and b log1p of the relative
/// change of a + R (formed without cancellation for a < 0). scalarNeeded is set to 1 where
/// that change is near -1 or the lengths underflow.
LSGRAV_PAIR_KERNEL double prismCDifference(double a, double c1, double c2, double b, double& scalarNeeded)
{
    const double aa = a * a, bb = b * b;
    const double R1 = std::sqrt(aa + c1 * c1 + bb), R2 = std::sqrt(aa + c2 * c2 + bb);
    const double dR = (c2 - c1) * (c2 + c1) / (R1 + R2);
    const double rhos = std::sqrt(aa + c1 * c1) * std::sqrt(aa + c2 * c2);
    // The ratio held finite (a NaN from rhos = 0 as well), so that a = 0 gives 0, its limit.
    constexpr double largestRatio = 1e150;
    const double ratio = b * dR / rhos;
    const double held = std::fabs(ratio) <= largestRatio ? ratio : largestRatio;
    const double asinhTerm = a * vectorAsinh(held);
    const double P1 = a >= 0.0 ? a + R1 : (c1 * c1 + bb) / (R1 - a);  // a + R1 without cancellation
    const double u = dR / P1;
    const double strikeTerm = b * lsgrav_log1p(u);
    const bool usable = (P1 >= DBL_MIN) & (u >= -0.75) & (u <= DBL_MAX) &
                        ((a == 0.0) | ((rhos >= DBL_MIN) & (std::fabs(ratio) <= largestRatio)));
    scalarNeeded = usable ? scalarNeeded : 1.0;
    return asinhTerm - strikeTerm;
}

/// The a-difference at fixed c of c atan(a b/(c R)); 0 for c = 0.
LSGRAV_PAIR_KERNEL double prismADifference(double c, double a1, double a2, double b)
{
    const double s = c * c + b * b;
    const double R1 = std::sqrt(a1 * a1 + s), R2 = std::sqrt(a2 * a2 + s);
    // a2 R1 - a1 R2 cancels when a1 and a2 have one sign: then s (a2^2 - a1^2)/(a2 R1 + a1 R2).
    const double oneSign = s * (a2 - a1) * (a2 + a1) / (a2 * R1 + a1 * R2);
    const double cross = a1 * a2 > 0.0 ? oneSign : a2 * R1 - a1 * R2;
    return c * lsgrav_atan2(b * c * cross, c * c * R1 * R2 + b * b * a1 * a2);  // 0 for c = 0
}

/// The integral of b c / ((a^2 + c^2) sqrt(a^2 + c^2 + b^2)) over [a1, a2] x [c1, c2].
LSGRAV_PAIR_KERNEL double prismIntegral(double a1, double a2, double c1, double c2, double b,
                                        double& scalarNeeded)
{
    return (prismCDifference(a2, c1, c2, b, scalarNeeded) - prismCDifference(a1, c1, c2, b, scalarNeeded)) +
           (prismADifference(c2, a1, a2, b) - prismADifference(c1, a1, a2, b));
}

/// One component (mGal, unit contrast) of the exact attraction of the prism of width dx at
/// the offsets and of strike 2 halfStrike, centred on the profile: gz when vertical, else
/// gx. One component per loop over stations keeps each loop small enough to vectorise.
template <bool vertical>
LSGRAV_PAIR_KERNEL double exactPrismComponent(const Offsets& o, double dx, double halfStrike,
                                              double& scalarNeeded)
{
    const double x1 = o.centre - 0.5 * dx, x2 = o.centre + 0.5 * dx;
    return unitScale * (vertical ? prismIntegral(x1, x2, o.z1, o.z2, halfStrike, scalarNeeded)
                                 : prismIntegral(o.z1, o.z2, x1, x2, halfStrike, scalarNeeded));
}

/// Whether the pair of the prism with components gz, gx needs the scalar form of
/// rectangleIntegrals.cpp as well: beyond 100 sizes (its quadrature), with a strike beyond
/// 1e8 times the pair's reach (its plane form), or a result that is not finite.
inline bool prismNeedsScalar(const Offsets& o, double dx, double halfStrike, double gz, double gx)
{
    const double x1 = o.centre - 0.5 * dx, x2 = o.centre + 0.5 * dx;
    const double reach =
        std::max(std::max(std::fabs(x1), std::fabs(x2)), std::max(std::fabs(o.z1), std::fabs(o.z2)));
    return detail::isFar({o.centre, 0.5 * dx, o.zCentre, o.zHalf}) | !(halfStrike <= 1.0e8 * reach) |
           !(std::fabs(gz) <= DBL_MAX) | !(std::fabs(gx) <= DBL_MAX);
}

/// The speed's term of one station: its weighted residuals times the attraction.
inline double sensitivityTerm(double weightZ, double weightX, double gz, double gx)
{
    return weightZ * gz + weightX * gx;
}

/// Whether any of the n flags is set (not 0): an OR of their bits, which vectorises.
inline bool anySet(const double* flags, std::size_t n)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t b;
        std::memcpy(&b, flags + i, sizeof b);
        bits |= b;
    }
    return (bits & ~(std::uint64_t(1) << 63)) != 0;  // -0.0 counts as unset
}

}  // namespace lsgrav::gravity::kernels

#endif
