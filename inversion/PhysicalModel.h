// PhysicalModel.h - the section gravity in mGal (whole-cell closed forms, 2-D or 2.5-D,
// stations anywhere) as a forward model of the inversion loop.
#ifndef LSGRAV_PHYSICALMODEL_H
#define LSGRAV_PHYSICALMODEL_H

#include <vector>

#include "ForwardModel.h"
#include "sectionGravity.h"

namespace lsgrav::inversion {

class PhysicalModel final : public ForwardModel {
public:
    /// stationX and stationZ hold the S station positions (metres, z down). Throws
    /// lsgrav::ArgumentError for a section without cells or with spacings that are not
    /// finite and positive, a strike that is not > 0, or stations that are not finite.
    PhysicalModel(const gravity::Section& section, std::vector<double> stationX, std::vector<double> stationZ,
                  double contrast, double strike, Coverage coverage,
                  gravity::Edges edges = gravity::Edges::truncate,
                  double extendTo = gravity::defaultExtendTo);
    double stationPosition(int s) const override { return x_[s]; }
    void compute(const double* Psi, double* data) override;
    /// The core's update with far-field cells (gravity::CellKernel::farField), as are the
    /// sensitivity and the response. Every resynchronisation and the final data are the
    /// closed forms (compute).
    void addCells(const std::vector<int>& cells, const double* oldPsi, const double* newPsi,
                  double* data) override;
    /// On lattice stations, when the lattice transform beats the update of that many cells.
    bool recomputeCheaper(std::size_t changedCells) const override;
    void sensitivity(const std::vector<double>& pointRows, const std::vector<double>& pointColumns,
                     const double* weights, double* out) override;
    void response(const std::vector<double>& pointRows, const std::vector<double>& pointColumns,
                  const double* const amplitudes[2], double* const data[2]) override;
    gravity::Section grid() const override { return model_.section; }
    const gravity::SectionModel* sectionModel() const override { return &model_; }
    gravity::Stations stations() const override { return {x_.data(), z_.data(), x_.size()}; }

private:
    /// A point of the front in the first or last column, whose move also moves the
    /// continued strip beyond that edge (side -1 or +1) between the depths top and bottom.
    struct EdgePoint {
        std::size_t index;
        int side;
        double top, bottom;
    };
    std::vector<EdgePoint> edgePoints(const std::vector<double>& pointRows,
                                      const std::vector<double>& pointColumns) const;
    gravity::Attraction stripAt(const EdgePoint& point, std::size_t s) const;
    /// The attraction at station s of a cell of unit contrast centred at the point.
    gravity::Attraction pointCell(double pointRow, double pointColumn, std::size_t s) const;
    gravity::SectionModel model_;
    std::vector<double> x_, z_;
    int threads_;
    bool onLattice_ = false;
};

}  // namespace lsgrav::inversion

#endif
