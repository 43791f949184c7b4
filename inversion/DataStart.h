// DataStart.h - a starting body built from the data alone: a smooth, depth-weighted density
// model between 0 and the contrast, fitted to chi^2 = the number of data on a coarse grid,
// then its densest cells of the section up to the smooth model's mass.
#ifndef LSGRAV_DATASTART_H
#define LSGRAV_DATASTART_H

#include <vector>

#include "Inversion.h"
#include "sectionGravity.h"

namespace lsgrav::inversion {

/// The coarse smooth model is bounded in size, whatever the section: its cost does not grow
/// with the number of cells of the section, only the last selection of cells does.
struct DataStartOptions {
    int coarseCells = 1200;       ///< cells of the coarse grid at most
    int stations = 150;           ///< stations used at most (evenly picked along the list)
    double depthExponent = 1.25;  ///< the depth weight: each coarse cell's sensitivity to this power
};

struct DataStart {
    std::vector<double> psi;      ///< M x N level set in cell units, negative inside
    std::vector<double> density;  ///< M x N smooth model, a fraction of the contrast in [0, 1]
    double smoothMass = 0.0;      ///< kg/m: the smooth model's anomalous mass
    double chi2 = 0.0;            ///< the smooth model's chi^2 on the data it used
    int dataUsed = 0;             ///< those data: its target chi^2
    int coarseRows = 0, coarseColumns = 0;
};

/// Builds the start of model (its section, contrast and strike; the coverage is not used)
/// from observed (S x 1 gz or S x 2 [gz gx], NaN left out) with sigma (one value or one per
/// datum). Cells of outside are never inside the body, cells of inside always are. Throws
/// arguments::ArgumentError naming the fault, with reason noSignal when no mass at all
/// already fits the data to chi^2 <= the number of data.
DataStart dataStart(const gravity::SectionModel& model, const gravity::Stations& stations,
                    MatrixView observed, MatrixView sigma, MaskView outside, MaskView inside,
                    const DataStartOptions& options = {});

}  // namespace lsgrav::inversion

#endif
