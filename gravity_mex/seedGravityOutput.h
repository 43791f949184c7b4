// seedGravityOutput.h - what fieldFromLevel and fieldDeltaBand share around their routine:
// the S x 2 result they create and the line they print for a status other than 0.
#ifndef LSGRAV_SEEDGRAVITYOUTPUT_H
#define LSGRAV_SEEDGRAVITYOUTPUT_H

#include "gravityArguments.h"
#include "mex.h"

/// Creates the module's S x 2 zero result in plhs[0]; returns its data.
inline double* seedGravityOutput(mxArray* plhs[], const gravityArguments::LevelGrid& grid)
{
    plhs[0] = mxCreateDoubleMatrix(grid.gridSz[2], 2, mxREAL);
    return mxGetPr(plhs[0]);
}

/// Prints "ERROR <status> in <label> from <module>" on the host console when status > 0.
inline void reportGravityStatus(int status, const char* label, const char* module)
{
    if (status > 0) mexPrintf("ERROR %d in %s from %s\n", status, label, module);
}

#endif
