// diskLevelSet.h - the level set of a disk: the signed distance to its circle.
#ifndef LSGRAV_TESTSUPPORT_DISKLEVELSET_H
#define LSGRAV_TESTSUPPORT_DISKLEVELSET_H

#include <vector>

namespace testsupport {

/// Psi of an M x N grid, column-major: the distance of each pixel (r, c) from the centre
/// (centreRow, centreCol) minus the radius, in pixels. Negative inside the disk.
std::vector<double> diskLevelSet(int M, int N, double centreRow, double centreCol, double radius);

/// The same disk centred on the grid, at ((M-1)/2, (N-1)/2).
std::vector<double> centredDiskLevelSet(int M, int N, double radius);

}  // namespace testsupport

#endif
