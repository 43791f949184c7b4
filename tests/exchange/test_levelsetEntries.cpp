// The entries of frontStep and bandRefresh through the stand-in host: syntax lines,
// refusals through the module's own path, results, and failures handed to the host.
#include "bandStructures.h"
#include "entryCall.h"
#include "hostTest.h"
#include "moduleEntries.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace testsupport;

namespace {

// Follows a refusal by frontStep, with no newline after it. bandRefresh refuses without it.
const char* const frontStepPrompt = "Enter character and press enter to continue: ";
// A refusal prints this, then the thrown text, then a newline.
const char* const inputProblem = "Problem with input structure.  Exception: ";

// One speed per curve point, counted by the rows of curvePts, so the band must hold its points as
// K x 2.
std::vector<double> constantSpeeds(const mxArray* band, double value)
{
    return std::vector<double>(mxGetM(field(band, "curvePts")), value);
}

// The caller owns the result in the returned call and has to destroy it; the inputs stay with the
// test.
EntryCall frontStep(const mxArray* band, const mxArray* perturbation)
{
    return callEntry(frontStepEntry, {band, perturbation});
}

EntryCall bandRefresh(const mxArray* band)
{
    return callEntry(bandRefreshEntry, {band});
}

// The shape of the result after a refusal, a 0x0 double. A null result gives false without
// reaching the mx functions, so a call that assigned nothing is told apart from a refusal.
bool isEmptyDouble(const mxArray* a)
{
    return a && mxIsDouble(a) && mxGetM(a) == 0 && mxGetN(a) == 0;
}

class Entries : public HostTest {};

// The count of inputs must be checked before any input is looked at: frontStep gets one null
// pointer here, and bandRefresh gets a null array of inputs. The syntax line goes to the host's
// console, while standard output stays empty.
TEST_F(Entries, TooFewInputsPrintTheSyntaxLineOnlyAndAssignNothing)
{
    mxArray* result = nullptr;
    const mxArray* one[1] = {nullptr};
    std::string printed = standardOutputOf([&] { frontStepEntry(1, &result, 1, one); });
    EXPECT_EQ(standin::consoleText(), "Syntax: NBstruct = frontStep(prevNBstruct,perturbation);\n");
    EXPECT_EQ(printed, "");
    EXPECT_EQ(result, nullptr);
    // Without this the second comparison would also see frontStep's line.
    standin::clearConsole();
    printed = standardOutputOf([&] { bandRefreshEntry(0, &result, 0, nullptr); });
    EXPECT_EQ(standin::consoleText(), "Syntax: NBstruct = bandRefresh(prevNBstruct);\n");
    EXPECT_EQ(printed, "");
    EXPECT_EQ(result, nullptr);
}

TEST_F(Entries, FrontStepReturnsTheFullFormAndGrowsTheBodyForPositiveSpeed)
{
    mxArray* band = diskBand(24, 24, 6.0, 3);
    mxArray* speeds = doubleMatrix(constantSpeeds(band, 1.0), 1, mxGetM(field(band, "curvePts")));
    const mxArray* inputs[3] = {band, speeds, speeds};  // a third input is ignored
    mxArray* result = nullptr;
    // The entry is called with zero requested outputs and must still assign the first one, as
    // MATLAB allows so that the value can go to ans.
    const std::string printed = standardOutputOf([&] { frontStepEntry(0, &result, 3, inputs); });
    EXPECT_EQ(printed, "");
    ASSERT_NE(result, nullptr);
    // Eleven fields is the full form, dt included.
    EXPECT_EQ(mxGetNumberOfFields(result), 11);
    const std::vector<double> before = doubleValues(field(band, "Psi")),
                              after = doubleValues(field(result, "Psi"));
    const std::vector<int> changed = int32Values(field(result, "changedInd"));
    EXPECT_FALSE(changed.empty());
    // changedInd must list exactly the pixels that changed sides, as zero-based positions in Psi.
    // Zero counts as inside: a pixel going from 0.4 to 0 is listed, one going from 0 to -0.1 is
    // not.
    for (std::size_t k = 0; k < before.size(); ++k) {
        const bool listed = std::find(changed.begin(), changed.end(), static_cast<int>(k)) != changed.end();
        EXPECT_EQ(listed, (before[k] > 0) != (after[k] > 0)) << "pixel " << k;
        EXPECT_FALSE(before[k] <= 0 && after[k] > 0) << "a positive speed only grows the body, pixel " << k;
    }
    // The curve points pass through; the result reads back as a band.
    EXPECT_EQ(doubleValues(field(result, "curvePts")), doubleValues(field(band, "curvePts")));
    // Nothing catches here, so a result that the container refuses ends the test with a failure.
    mxNBcont readBack(result);
    mxDestroyArray(result);
    mxDestroyArray(speeds);
    mxDestroyArray(band);
}

// For the first row 2 * 1 / 1e-310 is 2e310, and for the second 2e10 / 1e-299 is 2e309; both lie
// above the largest double, about 1.8e308.
TEST_F(Entries, TinySpeedsStillGiveAFiniteStepThatTheNextCallTakes)
{
    // 2*dt / Fmax overflows for these speeds; the step must stay finite and move by 2*dt.
    const struct {
        double speed, dt;
    } cases[] = {{1e-310, 1.0}, {1e-299, 1e10}};
    for (const auto& c : cases) {
        mxArray* band = diskBand(24, 24, 6.0, 3, 0.0, c.dt);
        mxArray* speeds = doubleMatrix(constantSpeeds(band, c.speed), mxGetM(field(band, "curvePts")), 1);
        const EntryCall call = frontStep(band, speeds);
        ASSERT_NE(call.result, nullptr) << c.speed;
        // A refusal also returns an array, an empty double, so a non-null result alone does not
        // show that the step was made.
        ASSERT_TRUE(mxIsStruct(call.result)) << call.printed;
        const std::vector<double> before = doubleValues(field(band, "Psi"));
        const std::vector<double> after = doubleValues(field(call.result, "Psi"));
        for (double v : after) ASSERT_TRUE(std::isfinite(v)) << c.speed;
        const std::vector<double> moved = doubleValues(field(call.result, "pertExt"));
        double largest = 0.0;
        for (double m : moved) largest = std::max(largest, std::fabs(m));
        // The comparison is exact: the largest magnitude must be 2 for the first row and 2e10 for
        // the second.
        EXPECT_EQ(2.0 * c.dt, largest) << c.speed;
        // The output goes straight back in as input, which shows that its dt and fields are
        // acceptable to the next call.
        const EntryCall next = frontStep(call.result, speeds);
        EXPECT_TRUE(next.result && mxIsStruct(next.result)) << next.printed;
        mxDestroyArray(next.result);
        mxDestroyArray(call.result);
        mxDestroyArray(speeds);
        mxDestroyArray(band);
    }
}

// Ten fields come back for both input forms, so a dt in the input is dropped. pertExt and curvePts
// pass through with their values unchanged.
TEST_F(Entries, BandRefreshAcceptsEitherFormAndReturnsTheFormWithoutDt)
{
    for (NBstructForm form : {NBstructForm::full, NBstructForm::withoutDt}) {
        mxArray* band = diskBand(16, 16, 4.0, 2, 0.0, 0.5, form);
        setField(band, "pertExt", doubleMatrix({9.0, 8.0}, 2, 1));
        const EntryCall call = bandRefresh(band);
        EXPECT_EQ(call.printed, "");
        ASSERT_NE(call.result, nullptr);
        EXPECT_EQ(mxGetNumberOfFields(call.result), 10);
        EXPECT_EQ(mxGetField(call.result, 0, "dt"), nullptr);
        EXPECT_EQ(doubleValues(field(call.result, "pertExt")), (std::vector<double>{9.0, 8.0}));
        EXPECT_EQ(doubleValues(field(call.result, "curvePts")), doubleValues(field(band, "curvePts")));
        EXPECT_EQ(int32Values(field(call.result, "headLocs")), int32Values(field(band, "headLocs")))
            << "the zero level set did not move";
        mxDestroyArray(call.result);
        mxDestroyArray(band);
    }
}

// One band is changed step by step, so the order counts: refreshed is made while band still has
// alpha, and alpha is removed from band afterwards.
TEST_F(Entries, RefusedStructuresGoThroughTheModulesOwnPath)
{
    mxArray* band = diskBand(16, 16, 4.0, 2);
    mxArray* refreshed = bandRefresh(band).result;
    mxArray* speeds =
        doubleMatrix(constantSpeeds(band, 1.0), static_cast<mwSize>(mxGetM(field(band, "curvePts"))), 1);

    // bandRefresh's output lacks dt: frontStep refuses it, with the pause.
    EntryCall call = frontStep(refreshed, speeds);
    EXPECT_EQ(call.printed, std::string(inputProblem) + "dt does not exist\n" + frontStepPrompt);
    EXPECT_TRUE(isEmptyDouble(call.result));
    mxDestroyArray(call.result);

    // bandRefresh refuses without a pause.
    removeField(band, "alpha");
    call = bandRefresh(band);
    EXPECT_EQ(call.printed, std::string(inputProblem) + "alpha does not exist\n");
    EXPECT_TRUE(isEmptyDouble(call.result));
    mxDestroyArray(call.result);

    // With dt added, the negative alpha set next is the only reason left for a refusal.
    setField(refreshed, "dt", mxCreateDoubleScalar(0.5));
    setField(refreshed, "alpha", mxCreateDoubleScalar(-1.0));
    call = frontStep(refreshed, speeds);
    EXPECT_EQ(call.printed,
              std::string(inputProblem) + "ERROR: trying to set a negative alpha\n" + frontStepPrompt);
    mxDestroyArray(call.result);

    mxDestroyArray(speeds);
    mxDestroyArray(refreshed);
    mxDestroyArray(band);
}

// Each refused row breaks one requirement: class, realness, full storage, count or finite values.
// Shape is not among them, since a row of K + 1 values is accepted.
TEST_F(Entries, FrontStepRefusesPerturbationsItCannotReadBeforeChangingAnything)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    mxArray* band = diskBand(16, 16, 4.0, 2);
    const std::vector<double> psiBefore = doubleValues(field(band, "Psi"));
    const std::size_t K = mxGetM(field(band, "curvePts"));
    std::vector<double> withNaN(K, 1.0);
    // The NaN sits at the last curve point, so a check that stops early would miss it.
    withNaN[K - 1] = nan;
    std::vector<double> longerWithNaN(K, 1.0);
    longerWithNaN.push_back(nan);  // past the curve points: never read
    const struct {
        const char* why;
        mxArray* perturbation;
        const char* text;  // "" when accepted
    } cases[] = {
        {"int32", int32Column(std::vector<int>(K, 1)),
         "perturbation must be a real double array with one value per curve point"},
        {"complex", mxCreateDoubleMatrix(static_cast<mwSize>(K), 1, mxCOMPLEX),
         "perturbation must be a real double array with one value per curve point"},
        {"sparse", mxCreateSparse(static_cast<mwSize>(K), 1, 1, mxREAL),
         "perturbation must be a real double array with one value per curve point"},
        {"one value short", doubleMatrix(std::vector<double>(K - 1, 1.0), 1, static_cast<mwSize>(K - 1)),
         "perturbation must be a real double array with one value per curve point"},
        {"a NaN speed", doubleMatrix(withNaN, static_cast<mwSize>(K), 1),
         "perturbation must hold finite values"},
        {"any shape, extra values unread", doubleMatrix(longerWithNaN, 1, static_cast<mwSize>(K + 1)), ""},
    };
    for (const auto& c : cases) {
        const EntryCall call = frontStep(band, c.perturbation);
        // Tests the first character: an empty text marks a row that must be accepted.
        if (*c.text) {
            EXPECT_EQ(call.printed, std::string(inputProblem) + c.text + "\n" + frontStepPrompt) << c.why;
            EXPECT_TRUE(isEmptyDouble(call.result)) << c.why;
        } else {
            EXPECT_EQ(call.printed, "") << c.why;
            EXPECT_EQ(mxGetNumberOfFields(call.result), 11) << c.why;
        }
        EXPECT_EQ(doubleValues(field(band, "Psi")), psiBefore) << "the input is never changed: " << c.why;
        mxDestroyArray(call.result);
        // The table's arrays belong to the test and are freed row by row, after the call that used
        // them.
        mxDestroyArray(c.perturbation);
    }
    mxDestroyArray(band);
}

TEST_F(Entries, LayerZeroWithoutCurvePointsIsRefusedByFrontStepOnly)
{
    mxArray* band = diskBand(16, 16, 4.0, 2);
    setField(band, "curvePts", mxCreateDoubleMatrix(0, 2, mxREAL));
    // Zero speeds match zero curve points, so the count of the perturbation is in order and the
    // refusal comes from the band itself.
    mxArray* speeds = mxCreateDoubleMatrix(0, 0, mxREAL);
    EntryCall call = frontStep(band, speeds);
    EXPECT_EQ(call.printed, std::string(inputProblem) +
                                "curvePts must not be empty while layer 0 holds pixels\n" + frontStepPrompt);
    mxDestroyArray(call.result);
    call = bandRefresh(band);
    EXPECT_EQ(call.printed, "");
    EXPECT_EQ(mxGetN(field(call.result, "curvePts")), 2u);
    mxDestroyArray(call.result);
    mxDestroyArray(speeds);
    mxDestroyArray(band);
}

// The counterpart of the test above: with no pixels in layer 0, missing curve points are no reason
// to refuse. The step then leaves Psi as it was and lists no changed pixel.
TEST_F(Entries, EmptyBandStepsWithoutCurvePoints)
{
    mxArray* band = emptyBand(2);
    mxArray* speeds = mxCreateDoubleMatrix(0, 0, mxREAL);
    const EntryCall call = frontStep(band, speeds);
    EXPECT_EQ(call.printed, "");
    ASSERT_NE(call.result, nullptr);
    EXPECT_EQ(doubleValues(field(call.result, "Psi")), doubleValues(field(band, "Psi")));
    EXPECT_TRUE(mxIsEmpty(field(call.result, "changedInd")));
    mxDestroyArray(call.result);
    mxDestroyArray(speeds);
    mxDestroyArray(band);
}

// Two paths are told apart. A failure while writing the result becomes a host error and leaves the
// result null; a failure while reading is reported as a problem with the input and returns an
// empty double.
TEST_F(Entries, FailuresAfterReadingReachTheHostAsErrorsWithoutLeaks)
{
    // Reading takes two mxMalloc blocks (the grids); the third is the output indices.
    mxArray* band = diskBand(16, 16, 4.0, 2);
    mxArray* speeds =
        doubleMatrix(constantSpeeds(band, 1.0), static_cast<mwSize>(mxGetM(field(band, "curvePts"))), 1);
    // Taken while band and speeds are alive, so returning to this number means the failed call
    // gave back everything it took.
    const std::size_t inputs = standin::liveAllocations();
    const char* const text = "ERROR: Problem allocating indices in convertCpp2Mex\n";

    standin::failMallocAfter(3);
    EntryCall call = frontStep(band, speeds);
    EXPECT_EQ(call.hostErrorId, "lsgrav:frontStep:engine");
    EXPECT_EQ(call.hostErrorText, text);
    EXPECT_EQ(call.printed, "ERROR: Problem allocating indices in convertCpp2Mex\n");
    EXPECT_EQ(call.result, nullptr);
    EXPECT_EQ(standin::liveAllocations(), inputs);

    // Armed anew for each call, so that counting starts with that call's first allocation.
    standin::failMallocAfter(3);
    call = bandRefresh(band);
    EXPECT_EQ(call.hostErrorId, "lsgrav:bandRefresh:engine");
    EXPECT_EQ(call.hostErrorText, text);
    EXPECT_EQ(call.result, nullptr);
    EXPECT_EQ(standin::liveAllocations(), inputs);

    // A failed grid allocation is a construction text: the module's own path.
    standin::failMallocAfter(1);
    call = bandRefresh(band);
    // The text appears twice: once printed where the allocation failed and once in the module's
    // own line. It ends with a newline and the module adds another, hence the two at the end.
    EXPECT_EQ(call.printed, "ERROR: Problem allocating Psi in convertMex2Cpp\n" + std::string(inputProblem) +
                                "ERROR: Problem allocating Psi in convertMex2Cpp\n\n");
    EXPECT_TRUE(isEmptyDouble(call.result));
    mxDestroyArray(call.result);

    mxDestroyArray(speeds);
    mxDestroyArray(band);
}

}  // namespace
