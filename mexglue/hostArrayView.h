// hostArrayView.h - a host array seen through the host-neutral view that the argument
// checks take.
#ifndef LSGRAV_HOSTARRAYVIEW_H
#define LSGRAV_HOSTARRAYVIEW_H

#include "argumentChecks.h"
#include "mex.h"

/// The view of a host array; a null array or one that holds no numbers (a structure, a cell)
/// has the element class other.
arguments::ArrayView hostArrayView(const mxArray* array);

#endif
