// gravityKernel.h - the pixel-station kernel and the inside rule, shared by the reference
// sums and the fast path so that both compute the same thing.
#ifndef LSGRAV_GRAVITYKERNEL_H
#define LSGRAV_GRAVITYKERNEL_H

#include <cmath>

namespace lsgrav::gravity {

/// The seed kernel's G, as its modules take it (three digits, unlike newtonConstant of the
/// section model): scales every seed gravity value, divided by the cell area (Delta r * Delta c).
constexpr double seedGravitationalConstant = 6.67e-11;

/// (X^2 + H^2)^(-3/2), with one division and one square root.
inline double kernel(double X, double H)
{
    const double q = 1.0 / (X * X + H * H);
    return q * std::sqrt(q);
}

/// A pixel is outside when Psi > 0; 0, negative values and NaN count as inside.
inline bool isInside(double psi)
{
    return !(psi > 0.0);
}

}  // namespace lsgrav::gravity

#endif
