// SeedModel.h - the seed modules' gravity (fieldFromLevel, fieldDeltaBand) as a forward
// model: point cells of weight G*rho/(dr*dc), one station per column, gridinfo geometry.
#ifndef LSGRAV_SEEDMODEL_H
#define LSGRAV_SEEDMODEL_H

#include "ForwardModel.h"
#include "gridGeometry.h"

namespace lsgrav::inversion {

class SeedModel final : public ForwardModel {
public:
    /// gridinfo: the 8 geometry values of fieldFromLevel; throws lsgrav::ArgumentError when the
    /// grid is smaller than 2 x 2 or the spacings are zero or not finite.
    SeedModel(int rows, int columns, const double* gridinfo, double contrast);
    /// Station s sits at gridinfo(7) + s * the column spacing.
    double stationPosition(int s) const override
    {
        return geometry_.firstStation + s * geometry_.columnSpacing;
    }
    void compute(const double* Psi, double* data) override;
    /// Binary cells: each listed cell enters or leaves by its state in newPsi.
    void addCells(const std::vector<int>& cells, const double* oldPsi, const double* newPsi,
                  double* data) override;
    void sensitivity(const std::vector<double>& pointRows, const std::vector<double>& pointColumns,
                     const double* weights, double* out) override;
    void response(const std::vector<double>& pointRows, const std::vector<double>& pointColumns,
                  const double* const amplitudes[2], double* const data[2]) override;
    gravity::Section grid() const override
    {
        return {rows(),
                columns(),
                geometry_.firstRow,
                geometry_.rowSpacing,
                geometry_.firstColumn,
                geometry_.columnSpacing};
    }

private:
    int gridSz_[3];
    double gridinfo_[8];
    double rhos_[2];
    gravity::GridGeometry geometry_;  // gridinfo decoded
};

}  // namespace lsgrav::inversion

#endif
