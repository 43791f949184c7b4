// bandInitArguments.cpp - bandInit's checks: Psi, a whole bw that the band's reservation
// can hold, alpha and dt finite and not negative, curvePts K x 2.
#include "bandInitArguments.h"

#include "zeroCrossingPoints.h"

#include <climits>
#include <cmath>
#include <cstddef>

namespace {

using arguments::ArrayView;
using arguments::ErrorKind;
using arguments::refuse;

// Psi: a non-empty real double M x N matrix of finite values, M*N within int32.
void readPsi(const ArrayView& a, BandInitArguments& args)
{
    const char* const id = "badPsi";
    if (!a.isRealDouble())
        refuse(ErrorKind::type, id, "Psi must be a real (non-sparse) double M x N matrix.");
    if (!a.isMatrix()) refuse(ErrorKind::value, id, "Psi must be a real (non-sparse) double M x N matrix.");
    if (a.rows == 0 || a.columns == 0)
        refuse(ErrorKind::value, id, "Psi must not be empty (got %zu x %zu).", a.rows, a.columns);
    if (a.rows > static_cast<std::size_t>(INT_MAX) / a.columns)
        refuse(ErrorKind::value, id, "Psi is too large: M*N must be at most %d pixels.", INT_MAX);
    if (!arguments::allFinite(a.doubles(), a.elements()))
        refuse(ErrorKind::value, id, "Psi must be finite (no NaN or Inf).");
    args.psi = a.doubles();
    args.imgSz[0] = static_cast<int>(a.rows);
    args.imgSz[1] = static_cast<int>(a.columns);
}

// A real numeric scalar that is finite and not negative; name and id name the argument.
double readNonNegativeScalar(const ArrayView& a, const char* name, const char* id)
{
    if (!a.isNumeric() || a.complex || a.sparse)
        refuse(ErrorKind::type, id, "%s must be a real numeric scalar.", name);
    if (a.elements() != 1) refuse(ErrorKind::value, id, "%s must be a real numeric scalar.", name);
    const double value = arguments::firstValue(a);
    if (!std::isfinite(value) || value < 0.0)
        refuse(ErrorKind::value, id, "%s must be finite and >= 0 (got %g).", name, value);
    return value;
}

// bw: a whole number of layers. A fraction such as 2.5 is refused rather than rounded,
// and bw is bounded so that the band's reservation, (4*bw + 4)*(M + N), fits an int.
void readBandWidth(const ArrayView& a, BandInitArguments& args)
{
    const char* const id = "badBw";
    const double value = readNonNegativeScalar(a, "bw", id);
    if (value != std::floor(value))
        refuse(ErrorKind::value, id, "bw must be a whole number of layers (got %g).", value);
    const double perimeter = static_cast<double>(args.imgSz[0]) + args.imgSz[1];
    const double largest = std::floor(static_cast<double>(INT_MAX) / (4.0 * perimeter)) - 1.0;
    if (value > largest)
        refuse(ErrorKind::value, id, "bw must be at most %g for a %d x %d grid (got %g).", largest,
               args.imgSz[0], args.imgSz[1], value);
    args.bw = static_cast<int>(value);
}

// curvePts: K x 2 finite real doubles, [row col], 0-based; an empty array gives no points.
void readCurvePoints(const ArrayView& a, BandInitArguments& args)
{
    const char* const id = "badCurvePts";
    args.curvePtsGiven = true;
    if (!a.isRealDouble())
        refuse(ErrorKind::type, id, "curvePts must be a real double K x 2 matrix [row col].");
    if (!a.isMatrix()) refuse(ErrorKind::value, id, "curvePts must be a real double K x 2 matrix [row col].");
    if (a.isEmpty()) return;
    if (a.columns != 2)
        refuse(ErrorKind::value, id, "curvePts must have 2 columns [row col] (got %zu x %zu).", a.rows,
               a.columns);
    if (a.rows > static_cast<std::size_t>(INT_MAX))
        refuse(ErrorKind::value, id, "curvePts holds more than %d points.", INT_MAX);
    if (!arguments::allFinite(a.doubles(), 2 * a.rows))
        refuse(ErrorKind::value, id, "curvePts must be finite (no NaN or Inf).");
    args.curvePts = a.doubles();
    args.numCurvePts = static_cast<int>(a.rows);
}

}  // namespace

BandInitArguments checkBandInitArguments(const ArrayView& Psi, const ArrayView& bw, const ArrayView& alpha,
                                         const ArrayView& dt, const ArrayView* curvePts)
{
    BandInitArguments args;
    readPsi(Psi, args);
    readBandWidth(bw, args);
    args.alpha = readNonNegativeScalar(alpha, "alpha", "badAlpha");
    args.dt = readNonNegativeScalar(dt, "dt", "badDt");
    if (curvePts != nullptr) readCurvePoints(*curvePts, args);
    return args;
}

void startBand(NBcont& band, const BandInitArguments& args)
{
    if (band.initNB(args.psi) != 0) throw lsgrav::NumericalError("the band could not be built from Psi");
    band.setdt(args.dt);
    if (args.curvePtsGiven) {
        band.curveRow.assign(args.curvePts, args.curvePts + args.numCurvePts);
        band.curveCol.assign(args.curvePts + args.numCurvePts, args.curvePts + 2 * args.numCurvePts);
    } else {
        setCurveFromZeroCrossings(band);
    }
}
