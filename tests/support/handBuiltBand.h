// handBuiltBand.h - engine containers set member by member, for tests that need a band
// of exactly known layers rather than one the engine builds.
#ifndef LSGRAV_TESTSUPPORT_HANDBUILTBAND_H
#define LSGRAV_TESTSUPPORT_HANDBUILTBAND_H

#include "NBcont2D.h"

#include <memory>
#include <vector>

namespace testsupport {

/// A container sized for an M x N grid, every pixel outside the band. bw 0 is reached the
/// way the host exchange reaches it, since sizing refuses a width of 0.
std::unique_ptr<NBcont> sizedContainer(int M, int N, int bw);

/// One band pixel as listed in a layer: its grid index and, beyond layer 0, the band
/// position of its parent.
struct BandPixel {
    BandPixel(int pixel, int parent = -1) : pixel(pixel), parent(parent) {}
    int pixel;
    int parent;
};
using BandLayer = std::vector<BandPixel>;

/// The pixels of a layer, in this order, without parents.
BandLayer layerOf(const std::vector<int>& pixels);

/// A band whose layers 0..bw are layers[0..bw], in the listed order: indices, headLocs,
/// locNB and velExtInd (the parents, -1 in layer 0) as listed.
struct HandBuiltBand {
    /// bandDist 0.5 everywhere; Psi is sized but holds no values.
    HandBuiltBand(int M, int N, const std::vector<BandLayer>& layers);
    /// Psi = psi and bandDist = |psi| at each band pixel, unit speeds in pertExt: ready for
    /// updatePsi.
    HandBuiltBand(int M, int N, const std::vector<double>& psi, const std::vector<BandLayer>& layers);

    double psi(int r, int c) const { return band.Psi[r + c * size[0]]; }

    int size[2];
    std::unique_ptr<NBcont> container;
    NBcont& band;  ///< *container
};

}  // namespace testsupport

#endif
