// narrowband2Dmex.cpp - reading a band structure into an mxNBcont and writing one out.
//
// Reading checks every field as it copies it, so that a structure that is accepted is
// one the engine can work on without reading or writing outside its arrays: the grids
// are checked in the one pass that copies them, the band lists in the pass over the band.
#include "narrowband2Dmex.h"

#include "allocationFailure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

static_assert(sizeof(int) == sizeof(int32_t), "int32 fields are copied into int lists");

namespace {

// Field slots in the order in which fields are looked up, created and stored.
enum Field {
    bwField, alphaField, dtField, headLocsField, indicesField, velExtIndField, pertExtField,
    changedIndField, curvePtsField, PsiField, locNBField, fieldCount
};

const char fieldNameTable[fieldCount][20] = {
    "bw", "alpha", "dt", "headLocs", "indices", "velExtInd",
    "pertExt", "changedInd", "curvePts", "Psi", "locNB",
};

const char* const missingFieldText[fieldCount] = {
    "bw does not exist", "alpha does not exist", "dt does not exist",
    "headLocs does not exist", "indices does not exist", "velExtInd does not exist",
    "pertExt does not exist", "changedInd does not exist", "curvePts does not exist",
    "Psi does not exist", "locNB does not exist",
};

bool hasField(NBstructForm form, int field)
{
    return field != dtField || form == NBstructForm::full;
}

// A block from the host allocator, released with mxFree unless given away.
struct HostBlockRelease {
    void operator()(void* block) const { mxFree(block); }
};
template <class T>
using HostBlock = std::unique_ptr<T, HostBlockRelease>;

template <class T>
HostBlock<T> hostBlock(std::size_t count)
{
    return HostBlock<T>(static_cast<T*>(mxMalloc(count * sizeof(T))));
}

// ---- argument kinds: one check per kind, each throwing the caller's text ----

bool isRealDouble(const mxArray* a)
{
    return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a);
}

// A real numeric non-empty value; its first element as a double.
double realScalar(const mxArray* a, const char* wrongKindText)
{
    if (!mxIsNumeric(a) || mxIsComplex(a) || mxIsSparse(a) || mxIsEmpty(a)) throw wrongKindText;
    return mxGetScalar(a);
}

// Real int32 data with at least minCount values.
const int32_t* int32Values(const mxArray* a, std::size_t minCount, const char* wrongKindText)
{
    if (!mxIsInt32(a) || mxIsComplex(a) || mxGetNumberOfElements(a) < minCount) throw wrongKindText;
    return static_cast<const int32_t*>(mxGetData(a));
}

// Real double data with at least minCount values.
const double* doubleValues(const mxArray* a, std::size_t minCount, const char* wrongKindText)
{
    if (!isRealDouble(a) || mxGetNumberOfElements(a) < minCount) throw wrongKindText;
    return mxGetPr(a);
}

// Length of a vector field: its rows, or its columns when it has exactly one row.
std::size_t vectorLength(const mxArray* a)
{
    return mxGetM(a) == 1 ? mxGetN(a) : mxGetM(a);
}

// bw is the first value plus 0.5, truncated toward zero (2.5 -> 3, 2.49 -> 2, -0.7 -> 0).
int roundedBandWidth(double x)
{
    if (!std::isfinite(x)) throw "bw must be finite and not negative";
    const double rounded = std::trunc(x + 0.5);
    if (rounded < 0.0) throw "bw must be finite and not negative";
    // headLocs holds bw+2 int32 entries, so bw+2 must be an int too.
    if (rounded > static_cast<double>(std::numeric_limits<int>::max() - 2)) throw "bw is too large for an int32 band";
    return static_cast<int>(rounded);
}

template <class Source, class Target>
void copyValues(const Source* from, std::size_t count, std::vector<Target>& to)
{
    to.resize(count);
    std::copy_n(from, count, to.begin());
}

// Gives the array the host block as its data, rows x cols. The data the array was
// created with is released first: hosts do not free it when it is replaced.
void attachData(mxArray* array, void* block, std::size_t rows, std::size_t cols)
{
    mxFree(mxGetData(array));
    mxSetData(array, block);
    mxSetM(array, static_cast<mwSize>(rows));
    mxSetN(array, static_cast<mwSize>(cols));
}

// An int32 count x 1 array holding values, its data taken from the host allocator (also
// for count 0); throws allocationText when that fails.
mxArray* int32Column(const std::vector<int>& values, std::size_t count, const char* allocationText)
{
    mxArray* array = mxCreateNumericMatrix(0, 0, mxINT32_CLASS, mxREAL);
    HostBlock<int32_t> data = hostBlock<int32_t>(count);
    if (!data) {
        mxDestroyArray(array);
        reportAllocationFailure(allocationText);
    }
    std::copy_n(values.begin(), count, data.get());
    attachData(array, data.release(), count, 1);
    return array;
}

// A column of the given class holding all values, or a 0x0 array without data when
// there are none.
template <class T>
mxArray* columnOrEmpty(const std::vector<T>& values, mxClassID classId, const char* allocationText)
{
    mxArray* array = mxCreateNumericMatrix(0, 0, classId, mxREAL);
    if (values.empty()) return array;
    HostBlock<T> data = hostBlock<T>(values.size());
    if (!data) {
        mxDestroyArray(array);
        reportAllocationFailure(allocationText);
    }
    std::copy(values.begin(), values.end(), data.get());
    attachData(array, data.release(), values.size(), 1);
    return array;
}

mxArray* attachedGrid(void* grid, mxClassID classId, const int* imgSz)
{
    mxArray* array = mxCreateNumericMatrix(0, 0, classId, mxREAL);
    attachData(array, grid, static_cast<std::size_t>(imgSz[0]), static_cast<std::size_t>(imgSz[1]));
    return array;
}

}  // namespace

mxNBcont::mxNBcont(const mxArray* s, NBstructForm form)
    : NBcont(), outStruct(nullptr), form(form), gridsHandedOver(false)
{
    convertMex2Cpp(s);
}

mxNBcont::mxNBcont(int bw, const int* imgSz, double alpha)
    : NBcont(bw), outStruct(nullptr), form(NBstructForm::full), gridsHandedOver(false)
{
    this->imgSz[0] = imgSz[0];
    this->imgSz[1] = imgSz[1];
    this->alpha = alpha;
    const long long room = (4LL * bw + 4) * (static_cast<long long>(imgSz[0]) + imgSz[1]);
    if (room > 0) {
        indices.reserve(static_cast<std::size_t>(room));
        bandDist.reserve(static_cast<std::size_t>(room));
        velExtInd.reserve(static_cast<std::size_t>(room));
    }
    const long long pixels = static_cast<long long>(imgSz[0]) * imgSz[1];
    const std::size_t count = pixels > 0 ? static_cast<std::size_t>(pixels) : 0;
    HostBlock<double> grid = hostBlock<double>(count);
    HostBlock<int> map = hostBlock<int>(count);
    if (!grid) reportAllocationFailure("ERROR: Problem allocating Psi in mxNBcont constructor\n");
    if (!map) reportAllocationFailure("ERROR: Problem allocating locNB in mxNBcont constructor\n");
    std::fill_n(map.get(), count, -1);
    Psi = grid.release();
    locNB = map.release();
}

mxNBcont::~mxNBcont()
{
    if (!gridsHandedOver) {
        mxFree(Psi);
        mxFree(locNB);
    }
    Psi = nullptr;
    locNB = nullptr;
}

void mxNBcont::convertMex2Cpp(const mxArray* s)
{
    if (s == nullptr || !mxIsStruct(s) || mxGetNumberOfElements(s) != 1)
        throw "prevNBstruct must be a 1x1 band structure";

    const mxArray* field[fieldCount] = {};
    for (int f = 0; f < fieldCount; ++f) {
        if (!hasField(form, f)) continue;
        field[f] = mxGetField(s, 0, fieldNameTable[f]);
        if (field[f] == nullptr) throw missingFieldText[f];
    }

    // Scalars. headLocs is sized before initSetBW so that no bw reserves more than the
    // structure actually holds.
    const int width = roundedBandWidth(realScalar(field[bwField], "bw must be a real numeric scalar"));
    const double alphaValue = realScalar(field[alphaField], "alpha must be a real numeric scalar");
    const double dtValue = hasField(form, dtField) ? realScalar(field[dtField], "dt must be a real numeric scalar") : 0.0;
    const std::size_t layerStarts = static_cast<std::size_t>(width) + 2;
    const int32_t* headLocsIn =
        int32Values(field[headLocsField], layerStarts, "headLocs must be a real int32 array with at least bw+2 entries");
    initSetBW(width);
    setAlpha(alphaValue);
    if (hasField(form, dtField)) setdt(dtValue);
    // The setters refuse negative and NaN values; an infinite weight or step would turn
    // every band value of Psi into Inf or NaN.
    if (std::isinf(alpha)) throw "alpha must be finite";
    if (std::isinf(dt)) throw "dt must be finite";
    copyValues(headLocsIn, layerStarts, headLocs);

    // Band lists.
    const std::size_t n = vectorLength(field[indicesField]);
    const int32_t* indicesIn = int32Values(field[indicesField], n, "indices must be a real int32 vector");
    indices.reserve(2 * n);
    copyValues(indicesIn, n, indices);

    if (headLocs[0] != 0 || !std::is_sorted(headLocs.begin(), headLocs.end()) ||
        static_cast<std::size_t>(headLocs.back()) > n)
        throw "headLocs must start at 0, never decrease and end within the length of indices";
    const int bandSize = headLocs.back();

    const int32_t* velExtIndIn =
        int32Values(field[velExtIndField], n, "velExtInd must be a real int32 array at least as long as indices");
    velExtInd.reserve(2 * n);
    copyValues(velExtIndIn, n, velExtInd);
    for (int l = 1; l <= bw; ++l)
        for (int p = headLocs[l]; p < headLocs[l + 1]; ++p)
            if (velExtInd[p] < headLocs[l - 1] || velExtInd[p] >= headLocs[l])
                throw "velExtInd entries of layers 1..bw must be band positions in the layer before";

    const mxArray* pertExtIn = field[pertExtField];
    const double* pertExtValues = doubleValues(pertExtIn, 0, "pertExt must be a real double vector");
    if (!mxIsEmpty(pertExtIn)) {
        const std::size_t P = vectorLength(pertExtIn);
        pertExt.reserve(2 * P);
        copyValues(pertExtValues, P, pertExt);
    }
    bandDist.reserve(2 * n);

    // Curve points: K rows [row col], or K columns when there are exactly 2 rows.
    const mxArray* curveField = field[curvePtsField];
    const std::size_t K = mxGetM(curveField) == 2 ? mxGetN(curveField) : mxGetM(curveField);
    const double* curveIn = doubleValues(curveField, 2 * K, "curvePts must be a real double K-by-2 matrix of [row col] points");
    if (K > 0) {
        curveRow.resize(K);
        curveCol.resize(K);
        for (std::size_t i = 0; i < K; ++i) {
            if (!std::isfinite(curveIn[i]) || !std::isfinite(curveIn[K + i])) throw "curvePts must hold finite values";
            curveRow[i] = curveIn[i];
            curveCol[i] = curveIn[K + i];
        }
    }

    // Grids: sized from Psi, checked while they are copied into host blocks.
    const mxArray* psiField = field[PsiField];
    if (!isRealDouble(psiField)) throw "Psi must be a real double matrix";
    const std::size_t M = mxGetM(psiField), N = mxGetN(psiField);
    if (M == 0 || N == 0) throw "Psi must not be empty: the band needs at least one pixel";
    if (M > static_cast<std::size_t>(std::numeric_limits<int>::max()) / N)
        throw "Psi is too large: its M*N pixels must have int32 indices";
    const std::size_t pixels = M * N;
    const int32_t* locNBIn = int32Values(field[locNBField], pixels, "locNB must be a real int32 array with M*N entries");
    if (mxGetNumberOfElements(field[locNBField]) != pixels) throw "locNB must be a real int32 array with M*N entries";

    imgSz[0] = static_cast<int>(M);
    imgSz[1] = static_cast<int>(N);
    HostBlock<double> grid = hostBlock<double>(pixels);
    HostBlock<int> map = hostBlock<int>(pixels);
    if (!grid) reportAllocationFailure("ERROR: Problem allocating Psi in convertMex2Cpp\n");
    if (!map) reportAllocationFailure("ERROR: Problem allocating locNB in convertMex2Cpp\n");

    // Both copies test every value without a branch, so that they vectorise: v - v is 0
    // for a finite v and NaN for NaN and +-Inf; q + 1 (unsigned) lies in 0..bandSize
    // exactly for q = -1 and the band positions.
    const double* psiIn = mxGetPr(psiField);
    double* psiOut = grid.get();
    unsigned notFinite = 0;
    for (std::size_t k = 0; k < pixels; ++k) {
        const double v = psiIn[k];
        psiOut[k] = v;
        notFinite |= !(v - v == 0.0);
    }
    if (notFinite) throw "Psi must hold finite values";

    // With exactly bandSize entries that are band positions and locNB[indices[p]] = p for
    // every position, band pixels and positions match one to one.
    int* mapOut = map.get();
    uint32_t mapped = 0;
    unsigned outOfRange = 0;
    for (std::size_t k = 0; k < pixels; ++k) {
        const int32_t q = locNBIn[k];
        mapOut[k] = q;
        mapped += q >= 0;
        outOfRange |= static_cast<uint32_t>(q) + 1u > static_cast<uint32_t>(bandSize);
    }
    if (outOfRange || mapped != static_cast<uint32_t>(bandSize))
        throw "locNB must hold the band position of every band pixel and -1 elsewhere";
    for (int p = 0; p < bandSize; ++p) {
        const int k = indices[p];
        if (k < 0 || static_cast<std::size_t>(k) >= pixels) throw "indices of the band must be pixels in 0..M*N-1";
        const int q = map.get()[k];
        if (q != p) {
            if (q >= 0 && indices[q] == k) throw "indices must not repeat a pixel";
            throw "locNB must hold the band position of every band pixel and -1 elsewhere";
        }
    }

    Psi = grid.release();
    locNB = map.release();
}

mxArray* mxNBcont::convertCpp2Mex()
{
    const std::size_t bandSize = static_cast<std::size_t>(headLocs.back());
    const std::size_t layerStarts = static_cast<std::size_t>(bw) + 2;
    mxArray* out[fieldCount] = {};
    try {
        out[bwField] = mxCreateDoubleScalar(static_cast<double>(bw));
        out[alphaField] = mxCreateDoubleScalar(alpha);
        if (hasField(form, dtField)) out[dtField] = mxCreateDoubleScalar(dt);
        out[headLocsField] = mxCreateNumericMatrix(static_cast<mwSize>(layerStarts), 1, mxINT32_CLASS, mxREAL);
        std::copy_n(headLocs.begin(), layerStarts, static_cast<int32_t*>(mxGetData(out[headLocsField])));
        out[indicesField] = int32Column(indices, bandSize, "ERROR: Problem allocating indices in convertCpp2Mex\n");
        out[velExtIndField] = int32Column(velExtInd, bandSize, "ERROR: Problem allocating velExtInd in convertCpp2Mex\n");
        out[pertExtField] = columnOrEmpty(pertExt, mxDOUBLE_CLASS, "ERROR: Problem allocating pertExt in convertCpp2Mex\n");
        out[changedIndField] =
            columnOrEmpty(changedInd, mxINT32_CLASS, "ERROR: Problem allocating changedInd in convertCpp2Mex\n");
    } catch (...) {
        // The container stays intact; nothing of the unfinished structure survives.
        for (mxArray* array : out) mxDestroyArray(array);
        throw;
    }

    const std::size_t K = curveCol.size();
    out[curvePtsField] = mxCreateDoubleMatrix(static_cast<mwSize>(K), 2, mxREAL);
    double* curveOut = mxGetPr(out[curvePtsField]);
    std::copy(curveRow.begin(), curveRow.end(), curveOut);
    std::copy(curveCol.begin(), curveCol.end(), curveOut + K);

    // From here on the output arrays own the grids.
    gridsHandedOver = true;
    out[PsiField] = attachedGrid(Psi, mxDOUBLE_CLASS, imgSz);
    out[locNBField] = attachedGrid(locNB, mxINT32_CLASS, imgSz);

    std::vector<const char*> names;
    for (int f = 0; f < fieldCount; ++f)
        if (hasField(form, f)) names.push_back(fieldNameTable[f]);
    outStruct = mxCreateStructMatrix(1, 1, static_cast<int>(names.size()), names.data());
    for (int f = 0; f < fieldCount; ++f)
        if (hasField(form, f)) mxSetField(outStruct, 0, fieldNameTable[f], out[f]);
    return outStruct;
}

ModuleError moduleErrorFromException(const char* id)
{
    try {
        throw;
    } catch (const char* text) {
        return {id, text};
    } catch (const std::bad_alloc&) {
        return {id, "out of memory: the band structure needs more memory than is available"};
    } catch (...) {
        return {id, "unexpected failure inside the module"};
    }
}

void raiseModuleError(const ModuleError& error)
{
    if (error.text != nullptr) mexErrMsgIdAndTxt(error.id, "%s", error.text);
}

void reportInputProblem(const char* text, mxArray* plhs[])
{
    std::fputs("Problem with input structure.  Exception: ", stdout);
    std::puts(text);
    std::fflush(stdout);
    plhs[0] = mxCreateDoubleMatrix(0, 0, mxREAL);
}

void reportEngineFailure(int status, const char* label, const char* module)
{
    std::printf("ERROR %d in %s called from %s.  Aborting...\n", status, label, module);
    std::fflush(stdout);
}
