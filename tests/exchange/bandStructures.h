// bandStructures.h - the fixture of the exchange tests: an empty stand-in host at the
// start and end of every test, and the standard output of a call captured as text.
#ifndef LSGRAV_TESTS_BANDSTRUCTURES_H
#define LSGRAV_TESTS_BANDSTRUCTURES_H

#include "bandBuilders.h"
#include "standinControl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace bandtest {

/// What one call printed on standard output (puts/printf of the exchange and entries).
template <class Call>
std::string standardOutputOf(Call call)
{
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    call();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

/// Every test starts and ends with an empty host; a leak fails the test.
class HostTest : public testing::Test {
protected:
    void SetUp() override
    {
        standin::reset();
        std::freopen("/dev/null", "r", stdin);  // the pause of frontStep reads end-of-file
    }
    void TearDown() override
    {
        EXPECT_EQ(standin::liveAllocations(), 0u) << "host storage left alive by the test";
        standin::reset();
    }
};

}  // namespace bandtest

#endif
