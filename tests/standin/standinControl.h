// standinControl.h - test controls of the stand-in host (mex.h in this folder):
// allocation failures on demand, a census of live host storage, the captured console.
// Only tests, benchmarks and fuzzers include it.
#ifndef LSGRAV_STANDINCONTROL_H
#define LSGRAV_STANDINCONTROL_H

#include <cstddef>
#include <stdexcept>
#include <string>

namespace standin {

/// What mexErrMsgIdAndTxt and mexErrMsgTxt throw: the error the host would raise.
class HostError : public std::runtime_error {
public:
    HostError(std::string id, const std::string& text) : std::runtime_error(text), id(std::move(id)) {}
    std::string id;  ///< the message identifier, empty for mexErrMsgTxt
};

/// Makes the k-th mxMalloc from now (k >= 1) return null; k = 0 turns this off.
void failMallocAfter(int k);
/// When set, an mxMalloc of 0 bytes returns null (a host may answer so).
void setZeroByteMallocFails(bool fails);
/// Number of mxMalloc calls since the last reset().
std::size_t mallocCalls();

/// Live host storage: allocator blocks (also those owned by arrays) plus arrays.
std::size_t liveAllocations();
std::size_t liveBlocks();
std::size_t liveArrays();
/// Releases every live block and array, as a host does at the end of a module call.
void releaseAll();

/// mexLock calls less mexUnlock calls, over the whole run.
int moduleLocks();

/// Text written with mexPrintf since the last clear.
const std::string& consoleText();
void clearConsole();

/// releaseAll(), clears the console and the allocation controls.
void reset();

}  // namespace standin

#endif
