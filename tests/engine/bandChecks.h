// Checks of a built band, shared by the band tests.
#ifndef LSGRAV_TESTS_BANDCHECKS_H
#define LSGRAV_TESTS_BANDCHECKS_H

#include "NBcont2D.h"
#include "handBuiltBand.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using testsupport::sizedContainer;

inline std::vector<double> psiOf(const NBcont& c)
{
    return std::vector<double>(c.Psi, c.Psi + c.imgSz[0] * c.imgSz[1]);
}

inline void expectNear(const std::vector<double>& actual, const std::vector<double>& expected,
                       const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << what << " [" << i << "]";
}

// locNB holds the band position of every band pixel and -1 everywhere else.
inline void expectBandMap(const NBcont& c)
{
    const int n = c.imgSz[0] * c.imgSz[1];
    std::vector<int> expected(n, -1);
    for (std::size_t p = 0; p < c.indices.size(); ++p) expected[c.indices[p]] = static_cast<int>(p);
    EXPECT_EQ(std::vector<int>(c.locNB, c.locNB + n), expected);
}

#endif
