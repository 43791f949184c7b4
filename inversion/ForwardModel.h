// ForwardModel.h - what the inversion loop needs from a gravity model: the data of a
// body, their change when some cells change coverage, and the sensitivity of the data
// to mass added at points of the front. Both the seed kernel and the physical model
// offer it, so one loop serves both.
#ifndef LSGRAV_FORWARDMODEL_H
#define LSGRAV_FORWARDMODEL_H

#include <vector>

#include "sectionGravity.h"

namespace lsgrav::inversion {

using gravity::Coverage;
using gravity::coverageOf;

/// What a model is, fixed when it is made.
struct ModelShape {
    int rows = 0, columns = 0, stations = 0;
    double cellArea = 0.0;  ///< m^2 (times the contrast and the coverage sum: mass per metre)
    double contrast = 0.0;  ///< kg/m^3
    Coverage coverage = Coverage::binary;
    const char* name = "";  ///< "seed" or "physical", as the hosts name the model
};

/// Data are S x 2 column-major [gz gx]: gz of station s at s, gx at S + s. The model
/// includes the density contrast, so data are in the model's own unit (mGal for the
/// physical model). Cells are numbered k = r + c*M on the M x N section.
class ForwardModel {
public:
    explicit ForwardModel(const ModelShape& shape) : shape_(shape) {}
    virtual ~ForwardModel() = default;
    int rows() const { return shape_.rows; }
    int columns() const { return shape_.columns; }
    int stationCount() const { return shape_.stations; }
    double cellArea() const { return shape_.cellArea; }
    double contrast() const { return shape_.contrast; }
    Coverage coverage() const { return shape_.coverage; }
    const char* name() const { return shape_.name; }
    /// The cells in metres: cell (r, c) centred at (x0 + c*dx, z0 + r*dz). The seed model's
    /// spacings follow its gridinfo and may be negative; a model without metres answers
    /// cell units.
    virtual gravity::Section grid() const { return {rows(), columns(), 0.0, 1.0, 0.0, 1.0}; }
    /// The geometry, contrast, strike and coverage in physical units, with the stations; null
    /// (and no stations) for a model without them, such as the seed model.
    virtual const gravity::SectionModel* sectionModel() const { return nullptr; }
    virtual gravity::Stations stations() const { return {}; }
    /// The position x of station s along the profile (metres for the physical model).
    virtual double stationPosition(int s) const = 0;
    /// data = the data of the body that Psi (M*N values, cell units) covers.
    virtual void compute(const double* Psi, double* data) = 0;
    /// data += the effect of the listed cells going from their coverage under oldPsi to
    /// that under newPsi (whole M x N grids; only the listed cells differ in coverage).
    virtual void addCells(const std::vector<int>& cells, const double* oldPsi, const double* newPsi,
                          double* data) = 0;
    /// Whether compute is expected to be faster than addCells for that many changed cells.
    virtual bool recomputeCheaper(std::size_t /*changedCells*/) const { return false; }
    /// out[j] = sum over s of weights[s] * gz_s(p_j) + weights[S + s] * gx_s(p_j), where
    /// g_s(p) is the attraction at station s of one whole cell of the body's contrast centred
    /// at p = (rows[j], columns[j]) in cell units (0-based, sub-cell positions allowed).
    virtual void sensitivity(const std::vector<double>& pointRows,
                             const std::vector<double>& pointColumns, const double* weights,
                             double* out) = 0;
    /// For each of the two moves m (K amplitudes each, one per point, in cells):
    /// data[m] = sum over j of amplitudes[m][j] * g(p_j) at every station (S x 2): the data
    /// change when the front moves by those amounts (one cell of boundary per point). Both
    /// moves share the kernel evaluations.
    virtual void response(const std::vector<double>& pointRows, const std::vector<double>& pointColumns,
                          const double* const amplitudes[2], double* const data[2]) = 0;

private:
    ModelShape shape_;
};

}  // namespace lsgrav::inversion

#endif
