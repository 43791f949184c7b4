// mexModule.h - what every module takes from the host: its two exports, the one way from
// its body to the host, and host arrays seen through the host-neutral view of the checks.
// The runner raises the host error only after the body's objects and the exception are
// gone, since the host's error call may unwind with longjmp and skip destructors.
#ifndef LSGRAV_MEXMODULE_H
#define LSGRAV_MEXMODULE_H

#include "argumentChecks.h"
#include "lsgravError.h"
#include "mex.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

/// The two exports of a module, written once at the end of its source: mexFunction, which
/// calls entry, and mexVersion. Everything else in a module is hidden; the version script
/// (mexExports.map) names these two. Against the stand-in host of the C++ tests, which
/// call the entries themselves, it defines nothing.
#if defined(LSGRAV_STANDIN_HOST)
#define LSGRAV_MODULE_EXPORTS(entry)
#else
#define LSGRAV_MODULE_EXPORTS(entry)                                                                         \
    extern "C" __attribute__((visibility("default"))) const char* mexVersion(void)                           \
    {                                                                                                        \
        return "MATLAB R14 native";                                                                          \
    }                                                                                                        \
    __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray* plhs[], int nrhs,             \
                                                            const mxArray* prhs[])                           \
    {                                                                                                        \
        entry(nlhs, plhs, nrhs, prhs);                                                                       \
    }
#endif

/// How a module names its failures in identifiers "lsgrav:<module>:<reason>". lsgrav's
/// errors (lsgravError.h) name their own reason where they have one.
struct ModuleNames {
    const char* module;       ///< e.g. "frontStep"
    const char* failure;      ///< reason of an engine text or an unexpected failure, e.g. "engine"
    const char* outOfMemory;  ///< reason of an allocation that could not be met
};

/// A host error held in plain storage, so that nothing with a destructor keeps it.
struct PendingHostError {
    bool raised = false;
    char id[96] = {};
    char text[1024] = {};
};

/// Describes the exception in flight; call only inside a catch block. lsgrav's errors keep
/// their reason and text (a resource error without a reason is named like running out of
/// memory); the container's texts (thrown constant strings) are kept as they are; an
/// allocation that cannot be met, also a size beyond what a container can hold, says "out of
/// memory".
inline void describeCurrentException(const ModuleNames& names, PendingHostError& error)
{
    const char* reason = names.failure;
    try {
        throw;
    } catch (const lsgrav::Error& failure) {
        const bool resource = dynamic_cast<const lsgrav::ResourceError*>(&failure) != nullptr;
        const std::string id = failure.identifier(names.module, resource ? names.outOfMemory : names.failure);
        std::snprintf(error.id, sizeof error.id, "%s", id.c_str());
        std::snprintf(error.text, sizeof error.text, "%s", failure.what());
        error.raised = true;
        return;
    } catch (const char* text) {
        std::snprintf(error.text, sizeof error.text, "%s", text);
    } catch (const std::exception& failure) {
        const bool outOfMemory = dynamic_cast<const std::bad_alloc*>(&failure) != nullptr ||
                                 dynamic_cast<const std::length_error*>(&failure) != nullptr;
        if (outOfMemory) {
            reason = names.outOfMemory;
            std::snprintf(error.text, sizeof error.text,
                          "out of memory: %s needs more memory than is available", names.module);
        } else {
            std::snprintf(error.text, sizeof error.text, "unexpected failure inside the module: %s",
                          failure.what());
        }
    } catch (...) {
        std::snprintf(error.text, sizeof error.text, "unexpected failure inside the module");
    }
    std::snprintf(error.id, sizeof error.id, "lsgrav:%s:%s", names.module, reason);
    error.raised = true;
}

/// With fewer than needed inputs prints the module's syntax lines on the host console and
/// answers true: the call then returns without a result.
inline bool tooFewInputs(int nrhs, int needed, const char* syntaxLines)
{
    if (nrhs >= needed) return false;
    mexPrintf("%s", syntaxLines);
    return true;
}

/// The view of a host array; a null array or one that holds no numbers (a structure, a cell)
/// has the element class other.
inline arguments::ArrayView hostArrayView(const mxArray* array)
{
    using arguments::ElementClass;
    arguments::ArrayView view;
    if (array == nullptr) return view;
    switch (mxGetClassID(array)) {
    case mxDOUBLE_CLASS: view.elementClass = ElementClass::double_; break;
    case mxSINGLE_CLASS: view.elementClass = ElementClass::single; break;
    case mxINT8_CLASS: view.elementClass = ElementClass::int8; break;
    case mxUINT8_CLASS: view.elementClass = ElementClass::uint8; break;
    case mxINT16_CLASS: view.elementClass = ElementClass::int16; break;
    case mxUINT16_CLASS: view.elementClass = ElementClass::uint16; break;
    case mxINT32_CLASS: view.elementClass = ElementClass::int32; break;
    case mxUINT32_CLASS: view.elementClass = ElementClass::uint32; break;
    case mxINT64_CLASS: view.elementClass = ElementClass::int64; break;
    case mxUINT64_CLASS: view.elementClass = ElementClass::uint64; break;
    case mxLOGICAL_CLASS: view.elementClass = ElementClass::logical; break;
    case mxCHAR_CLASS: view.elementClass = ElementClass::character; break;
    default: view.elementClass = ElementClass::other; break;
    }
    view.complex = mxIsComplex(array);
    view.sparse = mxIsSparse(array);
    view.dimensions = static_cast<std::size_t>(mxGetNumberOfDimensions(array));
    view.rows = mxGetM(array);
    view.columns = mxGetN(array);
    if (view.elementClass != ElementClass::other) view.data = mxGetData(array);
    return view;
}

/// Runs body(); whatever it throws reaches the host as mexErrMsgIdAndTxt, raised here once
/// body's frame and the exception have ended.
template <class Body>
void runModule(const ModuleNames& names, Body&& body)
{
    PendingHostError error;
    try {
        body();
    } catch (...) {
        describeCurrentException(names, error);
    }
    if (error.raised) {
        mexErrMsgIdAndTxt(error.id, "%s", error.text);
        std::abort();  // not reached: the host's error call does not return
    }
}

#endif
