// standinHost.cpp - the stand-in host: arrays, structures, the host allocator and the
// console, kept in one registry so that tests can count what is alive and release it.
//
// Misuse that a real host would punish with a crash (freeing a block twice, freeing a
// block that an array owns, a null array) aborts with a message, so that tests notice.
#include "mex.h"
#include "standinControl.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Implements the array, allocator, console and error calls of the host interface on plain heap
// memory. Creation calls pass through newArray, which takes zeroed blocks from newBlock, marks
// them as owned and enters the array in the Registry; later calls look the pointer up through
// valid before they use it. Blocks from mxMalloc start unowned and pass to an array through
// mxSetData. Cells and structures keep pointers to other arrays in fieldValues and destroy them
// along with themselves, while releaseAll works from the registry and never follows those
// pointers. Raised errors are thrown as HostError; misuse of the interface aborts.
struct mxArray_tag {
    mxClassID classId = mxDOUBLE_CLASS;
    bool complex = false;
    bool sparse = false;
    std::size_t m = 0;
    std::size_t n = 0;
    void* real = nullptr;  ///< registered block owned by the array, or null
    void* imag = nullptr;
    mwSize dims[2] = {0, 0};              ///< {m, n}, as mxGetDimensions hands them out
    std::vector<std::string> fieldNames;  ///< structures only
    std::vector<mxArray*> fieldValues;    ///< element-major: element * fieldCount + field
};

namespace {

// The block map records ownership as well as liveness: a null value marks a block that its caller
// must free or hand over, any other value names the array that frees it. An array object and its
// data are counted apart, in `arrays` and in `blocks`.
struct Registry {
    std::unordered_map<void*, mxArray*> blocks;  ///< block -> the array that owns it, or null
    std::unordered_set<mxArray*> arrays;
    // Counts down on mxMalloc calls; the call that brings it to 0 fails, and 0 means that no
    // failure is pending.
    int mallocFailCountdown = 0;
    bool zeroByteMallocFails = false;
    std::size_t mallocCalls = 0;
    std::string console;
    int moduleLocks = 0;  ///< kept by reset(): a module's lock outlives the calls
};

// The function-local static is built on first use, so calls made during static initialisation find
// it ready. Nothing locks it, so host calls must not run on several threads at once.
Registry& registry()
{
    static Registry instance;
    return instance;
}

// Aborts instead of throwing, so that a handler for HostError in the calling code cannot swallow
// the report.
[[noreturn]] void misuse(const char* what)
{
    std::fprintf(stderr, "stand-in host: %s\n", what);
    std::abort();
}

// Shared by mxMalloc, mxCalloc and newArray. It stands below the failure controls, so that only
// mxMalloc is subject to them.
void* newBlock(std::size_t bytes, bool zeroed)
{
    // At least one byte is requested, so that a zero-size block still gets a distinct, non-null
    // address to serve as its key in the registry.
    void* block = zeroed ? std::calloc(std::max<std::size_t>(bytes, 1), 1)
                         : std::malloc(std::max<std::size_t>(bytes, 1));
    if (block) registry().blocks.emplace(block, nullptr);
    return block;
}

void freeBlock(void* block)
{
    if (!block) return;
    registry().blocks.erase(block);
    std::free(block);
}

// Moves an unowned block to an array. Both checks protect the rule of one owner per block; with
// two owners, releaseArray would free the same memory twice.
void takeBlock(mxArray* owner, void* block)
{
    auto found = registry().blocks.find(block);
    if (found == registry().blocks.end()) misuse("mxSetData with a block that is not from mxMalloc");
    if (found->second) misuse("mxSetData with a block that an array already owns");
    found->second = owner;
}

// Bytes per element, with 0 for classes that have no plain element data, such as cells and
// structures. mxCreateNumericMatrix relies on that 0 to reject them.
std::size_t elementSize(mxClassID classId)
{
    switch (classId) {
    case mxLOGICAL_CLASS: case mxCHAR_CLASS: case mxINT8_CLASS: case mxUINT8_CLASS: return 1;
    case mxINT16_CLASS: case mxUINT16_CLASS: return 2;
    case mxSINGLE_CLASS: case mxINT32_CLASS: case mxUINT32_CLASS: return 4;
    case mxDOUBLE_CLASS: case mxINT64_CLASS: case mxUINT64_CLASS: return 8;
    default: return 0;
    }
}

// Tests the sign before the casts, since a negative dimension would turn into a huge unsigned
// count. Some callers use it for this check alone and drop the product.
std::size_t checkedCount(mwSize m, mwSize n)
{
    if (m < 0 || n < 0) misuse("negative dimension");
    return static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
}

// Looks the address up without dereferencing it, so a pointer to a destroyed array can be tested
// without reading freed memory. It returns its argument so that checks can be chained into an
// access.
const mxArray* valid(const mxArray* array)
{
    if (!array) misuse("null mxArray");
    if (!registry().arrays.count(const_cast<mxArray*>(array))) misuse("mxArray that is not alive");
    return array;
}

mxArray* valid(mxArray* array)
{
    // The cast selects the const overload; without it this function would call itself forever.
    valid(static_cast<const mxArray*>(array));
    return array;
}

// storedValues is separate from m * n because a sparse array stores nzmax values and cells and
// structures store none here. A 2 x 3 complex double array gets two zeroed blocks of 6 * 8 = 48
// bytes. Running out of memory aborts, so callers need not test for null.
mxArray* newArray(mxClassID classId, mwSize m, mwSize n, mxComplexity flag, std::size_t storedValues)
{
    auto* array = new mxArray_tag;
    array->classId = classId;
    array->complex = flag == mxCOMPLEX;
    array->m = static_cast<std::size_t>(m);
    array->n = static_cast<std::size_t>(n);
    const std::size_t bytes = storedValues * elementSize(classId);
    array->real = newBlock(bytes, true);
    if (!array->real) misuse("out of memory creating an array");
    takeBlock(array, array->real);
    if (array->complex) {
        array->imag = newBlock(bytes, true);
        if (!array->imag) misuse("out of memory creating an array");
        takeBlock(array, array->imag);
    }
    registry().arrays.insert(array);
    return array;
}

// Frees what the array itself holds; recursive destruction is the caller's choice.
void releaseArray(mxArray* array)
{
    // Data already released through mxFree is null here, because mxFree clears the owner's
    // pointer, and freeBlock skips null.
    freeBlock(array->real);
    freeBlock(array->imag);
    registry().arrays.erase(array);
    delete array;
}

// Destroys the contained arrays first, since their addresses are lost once the parent is deleted.
// Children are not checked for being alive, so an array may sit in one slot of one parent only.
void destroyRecursively(mxArray* array)
{
    for (mxArray* value : array->fieldValues)
        if (value) destroyRecursively(value);
    releaseArray(array);
}

int fieldNumber(const mxArray* array, const char* name)
{
    const auto& names = array->fieldNames;
    for (std::size_t f = 0; f < names.size(); ++f)
        if (names[f] == name) return static_cast<int>(f);
    return -1;
}

// Returns a reference, so that mxGetField can read the slot and mxSetField can replace it. With 3
// fields, field 1 of element 2 is slot 2 * 3 + 1 = 7.
mxArray*& fieldSlot(const mxArray* array, mwIndex index, int field)
{
    auto* s = const_cast<mxArray*>(array);
    const std::size_t slot =
        static_cast<std::size_t>(index) * s->fieldNames.size() + static_cast<std::size_t>(field);
    // The sign of index is tested separately because the cast above has already made the slot
    // number unsigned.
    if (index < 0 || slot >= s->fieldValues.size()) misuse("structure element out of range");
    return s->fieldValues[slot];
}

std::string formatted(const char* fmt, va_list args)
{
    va_list copy;
    // The measuring pass uses up its argument list, so it works on a copy and leaves args intact
    // for the pass that writes.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    // vsnprintf reports a failure as a negative length, which becomes an empty text here.
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    return text;
}

// Reads the first stored element as a Value. The caller must have made sure that data exist and
// that Value matches the class, as mxGetScalar does.
template <class Value>
double firstAs(const mxArray* array)
{
    return static_cast<double>(*static_cast<const Value*>(array->real));
}

}  // namespace

namespace standin {

void failMallocAfter(int k) { registry().mallocFailCountdown = k; }
void setZeroByteMallocFails(bool fails) { registry().zeroByteMallocFails = fails; }
std::size_t mallocCalls() { return registry().mallocCalls; }
int moduleLocks() { return registry().moduleLocks; }

std::size_t liveBlocks() { return registry().blocks.size(); }
std::size_t liveArrays() { return registry().arrays.size(); }
// A real array made by newArray counts as 2, itself and its data block, and a complex one as 3.
// Even an empty cell array counts as 2, because newBlock gives it a one-byte block.
std::size_t liveAllocations() { return liveBlocks() + liveArrays(); }

void releaseAll()
{
    Registry& r = registry();
    // Works on a copy of the set, because releaseArray erases from the set and would invalidate
    // the iteration.
    std::vector<mxArray*> arrays(r.arrays.begin(), r.arrays.end());
    // Contained arrays are registered themselves, so each is released once by this loop;
    // destroying recursively would free them a second time.
    for (mxArray* array : arrays) releaseArray(array);
    // Only blocks without an owner are left by now, since releaseArray has removed the owned ones.
    // Every array or block pointer held from before is dead after this call.
    for (auto& entry : r.blocks) std::free(entry.first);
    r.blocks.clear();
}

const std::string& consoleText() { return registry().console; }
void clearConsole() { registry().console.clear(); }

void reset()
{
    releaseAll();
    clearConsole();
    registry().mallocFailCountdown = 0;
    registry().zeroByteMallocFails = false;
    registry().mallocCalls = 0;
}

}  // namespace standin

extern "C" {

int mexPrintf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const std::string text = formatted(fmt, args);
    // The arguments are finished before the throw in the error raiser below, and here before the
    // console grows.
    va_end(args);
    registry().console += text;
    return static_cast<int>(text.size());
}

void mexErrMsgTxt(const char* text) { throw standin::HostError("", text); }

int mexAtExit(void (*)(void)) { return 0; }

void mexLock(void) { ++registry().moduleLocks; }
void mexUnlock(void)
{
    // Aborts on an unlock without a lock, so the count never goes below zero.
    if (registry().moduleLocks == 0) misuse("mexUnlock without mexLock");
    --registry().moduleLocks;
}

void mexErrMsgIdAndTxt(const char* id, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const std::string text = formatted(fmt, args);
    va_end(args);
    throw standin::HostError(id, text);
}

void* mxMalloc(std::size_t n)
{
    Registry& r = registry();
    // Counted before the failure tests, so calls that return null are included in mallocCalls().
    ++r.mallocCalls;
    // After failMallocAfter(3) the counter goes 2, 1, 0 and the third call returns null. The
    // counter then rests at 0, so later calls succeed again.
    if (r.mallocFailCountdown > 0 && --r.mallocFailCountdown == 0) return nullptr;
    if (n == 0 && r.zeroByteMallocFails) return nullptr;
    return newBlock(n, false);
}

void* mxCalloc(std::size_t n, std::size_t size) { return newBlock(n * size, true); }

// Freeing an array's data is allowed, as before an mxSetData that replaces it; the array
// is then left without data.
void mxFree(void* ptr)
{
    if (!ptr) return;
    auto found = registry().blocks.find(ptr);
    if (found == registry().blocks.end()) misuse("mxFree of a block that is not alive");
    // The owner's pointer is cleared before the block goes, otherwise destroying the array later
    // would free it again.
    if (mxArray* owner = found->second) {
        if (owner->real == ptr) owner->real = nullptr;
        if (owner->imag == ptr) owner->imag = nullptr;
    }
    freeBlock(ptr);
}

mxArray* mxCreateDoubleScalar(double value)
{
    mxArray* array = newArray(mxDOUBLE_CLASS, 1, 1, mxREAL, 1);
    *static_cast<double*>(array->real) = value;
    return array;
}

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag)
{
    return newArray(mxDOUBLE_CLASS, m, n, flag, checkedCount(m, n));
}

mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classId, mxComplexity flag)
{
    // Characters and logicals have an element size but are not numeric, so they must be named
    // beside the classes of size 0.
    if (elementSize(classId) == 0 || classId == mxCHAR_CLASS || classId == mxLOGICAL_CLASS)
        misuse("mxCreateNumericMatrix with a class that is not numeric");
    return newArray(classId, m, n, flag, checkedCount(m, n));
}

mxArray* mxCreateLogicalMatrix(mwSize m, mwSize n)
{
    return newArray(mxLOGICAL_CLASS, m, n, mxREAL, checkedCount(m, n));
}

mxArray* mxCreateLogicalScalar(mxLogical value)
{
    mxArray* array = mxCreateLogicalMatrix(1, 1);
    *static_cast<mxLogical*>(array->real) = value;
    return array;
}

mxArray* mxCreateString(const char* text)
{
    const std::size_t length = std::strlen(text);
    // An empty text becomes a 0 x 0 array and "abc" a 1 x 3 one. The terminating NUL is not
    // stored, so readers must take the length from m * n.
    mxArray* array = newArray(mxCHAR_CLASS, length ? 1 : 0, static_cast<mwSize>(length), mxREAL, length);
    std::memcpy(array->real, text, length);
    return array;
}

char* mxArrayToString(const mxArray* array)
{
    if (array == nullptr || array->classId != mxCHAR_CLASS) return nullptr;
    const std::size_t length = array->m * array->n;
    // Goes through mxMalloc, so the failure controls reach it and the caller must free the result.
    // The extra byte holds the NUL.
    char* text = static_cast<char*>(mxMalloc(length + 1));
    if (text == nullptr) return nullptr;
    if (length) std::memcpy(text, array->real, length);
    text[length] = '\0';
    return text;
}

int mxGetString(const mxArray* array, char* buffer, mwSize length)
{
    if (length <= 0) return 1;
    // Ends the buffer first, so that an array that is not text leaves an empty string behind.
    buffer[0] = '\0';
    if (valid(array)->classId != mxCHAR_CLASS) return 1;
    const std::size_t count = array->m * array->n;
    // One place is kept for the NUL. With length 4, "abcde" gives "abc" and the answer 1; with
    // length 6 it fits whole and the answer is 0.
    const std::size_t copied = std::min<std::size_t>(count, static_cast<std::size_t>(length) - 1);
    if (copied) std::memcpy(buffer, array->real, copied);
    buffer[copied] = '\0';
    return copied < count ? 1 : 0;
}

mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity flag)
{
    checkedCount(m, n);
    mxArray* array =
        newArray(mxDOUBLE_CLASS, m, n, flag, static_cast<std::size_t>(std::max<mwSize>(nzmax, 1)));
    array->sparse = true;
    return array;
}

mxArray* mxCreateSparseLogicalMatrix(mwSize m, mwSize n, mwSize nzmax)
{
    checkedCount(m, n);
    mxArray* array =
        newArray(mxLOGICAL_CLASS, m, n, mxREAL, static_cast<std::size_t>(std::max<mwSize>(nzmax, 1)));
    array->sparse = true;
    return array;
}

mxArray* mxCreateCellMatrix(mwSize m, mwSize n)
{
    mxArray* array = newArray(mxCELL_CLASS, m, n, mxREAL, 0);
    array->fieldValues.assign(checkedCount(m, n), nullptr);  // a cell's elements, as a struct's values
    return array;
}

void mxSetCell(mxArray* array, mwIndex index, mxArray* value)
{
    // The signed index is compared with an unsigned size, so a negative index turns into a huge
    // value and is rejected too.
    if (valid(array)->classId != mxCELL_CLASS || index >= array->fieldValues.size())
        misuse("mxSetCell outside a cell array");
    mxArray*& slot = array->fieldValues[index];
    // The array takes ownership of value and destroys what it replaces. Storing the same pointer
    // again must skip this, or the slot would keep a destroyed array.
    if (slot && slot != value) mxDestroyArray(slot);
    slot = value ? valid(value) : nullptr;
}

mxArray* mxGetCell(const mxArray* array, mwIndex index)
{
    if (valid(array)->classId != mxCELL_CLASS || index >= array->fieldValues.size())
        misuse("mxGetCell outside a cell array");
    return array->fieldValues[index];
}

mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int fieldCount, const char** fieldNames)
{
    mxArray* array = newArray(mxSTRUCT_CLASS, m, n, mxREAL, 0);
    for (int f = 0; f < fieldCount; ++f) array->fieldNames.emplace_back(fieldNames[f]);
    array->fieldValues.assign(checkedCount(m, n) * static_cast<std::size_t>(fieldCount), nullptr);
    return array;
}

void mxDestroyArray(mxArray* array)
{
    // Null is ignored, but destroying an array twice aborts in valid.
    if (array) destroyRecursively(valid(array));
}

bool mxIsEmpty(const mxArray* array) { return mxGetNumberOfElements(array) == 0; }
bool mxIsStruct(const mxArray* array) { return valid(array)->classId == mxSTRUCT_CLASS; }
bool mxIsCell(const mxArray* array) { return valid(array)->classId == mxCELL_CLASS; }
bool mxIsChar(const mxArray* array) { return valid(array)->classId == mxCHAR_CLASS; }
bool mxIsLogical(const mxArray* array) { return valid(array)->classId == mxLOGICAL_CLASS; }
bool mxIsDouble(const mxArray* array) { return valid(array)->classId == mxDOUBLE_CLASS; }
bool mxIsSingle(const mxArray* array) { return valid(array)->classId == mxSINGLE_CLASS; }
bool mxIsInt32(const mxArray* array) { return valid(array)->classId == mxINT32_CLASS; }
bool mxIsComplex(const mxArray* array) { return valid(array)->complex; }
bool mxIsSparse(const mxArray* array) { return valid(array)->sparse; }

bool mxIsNumeric(const mxArray* array)
{
    const mxClassID c = valid(array)->classId;
    return c == mxDOUBLE_CLASS || c == mxSINGLE_CLASS || (c >= mxINT8_CLASS && c <= mxUINT64_CLASS);
}

mxClassID mxGetClassID(const mxArray* array) { return valid(array)->classId; }

std::size_t mxGetM(const mxArray* array) { return valid(array)->m; }
std::size_t mxGetN(const mxArray* array) { return valid(array)->n; }
std::size_t mxGetNumberOfElements(const mxArray* array) { return valid(array)->m * array->n; }
mwSize mxGetNumberOfDimensions(const mxArray* array) { return valid(array) ? 2 : 0; }

const mwSize* mxGetDimensions(const mxArray* array)
{
    // The sizes are copied into dims at each call, since mxSetM and mxSetN change only m and n.
    // The returned pointer belongs to the array and ends with it.
    auto* a = const_cast<mxArray*>(valid(array));
    a->dims[0] = static_cast<mwSize>(a->m);
    a->dims[1] = static_cast<mwSize>(a->n);
    return a->dims;
}

void mxSetM(mxArray* array, mwSize m)
{
    checkedCount(m, 0);
    // Structures are refused because their fieldValues were laid out for the old element count.
    // For other arrays only the recorded size changes; the data block is not resized.
    if (valid(array)->classId == mxSTRUCT_CLASS) misuse("mxSetM on a structure");
    array->m = static_cast<std::size_t>(m);
}

void mxSetN(mxArray* array, mwSize n)
{
    checkedCount(0, n);
    if (valid(array)->classId == mxSTRUCT_CLASS) misuse("mxSetN on a structure");
    array->n = static_cast<std::size_t>(n);
}

double* mxGetPr(const mxArray* array)
{
    return valid(array)->classId == mxDOUBLE_CLASS ? static_cast<double*>(array->real) : nullptr;
}

double* mxGetPi(const mxArray* array)
{
    return valid(array)->classId == mxDOUBLE_CLASS ? static_cast<double*>(array->imag) : nullptr;
}

void* mxGetData(const mxArray* array) { return valid(array)->real; }

// The array takes the block. Like the real hosts, it does not free the data it held
// before: that block stays alive, unowned, until mxFree or releaseAll.
void mxSetData(mxArray* array, void* data)
{
    valid(array);
    // Setting the current block again must return early, since takeBlock would abort on a block
    // that is already owned.
    if (data == array->real) return;
    if (data) takeBlock(array, data);
    // Giving up the old block comes after takeBlock has accepted the new one. A null data pointer
    // just leaves the array without data.
    if (array->real) registry().blocks[array->real] = nullptr;
    array->real = data;
}

double mxGetScalar(const mxArray* array)
{
    // The empty test also checks that the array is alive. Data may be missing on an array with
    // elements, after mxFree or mxSetData with null.
    if (mxIsEmpty(array) || !array->real) return 0.0;
    switch (array->classId) {
    case mxDOUBLE_CLASS: return firstAs<double>(array);
    case mxSINGLE_CLASS: return firstAs<float>(array);
    case mxLOGICAL_CLASS: return firstAs<mxLogical>(array);
    case mxCHAR_CLASS: return firstAs<char>(array);
    case mxINT8_CLASS: return firstAs<int8_t>(array);
    case mxUINT8_CLASS: return firstAs<uint8_t>(array);
    case mxINT16_CLASS: return firstAs<int16_t>(array);
    case mxUINT16_CLASS: return firstAs<uint16_t>(array);
    case mxINT32_CLASS: return firstAs<int32_t>(array);
    case mxUINT32_CLASS: return firstAs<uint32_t>(array);
    case mxINT64_CLASS: return firstAs<int64_t>(array);
    case mxUINT64_CLASS: return firstAs<uint64_t>(array);
    default: return 0.0;
    }
}

mxArray* mxGetField(const mxArray* array, mwIndex index, const char* name)
{
    if (!mxIsStruct(array)) return nullptr;
    const int field = fieldNumber(array, name);
    return field < 0 ? nullptr : fieldSlot(array, index, field);
}

// Like a real host, a store into an absent field does nothing. The value that the field
// held before is destroyed, so that tests can replace fields without leaking.
void mxSetField(mxArray* array, mwIndex index, const char* name, mxArray* value)
{
    if (!mxIsStruct(array)) misuse("mxSetField on an array that is not a structure");
    const int field = fieldNumber(array, name);
    if (field < 0) return;
    mxArray*& slot = fieldSlot(array, index, field);
    if (slot && slot != value) mxDestroyArray(slot);
    slot = value ? valid(value) : nullptr;
}

int mxAddField(mxArray* array, const char* name)
{
    if (!mxIsStruct(array)) return -1;
    const int existing = fieldNumber(array, name);
    // Adding a name that exists changes nothing and returns its number, which keeps field names
    // unique for fieldNumber.
    if (existing >= 0) return existing;
    const std::size_t oldCount = array->fieldNames.size();
    const std::size_t elements = array->m * array->n;
    // Values are stored element by element, so a new field shifts every element after the first.
    // Two elements with fields a and b go from a0 b0 a1 b1 to a0 b0 null a1 b1 null.
    std::vector<mxArray*> values(elements * (oldCount + 1), nullptr);
    for (std::size_t e = 0; e < elements; ++e)
        std::copy_n(array->fieldValues.begin() + static_cast<std::ptrdiff_t>(e * oldCount), oldCount,
                    values.begin() + static_cast<std::ptrdiff_t>(e * (oldCount + 1)));
    array->fieldNames.emplace_back(name);
    array->fieldValues.swap(values);
    return static_cast<int>(oldCount);
}

void mxRemoveField(mxArray* array, int fieldNumberToRemove)
{
    // Zero fields makes the range test below return for every field number, so the modulo in the
    // loop never divides by 0.
    const std::size_t oldCount = array ? valid(array)->fieldNames.size() : 0;
    if (!mxIsStruct(array) || fieldNumberToRemove < 0 ||
        static_cast<std::size_t>(fieldNumberToRemove) >= oldCount)
        return;
    const auto removed = static_cast<std::size_t>(fieldNumberToRemove);
    std::vector<mxArray*> values;
    for (std::size_t slot = 0; slot < array->fieldValues.size(); ++slot) {
        // The remainder is the field number of a slot. Removing field 0 of 2 destroys slots 0 and
        // 2 and keeps 1 and 3 in order.
        if (slot % oldCount == removed)
            mxDestroyArray(array->fieldValues[slot]);
        else
            values.push_back(array->fieldValues[slot]);
    }
    array->fieldNames.erase(array->fieldNames.begin() + fieldNumberToRemove);
    array->fieldValues.swap(values);
}

int mxGetNumberOfFields(const mxArray* array)
{
    return mxIsStruct(array) ? static_cast<int>(array->fieldNames.size()) : 0;
}

const char* mxGetFieldNameByNumber(const mxArray* array, int field)
{
    if (!mxIsStruct(array) || field < 0 || static_cast<std::size_t>(field) >= array->fieldNames.size())
        return nullptr;
    // The text belongs to the array; adding or removing a field, or destroying the array, can
    // invalidate the pointer.
    return array->fieldNames[static_cast<std::size_t>(field)].c_str();
}

int mxGetFieldNumber(const mxArray* array, const char* name)
{
    return mxIsStruct(array) ? fieldNumber(array, name) : -1;
}

}  // extern "C"
