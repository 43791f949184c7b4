// handBuiltBand.cpp - engine containers set member by member.
#include "handBuiltBand.h"

#include <cmath>

namespace testsupport {

std::unique_ptr<NBcont> sizedContainer(int M, int N, int bw)
{
    const int size[2] = {M, N};
    auto container = std::make_unique<NBcont>(bw == 0 ? 1 : bw, size);
    container->bw = bw;
    return container;
}

BandLayer layerOf(const std::vector<int>& pixels)
{
    return BandLayer(pixels.begin(), pixels.end());
}

HandBuiltBand::HandBuiltBand(int M, int N, const std::vector<BandLayer>& layers)
    : size{M, N}, container(sizedContainer(M, N, static_cast<int>(layers.size()) - 1)), band(*container)
{
    band.headLocs = {0};
    for (const BandLayer& layer : layers) {
        for (const BandPixel& bandPixel : layer) {
            band.locNB[bandPixel.pixel] = static_cast<int>(band.indices.size());
            band.indices.push_back(bandPixel.pixel);
            band.velExtInd.push_back(bandPixel.parent);
            band.bandDist.push_back(0.5);
        }
        band.headLocs.push_back(static_cast<int>(band.indices.size()));
    }
}

HandBuiltBand::HandBuiltBand(int M, int N, const std::vector<double>& psi,
                             const std::vector<BandLayer>& layers)
    : HandBuiltBand(M, N, layers)
{
    band.setPsi(psi.data());
    for (std::size_t p = 0; p < band.indices.size(); ++p) band.bandDist[p] = std::fabs(psi[band.indices[p]]);
    band.pertExt.assign(band.indices.size(), 1.0);
}

}  // namespace testsupport
