// entryCall.h - one call of a module entry through the stand-in host, with what it
// returned, printed and raised.
#ifndef LSGRAV_TESTSUPPORT_ENTRYCALL_H
#define LSGRAV_TESTSUPPORT_ENTRYCALL_H

#include "mex.h"

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

/// The signature of every module entry (moduleEntries.h).
using ModuleEntry = void (*)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

enum class StandardOutput { captured, passedThrough };

struct EntryCall {
    mxArray* result = nullptr;  ///< the first output, or null; the caller destroys it
    std::string printed;        ///< standard output of the call, when captured
    std::string hostErrorId;    ///< identifier of the error raised through the host
    std::string hostErrorText;  ///< its text; empty when the call raised none
};

/// Calls the entry with one output and the given inputs; an error the entry raises
/// through the host is caught and kept.
EntryCall callEntry(ModuleEntry entry, const std::vector<const mxArray*>& inputs,
                    StandardOutput output = StandardOutput::captured);

/// What the call printed on standard output (printf and puts of the exchange and entries).
std::string standardOutputOf(const std::function<void()>& call);

}  // namespace testsupport

#endif
