// The entries of fieldFromLevel and fieldDeltaBand through the stand-in host: each refused
// argument raises its identifier and text and leaves no result and no host storage
// behind; the accepted forms return N x 2 finite values.
#include "bandStructures.h"
#include "entryCall.h"
#include "hostTest.h"
#include "moduleEntries.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// At namespace scope, so the captureless lambdas in entryCases can use it.
const double nan = std::numeric_limits<double>::quiet_NaN();

// The arguments of both modules on a 4 x 5 grid, every pixel inside; each case replaces one.
struct GravityArguments {
    // Column-major storage, though with one repeated value only the 4 x 5 shape matters.
    mxArray* psi = doubleMatrix(std::vector<double>(20, -1.0), 4, 5);
    mxArray* rhos = doubleMatrix({0, 1}, 1, 2);
    // First and last row coordinate (0, 30), first and last column (0, 40), a level of 5, an
    // element the sums ignore, then first and last station (0, 40). With 4 rows, 5 columns and 5
    // stations the spacing is 10 throughout.
    mxArray* gridinfo = doubleMatrix({0, 30, 0, 40, 5, 0, 0, 40}, 1, 8);
    // One row per station and one column per component, matching the shape of the result.
    mxArray* prevValues = doubleMatrix(std::vector<double>(10, 0.0), 5, 2);
    // Zero-based linear indices into Psi; the valid range here is 0 to 19.
    mxArray* changedList = int32Matrix({0, 3}, 1, 2);
    mxArray* cacheRinv3 = doubleMatrix(std::vector<double>(20, 1.0), 4, 5);  // the 5 columns gridinfo reads

    // Frees whatever the fields hold at the end, replacements included. A call's result is not
    // among them and must be destroyed by the test.
    ~GravityArguments()
    {
        for (mxArray* a : {psi, rhos, gridinfo, prevValues, changedList, cacheRinv3}) mxDestroyArray(a);
    }
    // Takes the pointer by reference so that the field itself is redirected. The old array is
    // freed first and the struct takes ownership of the new one; without either step the storage
    // check after each case would fail.
    static void replace(mxArray*& argument, mxArray* value)
    {
        mxDestroyArray(argument);
        argument = value;
    }
};

mxArray* filled(mwSize m, mwSize n, double value)
{
    mxArray* array = mxCreateDoubleMatrix(m, n, mxREAL);
    std::fill_n(mxGetPr(array), m * n, value);
    return array;
}

// The parentheses matter: the vector gets one element equal to value, not value elements.
mxArray* int32Scalar(int value)
{
    return int32Column(std::vector<int>(1, value));
}

// Used with the shape the argument should have, so complexity is the only reason for refusal.
mxArray* complexMatrix(mwSize m, mwSize n)
{
    return mxCreateDoubleMatrix(m, n, mxCOMPLEX);
}

// Used with the shape the argument should have, so the numeric class is the only reason for
// refusal.
mxArray* singleMatrix(mwSize m, mwSize n)
{
    return mxCreateNumericMatrix(m, n, mxSINGLE_CLASS, mxREAL);
}

enum class Module { fieldFromLevel, fieldDeltaBand };

// One row of the table: which entry to call, how to alter the valid arguments, and the outcome to
// expect.
struct EntryCase {
    const char* what;
    Module module;
    // When false, cacheRinv3 is still created and freed but not passed to the entry.
    bool withCache;
    std::function<void(GravityArguments&)> change;
    const char* id;    ///< "" for an accepted call
    // For an accepted call this is empty, and searching for an empty string succeeds at position
    // 0, so the text check then passes by itself.
    const char* text;  ///< part of the refusal text
};

// Builds the positional argument list. fieldDeltaBand takes prevValues and changedList ahead of
// the three shared arguments, and the optional cache comes last for both entries. The inputs are
// borrowed: ownership stays with the GravityArguments object.
EntryCall callWith(const EntryCase& c, const GravityArguments& a)
{
    if (c.module == Module::fieldFromLevel) {
        std::vector<const mxArray*> inputs = {a.psi, a.rhos, a.gridinfo};
        if (c.withCache) inputs.push_back(a.cacheRinv3);
        return callEntry(fieldFromLevelEntry, inputs);
    }
    std::vector<const mxArray*> inputs = {a.prevValues, a.changedList, a.psi, a.rhos, a.gridinfo};
    if (c.withCache) inputs.push_back(a.cacheRinv3);
    return callEntry(fieldDeltaBandEntry, inputs);
}

using A = GravityArguments;
// Shared by both modules' refusals; only the identifier tells which module raised it.
const char* const psiText = "Psi must be a real double matrix with at least 2 rows and 2 columns";
const Module ffl = Module::fieldFromLevel, fdb = Module::fieldDeltaBand;

// The lambdas run inside the test, so no host array is created during static initialisation. The
// expected identifier names the module and the argument blamed, which need not be the one altered:
// moving the stations in gridinfo is reported against a cache that has become too narrow.
const std::vector<EntryCase> entryCases = {
    {"Psi one row", ffl, false, [](A& a) { A::replace(a.psi, filled(1, 3, -1)); },
     "lsgrav:fieldFromLevel:badPsi", psiText},
    {"Psi one column", ffl, false, [](A& a) { A::replace(a.psi, filled(3, 1, -1)); },
     "lsgrav:fieldFromLevel:badPsi", psiText},
    {"Psi empty", ffl, false, [](A& a) { A::replace(a.psi, mxCreateDoubleMatrix(0, 0, mxREAL)); },
     "lsgrav:fieldFromLevel:badPsi", psiText},
    {"Psi complex", ffl, false, [](A& a) { A::replace(a.psi, complexMatrix(4, 5)); },
     "lsgrav:fieldFromLevel:badPsi", psiText},
    {"Psi single", ffl, false, [](A& a) { A::replace(a.psi, singleMatrix(4, 5)); },
     "lsgrav:fieldFromLevel:badPsi", psiText},
    {"Psi sparse", ffl, false, [](A& a) { A::replace(a.psi, mxCreateSparse(4, 5, 1, mxREAL)); },
     "lsgrav:fieldFromLevel:badPsi", psiText},
    {"Psi logical", ffl, false, [](A& a) { A::replace(a.psi, mxCreateLogicalMatrix(4, 5)); },
     "lsgrav:fieldFromLevel:badPsi", psiText},
    {"Psi a cell", ffl, false, [](A& a) { A::replace(a.psi, mxCreateCellMatrix(4, 5)); },
     "lsgrav:fieldFromLevel:badPsi", psiText},
    {"rhos one value", ffl, false, [](A& a) { A::replace(a.rhos, mxCreateDoubleScalar(1)); },
     "lsgrav:fieldFromLevel:badRhos", "rhos must be a real double vector of at least 2 finite"},
    {"rhos NaN", ffl, false, [](A& a) { A::replace(a.rhos, filled(1, 2, nan)); },
     "lsgrav:fieldFromLevel:badRhos", "rhos must"},
    {"rhos int32", ffl, false,
     [](A& a) { A::replace(a.rhos, mxCreateNumericMatrix(1, 2, mxINT32_CLASS, mxREAL)); },
     "lsgrav:fieldFromLevel:badRhos", "rhos must"},
    {"gridinfo 7 values", ffl, false, [](A& a) { A::replace(a.gridinfo, filled(1, 7, 1)); },
     "lsgrav:fieldFromLevel:badGridinfo", "gridinfo must be a real double vector of at least 8 finite"},
    {"gridinfo NaN", ffl, false, [](A& a) { mxGetPr(a.gridinfo)[4] = nan; },
     "lsgrav:fieldFromLevel:badGridinfo", "gridinfo must"},
    {"gridinfo text", ffl, false, [](A& a) { A::replace(a.gridinfo, mxCreateString("abcdefgh")); },
     "lsgrav:fieldFromLevel:badGridinfo", "gridinfo must"},
    {"gridinfo rows coincide", ffl, false, [](A& a) { mxGetPr(a.gridinfo)[1] = 0; },
     "lsgrav:fieldFromLevel:badGridinfo", "distinct first and last row"},
    {"gridinfo columns coincide", ffl, false,
     [](A& a) { mxGetPr(a.gridinfo)[2] = mxGetPr(a.gridinfo)[3] = 4; }, "lsgrav:fieldFromLevel:badGridinfo",
     "column coordinates"},
    {"spacings of 1e-300: the scale overflows", ffl, false,
     [](A& a) { A::replace(a.gridinfo, doubleMatrix({0, 3e-300, 0, 4e-300, 5e-301, 0, 0, 4e-300}, 1, 8)); },
     "lsgrav:fieldFromLevel:badGridinfo", "out of range"},
    {"spacings of 1e-300 in the band update", fdb, false,
     [](A& a) { A::replace(a.gridinfo, doubleMatrix({0, 3e-300, 0, 4e-300, 0, 0, 0, 4e-300}, 1, 8)); },
     "lsgrav:fieldDeltaBand:badGridinfo", "out of range"},
    {"row offsets beyond the range of doubles", ffl, false,
     [](A& a) {
         // Neighbouring doubles near 1.7e308 are about 2e292 apart, so subtracting 3e292 still
         // gives a different last row. The case thus fails on range and not on coinciding rows.
         A::replace(a.gridinfo, doubleMatrix({1.7e308, 1.7e308 - 3e292, 0, 40, 1.7e308, 0, 0, 40}, 1, 8));
     },
     "lsgrav:fieldFromLevel:badGridinfo", "out of range"},
    {"cache with a row too many", ffl, true, [](A& a) { A::replace(a.cacheRinv3, filled(5, 5, 1)); },
     "lsgrav:fieldFromLevel:badCacheRinv3",
     "cacheRinv3 must be a real double matrix with 4 rows and at least 5 columns"},
    {"cache a column short", ffl, true, [](A& a) { A::replace(a.cacheRinv3, filled(4, 4, 1)); },
     "lsgrav:fieldFromLevel:badCacheRinv3", "at least 5 columns"},
    {"cache short for far stations", ffl, true,
     [](A& a) {
         // Stations now run from -20 to 20. The farthest pair is station -20 and column 40, 60
         // units or 6 spacings apart, so cache columns 0 to 6 are needed: seven, against the five
         // supplied.
         mxGetPr(a.gridinfo)[6] = -20;
         mxGetPr(a.gridinfo)[7] = 20;
     },
     "lsgrav:fieldFromLevel:badCacheRinv3", "at least 7 columns"},
    {"cache single", ffl, true, [](A& a) { A::replace(a.cacheRinv3, singleMatrix(4, 5)); },
     "lsgrav:fieldFromLevel:badCacheRinv3", "cacheRinv3 must"},
    {"cache empty", ffl, true, [](A& a) { A::replace(a.cacheRinv3, mxCreateDoubleMatrix(0, 0, mxREAL)); },
     "lsgrav:fieldFromLevel:badCacheRinv3", "cacheRinv3 must"},
    {"prevValues one row short", fdb, false, [](A& a) { A::replace(a.prevValues, filled(4, 2, 0)); },
     "lsgrav:fieldDeltaBand:badPrevValues", "prevValues must be a real double N x 2 matrix"},
    {"prevValues complex", fdb, false, [](A& a) { A::replace(a.prevValues, complexMatrix(5, 2)); },
     "lsgrav:fieldDeltaBand:badPrevValues", "prevValues must"},
    {"changedList double", fdb, false, [](A& a) { A::replace(a.changedList, filled(1, 2, 0)); },
     "lsgrav:fieldDeltaBand:badChangedList", "changedList must be a real int32 row or column"},
    {"changedList a matrix", fdb, false,
     [](A& a) { A::replace(a.changedList, mxCreateNumericMatrix(2, 2, mxINT32_CLASS, mxREAL)); },
     "lsgrav:fieldDeltaBand:badChangedList", "row or column"},
    {"changedList -1", fdb, false, [](A& a) { A::replace(a.changedList, int32Scalar(-1)); },
     "lsgrav:fieldDeltaBand:badChangedList", "from 0 to numel(Psi) - 1"},
    {"changedList entry numel(Psi)", fdb, false, [](A& a) { A::replace(a.changedList, int32Scalar(20)); },
     "lsgrav:fieldDeltaBand:badChangedList", "from 0 to numel(Psi) - 1"},
    {"changedList int32 max", fdb, false,
     [](A& a) { A::replace(a.changedList, int32Scalar(std::numeric_limits<int>::max())); },
     "lsgrav:fieldDeltaBand:badChangedList", "from 0 to numel(Psi) - 1"},
    {"fieldDeltaBand Psi one row", fdb, false, [](A& a) { A::replace(a.psi, filled(1, 3, -1)); },
     "lsgrav:fieldDeltaBand:badPsi", psiText},
    {"fieldDeltaBand rhos NaN", fdb, false, [](A& a) { A::replace(a.rhos, filled(1, 2, nan)); },
     "lsgrav:fieldDeltaBand:badRhos", "rhos must"},
    {"fieldDeltaBand gridinfo short, cache given", fdb, true,
     [](A& a) { A::replace(a.gridinfo, filled(1, 7, 1)); }, "lsgrav:fieldDeltaBand:badGridinfo",
     "gridinfo must"},
    // accepted forms
    {"far stations with a wide enough cache", ffl, true,
     [](A& a) {
         mxGetPr(a.gridinfo)[6] = -20;
         mxGetPr(a.gridinfo)[7] = 20;
         // Exactly the seven columns that these stations need, the smallest width that is
         // accepted.
         A::replace(a.cacheRinv3, filled(4, 7, 1));
     },
     "", ""},
    {"rhos (3 values) and gridinfo as columns", ffl, false,
     [](A& a) {
         // A third density is allowed, since the rule is at least two values.
         A::replace(a.rhos, filled(3, 1, 1));
         // The default numbers again, in an 8 x 1 shape: orientation must not matter.
         A::replace(a.gridinfo, doubleMatrix({0, 30, 0, 40, 5, 0, 0, 40}, 8, 1));
     },
     "", ""},
    {"prevValues as a 1 x 10 row", fdb, false, [](A& a) { A::replace(a.prevValues, filled(1, 10, 0)); }, "",
     ""},
    {"empty changedList and an unread cache", fdb, true,
     [](A& a) {
         A::replace(a.changedList, mxCreateNumericMatrix(0, 1, mxINT32_CLASS, mxREAL));
         // An empty cell array is no double matrix, yet the call succeeds: with no changed pixel
         // the cache is not needed.
         A::replace(a.cacheRinv3, mxCreateCellMatrix(0, 0));
     },
     "", ""},
};

class GravityEntries : public HostTest {};

TEST_F(GravityEntries, RefuseEachBadArgumentByNameAndAcceptTheOtherForms)
{
    for (const EntryCase& c : entryCases) {
        SCOPED_TRACE(c.what);
        {
            // Lives in an inner block so that its destructor has run before the storage count is
            // taken after the block.
            GravityArguments arguments;
            c.change(arguments);
            const EntryCall call = callWith(c, arguments);
            // For accepted cases the expected identifier is empty, so this also checks that no
            // error was raised.
            EXPECT_EQ(call.hostErrorId, c.id);
            EXPECT_NE(call.hostErrorText.find(c.text), std::string::npos) << call.hostErrorText;
            // True when the identifier is not empty, that is, when a refusal is expected.
            if (*c.id) {
                EXPECT_EQ(call.result, nullptr);
            } else if (call.result) {
                // One row for each of the five stations, one column per component.
                EXPECT_EQ(mxGetM(call.result), 5u);
                EXPECT_EQ(mxGetN(call.result), 2u);
                for (double value : doubleValues(call.result)) EXPECT_TRUE(std::isfinite(value));
            } else {
                // Reported without stopping, so the remaining cases still run.
                ADD_FAILURE() << "no result";
            }
            // The test owns the result. It is freed even when a refused call wrongly returned one,
            // so that this does not show up as a leak as well.
            if (call.result) mxDestroyArray(call.result);
        }
        // Nothing in this loop resets the count, so storage leaked by one case can also fail the
        // cases after it; look at the first trace reported.
        EXPECT_EQ(standin::liveAllocations(), 0u) << "host storage left alive";
    }
}

TEST_F(GravityEntries, TooFewInputsPrintTheSyntaxLinesAndAssignNothing)
{
    // A single null pointer, although the calls below announce 2 and 4 inputs: the entries must
    // decide on the count alone, before reading an input.
    const mxArray* none[1] = {nullptr};
    mxArray* result = nullptr;
    // Called directly with a hand-set count, one short of the three inputs fieldFromLevel needs.
    // The console text is compared in full.
    fieldFromLevelEntry(1, &result, 2, none);
    EXPECT_EQ(standin::consoleText(), "Syntax: [gcalc] = fieldFromLevel(Psi,rhos,gridinfo);\n"
                                      "or: [gcalc] = fieldFromLevel(Psi,rhos,gridinfo,cacheRinv3);\n");
    // Without this, the search below would also run over the first call's output.
    standin::clearConsole();
    // Four inputs are one short of the five that fieldDeltaBand needs.
    fieldDeltaBandEntry(1, &result, 4, none);
    EXPECT_NE(standin::consoleText().find("Syntax: [gcalc] = fieldDeltaBand("), std::string::npos);
    // Both calls were given the same pointer, which started as null, so one check covers them
    // both.
    EXPECT_EQ(result, nullptr);
}

}  // namespace
