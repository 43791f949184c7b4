// narrowband2Dmex.cpp - reading a band structure into an mxNBcont and writing one out.
// The fields are looked up here and read through their views (bandStructure.h); the grids
// come from the host allocator and go to the output arrays without a copy.
#include "narrowband2Dmex.h"

#include "lsgravError.h"
#include "mexModule.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

using namespace bandStructure;

// The grids of a container read from or written to a host structure. A grid's pages are
// new memory; asking for large pages where the system offers them makes touching them
// for the first time cost less than the copy into them.
void* hostGridBlock(std::size_t bytes)
{
    void* block = mxMalloc(bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t page = 4096, largePage = 2u << 20;
    if (block != nullptr && bytes >= 4 * largePage) {
        const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
        const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(page - 1);
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // a hint: failure costs nothing
    }
#endif
    return block;
}

const GridAllocator hostGrids = {hostGridBlock, [](void* block) { mxFree(block); }};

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

// The text printed and thrown when the data of a list field cannot be had.
const char* writeFailureText(int field)
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (const Field& f : members)
            t.push_back(std::string("ERROR: Problem allocating ") + f.name + " in convertCpp2Mex\n");
        return t;
    }();
    return texts[static_cast<std::size_t>(field)].c_str();
}

// The host array of one field, from the table's extent and element; a grid's array is made
// empty, its data attached once every array exists.
mxArray* fieldArray(int slot, const NBcont& band)
{
    const Field& field = members[slot];
    const mxClassID classId = field.element == Element::int32 ? mxINT32_CLASS : mxDOUBLE_CLASS;
    switch (field.extent) {
    case Extent::scalar:
        return mxCreateDoubleScalar(field.integer ? static_cast<double>(band.*field.integer)
                                                  : band.*field.real);
    case Extent::layerStarts: {
        const std::size_t layerStarts = static_cast<std::size_t>(band.bw) + 2;
        mxArray* array = mxCreateNumericMatrix(static_cast<mwSize>(layerStarts), 1, classId, mxREAL);
        std::copy_n((band.*field.ints).begin(), layerStarts, static_cast<int32_t*>(mxGetData(array)));
        return array;
    }
    case Extent::bandPositions:
        return int32Column(band.*field.ints, static_cast<std::size_t>(band.headLocs.back()),
                           writeFailureText(slot));
    case Extent::whole:
        return field.ints ? columnOrEmpty(band.*field.ints, classId, writeFailureText(slot))
                          : columnOrEmpty(band.*field.reals, classId, writeFailureText(slot));
    case Extent::points: {
        const std::vector<double>&rows = band.*field.reals, &columns = band.*field.columns;
        mxArray* array = mxCreateDoubleMatrix(static_cast<mwSize>(rows.size()), 2, mxREAL);
        std::copy(rows.begin(), rows.end(), mxGetPr(array));
        std::copy(columns.begin(), columns.end(), mxGetPr(array) + rows.size());
        return array;
    }
    case Extent::grid: return mxCreateNumericMatrix(0, 0, classId, mxREAL);
    }
    return nullptr;
}

}  // namespace

mxNBcont::mxNBcont(const mxArray* s, NBstructForm form) : NBcont(), outStruct(nullptr), form(form)
{
    gridAllocator = &hostGrids;
    convertMex2Cpp(s);
}

mxNBcont::mxNBcont(int bw, const int* imgSz, double alpha)
    : NBcont(bw), outStruct(nullptr), form(NBstructForm::full)
{
    gridAllocator = &hostGrids;
    this->alpha = alpha;
    const long long room = (4LL * bw + 4) * (static_cast<long long>(imgSz[0]) + imgSz[1]);
    if (room > 0) {
        indices.reserve(static_cast<std::size_t>(room));
        bandDist.reserve(static_cast<std::size_t>(room));
        velExtInd.reserve(static_cast<std::size_t>(room));
    }
    allocateGrids(imgSz, "ERROR: Problem allocating Psi in mxNBcont constructor\n",
                  "ERROR: Problem allocating locNB in mxNBcont constructor\n");
    std::fill_n(locNB, static_cast<std::size_t>(imgSz[0]) * static_cast<std::size_t>(imgSz[1]), -1);
}

void mxNBcont::convertMex2Cpp(const mxArray* s)
{
    if (s == nullptr || !mxIsStruct(s) || mxGetNumberOfElements(s) != 1)
        throw lsgrav::ArgumentError(lsgrav::ArgumentKind::value, "badStructure",
                                    "prevNBstruct must be a 1x1 band structure");
    // Every field is looked up before anything is read, so a missing one leaves the
    // container as the default constructor made it.
    FieldViews fields;
    for (int f = 0; f < fieldCount; ++f) {
        if (!hasField(form, f)) continue;
        const mxArray* value = mxGetField(s, 0, members[f].name);
        if (value == nullptr) throw members[f].missingText;
        fields.field[f] = hostArrayView(value);
    }
    read(fields, form, *this);
}

mxArray* mxNBcont::convertCpp2Mex()
{
    // Every array is made before the grids leave the container, so that a failure on the
    // way leaves the container intact and nothing of the unfinished structure behind.
    mxArray* out[fieldCount] = {};
    std::vector<const char*> names;
    try {
        for (int f = 0; f < fieldCount; ++f) {
            if (!hasField(form, f)) continue;
            out[f] = fieldArray(f, *this);
            names.push_back(members[f].name);
        }
        outStruct = mxCreateStructMatrix(1, 1, static_cast<int>(names.size()), names.data());
    } catch (...) {
        for (mxArray* array : out) mxDestroyArray(array);
        throw;
    }
    // From here on the output arrays own the grids.
    handOverGrids();
    attachData(out[PsiField], Psi, static_cast<std::size_t>(imgSz[0]), static_cast<std::size_t>(imgSz[1]));
    attachData(out[locNBField], locNB, static_cast<std::size_t>(imgSz[0]),
               static_cast<std::size_t>(imgSz[1]));
    for (int f = 0; f < fieldCount; ++f)
        if (hasField(form, f)) mxSetField(outStruct, 0, members[f].name, out[f]);
    return outStruct;
}

std::unique_ptr<mxNBcont> readBandOrReport(const mxArray* s, NBstructForm form, mxArray* plhs[],
                                           const std::function<void(const mxNBcont&)>& check)
{
    const char* refusal = nullptr;
    std::string refused;
    try {
        auto band = std::make_unique<mxNBcont>(s, form);
        if (check) check(*band);
        return band;
    } catch (const char* text) {  // the container's own texts (missing fields, setters, allocations)
        refusal = text;
    } catch (const lsgrav::ArgumentError& error) {  // the structure checks
        refused = error.what();
        refusal = refused.c_str();
    }
    std::fputs("Problem with input structure.  Exception: ", stdout);
    std::puts(refusal);
    std::fflush(stdout);
    plhs[0] = mxCreateDoubleMatrix(0, 0, mxREAL);
    return nullptr;
}

bool runBandOperation(const BandModule& m, const mxArray* s, mxArray* plhs[],
                      const std::function<void(const mxNBcont&)>& check,
                      const std::function<FrontStepStatus(mxNBcont&)>& operation)
{
    const auto band = readBandOrReport(s, m.form, plhs, check);
    if (!band) return false;
    const FrontStepStatus step = operation(*band);
    if (step.status != 0) {
        if (m.emptyResultOnFailure) plhs[0] = mxCreateDoubleMatrix(0, 0, mxREAL);
        reportEngineFailure(step.status, step.failedOperation, m.module);
        return true;
    }
    plhs[0] = band->convertCpp2Mex();
    return true;
}

void reportEngineFailure(int status, const char* label, const char* module)
{
    std::printf("ERROR %d in %s called from %s.  Aborting...\n", status, label, module);
    std::fflush(stdout);
}
