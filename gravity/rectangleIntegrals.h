// rectangleIntegrals.h - the closed-form attraction of a rectangle (2-D) and of a rectangular
// prism of finite strike centred on the profile (2.5-D), shared by every section path.
// Coordinates are relative to the station: a in [a1, a2], c in [c1, c2], a1 < a2, c1 < c2.
// Each form is written as differences of well-conditioned pieces (log1p of ratios, atan2
// of angle differences) instead of the textbook corner sums, whose terms grow like
// r log r while the result falls like 1/r: far cells keep their digits, and every
// singular corner term has its finite limit, so no station gives NaN or Inf.
#ifndef LSGRAV_RECTANGLEINTEGRALS_H
#define LSGRAV_RECTANGLEINTEGRALS_H

namespace lsgrav::gravity::detail {

/// The integral of c / (a^2 + c^2) over the rectangle: with a = x, c = z it is gz / (2 G rho)
/// of a 2-D rectangle; with a = z, c = x it is gx / (2 G rho).
double planeIntegral(double a1, double a2, double c1, double c2);

/// The integral of b c / ((a^2 + c^2) sqrt(a^2 + c^2 + b^2)) over the rectangle: the same
/// for a prism of strike length 2b centred on the profile (y in [-b, b]). It tends to
/// planeIntegral as b grows and is exactly that for b = infinity.
double prismIntegral(double a1, double a2, double c1, double c2, double b);

/// planeIntegral for an infinite halfStrike, else prismIntegral.
double sectionIntegral(double a1, double a2, double c1, double c2, double halfStrike);

}  // namespace lsgrav::gravity::detail

#endif
