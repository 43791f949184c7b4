// Container construction, sizing, setters and their failures.
#include "NBcont2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <string>

namespace {
// Counts nothrow array allocations down; the one that reaches 0 fails. -1: none fails.
int nothrowArrayAllocationsBeforeFailure = -1;
}  // namespace

// The grids are allocated with the nothrow array form; this replacement lets a test make
// the n-th such allocation fail. It allocates through the ordinary array form, so that
// delete[] (and a sanitizer's bookkeeping) matches.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    // The comparison uses the value before the decrement. Armed with 2, the first call sees 2 and
    // leaves 1, and the second sees 1 and fails. At -1 the first condition is false, so the
    // counter isn't touched.
    if (nothrowArrayAllocationsBeforeFailure >= 0 && nothrowArrayAllocationsBeforeFailure-- == 1) {
        // Disarms at once, so that allocations after the failing one succeed.
        nothrowArrayAllocationsBeforeFailure = -1;
        return nullptr;
    }
    try {
        return ::operator new[](size);
    } catch (...) {
        // The function is noexcept, so a bad_alloc leaving it would end the program. Null is how
        // the nothrow form reports failure.
        return nullptr;
    }
}

namespace {

// Takes a plain function pointer, so the actions must be lambdas without captures. The container
// therefore comes in as a parameter, and other data has to be static or local to the lambda.
std::string thrownBy(void (*action)(NBcont&), NBcont& container)
{
    try {
        action(container);
    } catch (const char* text) {
        return text;
    }
    // Matches none of the expected texts, so a missing throw fails the caller's comparison.
    return "(nothing thrown)";
}

TEST(ContainerConstruction, DefaultIsEmpty)
{
    NBcont c;
    EXPECT_EQ(c.bw, 0);
    EXPECT_EQ(c.imgSz[0], 0);
    EXPECT_EQ(c.imgSz[1], 0);
    EXPECT_EQ(c.Psi, nullptr);
    EXPECT_EQ(c.locNB, nullptr);
    EXPECT_EQ(c.alpha, 0.0);
    EXPECT_EQ(c.dt, 0.5);
    EXPECT_TRUE(c.headLocs.empty());
    EXPECT_TRUE(c.indices.empty());
    EXPECT_TRUE(c.changedInd.empty());
    EXPECT_TRUE(c.prevIndices.empty());
    EXPECT_TRUE(c.curveCol.empty());
}

TEST(ContainerConstruction, WidthOnlyHasFirstLayerStartAndNoGrids)
{
    NBcont c(3);
    EXPECT_EQ(c.bw, 3);
    EXPECT_EQ(c.headLocs, std::vector<int>{0});
    // A band of width 3 has layers 0 to 3, so headLocs needs four starts and one end: bw + 2 = 5.
    EXPECT_GE(c.headLocs.capacity(), 5u);
    EXPECT_GE(c.prevHeadLocs.capacity(), 5u);
    EXPECT_TRUE(c.prevHeadLocs.empty());
    EXPECT_EQ(c.Psi, nullptr);
    EXPECT_EQ(c.imgSz[0], 0);
}

TEST(ContainerConstruction, SizedReservesForBandAndMarksEveryPixelOutside)
{
    const int sz[2] = {100, 50};
    NBcont c(2, sz);
    EXPECT_EQ(c.imgSz[0], 100);
    EXPECT_EQ(c.imgSz[1], 50);
    EXPECT_EQ(c.headLocs, std::vector<int>{0});
    ASSERT_NE(c.Psi, nullptr);
    ASSERT_NE(c.locNB, nullptr);
    // ASSERT stops at the first wrong pixel instead of reporting up to 5000 of them.
    for (int k = 0; k < 5000; ++k) ASSERT_EQ(c.locNB[k], -1) << "pixel " << k;
    // 4*(bw+1)*(M+N) = 1800: reservation only.
    EXPECT_EQ(c.indices.capacity(), 1800u);
    // These vectors share the band positions with indices, so they get the same reservation.
    EXPECT_EQ(c.bandDist.capacity(), 1800u);
    EXPECT_EQ(c.velExtInd.capacity(), 1800u);
    EXPECT_TRUE(c.indices.empty());
    EXPECT_TRUE(c.bandDist.empty());
    EXPECT_TRUE(c.velExtInd.empty());
}

TEST(ContainerSetters, SetBWAndSetImgSzWorkOnceOnAnEmptyContainer)
{
    NBcont c;
    // The width has to come before the size; the failure cases below expect setImgSz to refuse the
    // other order.
    c.setBW(1);
    const int sz[2] = {3, 4};
    c.setImgSz(sz);
    EXPECT_EQ(c.bw, 1);
    EXPECT_EQ(c.headLocs, std::vector<int>{0});
    EXPECT_EQ(c.imgSz[0], 3);
    EXPECT_EQ(c.imgSz[1], 4);
    ASSERT_NE(c.locNB, nullptr);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(c.locNB[k], -1);

    const double psi[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    c.setPsi(psi);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(c.Psi[k], psi[k]);
}

// NaN compares false with everything, so a setter that tested only for value < 0 would let it in.
// -0.0 equals zero and has to pass.
TEST(ContainerSetters, AlphaAndDtAcceptZeroAndRejectNegativeAndNaN)
{
    struct Case {
        double value;
        bool accepted;
    };
    const Case cases[] = {
        {0.0, true},
        {2.5, true},
        {-0.0, true},
        {-1e-300, false},
        {-3.0, false},
        {std::numeric_limits<double>::quiet_NaN(), false},
        {-std::numeric_limits<double>::infinity(), false},
    };
    for (const Case& k : cases) {
        NBcont c;
        // Two flags, because both setters run on the same container and dt must be tried even when
        // alpha was refused.
        bool alphaThrew = false, dtThrew = false;
        try {
            c.setAlpha(k.value);
        } catch (const char* text) {
            alphaThrew = true;
            EXPECT_STREQ(text, "ERROR: trying to set a negative alpha");
        }
        try {
            c.setdt(k.value);
        } catch (const char* text) {
            dtThrew = true;
            EXPECT_STREQ(text, "ERROR: trying to set a negative dt");
        }
        EXPECT_EQ(alphaThrew, !k.accepted) << k.value;
        EXPECT_EQ(dtThrew, !k.accepted) << k.value;
        // A rejected value leaves the defaults.
        EXPECT_EQ(c.alpha, k.accepted ? k.value : 0.0) << k.value;
        EXPECT_EQ(c.dt, k.accepted ? k.value : 0.5) << k.value;
    }
}

TEST(ContainerFailures, PreconditionTextsAndNothingChanged)
{
    // Static, so that the lambdas below can use it without a capture and still convert to function
    // pointers.
    static const int sz[2] = {4, 5};
    // prepare brings a fresh container into the state in which action must be refused, and isn't
    // itself expected to throw.
    struct Case {
        const char* name;
        void (*prepare)(NBcont&);
        void (*action)(NBcont&);
        const char* text;
    };
    const Case cases[] = {
        {"size before width", [](NBcont&) {}, [](NBcont& c) { c.initSetImgSz(sz); },
         "Unsupported action: trying to init imgSz before bandwidth"},
        {"setImgSz before width", [](NBcont&) {}, [](NBcont& c) { c.setImgSz(sz); },
         "Unsupported action: trying to init imgSz before bandwidth"},
        {"second setImgSz",
         [](NBcont& c) {
             c.setBW(2);
             c.setImgSz(sz);
         },
         [](NBcont& c) { c.setImgSz(sz); }, "Unsupported action: trying to reset imgSz"},
        {"second setBW", [](NBcont& c) { c.setBW(2); }, [](NBcont& c) { c.setBW(3); },
         "Unsupported action: trying to reset bw"},
        {"setPsi without grids", [](NBcont& c) { c.setBW(2); },
         [](NBcont& c) {
             // Local to the lambda because a capture would stop it from converting to a function
             // pointer.
             const double psi[1] = {1.0};
             c.setPsi(psi);
         },
         "ERROR: Trying to write to Psi before it's allocated"},
    };
    for (const Case& k : cases) {
        NBcont c;
        k.prepare(c);
        // The snapshot is taken after prepare, so the checks below compare the states just before
        // and just after the refused call.
        const int bwBefore = c.bw;
        const double* psiBefore = c.Psi;
        const int rowsBefore = c.imgSz[0];
        const std::vector<int> headLocsBefore = c.headLocs;
        EXPECT_EQ(thrownBy(k.action, c), k.text) << k.name;
        EXPECT_EQ(c.bw, bwBefore) << k.name;
        // Compares the pointer, so in the "second setImgSz" case the grid already there must not
        // be replaced.
        EXPECT_EQ(c.Psi, psiBefore) << k.name;
        EXPECT_EQ(c.imgSz[0], rowsBefore) << k.name;
        EXPECT_EQ(c.headLocs, headLocsBefore) << k.name;
    }
}

TEST(ContainerFailures, AllocationFailurePrintsLineThenThrowsWithNewline)
{
    struct Case {
        int failingAllocation;  // 1: Psi, 2: locNB
        const char* text;
    };
    const Case cases[] = {
        {1, "ERROR: Problem allocating Psi in initSetImgSz\n"},
        {2, "ERROR: Problem allocating locNB in initSetImgSz\n"},
    };
    static const int sz[2] = {6, 7};
    for (const Case& k : cases) {
        NBcont c(1);
        testing::internal::CaptureStdout();
        // Armed just before the call and disarmed right after it, so that allocations elsewhere in
        // the test aren't counted.
        nothrowArrayAllocationsBeforeFailure = k.failingAllocation;
        const std::string thrown = thrownBy([](NBcont& c) { c.initSetImgSz(sz); }, c);
        nothrowArrayAllocationsBeforeFailure = -1;
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(thrown, k.text);
        // puts adds the newline that was held back: the line appears once.
        EXPECT_EQ(printed, k.text);
        // The size stays set although the allocation failed, so a non-zero imgSz doesn't prove
        // that the grids exist.
        EXPECT_EQ(c.imgSz[0], 6);
        EXPECT_EQ(c.imgSz[1], 7);
        // Neither grid is kept, so the container can still be released or sized again.
        EXPECT_EQ(c.Psi, nullptr);
        EXPECT_EQ(c.locNB, nullptr);
        // Must succeed even though imgSz is already 6 x 7, so the refusal to reset the size can't
        // rest on imgSz alone.
        c.setImgSz(sz);
        EXPECT_NE(c.Psi, nullptr);
    }
}

TEST(ContainerFailures, ConstructorPassesAllocationFailureOn)
{
    const int sz[2] = {6, 7};
    testing::internal::CaptureStdout();
    // The second allocation is locNB, so Psi has already been obtained when the constructor fails.
    nothrowArrayAllocationsBeforeFailure = 2;
    const char* thrown = nullptr;
    try {
        NBcont c(1, sz);
    } catch (const char* text) {
        // The pointer is read after the container's scope has ended, so the text must not live
        // inside the container.
        thrown = text;
    }
    nothrowArrayAllocationsBeforeFailure = -1;
    // Ends the capture begun above. The printed line is dropped, as the previous test already
    // checks it.
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(thrown, "ERROR: Problem allocating locNB in initSetImgSz\n");
}

TEST(ContainerFailures, GridTooLargeForIntIndicesFailsAsAllocation)
{
    // 65536 * 65536 = 2^32 pixels, more than an int can number. Cut to 32 bits the product would
    // be 0, and a tiny grid might be allocated without complaint.
    const int sz[2] = {1 << 16, 1 << 16};
    NBcont c(1);
    testing::internal::CaptureStdout();
    const char* thrown = nullptr;
    try {
        // The failure counter isn't armed here, so the refusal has to come from the size itself.
        c.initSetImgSz(sz);
    } catch (const char* text) {
        thrown = text;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(thrown, "ERROR: Problem allocating Psi in initSetImgSz\n");
    EXPECT_EQ(c.Psi, nullptr);
}

}  // namespace
