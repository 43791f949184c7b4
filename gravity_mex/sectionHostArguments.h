// sectionHostArguments.h - the host side of the section functions' arguments: the section
// struct's fields and the name/value options, read from host arrays for the checks.
#ifndef LSGRAV_SECTIONHOSTARGUMENTS_H
#define LSGRAV_SECTIONHOSTARGUMENTS_H

#include "mex.h"
#include "sectionArguments.h"

/// The checked section from a 1 x 1 struct with the fields of lsgravSection. Reason badSection.
lsgrav::gravity::Section hostSection(const mxArray* section);

/// The checked options from count host arrays holding name, value, name, value, ...
arguments::SectionOptions hostSectionOptions(int count, const mxArray* const* pairs);

/// The threads a call may use, and the spectra released when the module is cleared.
int sectionThreads();

#endif
