// narrowband2Dmex.h - the band container read from and written to a host band structure.
// The grids Psi and locNB come from the host allocator, so that the output structure
// takes them without a copy. Failures are thrown as constant C strings.
#ifndef LSGRAV_NARROWBAND2DMEX_H
#define LSGRAV_NARROWBAND2DMEX_H

#include "NBcont2D.h"
#include "mex.h"

/// The two forms of the band structure: with dt (11 fields) and without dt (10 fields).
enum class NBstructForm { full, withoutDt };

class mxNBcont : public NBcont {
public:
    mxArray* outStruct;  ///< the structure made by the last convertCpp2Mex; not owned
    NBstructForm form;   ///< the form read and written

    /// Reads (and checks) a band structure of the given form; throws a text naming the fault.
    explicit mxNBcont(const mxArray* s, NBstructForm form = NBstructForm::full);
    /// A fresh container with host-allocated grids, for a band built with initNB.
    mxNBcont(int bw, const int* imgSz, double alpha);
    ~mxNBcont();

    void convertMex2Cpp(const mxArray* s);
    /// A new band structure of this container's form; at most once per container.
    mxArray* convertCpp2Mex();
};

#endif
