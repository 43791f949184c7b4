// narrowband2Dmex.h - the band container read from and written to a host band structure.
// The grids Psi and locNB come from the host allocator, so that the output structure
// takes them without a copy. The container's texts (a missing field, a setter, an allocation)
// are thrown as constant C strings, the structure checks as lsgrav::ArgumentError.
#ifndef LSGRAV_NARROWBAND2DMEX_H
#define LSGRAV_NARROWBAND2DMEX_H

#include "NBcont2D.h"
#include "bandStructure.h"
#include "mex.h"

#include <functional>
#include <memory>

class mxNBcont : public NBcont {
public:
    mxArray* outStruct;  ///< the structure made by the last convertCpp2Mex; not owned
    NBstructForm form;   ///< the form read and written

    /// Reads (and checks) a band structure of the given form; throws a text naming the fault.
    /// Every band it accepts is one the engine can work on without leaving its arrays.
    explicit mxNBcont(const mxArray* s, NBstructForm form = NBstructForm::full);
    /// A fresh container with host-allocated grids, for a band built with initNB.
    mxNBcont(int bw, const int* imgSz, double alpha);

    void convertMex2Cpp(const mxArray* s);
    /// A new band structure of this container's form; at most once per container. The
    /// output arrays take the grids over. On an allocation failure the arrays made so far
    /// are destroyed and the text thrown.
    mxArray* convertCpp2Mex();
};

/// The band structure s read into a container, with check (when given) run on it as part of
/// the reading; or null when the structure is refused. Then the container is gone, "Problem
/// with input structure.  Exception: " and the reason are printed on standard output and the
/// result is a 0x0 double.
std::unique_ptr<mxNBcont> readBandOrReport(const mxArray* s, NBstructForm form, mxArray* plhs[],
                                           const std::function<void(const mxNBcont&)>& check = {});
/// The error line of an engine operation that returned a non-zero status, on standard output.
void reportEngineFailure(int status, const char* label, const char* module);

/// What the level-set modules differ in around their engine operation: the name, the form
/// they read and write, and whether a failing status leaves a 0x0 result (else none).
struct BandModule {
    const char* module;
    NBstructForm form;
    bool emptyResultOnFailure;
};

/// The body of a level-set module: reads s (readBandOrReport, with check), runs operation on
/// the band and writes the band into plhs[0], or reports a failing status
/// (reportEngineFailure). Returns false when the structure was refused.
bool runBandOperation(const BandModule& m, const mxArray* s, mxArray* plhs[],
                      const std::function<void(const mxNBcont&)>& check,
                      const std::function<FrontStepStatus(mxNBcont&)>& operation);

#endif
