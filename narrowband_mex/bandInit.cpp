// bandInit.cpp - the module bandInit: the first band structure of an inversion, built
// from a bare level-set grid, ready for frontStep and bandRefresh.
//
// NBstruct = bandInit(Psi, bw, alpha, dt[, curvePts])
//
// Unlike the other level-set modules this one checks every argument and reports a bad
// one as a host error that names it; nothing reaches the engine unchecked. No C++
// exception leaves the module: the container is released first, then the error raised.
#include "moduleEntries.h"
#include "narrowband2Dmex.h"
#include "zeroCrossingPoints.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <exception>
#include <memory>
#include <new>

namespace {

const char* const kSyntax = "Syntax: NBstruct = bandInit(Psi,bw,alpha,dt[,curvePts]);\n";

// The checked arguments of one call.
struct BandInitArgs {
    const double* psi = nullptr;
    int imgSz[2] = {0, 0};
    int bw = 0;
    double alpha = 0.0;
    double dt = 0.0;
    bool curvePtsGiven = false;
    const double* curvePts = nullptr;  // K x 2, column-major: rows first, then columns
    int numCurvePts = 0;
};

bool isRealDouble(const mxArray* a) {
    return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a);
}

bool allFinite(const double* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) return false;
    }
    return true;
}

// Psi: a non-empty real double M x N matrix of finite values, M*N within int32.
void readPsi(const mxArray* a, BandInitArgs& args) {
    if (!isRealDouble(a) || mxGetNumberOfDimensions(a) != 2) {
        mexErrMsgIdAndTxt("lsgrav:bandInit:badPsi",
                          "Psi must be a real (non-sparse) double M x N matrix.");
    }
    const std::size_t rows = mxGetM(a);
    const std::size_t cols = mxGetN(a);
    if (rows == 0 || cols == 0) {
        mexErrMsgIdAndTxt("lsgrav:bandInit:badPsi",
                          "Psi must not be empty (got %d x %d).",
                          static_cast<int>(rows), static_cast<int>(cols));
    }
    if (rows > static_cast<std::size_t>(INT_MAX) / cols) {
        mexErrMsgIdAndTxt("lsgrav:bandInit:badPsi",
                          "Psi is too large: M*N must be at most %d pixels.", INT_MAX);
    }
    if (!allFinite(mxGetPr(a), rows * cols)) {
        mexErrMsgIdAndTxt("lsgrav:bandInit:badPsi",
                          "Psi must be finite (no NaN or Inf).");
    }
    args.psi = mxGetPr(a);
    args.imgSz[0] = static_cast<int>(rows);
    args.imgSz[1] = static_cast<int>(cols);
}

// A real numeric scalar that is finite and not negative; name and id name the argument.
double readNonNegativeScalar(const mxArray* a, const char* name, const char* id) {
    if (!mxIsNumeric(a) || mxIsComplex(a) || mxIsSparse(a) || mxGetNumberOfElements(a) != 1) {
        mexErrMsgIdAndTxt(id, "%s must be a real numeric scalar.", name);
    }
    const double value = mxGetScalar(a);
    if (!std::isfinite(value) || value < 0.0) {
        mexErrMsgIdAndTxt(id, "%s must be finite and >= 0 (got %g).", name, value);
    }
    return value;
}

// bw: a whole number of layers. A fraction such as 2.5 is refused rather than rounded,
// and bw is bounded so that the band's reservation, (4*bw + 4)*(M + N), fits an int.
void readBandWidth(const mxArray* a, BandInitArgs& args) {
    const char* const id = "lsgrav:bandInit:badBw";
    const double value = readNonNegativeScalar(a, "bw", id);
    if (value != std::floor(value)) {
        mexErrMsgIdAndTxt(id, "bw must be a whole number of layers (got %g).", value);
    }
    const double perimeter = static_cast<double>(args.imgSz[0]) + args.imgSz[1];
    const double largest = std::floor(static_cast<double>(INT_MAX) / (4.0 * perimeter)) - 1.0;
    if (value > largest) {
        mexErrMsgIdAndTxt(id, "bw must be at most %g for a %d x %d grid (got %g).",
                          largest, args.imgSz[0], args.imgSz[1], value);
    }
    args.bw = static_cast<int>(value);
}

// curvePts: K x 2 finite real doubles, [row col], 0-based; an empty array gives no points.
void readCurvePoints(const mxArray* a, BandInitArgs& args) {
    const char* const id = "lsgrav:bandInit:badCurvePts";
    args.curvePtsGiven = true;
    if (!isRealDouble(a) || mxGetNumberOfDimensions(a) != 2) {
        mexErrMsgIdAndTxt(id, "curvePts must be a real double K x 2 matrix [row col].");
    }
    if (mxIsEmpty(a)) return;
    if (mxGetN(a) != 2) {
        mexErrMsgIdAndTxt(id, "curvePts must have 2 columns [row col] (got %d x %d).",
                          static_cast<int>(mxGetM(a)), static_cast<int>(mxGetN(a)));
    }
    const std::size_t count = mxGetM(a);
    if (count > static_cast<std::size_t>(INT_MAX)) {
        mexErrMsgIdAndTxt(id, "curvePts holds more than %d points.", INT_MAX);
    }
    if (!allFinite(mxGetPr(a), 2 * count)) {
        mexErrMsgIdAndTxt(id, "curvePts must be finite (no NaN or Inf).");
    }
    args.curvePts = mxGetPr(a);
    args.numCurvePts = static_cast<int>(count);
}

void readArguments(int nrhs, const mxArray* prhs[], BandInitArgs& args) {
    readPsi(prhs[0], args);
    readBandWidth(prhs[1], args);
    args.alpha = readNonNegativeScalar(prhs[2], "alpha", "lsgrav:bandInit:badAlpha");
    args.dt = readNonNegativeScalar(prhs[3], "dt", "lsgrav:bandInit:badDt");
    if (nrhs > 4) readCurvePoints(prhs[4], args);
}

void setCurvePoints(NBcont& band, const BandInitArgs& args) {
    const int count = args.numCurvePts;
    band.curveRow.assign(args.curvePts, args.curvePts + count);
    band.curveCol.assign(args.curvePts + count, args.curvePts + 2 * count);
}

// Builds the band structure into result. Returns null on success, otherwise the reason;
// by then the container has been released (it lives inside the try block).
const char* buildBandStructure(const BandInitArgs& args, mxArray*& result) {
    try {
        auto band = std::make_unique<mxNBcont>(args.bw, args.imgSz, args.alpha);
        if (band->initNB(args.psi) != 0) return "the band could not be built from Psi";
        band->setdt(args.dt);
        // Without given points the band's own zero crossings serve, so that frontStep
        // can take the structure as it stands.
        if (args.curvePtsGiven) setCurvePoints(*band, args);
        else setCurveFromZeroCrossings(*band);
        result = band->convertCpp2Mex();
        return nullptr;
    } catch (const char* text) {
        return text;
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception&) {
        return "the band is too large for this grid";
    }
}

// Length of a message without the line end that allocation texts carry.
int lengthWithoutLineEnd(const char* text) {
    int length = 0;
    while (text[length] != '\0') ++length;
    while (length > 0 && text[length - 1] == '\n') --length;
    return length;
}

}  // namespace

void bandInitEntry(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs < 4) {
        mexPrintf("%s", kSyntax);
        return;
    }
    BandInitArgs args;
    readArguments(nrhs, prhs, args);

    mxArray* result = nullptr;
    const char* failure = buildBandStructure(args, result);
    if (failure != nullptr) {
        mexErrMsgIdAndTxt("lsgrav:bandInit:failed", "%.*s.",
                          lengthWithoutLineEnd(failure), failure);
    }
    plhs[0] = result;
}
