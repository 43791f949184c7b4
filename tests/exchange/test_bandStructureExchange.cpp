// Reading and writing band structures: both forms, shapes of the fields, round trips,
// the fresh constructor and the texts of missing fields and failed allocations.
#include "bandStructures.h"
#include "entryCall.h"
#include "hostTest.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace testsupport;

namespace {

// The text a reading throws, or "" when the structure is accepted.
std::string readingRefusal(const mxArray* s, NBstructForm form = NBstructForm::full)
{
    // The container is built only for the exception its constructor may throw, and it is gone
    // again at the end of the try block. Only a thrown const char* is turned into a string. An
    // exception of another type leaves this helper and fails the calling test.
    try {
        mxNBcont band(s, form);
    } catch (const char* text) {
        return text;
    }
    return "";
}

// The order matters as much as the names. WritesBothFormsInTableOrder compares it with the order
// of the written fields, and MissingFieldsAreNamedInLookupOrder uses it as the order in which a
// reading looks fields up.
const std::vector<std::string> fullFormFields = {"bw",       "alpha",     "dt",      "headLocs",
                                                 "indices",  "velExtInd", "pertExt", "changedInd",
                                                 "curvePts", "Psi",       "locNB"};
// The same sequence with dt taken out; a field added to one list normally belongs in the other at
// the matching place.
const std::vector<std::string> withoutDtFields = {"bw",      "alpha",      "headLocs", "indices", "velExtInd",
                                                  "pertExt", "changedInd", "curvePts", "Psi",     "locNB"};

class Exchange : public HostTest {};

// Comparing whole vectors checks names, count and order at once, so a swapped pair of fields fails
// too.
TEST_F(Exchange, WritesBothFormsInTableOrder)
{
    mxArray* full = diskBand(12, 10, 3.0, 2);
    mxArray* withoutDt = diskBand(12, 10, 3.0, 2, 0.0, 0.5, NBstructForm::withoutDt);
    EXPECT_EQ(fieldNames(full), fullFormFields);
    EXPECT_EQ(fieldNames(withoutDt), withoutDtFields);
    EXPECT_EQ(mxGetClassID(field(full, "headLocs")), mxINT32_CLASS);
    EXPECT_EQ(mxGetClassID(field(full, "locNB")), mxINT32_CLASS);
    // The grid is 12 x 10 and not square, so exchanged rows and columns would show here.
    EXPECT_EQ(mxGetM(field(full, "Psi")), 12u);
    EXPECT_EQ(mxGetN(field(full, "Psi")), 10u);
    EXPECT_EQ(mxGetN(field(full, "curvePts")), 2u);
    mxDestroyArray(full);
    mxDestroyArray(withoutDt);
}

TEST_F(Exchange, RoundsBandWidthHalfUpTowardZero)
{
    const struct {
        double given;
        int read;
    } cases[] = {{2.5, 3}, {2.49, 2}, {3.0, 3}, {-0.7, 0}, {-0.5, 0}, {0.4, 0}};
    mxArray* s = emptyBand(4);  // every layer empty, so any bw up to 4 is a valid band
    for (const auto& c : cases) {
        setField(s, "bw", mxCreateDoubleScalar(c.given));
        mxNBcont band(s);
        EXPECT_EQ(band.bw, c.read) << "bw given as " << c.given;
        // A band of width bw has bw + 2 layer starts, so 2.5, read as 3, must give 5 entries
        // although the structure was made for width 4.
        EXPECT_EQ(band.headLocs.size(), static_cast<std::size_t>(c.read) + 2);
    }
    setField(s, "bw", int32Column({2}));  // any real numeric class is a scalar
    EXPECT_EQ(mxNBcont(s).bw, 2);
    mxDestroyArray(s);
}

// Reads a structure, writes it and reads the result again, so both containers and both structures
// are alive during the comparisons. The values 0.25 and 0.125 are exact in binary, which lets
// EXPECT_EQ compare doubles without a tolerance.
TEST_F(Exchange, RoundTripKeepsEveryField)
{
    mxArray* s = diskBand(14, 11, 4.0, 3, 0.25, 0.125);
    setField(s, "pertExt", doubleMatrix({1.5, -2.0, 3.25}, 3, 1));
    mxNBcont first(s);
    mxArray* written = first.convertCpp2Mex();
    mxNBcont second(written);
    EXPECT_EQ(second.bw, 3);
    EXPECT_EQ(second.alpha, 0.25);
    EXPECT_EQ(second.dt, 0.125);
    EXPECT_EQ(second.headLocs, first.headLocs);
    EXPECT_EQ(second.indices, first.indices);
    EXPECT_EQ(second.velExtInd, first.velExtInd);
    EXPECT_EQ(second.pertExt, (std::vector<double>{1.5, -2.0, 3.25}));
    EXPECT_EQ(second.curveRow, first.curveRow);
    EXPECT_EQ(second.curveCol, first.curveCol);
    // Psi and locNB are raw pointers, so the 14 x 11 = 154 values are copied into vectors;
    // comparing the pointers themselves would compare addresses.
    EXPECT_EQ(std::vector<double>(second.Psi, second.Psi + 154),
              std::vector<double>(first.Psi, first.Psi + 154));
    EXPECT_EQ(std::vector<int>(second.locNB, second.locNB + 154),
              std::vector<int>(first.locNB, first.locNB + 154));
    // These two are working lists that a reading leaves empty. For bandDist only the reserved room
    // is checked, at least twice the number of band pixels.
    EXPECT_TRUE(second.changedInd.empty());
    EXPECT_TRUE(second.bandDist.empty());
    EXPECT_GE(second.bandDist.capacity(), 2 * second.indices.size());
    EXPECT_TRUE(mxIsEmpty(field(written, "changedInd")));
    // The output grids are the container's own buffers, not copies.
    EXPECT_EQ(mxGetPr(field(written, "Psi")), first.Psi);
    EXPECT_EQ(mxGetData(field(written, "locNB")), static_cast<void*>(first.locNB));
    // Destroying the written structure frees the grids that first.Psi and first.locNB still point
    // to, so every look at them has to come before this line.
    mxDestroyArray(written);
    mxDestroyArray(s);
}

TEST_F(Exchange, ReadsVectorsAsRowsOrColumns)
{
    mxArray* s = diskBand(12, 12, 3.0, 1);
    const std::vector<int> indices = int32Values(field(s, "indices"));
    const std::vector<int> velExtInd = int32Values(field(s, "velExtInd"));
    const std::vector<double> curve = doubleValues(field(s, "curvePts"));
    // curvePts stores two values per point, so K points give 2 * K values.
    const mwSize n = static_cast<mwSize>(indices.size()), K = static_cast<mwSize>(curve.size() / 2);

    setField(s, "indices", int32Matrix(indices, 1, n));
    // Three surplus entries are added behind the real ones. The reading must take just as many
    // parents as there are indices and drop the 7s.
    std::vector<int> longerParents = velExtInd;
    longerParents.insert(longerParents.end(), {7, 7, 7});
    setField(s, "velExtInd", int32Matrix(longerParents, 1, n + 3));
    setField(s, "pertExt", doubleMatrix({1, 2, 3, 4}, 1, 4));
    // 2 x K: the first K stored values are rows, the next K columns, as in K x 2.
    setField(s, "curvePts", doubleMatrix(curve, 2, K));
    mxNBcont band(s);
    EXPECT_EQ(band.indices, indices);
    EXPECT_EQ(band.velExtInd, velExtInd);
    EXPECT_EQ(band.pertExt, (std::vector<double>{1, 2, 3, 4}));
    // An assertion rather than an expectation, because the next lines index the vectors and must
    // not run with a wrong size.
    ASSERT_EQ(band.curveRow.size(), static_cast<std::size_t>(K));
    // Point 1 is checked because it tells the layouts apart. If the 2 x K array were read as row
    // and column pairs, its row would come from curve[2] and its column from curve[3].
    EXPECT_EQ(band.curveRow[1], curve[1]);
    EXPECT_EQ(band.curveCol[1], curve[K + 1]);
    mxDestroyArray(s);
}

// The layer starts decide the lengths in both directions: bw = 2 makes the reading take 4 of the 6
// headLocs entries, and a last start of 0 makes the writing put out no indices, whatever the
// vectors hold.
TEST_F(Exchange, ReadsOnlyWhatTheBandNeedsAndWritesOnlyTheBand)
{
    mxArray* s = emptyBand(2);
    setField(s, "headLocs", int32Column({0, 0, 0, 0, 99, 99}));  // longer than bw+2
    mxNBcont band(s);
    EXPECT_EQ(band.headLocs, (std::vector<int>{0, 0, 0, 0}));
    band.indices.assign({5, 6, 7});  // longer than the band (nB = 0)
    band.velExtInd.assign({1, 2, 3});
    mxArray* out = band.convertCpp2Mex();
    EXPECT_EQ(mxGetM(field(out, "indices")), 0u);
    EXPECT_EQ(mxGetN(field(out, "indices")), 1u);
    EXPECT_EQ(mxGetM(field(out, "velExtInd")), 0u);
    mxDestroyArray(out);
    mxDestroyArray(s);
}

TEST_F(Exchange, EmptyListsStayEmptyAndComeOutWithTheirEmptyShapes)
{
    // Both rows must lead to the same output shapes: a 1x0 pertExt comes out as 0x0, and a 0x0
    // curvePts comes out as 0x2.
    const struct {
        const char* why;
        mwSize pertRows, pertCols, curveRows, curveCols;
    } cases[] = {{"0x0 pertExt and curvePts", 0, 0, 0, 0}, {"1x0 pertExt, 0x2 curvePts", 1, 0, 0, 2}};
    for (const auto& c : cases) {
        mxArray* s = emptyBand(1);
        setField(s, "pertExt", mxCreateDoubleMatrix(c.pertRows, c.pertCols, mxREAL));
        setField(s, "curvePts", mxCreateDoubleMatrix(c.curveRows, c.curveCols, mxREAL));
        // A char array would not pass as an index list, so accepting this structure shows that the
        // field's content plays no part.
        setField(s, "changedInd", mxCreateString("never read"));
        mxNBcont band(s);
        EXPECT_TRUE(band.pertExt.empty()) << c.why;
        EXPECT_TRUE(band.curveRow.empty() && band.curveCol.empty()) << c.why;
        mxArray* out = band.convertCpp2Mex();
        const mxArray* pertExt = field(out, "pertExt");
        const mxArray* changed = field(out, "changedInd");
        EXPECT_TRUE(mxIsDouble(pertExt) && mxGetM(pertExt) == 0 && mxGetN(pertExt) == 0) << c.why;
        EXPECT_TRUE(mxIsInt32(changed) && mxGetM(changed) == 0 && mxGetN(changed) == 0) << c.why;
        EXPECT_EQ(mxGetM(field(out, "curvePts")), 0u);
        EXPECT_EQ(mxGetN(field(out, "curvePts")), 2u);
        mxDestroyArray(out);
        mxDestroyArray(s);
    }
}

TEST_F(Exchange, FormWithoutDtNeitherNeedsNorReadsDt)
{
    mxArray* s = diskBand(10, 10, 3.0, 1, 0.0, 0.25);
    mxNBcont ignoring(s, NBstructForm::withoutDt);
    // The structure holds 0.25, so 0.5 can only be the container's own starting value, the same
    // one the fresh constructor leaves.
    EXPECT_EQ(ignoring.dt, 0.5) << "a dt field is kept unread";
    removeField(s, "dt");
    EXPECT_EQ(readingRefusal(s, NBstructForm::withoutDt), "");
    EXPECT_EQ(readingRefusal(s, NBstructForm::full), "dt does not exist");
    mxDestroyArray(s);
}

// For f = 2, dt and every field after it are removed and the text must name dt. The last part
// removes Psi before alpha, yet alpha is named, because the lookup order counts and not the order
// of removal.
TEST_F(Exchange, MissingFieldsAreNamedInLookupOrder)
{
    for (std::size_t f = 0; f < fullFormFields.size(); ++f) {
        mxArray* s = diskBand(8, 8, 2.0, 1);
        // Removing this field and every later one names this one: it is looked up first.
        for (std::size_t later = f; later < fullFormFields.size(); ++later)
            removeField(s, fullFormFields[later].c_str());
        EXPECT_EQ(readingRefusal(s), fullFormFields[f] + " does not exist");
        mxDestroyArray(s);
    }
    mxArray* s = diskBand(8, 8, 2.0, 1);
    removeField(s, "Psi");
    removeField(s, "alpha");
    EXPECT_EQ(readingRefusal(s), "alpha does not exist");
    mxDestroyArray(s);
}

// NaN compares false with every number, so a plain test for value < 0 would let it through. The
// NaN rows hold the setters to a check that refuses it with the same text as a negative value.
TEST_F(Exchange, SetterTextsRefuseNegativeOrNaNScalars)
{
    const struct {
        const char* name;
        double value;
        const char* text;
    } cases[] = {
        {"alpha", -1.0, "ERROR: trying to set a negative alpha"},
        {"alpha", std::nan(""), "ERROR: trying to set a negative alpha"},
        {"dt", -0.1, "ERROR: trying to set a negative dt"},
        {"dt", std::nan(""), "ERROR: trying to set a negative dt"},
    };
    for (const auto& c : cases) {
        // A new band for each row keeps the tested scalar the only bad one.
        mxArray* s = diskBand(8, 8, 2.0, 1);
        setField(s, c.name, mxCreateDoubleScalar(c.value));
        EXPECT_EQ(readingRefusal(s), c.text) << c.name << " = " << c.value;
        mxDestroyArray(s);
    }
}

// Unlike a reading, this constructor takes a negative alpha as given. Capacities are checked as
// lower bounds, since reserve may provide more than was asked for.
TEST_F(Exchange, FreshConstructorTakesHostGridsAndKeepsAlphaUnchecked)
{
    const int imgSz[2] = {100, 50};
    mxNBcont band(2, imgSz, -0.5);
    EXPECT_EQ(band.bw, 2);
    EXPECT_EQ(band.imgSz[0], 100);
    EXPECT_EQ(band.imgSz[1], 50);
    EXPECT_EQ(band.alpha, -0.5);
    EXPECT_EQ(band.dt, 0.5);
    EXPECT_EQ(band.headLocs, std::vector<int>{0});
    EXPECT_GE(band.indices.capacity(), 1800u);
    EXPECT_GE(band.bandDist.capacity(), 1800u);
    EXPECT_GE(band.velExtInd.capacity(), 1800u);
    // 100 x 50 = 5000 pixels, so this covers the whole grid: every entry of locNB starts as -1.
    EXPECT_EQ(std::count(band.locNB, band.locNB + 5000, -1), 5000);
    EXPECT_EQ(standin::liveBlocks(), 2u) << "both grids come from mxMalloc";
}

// ---- allocation failures: the k-th mxMalloc of the operation fails ----

struct AllocationCase {
    // Picks the operation by comparison in the test body: "reading", "fresh" or "writing". Any
    // other word runs nothing, and the comparison of the thrown text then fails.
    const char* where;
    // Counted from 1, starting when the failure is armed just before the operation.
    int failingMalloc;
    const char* text;  // thrown; printed without its "\n" as one line
};

// WithParamInterface adds the parameter to an existing fixture; TestWithParam would bring in a
// second testing::Test base beside HostTest.
class AllocationFailure : public HostTest, public testing::WithParamInterface<AllocationCase> {};

TEST_P(AllocationFailure, PrintsTheLineThrowsTheTextAndLeaksNothing)
{
    const AllocationCase& c = GetParam();
    mxArray* s = diskBand(10, 9, 3.0, 2);
    setField(s, "pertExt", doubleMatrix({1.0, 2.0}, 2, 1));
    const std::string where = c.where;
    std::unique_ptr<mxNBcont> band;
    // The container for a write is read before the count and the arming, so its grids belong to
    // the baseline and its own allocations do not use up failingMalloc.
    if (where == "writing") {
        band = std::make_unique<mxNBcont>(s);
        band->changedInd.assign({4, 5});
    }
    const std::size_t before = standin::liveAllocations();
    std::string thrown;
    const std::string printed = standardOutputOf([&] {
        standin::failMallocAfter(c.failingMalloc);
        try {
            const int imgSz[2] = {20, 30};
            // The braces are needed: with parentheses, mxNBcont(s); would declare a new variable
            // named s instead of building a container from the array.
            if (where == "reading") mxNBcont{s};
            if (where == "fresh") mxNBcont(1, imgSz, 0.0);
            if (where == "writing") band->convertCpp2Mex();
        } catch (const char* text) {
            thrown = text;
        }
    });
    EXPECT_EQ(thrown, c.text);
    EXPECT_EQ(printed, c.text);  // puts adds back the newline that the printed line lacks
    EXPECT_EQ(standin::liveAllocations(), before) << "arrays or blocks of the failed step survive";
    if (band) {  // the failed write left the grids with the container: a second write takes them
        // Zero switches the failure off, so the second write can succeed.
        standin::failMallocAfter(0);
        mxArray* written = band->convertCpp2Mex();
        EXPECT_TRUE(std::equal(band->Psi, band->Psi + 90, mxGetPr(field(written, "Psi"))));
        EXPECT_EQ(static_cast<void*>(mxGetPr(field(written, "Psi"))), static_cast<void*>(band->Psi));
        // The container goes first and the structure afterwards. This order works only because a
        // successful write hands the grids over; if both still owned them, they would be freed
        // twice.
        band.reset();
        mxDestroyArray(written);
    }
    band.reset();
    mxDestroyArray(s);
}

// The numbers follow the order of allocation inside each operation, so moving an allocation means
// renumbering its rows. Writing has no row for Psi or locNB, because it passes on the existing
// grids.
INSTANTIATE_TEST_SUITE_P(
    Exchange, AllocationFailure,
    testing::Values(AllocationCase{"reading", 1, "ERROR: Problem allocating Psi in convertMex2Cpp\n"},
                    AllocationCase{"reading", 2, "ERROR: Problem allocating locNB in convertMex2Cpp\n"},
                    AllocationCase{"fresh", 1, "ERROR: Problem allocating Psi in mxNBcont constructor\n"},
                    AllocationCase{"fresh", 2, "ERROR: Problem allocating locNB in mxNBcont constructor\n"},
                    AllocationCase{"writing", 1, "ERROR: Problem allocating indices in convertCpp2Mex\n"},
                    AllocationCase{"writing", 2, "ERROR: Problem allocating velExtInd in convertCpp2Mex\n"},
                    AllocationCase{"writing", 3, "ERROR: Problem allocating pertExt in convertCpp2Mex\n"},
                    AllocationCase{"writing", 4,
                                   "ERROR: Problem allocating changedInd in convertCpp2Mex\n"}));

// The C standard lets malloc answer a zero-byte request with null. An empty band asks for zero
// bytes of indices first, and this null is treated like any failed allocation. The band is read
// before the switch is set, so only the write meets it.
TEST_F(Exchange, ZeroByteAnswerOfNullIsAFailureForAnEmptyBand)
{
    mxArray* s = emptyBand(1);
    mxNBcont band(s);
    standin::setZeroByteMallocFails(true);
    std::string thrown;
    // The returned output is dropped; capturing it just keeps the error line out of the test log.
    standardOutputOf([&] {
        try {
            band.convertCpp2Mex();
        } catch (const char* text) {
            thrown = text;
        }
    });
    EXPECT_EQ(thrown, "ERROR: Problem allocating indices in convertCpp2Mex\n");
    mxDestroyArray(s);
}

}  // namespace
