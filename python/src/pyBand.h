// pyBand.h - the band container over numpy grids, read from and written to the fields
// of a Python band object (attributes named like the band structure's fields).
#ifndef LSGRAV_PYBAND_H
#define LSGRAV_PYBAND_H

#include "NBcont2D.h"
#include "pyArrays.h"

#include <memory>

namespace lsgravpy {

/// Whether a band carries dt: bandInit and frontStep give it, bandRefresh does not.
enum class BandForm { full, withoutDt };

/// An NBcont whose Psi and locNB are the data of two new numpy arrays, which the band
/// dictionary made by toFields hands to Python without a copy.
class PyBand : public NBcont {
public:
    /// An empty band of the given width over an M x N grid (locNB all -1, Psi unset).
    PyBand(int bw, int rows, int columns, double alpha);
    ~PyBand();
    PyBand(const PyBand&) = delete;
    PyBand& operator=(const PyBand&) = delete;

    /// The fields as a dict of numpy arrays and numbers, in the structure's field order.
    py::dict toFields(BandForm form) const;

private:
    DoubleArray psiGrid;
    Int32Array locNBGrid;
};

/// The fields of a band as a dict of numpy arrays and numbers, in the structure's field
/// order; psi and locNB are the arrays handed out as its grids.
py::dict bandFields(const NBcont& band, BandForm form, const py::array& psi, const py::array& locNB);
/// The same with copies of the band's grids.
py::dict bandFields(const NBcont& band, BandForm form);

/// Reads and checks a band object; throws ArgumentError naming the fault.
std::unique_ptr<PyBand> readBand(py::handle band, BandForm form);

}  // namespace lsgravpy

#endif
