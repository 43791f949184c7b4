// moduleRunner.h - the one way from a module body to the host: run the body, catch what
// it throws, and raise the host error only after the body's objects and the exception are
// gone, since the host's error call may unwind with longjmp and skip destructors.
#ifndef LSGRAV_MODULERUNNER_H
#define LSGRAV_MODULERUNNER_H

#include "argumentChecks.h"
#include "mex.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>

/// How a module names its failures in identifiers "lsgrav:<module>:<reason>". A refused
/// argument names its own reason (arguments::ArgumentError).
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

/// Describes the exception in flight; call only inside a catch block. Engine texts (thrown
/// constant strings) are kept as they are; an allocation that cannot be met, also a size
/// beyond what a container can hold, says "out of memory".
inline void describeCurrentException(const ModuleNames& names, PendingHostError& error)
{
    const char* reason = names.failure;
    try {
        throw;
    } catch (const arguments::ArgumentError& refusal) {
        reason = refusal.reason();
        std::snprintf(error.text, sizeof error.text, "%s", refusal.what());
    } catch (const char* text) {
        std::snprintf(error.text, sizeof error.text, "%s", text);
    } catch (const std::bad_alloc&) {
        reason = names.outOfMemory;
        std::snprintf(error.text, sizeof error.text, "out of memory: %s needs more memory than is available",
                      names.module);
    } catch (const std::length_error&) {
        reason = names.outOfMemory;
        std::snprintf(error.text, sizeof error.text, "out of memory: %s needs more memory than is available",
                      names.module);
    } catch (const std::exception& failure) {
        std::snprintf(error.text, sizeof error.text, "unexpected failure inside the module: %s",
                      failure.what());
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
