// gridGeometry.h - the pixel grid and station line that gridSz and gridinfo describe,
// decoded in one place for the reference sums, the kernel cache and the fast path.
#ifndef LSGRAV_GRIDGEOMETRY_H
#define LSGRAV_GRIDGEOMETRY_H

#include "gravityKernel.h"

namespace lsgrav::gravity {

/// Rows run along the row axis at distances X from the station line, columns and stations
/// along the column axis; station k sits k column spacings from station 0. The sums step
/// their coordinates from the starts below by one spacing at a time; the band updates
/// compute a listed pixel's from its index. The two differ only in rounding.
struct GridGeometry {
    int rows, columns, stations;       // M, N, S
    double rowSpacing, columnSpacing;  // (gridinfo[1] - gridinfo[0]) / (M - 1), likewise for columns
    double normalisation;              // the constant over the cell area: scales every value
    double firstRow;                   // row coordinate of row 0, gridinfo[0]
    double stationLineOffset;          // added to a row coordinate gives X, gridinfo[4]
    double firstColumn;                // column coordinate of column 0, gridinfo[2]
    double firstStation;               // column coordinate of station 0, gridinfo[6]

    GridGeometry(const int* gridSz, const double* gridinfo)
        : rows(gridSz[0]), columns(gridSz[1]), stations(gridSz[2]),
          rowSpacing((gridinfo[1] - gridinfo[0]) / (gridSz[0] - 1)),
          columnSpacing((gridinfo[3] - gridinfo[2]) / (gridSz[1] - 1)),
          normalisation(seedGravitationalConstant / (rowSpacing * columnSpacing)), firstRow(gridinfo[0]),
          stationLineOffset(gridinfo[4]), firstColumn(gridinfo[2]), firstStation(gridinfo[6])
    {}

    /// X of row 0, where the stepped row distances start.
    double firstRowDistance() const { return firstRow + stationLineOffset; }
    /// H of column 0 at station 0: column minus station coordinate.
    double firstColumnOffset() const { return firstColumn - firstStation; }

    /// X of a point at (fractional) row position `row`: from the row distance of row 0.
    double pointDistance(double row) const { return firstRowDistance() + row * rowSpacing; }
    /// H at station 0 of a point at (fractional) column position `column`.
    double pointOffset(double column) const { return (firstColumn + column * columnSpacing) - firstStation; }

    /// X of row r, computed from the index.
    double rowDistance(int r) const { return (firstRow + r * rowSpacing) + stationLineOffset; }
    /// H of column c at station 0, computed from the index.
    double columnOffset(int c) const { return (firstColumn + c * columnSpacing) - firstStation; }

    /// The density a listed pixel gains: it has just turned inside unless its Psi is > 0.
    static double densityChange(double psi, const double* rhos)
    {
        return isInside(psi) ? rhos[1] - rhos[0] : rhos[0] - rhos[1];
    }
};

}  // namespace lsgrav::gravity

#endif
