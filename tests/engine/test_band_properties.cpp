// Properties of the band over random bodies and random sequences of whole steps and
// refreshes: a built band keeps its invariants, and changedInd lists exactly the pixels
// whose inside/outside state (Psi > 0 or not) differs between before and after a step.
#include "NBcont2D.h"
#include "zeroCrossingPoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Rng = std::mt19937;

double uniform(Rng& rng, double lo, double hi)
{
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

// A random body on an M x N grid: a union of disks, or a smooth field of a few waves.
std::vector<double> randomBody(Rng& rng, int M, int N)
{
    std::vector<double> psi(M * N);
    const bool disks = rng() % 2 == 0;
    const int parts = 1 + static_cast<int>(rng() % 4);
    std::vector<double> a(4 * parts);
    for (double& v : a) v = uniform(rng, 0.0, 1.0);
    for (int c = 0; c < N; ++c) {
        for (int r = 0; r < M; ++r) {
            double v = disks ? 1e300 : uniform(rng, -0.01, 0.01);
            for (int i = 0; i < parts; ++i) {
                const double* q = &a[4 * i];
                if (disks)
                    v = std::min(v,
                                 std::hypot(r - q[0] * M, c - q[1] * N) - 1.0 - q[2] * 0.4 * std::max(M, N));
                else
                    v += std::cos(r * q[0] * 0.6 + c * q[1] * 0.6 + 6.0 * q[2]) * (q[3] + 0.5);
            }
            psi[r + c * M] = v;
        }
    }
    return psi;
}

std::vector<int> gridNeighbours(int k, int M, int N)
{
    std::vector<int> out;
    const int r = k % M, c = k / M;
    if (c != N - 1) out.push_back(k + M);
    if (c != 0) out.push_back(k - M);
    if (r != 0) out.push_back(k - 1);
    if (r != M - 1) out.push_back(k + 1);
    return out;
}

// Invariants 1-5 of a built band. signSource holds the values whose sign classes the band
// pixels must keep (the grid as it was before the band values were written); the other
// pixels must still hold exactly those values.
void expectBuiltBand(const NBcont& band, const std::vector<double>& signSource, const std::string& where)
{
    SCOPED_TRACE(where);
    const int M = band.imgSz[0], N = band.imgSz[1];
    const int size = static_cast<int>(band.indices.size());

    ASSERT_EQ(static_cast<size_t>(band.bw + 2), band.headLocs.size());
    ASSERT_EQ(0, band.headLocs.front());
    ASSERT_EQ(size, band.headLocs.back());
    ASSERT_TRUE(std::is_sorted(band.headLocs.begin(), band.headLocs.end()));
    ASSERT_EQ(band.indices.size(), band.bandDist.size());
    ASSERT_EQ(band.indices.size(), band.velExtInd.size());

    std::vector<int> layerOf(M * N, -1);
    for (int l = 0; l <= band.bw; ++l)
        for (int p = band.headLocs[l]; p < band.headLocs[l + 1]; ++p) layerOf[band.indices[p]] = l;
    for (int p = 0; p < size; ++p) ASSERT_EQ(p, band.locNB[band.indices[p]]) << "position " << p;
    for (int k = 0; k < M * N; ++k) {
        if (layerOf[k] < 0) {
            ASSERT_EQ(-1, band.locNB[k]) << "pixel " << k;
            ASSERT_EQ(signSource[k], band.Psi[k]) << "a pixel outside the band keeps its value";
        }
    }

    for (int p = 0; p < size; ++p) {
        const int k = band.indices[p], l = layerOf[k];
        const double value = band.bandDist[p];
        ASSERT_EQ(signSource[k] < 0 ? -value : value, band.Psi[k]) << "pixel " << k;
        if (l == 0) {
            ASSERT_TRUE(value >= 0.0 && value <= 1.0) << value;
            bool crossing = false;
            for (int q : gridNeighbours(k, M, N))
                crossing |= layerOf[q] == 0 && (signSource[q] < 0) != (signSource[k] < 0);
            ASSERT_TRUE(crossing) << "layer-0 pixel " << k << " sits next to no sign change";
        } else {
            double smallest = 1e300;
            for (int q : gridNeighbours(k, M, N))
                if (layerOf[q] == l - 1) smallest = std::min(smallest, band.bandDist[band.locNB[q]]);
            ASSERT_EQ(smallest + 1.0, value) << "pixel " << k;
            ASSERT_TRUE(value >= l && value <= l + 1) << value;
            const int parent = band.velExtInd[p];
            ASSERT_EQ(l - 1, layerOf[band.indices[parent]]);
            ASSERT_EQ(value, band.bandDist[parent] + 1.0);
        }
        // The layer after this one takes in every neighbour not in an earlier layer.
        if (l < band.bw) {
            for (int q : gridNeighbours(k, M, N)) ASSERT_TRUE(layerOf[q] >= 0 && layerOf[q] <= l + 1) << q;
        }
    }
}

// One front step as the frontStep module takes it, with a random speed per curve point.
// afterUpdate is Psi before the refresh: pertExt keeps, per position of the band before the
// refresh (prevIndices), the amount the step subtracted.
void frontStep(NBcont& band, Rng& rng, std::vector<double>& afterUpdate)
{
    setCurveFromZeroCrossings(band);
    std::vector<double> perturbation(band.curveCol.size());
    for (double& v : perturbation) v = uniform(rng, -1.0, 1.0);
    afterUpdate.assign(band.Psi, band.Psi + band.imgSz[0] * band.imgSz[1]);
    ASSERT_EQ(0, advanceFront(band, perturbation.data()).status);
    for (int p = 0; p < band.prevHeadLocs.back(); ++p) afterUpdate[band.prevIndices[p]] -= band.pertExt[p];
}

TEST(BandProperties, RandomBodiesKeepTheirInvariantsThroughStepsAndRefreshes)
{
    Rng rng(1789);
    int steps = 0;
    for (int body = 0; body < 150; ++body) {
        const bool thin = rng() % 4 == 0;
        const int M = thin ? 1 + static_cast<int>(rng() % 3) : 4 + static_cast<int>(rng() % 37);
        const int N = 1 + static_cast<int>(rng() % 40);
        const int size[2] = {M, N};
        const std::vector<double> psi = randomBody(rng, M, N);

        NBcont band(1, size);
        band.bw = static_cast<int>(rng() % 5);  // sizing refuses bw 0, so it is set after
        band.alpha = rng() % 2 ? 0.0 : 0.3;
        band.dt = uniform(rng, 0.05, 0.5);
        band.initNB(psi.data());
        const std::string name = "body " + std::to_string(body) + " (" + std::to_string(M) + "x" +
                                 std::to_string(N) + ", bw " + std::to_string(band.bw) + ")";
        expectBuiltBand(band, psi, name + " after initNB");
        if (HasFatalFailure()) return;

        for (int op = 0; op < 6; ++op) {
            const std::vector<double> before(band.Psi, band.Psi + M * N);
            band.changedInd.clear();
            if (rng() % 4 == 0) {
                band.bandRefresh();
                expectBuiltBand(band, before, name + " after a refresh");
            } else {
                std::vector<double> afterUpdate;
                frontStep(band, rng, afterUpdate);
                ++steps;
                expectBuiltBand(band, afterUpdate, name + " after step " + std::to_string(op));
            }
            std::set<int> stateChanged;
            for (int k = 0; k < M * N; ++k)
                if ((before[k] > 0.0) != (band.Psi[k] > 0.0)) stateChanged.insert(k);
            const std::set<int> listed(band.changedInd.begin(), band.changedInd.end());
            EXPECT_EQ(band.changedInd.size(), listed.size()) << name << ": a pixel listed twice";
            EXPECT_EQ(stateChanged, listed) << name << ", operation " << op;
            if (HasFailure()) return;
        }
    }
    EXPECT_GT(steps, 500);
}

}  // namespace
