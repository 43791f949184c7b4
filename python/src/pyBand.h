// pyBand.h - the band container for Python: read from the fields of a band object
// (attributes named like the band structure's fields) with the shared structure checks,
// and handed back as a dict of numpy arrays whose grids are the container's own.
#ifndef LSGRAV_PYBAND_H
#define LSGRAV_PYBAND_H

#include "NBcont2D.h"
#include "bandStructure.h"
#include "pyArrays.h"

namespace lsgravpy {

/// An NBcont whose grids come from malloc, so that numpy arrays can take them over.
class PyBand : public NBcont {
public:
    /// An empty container for bandStructure::read.
    PyBand();
    /// A container of the given width over an imgSz grid with locNB all -1, for bandInit.
    PyBand(int bw, const int* imgSz, double alpha);

    /// Reads and checks a band object; throws the structure checks' texts.
    void read(py::handle band, NBstructForm form);

    /// The fields as a dict of numpy arrays and numbers, in the structure's field order.
    /// The dict's Psi and locNB take the grids over; call it once.
    py::dict toFields(NBstructForm form);
};

/// The fields of any band, its grids copied.
py::dict bandFields(const NBcont& band, NBstructForm form);

}  // namespace lsgravpy

#endif
