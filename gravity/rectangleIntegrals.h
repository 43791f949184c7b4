// rectangleIntegrals.h - the closed-form attraction of a rectangle (2-D) and of a rectangular
// prism of finite strike centred on the profile (2.5-D), shared by every section path.
// Coordinates are relative to the station: a in [a1, a2], c in [c1, c2], a1 < a2, c1 < c2.
// Each form is written as differences of well-conditioned pieces (log1p of ratios, atan2
// of angle differences) instead of the textbook corner sums, whose terms grow like
// r log r while the result falls like 1/r: cells keep their digits to about 1e-16 times
// distance / size, and every singular corner term has its finite limit, so no station gives
// NaN or Inf. Farther than 100 sizes a quadrature takes over (isFar).
#ifndef LSGRAV_RECTANGLEINTEGRALS_H
#define LSGRAV_RECTANGLEINTEGRALS_H

#include <algorithm>
#include <cmath>

namespace lsgrav::gravity::detail {

/// The integral of c / (a^2 + c^2) over the rectangle: with a = x, c = z it is gz / (2 G rho)
/// of a 2-D rectangle; with a = z, c = x it is gx / (2 G rho).
double planeIntegral(double a1, double a2, double c1, double c2);

/// The integral of b c / ((a^2 + c^2) sqrt(a^2 + c^2 + b^2)) over the rectangle: the same
/// for a prism of strike length 2b centred on the profile (y in [-b, b]). It tends to
/// planeIntegral as b grows and is exactly that for b = infinity.
double prismIntegral(double a1, double a2, double c1, double c2, double b);

/// A rectangle relative to the station by its centre and half sides: a small rectangle far
/// away keeps its size exactly, where its edges relative to the station would round it.
struct CentredRectangle {
    double aCentre, aHalf, cCentre, cHalf;
    /// The same rectangle with a and c exchanged (gx from the gz form).
    CentredRectangle transposed() const { return {cCentre, cHalf, aCentre, aHalf}; }
};

/// Whether the station lies beyond 100 times the rectangle's larger side. There the closed
/// forms, which subtract terms of the size of the result times distance / size, keep fewer
/// digits than the quadrature that sectionIntegral takes instead, whose error is about
/// 4e-4 (size / distance)^6 of the result: below 1e-15.
inline bool isFar(const CentredRectangle& r)
{
    constexpr double farSizes = 100.0;
    const double reach = 2.0 * farSizes * std::max(r.aHalf, r.cHalf);
    return r.aCentre * r.aCentre + r.cCentre * r.cCentre > reach * reach;
}

/// planeIntegral for an infinite halfStrike, else prismIntegral, of the rectangle; where
/// isFar, the same integral by the 3 x 3 Gauss-Legendre product rule, which takes the
/// rectangle's moments to fifth order (its multipole expansion to that order) from terms
/// of one size.
double sectionIntegral(const CentredRectangle& rectangle, double halfStrike);

}  // namespace lsgrav::gravity::detail

#endif
