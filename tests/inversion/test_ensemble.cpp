// test_ensemble.cpp - the ensemble's core: members run in chunks of any length on any number
// of threads give the bits of each member run alone in one go; the noise draw is a standard
// normal one and the same for a seed; an interrupt keeps the members that finished; members
// that do not fit the problem are refused by number. Data of a buried cylinder from the
// line-mass law.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "Ensemble.h"
#include "lsgravError.h"

namespace {

using namespace lsgrav::inversion;

constexpr int rows = 20, columns = 40;
constexpr double cell = 10.0;

// gz of a line mass lambda = rho pi R^2 at (200, 100): 2 G lambda z / r^2, in mGal.
EnsembleProblem cylinder()
{
    EnsembleProblem p;
    p.section = {rows, columns, 0.5 * cell, cell, 0.5 * cell, cell};
    const double lambda = 400.0 * M_PI * 40.0 * 40.0;
    for (int i = 0; i < columns; ++i) {
        const double x = 0.5 * cell + cell * i, dx = x - 200.0;
        p.stationX.push_back(x);
        p.stationZ.push_back(0.0);
        p.observed.push_back(2e5 * 6.6743e-11 * lambda * 100.0 / (dx * dx + 100.0 * 100.0));
    }
    p.sigma = {0.002};
    p.settings = checkedSettings(std::vector<OptionValue>(inversionOptionTable().size()), Spelling::octave);
    p.contrast.model = 400.0;
    return p;
}

std::vector<EnsembleMember> members()
{
    std::vector<EnsembleMember> m(6);
    m[1].contrast = 320.0;
    m[2].alpha = 1.0;
    m[3].noiseSeed = 3;
    m[4].regionalDegree = 1;
    m[5].startPsi.resize(rows * columns);
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) m[5].startPsi[r + c * rows] = std::fabs(r - 6.5) - 3.0;  // a slab
    return m;
}

TEST(Ensemble, ChunksAndThreadsGiveTheBitsOfEachMemberAlone)
{
    const std::vector<EnsembleMember> all = members();
    Ensemble chunked(cylinder(), all);
    int chunks = 0;
    while (!chunked.run(0.0, 4)) ++chunks;  // every chunk as short as it can be
    EXPECT_GT(chunks, 2);
    for (std::size_t i = 0; i < all.size(); ++i) {
        Ensemble alone(cylinder(), {all[i]});
        ASSERT_TRUE(alone.run(1e9, 1));
        ASSERT_TRUE(chunked.finished(i)) << chunked.error(i);
        const Inversion& a = *alone.inversion(0);
        const Inversion& b = *chunked.inversion(i);
        EXPECT_EQ(a.chi2History(), b.chi2History()) << "member " << i;
        const std::size_t cells = rows * columns;
        EXPECT_TRUE(std::equal(a.band().Psi, a.band().Psi + cells, b.band().Psi)) << "member " << i;
    }
    const EnsembleSummary s = chunked.summary();
    EXPECT_EQ(s.finished, 6);
    // The probability map is the fitting members' mean of Psi <= 0.
    std::vector<double> expected(rows * columns, 0.0);
    for (std::size_t i = 0; i < all.size(); ++i)
        if (chunked.fits(i))
            for (int k = 0; k < rows * columns; ++k)
                expected[k] += chunked.inversion(i)->band().Psi[k] <= 0.0;
    for (double& v : expected) v /= s.fitting;
    EXPECT_EQ(s.probability, expected);
    // The fixed contrast stays; the trade-off lists every finished member by contrast.
    const std::vector<TradeoffRow> table = chunked.tradeoff();
    ASSERT_EQ(table.size(), 6u);
    EXPECT_EQ(table.front().member, 1u);
    EXPECT_EQ(table.front().contrast, 320.0);
}

TEST(Ensemble, TheNoiseDrawIsStandardNormalAndFixedBySeed)
{
    const std::vector<double> a = standardNormal(5, 200001), b = standardNormal(5, 7),
                              c = standardNormal(6, 7);
    EXPECT_TRUE(std::equal(b.begin(), b.end(), a.begin()));
    EXPECT_NE(b, c);
    const double mean = std::accumulate(a.begin(), a.end(), 0.0) / a.size();
    double square = 0.0, beyond2 = 0.0;
    for (double v : a) square += v * v, beyond2 += std::fabs(v) > 2.0;
    EXPECT_NEAR(mean, 0.0, 5.0 / std::sqrt(a.size()));
    EXPECT_NEAR(square / a.size(), 1.0, 0.01);
    EXPECT_NEAR(beyond2 / a.size(), 0.0455, 0.003);  // the normal's two-sided tail at 2
    // A member's data are the observed plus sigma times the draw.
    EnsembleProblem p = cylinder();
    EnsembleMember m;
    m.noiseSeed = 5;
    const std::vector<double> data = memberData(p, m);
    for (int i = 0; i < columns; ++i) EXPECT_EQ(data[i], p.observed[i] + 0.002 * a[i]);
}

TEST(Ensemble, AnInterruptKeepsTheFinishedMembers)
{
    std::vector<EnsembleMember> many(40);
    for (std::size_t i = 0; i < many.size(); ++i) many[i].noiseSeed = static_cast<std::int64_t>(i);
    Ensemble ensemble(cylinder(), many);
    while (!ensemble.finished(0)) ensemble.run(0.0, 1);
    ensemble.interrupt();
    EXPECT_TRUE(ensemble.run(1.0, 4));  // nothing runs after an interrupt
    int finished = 0;
    for (std::size_t i = 0; i < many.size(); ++i) finished += ensemble.finished(i);
    EXPECT_GE(finished, 1);
    EXPECT_LT(finished, 40);
    EXPECT_EQ(ensemble.summary().finished, finished);
}

TEST(Ensemble, MembersThatDoNotFitTheProblemAreRefusedByNumber)
{
    const auto refused = [](EnsembleMember m, const char* text) {
        try {
            Ensemble(cylinder(), {EnsembleMember{}, m});
            ADD_FAILURE() << text << ": not refused";
        } catch (const lsgrav::ArgumentError& e) {
            EXPECT_STREQ(e.reason(), "badMember") << text;
            EXPECT_NE(std::string(e.what()).find("member 2"), std::string::npos) << e.what();
        }
    };
    EnsembleMember m;
    m.startPsi.assign(7, -1.0);
    refused(m, "start size");
    m = {};
    m.alpha = -1.0;
    refused(m, "alpha");
    m = {};
    m.contrast = 0.0;
    refused(m, "contrast");
    m = {};
    m.regionalDegree = 4;
    refused(m, "degree");
    EXPECT_THROW(Ensemble(cylinder(), {}), lsgrav::ArgumentError);
}

}  // namespace
