/* mex.h - the stand-in host: the part of the MEX interface that lsgrav's host-facing
 * code calls, implemented in-process so that tests, benchmarks and fuzzers can drive
 * the module entries without Octave or MATLAB.
 *
 * Names and types follow Octave's mex.h (non-interleaved complex storage). mxArray is
 * an opaque struct here, as in MATLAB, so code that relies on Octave's `void` typedef
 * fails to compile against the stand-in. Test controls are in standinControl.h. */
#ifndef LSGRAV_STANDIN_MEX_H
#define LSGRAV_STANDIN_MEX_H

/* Code built against this host may leave out what only a real host needs (the exports). */
#define LSGRAV_STANDIN_HOST 1

#include <stddef.h>
#include <stdint.h>

#if defined(__cplusplus)
extern "C" {
#endif

typedef struct mxArray_tag mxArray;

typedef int64_t mwSize;
typedef int64_t mwIndex;
typedef int64_t mwSignedIndex;

typedef enum {
    mxUNKNOWN_CLASS = 0,
    mxCELL_CLASS,
    mxSTRUCT_CLASS,
    mxLOGICAL_CLASS,
    mxCHAR_CLASS,
    mxVOID_CLASS,
    mxDOUBLE_CLASS,
    mxSINGLE_CLASS,
    mxINT8_CLASS,
    mxUINT8_CLASS,
    mxINT16_CLASS,
    mxUINT16_CLASS,
    mxINT32_CLASS,
    mxUINT32_CLASS,
    mxINT64_CLASS,
    mxUINT64_CLASS,
    mxFUNCTION_CLASS
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

typedef char mxChar;
typedef unsigned char mxLogical;

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

/* Console and errors. mexPrintf writes into the captured console text; the two error
 * raisers throw standin::HostError (standinControl.h), as Octave's throw its own. */
int mexPrintf(const char* fmt, ...);
void mexErrMsgTxt(const char* text);
void mexErrMsgIdAndTxt(const char* id, const char* fmt, ...);
/* Registers a function for the module's unload; the stand-in never unloads and ignores it. */
int mexAtExit(void (*function)(void));
/* Keep the module loaded while it holds state between calls; the stand-in never unloads
 * and counts the locks (standin::moduleLocks). */
void mexLock(void);
void mexUnlock(void);

/* Host allocator. */
void* mxMalloc(size_t n);
void* mxCalloc(size_t n, size_t size);
void mxFree(void* ptr);

/* Creation and destruction. */
mxArray* mxCreateDoubleScalar(double value);
mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag);
mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classId, mxComplexity flag);
mxArray* mxCreateLogicalMatrix(mwSize m, mwSize n);
mxArray* mxCreateLogicalScalar(mxLogical value);
mxArray* mxCreateString(const char* text);
/* The text of a character array as a NUL-terminated mxMalloc copy; null for any other class. */
char* mxArrayToString(const mxArray* array);
/* Copies the text into buffer (at most length - 1 characters and a NUL); 1 when the array is
 * not text or the text did not fit, else 0. */
int mxGetString(const mxArray* array, char* buffer, mwSize length);
mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity flag);
/* A sparse array stores only its non-zeros (nzmax of them), not one element per cell. */
mxArray* mxCreateSparseLogicalMatrix(mwSize m, mwSize n, mwSize nzmax);
mxArray* mxCreateCellMatrix(mwSize m, mwSize n);
void mxSetCell(mxArray* array, mwIndex index, mxArray* value);
mxArray* mxGetCell(const mxArray* array, mwIndex index);
mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int fieldCount, const char** fieldNames);
void mxDestroyArray(mxArray* array);

/* Predicates. */
bool mxIsEmpty(const mxArray* array);
bool mxIsStruct(const mxArray* array);
bool mxIsCell(const mxArray* array);
bool mxIsChar(const mxArray* array);
bool mxIsLogical(const mxArray* array);
bool mxIsDouble(const mxArray* array);
bool mxIsSingle(const mxArray* array);
bool mxIsInt32(const mxArray* array);
bool mxIsComplex(const mxArray* array);
bool mxIsSparse(const mxArray* array);
bool mxIsNumeric(const mxArray* array);
mxClassID mxGetClassID(const mxArray* array);

/* Sizes. */
size_t mxGetM(const mxArray* array);
size_t mxGetN(const mxArray* array);
size_t mxGetNumberOfElements(const mxArray* array);
/* Arrays of the stand-in are m x n: two dimensions. */
mwSize mxGetNumberOfDimensions(const mxArray* array);
const mwSize* mxGetDimensions(const mxArray* array);
void mxSetM(mxArray* array, mwSize m);
void mxSetN(mxArray* array, mwSize n);

/* Data. mxGetPr and mxGetPi answer null for an array that is not double. */
double* mxGetPr(const mxArray* array);
double* mxGetPi(const mxArray* array);
void* mxGetData(const mxArray* array);
void mxSetData(mxArray* array, void* data);
double mxGetScalar(const mxArray* array);

/* Structures. */
mxArray* mxGetField(const mxArray* array, mwIndex index, const char* name);
void mxSetField(mxArray* array, mwIndex index, const char* name, mxArray* value);
int mxAddField(mxArray* array, const char* name);
void mxRemoveField(mxArray* array, int fieldNumber);
int mxGetNumberOfFields(const mxArray* array);
const char* mxGetFieldNameByNumber(const mxArray* array, int fieldNumber);
int mxGetFieldNumber(const mxArray* array, const char* name);

#if defined(__cplusplus)
}
#endif

#endif
