// diskLevelSet.cpp - the level set of a disk.
#include "diskLevelSet.h"

#include <cmath>
#include <cstddef>

namespace testsupport {

std::vector<double> diskLevelSet(int M, int N, double centreRow, double centreCol, double radius)
{
    std::vector<double> psi(static_cast<std::size_t>(M) * N);
    for (int c = 0; c < N; ++c)
        for (int r = 0; r < M; ++r)
            psi[r + static_cast<std::size_t>(c) * M] = std::hypot(r - centreRow, c - centreCol) - radius;
    return psi;
}

std::vector<double> centredDiskLevelSet(int M, int N, double radius)
{
    return diskLevelSet(M, N, (M - 1) / 2.0, (N - 1) / 2.0, radius);
}

}  // namespace testsupport
