// hostTest.h - the GoogleTest fixture of tests that go through the stand-in host.
#ifndef LSGRAV_TESTSUPPORT_HOSTTEST_H
#define LSGRAV_TESTSUPPORT_HOSTTEST_H

#include "standinControl.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace testsupport {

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

}  // namespace testsupport

#endif
