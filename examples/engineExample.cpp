// engineExample: the narrow-band engine from C++, step by step.
//
// A disk of radius 30 on a 128 x 128 grid grows under a constant positive speed. Each step
// is the one the frontStep module takes (advanceFront): tie every layer-0 pixel to its
// nearest curve point and take that point's speed, copy the speeds outward over the band,
// advance Psi, rebuild the band. The curve points are the zero crossings of Psi along the grid edges.
#include "NBcont2D.h"
#include "zeroCrossingPoints.h"

#include <cmath>
#include <cstdio>
#include <vector>

int main()
{
    const int size[2] = {128, 128};
    const int bw = 3;
    // Psi, column-major: the distance of each pixel from the grid's centre minus the radius.
    std::vector<double> psi(size[0] * size[1]);
    for (int c = 0; c < size[1]; ++c)
        for (int r = 0; r < size[0]; ++r)
            psi[r + c * size[0]] = std::hypot(r - (size[0] - 1) / 2.0, c - (size[1] - 1) / 2.0) - 30.0;

    NBcont band(bw, size);
    band.setdt(0.5);  // the largest change of Psi per step is 2*dt = 1 pixel
    band.initNB(psi.data());

    std::printf("step  layer sizes (0..%d)        changed  body area\n", bw);
    for (int step = 0; step <= 5; ++step) {
        if (step > 0) {
            setCurveFromZeroCrossings(band);
            const std::vector<double> speed(band.curveCol.size(), 1.0);  // positive: the body grows
            band.changedInd.clear();
            advanceFront(band, speed.data());
        }
        int area = 0;
        for (int k = 0; k < size[0] * size[1]; ++k) area += band.Psi[k] <= 0.0;
        std::printf("%4d ", step);
        for (int l = 0; l <= bw; ++l) std::printf(" %5d", band.headLocs[l + 1] - band.headLocs[l]);
        std::printf("   %8zu  %9d\n", band.changedInd.size(), area);
    }
    return 0;
}
