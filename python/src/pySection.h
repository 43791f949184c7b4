// pySection.h - the physical model for Python: section gravity, its incremental form and
// the attraction of one cell, with their arguments checked.
#ifndef LSGRAV_PYSECTION_H
#define LSGRAV_PYSECTION_H

#include "pyArrays.h"
#include "sectionGravity.h"

#include <vector>

namespace lsgravpy {

/// The model of a call: the section (rows, columns, z0, dz, x0, dx), contrast, coverage
/// ("binary" or "fractional") and strike (> 0, inf: 2-D), checked.
lsgrav::gravity::SectionModel sectionModel(py::handle geometry, py::handle contrast, py::handle coverage,
                                           py::handle strike);

/// Stations [x z]: a real S x 2 array of finite values; the columns as the core takes them.
struct StationColumns {
    Argument values;
    lsgrav::gravity::Stations stations;
};
StationColumns stationColumns(py::handle stations);

void bindSection(py::module_& m);

}  // namespace lsgravpy

#endif
