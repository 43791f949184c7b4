// rectangleIntegrals.cpp - closed forms of the 2-D and 2.5-D cell integrals.
//
// 2-D: the integral of c/(a^2+c^2) is the double difference of a ln r + c atan(a/c). Taking
// the c-difference of the first term and the a-difference of the second before evaluating:
//   a/2 ln((a^2+c2^2)/(a^2+c1^2))            at a = a2 minus at a = a1,
//   c atan2((a2-a1) c, c^2 + a1 a2)          at c = c2 minus at c = c1,
// the latter being c (atan(a2/c) - atan(a1/c)) without the branch of atan(a/c) at c = 0.
//
// 2.5-D: integrating b c/(rho^2 R) (R = sqrt(a^2+c^2+b^2)) gives the double difference of
//   a ln(rho/(b+R)) - b ln(a+R) + c atan(a b/(c R)),
// which is the prism's corner sum over y = -b, b folded by symmetry; the same grouping into
// c-differences at fixed a and a-differences at fixed c keeps it well conditioned.
#include "rectangleIntegrals.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace lsgrav::gravity::detail {
namespace {

// ln(top / bottom) of positive values, given difference = top - bottom without cancellation:
// log1p where the ratio is near 1, where the plain logs would lose the digits.
double logRatio(double top, double bottom, double difference)
{
    const double u = difference / bottom;
    return std::fabs(u) <= 0.5 ? std::log1p(u) : std::log(top) - std::log(bottom);
}

// a/2 ln((a^2 + c2^2) / (a^2 + c1^2)); 0 for a = 0, its limit.
double halfLogRatio(double a, double c1, double c2)
{
    if (a == 0.0) return 0.0;
    const double below = a * a + c1 * c1;
    const double u = (c2 - c1) * (c2 + c1) / below;
    if (below >= DBL_MIN && std::fabs(u) <= 0.5) return 0.5 * a * std::log1p(u);
    // Far from 1, or squares that underflow: the logs of the lengths themselves.
    return a * (std::log(std::hypot(a, c2)) - std::log(std::hypot(a, c1)));
}

// c (atan(a2/c) - atan(a1/c)), the angle the segment [a1, a2] subtends times c; 0 for c = 0.
double scaledAngle(double c, double a1, double a2)
{
    if (c == 0.0) return 0.0;
    return c * std::atan2((a2 - a1) * c, c * c + a1 * a2);
}

// sqrt(a^2 + c^2 + b^2) for the two values c1, c2 and their difference R2 - R1.
struct RadiusPair {
    double first, second, difference;
    RadiusPair(double a, double c1, double c2, double b)
        : first(std::sqrt(a * a + c1 * c1 + b * b)), second(std::sqrt(a * a + c2 * c2 + b * b)),
          difference((c2 - c1) * (c2 + c1) / (first + second))
    {}
};

// a + R without cancellation for negative a (R > |a| since b > 0).
double plusRadius(double a, double R, double cSquaredPlusBSquared)
{
    return a >= 0.0 ? a + R : cSquaredPlusBSquared / (R - a);
}

// The c-difference at fixed a of a ln(rho/(b+R)), which is -a asinh(b/rho): the two asinh
// taken as one, asinh(b/rho2) - asinh(b/rho1) = asinh(b (R1 - R2)/(rho1 rho2)), so that a
// strike short against rho keeps its digits. 0 for a = 0, its limit.
double strikeLogDifference(double a, double c1, double c2, double b, const RadiusPair& R)
{
    if (a == 0.0) return 0.0;
    const double rho1 = std::hypot(a, c1), rho2 = std::hypot(a, c2);
    const double u = b * R.difference / (rho1 * rho2);
    if (std::isfinite(u)) return a * std::asinh(u);
    // rho1 * rho2 underflows: the logs themselves, each finite.
    return a * ((std::log(b + R.first) - std::log(rho1)) - (std::log(b + R.second) - std::log(rho2)));
}

// The c-difference at fixed a of a ln(rho/(b+R)) - b ln(a+R).
double prismCDifference(double a, double c1, double c2, double b)
{
    const RadiusPair R(a, c1, c2, b);
    const double logTerm = strikeLogDifference(a, c1, c2, b, R);
    const double strikeTerm = b * logRatio(plusRadius(a, R.second, c2 * c2 + b * b),
                                           plusRadius(a, R.first, c1 * c1 + b * b), R.difference);
    return logTerm - strikeTerm;
}

// The a-difference at fixed c of c atan(a b/(c R)); 0 for c = 0.
double prismADifference(double c, double a1, double a2, double b)
{
    if (c == 0.0) return 0.0;
    const double s = c * c + b * b;
    const double R1 = std::sqrt(a1 * a1 + s), R2 = std::sqrt(a2 * a2 + s);
    // a2 R1 - a1 R2, which cancels when a1 and a2 have one sign: then s (a2^2 - a1^2)/(a2 R1 + a1 R2).
    const double cross = a1 * a2 > 0.0 ? s * (a2 - a1) * (a2 + a1) / (a2 * R1 + a1 * R2) : a2 * R1 - a1 * R2;
    return c * std::atan2(b * c * cross, c * c * R1 * R2 + b * b * a1 * a2);
}

/// The integrals of c / rho^2 (ofC) and a / rho^2 (ofA), each times b / R for a finite
/// strike 2b (halfStrike b, read when finiteStrike), by the 3 x 3 Gauss-Legendre product rule, which takes
/// the rectangle's moments to fifth order (its multipole expansion to that order) from terms of one size. The
/// squares stay far from overflow and underflow for every coordinate the section's checks admit. One point of
/// farIntegrals: its weight times the integrands, added to the sums.
template <bool finiteStrike>
void farIntegralsTerm(double a, double c, double weight, double halfStrike, double& sumC, double& sumA)
{
    const double rhoSquared = a * a + c * c;
    const double strike = finiteStrike ? halfStrike / std::sqrt(rhoSquared + halfStrike * halfStrike) : 1.0;
    const double w = weight * strike / rhoSquared;
    sumC += c * w;
    sumA += a * w;
}

template <bool finiteStrike>
void farIntegrals(const CentredRectangle& r, double halfStrike, double& ofC, double& ofA)
{
    constexpr double node = 0.77459666924148338;  // sqrt(3/5)
    constexpr double outer = 5.0 / 9.0, inner = 8.0 / 9.0;
    const double a0 = r.aCentre - node * r.aHalf, a1 = r.aCentre, a2 = r.aCentre + node * r.aHalf;
    const double c0 = r.cCentre - node * r.cHalf, c1 = r.cCentre, c2 = r.cCentre + node * r.cHalf;
    double sumC = 0.0, sumA = 0.0;
    farIntegralsTerm<finiteStrike>(a0, c0, outer * outer, halfStrike, sumC, sumA);
    farIntegralsTerm<finiteStrike>(a0, c1, outer * inner, halfStrike, sumC, sumA);
    farIntegralsTerm<finiteStrike>(a0, c2, outer * outer, halfStrike, sumC, sumA);
    farIntegralsTerm<finiteStrike>(a1, c0, inner * outer, halfStrike, sumC, sumA);
    farIntegralsTerm<finiteStrike>(a1, c1, inner * inner, halfStrike, sumC, sumA);
    farIntegralsTerm<finiteStrike>(a1, c2, inner * outer, halfStrike, sumC, sumA);
    farIntegralsTerm<finiteStrike>(a2, c0, outer * outer, halfStrike, sumC, sumA);
    farIntegralsTerm<finiteStrike>(a2, c1, outer * inner, halfStrike, sumC, sumA);
    farIntegralsTerm<finiteStrike>(a2, c2, outer * outer, halfStrike, sumC, sumA);
    ofC = sumC * r.aHalf * r.cHalf;
    ofA = sumA * r.aHalf * r.cHalf;
}

}  // namespace

double planeIntegral(double a1, double a2, double c1, double c2)
{
    return (halfLogRatio(a2, c1, c2) - halfLogRatio(a1, c1, c2)) +
           (scaledAngle(c2, a1, a2) - scaledAngle(c1, a1, a2));
}

double prismIntegral(double a1, double a2, double c1, double c2, double b)
{
    return (prismCDifference(a2, c1, c2, b) - prismCDifference(a1, c1, c2, b)) +
           (prismADifference(c2, a1, a2, b) - prismADifference(c1, a1, a2, b));
}

double sectionIntegral(const CentredRectangle& r, double halfStrike)
{
    const double a1 = r.aCentre - r.aHalf, a2 = r.aCentre + r.aHalf;
    const double c1 = r.cCentre - r.cHalf, c2 = r.cCentre + r.cHalf;
    // Beyond 1e8 times the rectangle's reach the ends change the result by less than
    // (1e-8)^2 of it; the plane form then also keeps b^2 from overflowing.
    const double reach = std::max({std::fabs(a1), std::fabs(a2), std::fabs(c1), std::fabs(c2)});
    const double strike = halfStrike <= 1.0e8 * reach ? halfStrike : std::numeric_limits<double>::infinity();
    if (isFar(r)) {
        double ofC, ofA;
        if (std::isinf(strike))
            farIntegrals<false>(r, strike, ofC, ofA);
        else
            farIntegrals<true>(r, strike, ofC, ofA);
        return ofC;
    }
    return std::isinf(strike) ? planeIntegral(a1, a2, c1, c2) : prismIntegral(a1, a2, c1, c2, strike);
}

}  // namespace lsgrav::gravity::detail
