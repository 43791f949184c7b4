// pySection.h - the physical model for Python: section gravity, its incremental form and
// the attraction of one cell, with the checks the Octave modules share.
#ifndef LSGRAV_PYSECTION_H
#define LSGRAV_PYSECTION_H

#include "pyArrays.h"
#include "sectionArguments.h"

namespace lsgravpy {

/// The checked section from an object with the attributes z0, dz, x0, dx, rows and
/// columns (a lsgrav.Section). Reason badSection.
lsgrav::gravity::Section sectionOf(py::handle section);

/// The checked options coverage (text), strike, cache, edges (text) and extendTo, each None
/// when not given.
arguments::SectionOptions sectionOptions(py::handle coverage, py::handle strike, py::handle cache,
                                         py::handle edges, py::handle extendTo);

void bindSection(py::module_& m);

}  // namespace lsgravpy

#endif
