// test_sessionEntry.cpp - the inversion's module entry through the stand-in host, as
// lsgravInvert.m calls it: arrays the loop cannot read as they are (sparse ones hold only
// their non-zeros, integer and complex ones other bytes) and ids that no 'reserve' handed
// out are refused with their reason before anything reads them; a session that opens
// runs, and closing it releases the module.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "bandStructures.h"
#include "entryCall.h"
#include "mex.h"
#include "moduleEntries.h"
#include "standinControl.h"

namespace {

using testsupport::callEntry;
using testsupport::doubleMatrix;
using testsupport::EntryCall;

// The two sizes differ, so a matrix read with rows and columns swapped does not pass for the right
// shape.
constexpr int rows = 6, columns = 8;

// The arguments of 'open' after the id, in the entry's order, owned here.
struct OpenArguments {
    // The enumerators are positions in values, so their order has to match the list the
    // constructor fills in; an argument added to one must be added to the other at the same place,
    // or replace swaps the wrong array.
    enum Index { observed, stations, section, contrast, startPsi, sigma, outside, inside, options };
    std::vector<mxArray*> values;

    // Builds a set of arguments that opens as it stands, so a test that swaps one of them knows
    // which one caused a refusal.
    OpenArguments()
    {
        std::vector<double> x, z, data, psi;
        // One station above each column centre: x runs 5, 15, ... 75, the same x0 = 5 and dx = 10
        // as the section below. With z down and the first row centred at 5, the cells begin at z =
        // 0 and the stations lie 1 m above them.
        for (int c = 0; c < columns; ++c)
            x.push_back(5.0 + 10.0 * c), z.push_back(-1.0), data.push_back(0.01);
        // Columns are the outer loop because the host stores matrices column by column. The start
        // is a disc of radius 2 cells: (2, 3) gets hypot(0.5, 0.5) - 2 = -1.29, inside, and the
        // corner (0, 0) gets 4.30 - 2 = 2.30, outside.
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r) psi.push_back(std::hypot(r - 2.5, c - 3.5) - 2.0);
        // All x and then all z, which as a columns x 2 matrix puts x in the first column and z in
        // the second.
        std::vector<double> positions = x;
        positions.insert(positions.end(), z.begin(), z.end());
        const char* sectionNames[] = {"rows", "columns", "z0", "dz", "x0", "dx"};
        mxArray* geometry = mxCreateStructMatrix(1, 1, 6, sectionNames);
        const double sectionValues[] = {rows, columns, 5.0, 10.0, 5.0, 10.0};
        // The struct owns each value once it is set, so destroying the struct frees them too.
        for (int i = 0; i < 6; ++i)
            mxSetField(geometry, 0, sectionNames[i], mxCreateDoubleScalar(sectionValues[i]));
        const char* optionNames[] = {"alpha",   "bw",       "maxIterations", "dt",     "targetChi2", "resync",
                                     "verbose", "coverage", "tolerance",     "strike", "model"};
        mxArray* choices = mxCreateStructMatrix(1, 1, 11, optionNames);
        const double optionValues[] = {0.2, 3, 2, 1};
        // Pairs the first four option names with optionValues by position: alpha 0.2, bw 3,
        // maxIterations 2, dt 1. Reordering the names changes which option gets which number. The
        // other seven are set by name below, so no field is left null.
        for (int i = 0; i < 4; ++i)
            mxSetField(choices, 0, optionNames[i], mxCreateDoubleScalar(optionValues[i]));
        mxSetField(choices, 0, "targetChi2", mxCreateDoubleMatrix(0, 0, mxREAL));
        mxSetField(choices, 0, "resync", mxCreateDoubleScalar(5));
        mxSetField(choices, 0, "verbose", mxCreateLogicalScalar(false));
        mxSetField(choices, 0, "coverage", mxCreateDoubleMatrix(0, 0, mxREAL));
        mxSetField(choices, 0, "model", mxCreateString("physical"));
        mxSetField(choices, 0, "tolerance", mxCreateDoubleScalar(1e-4));
        mxSetField(choices, 0, "strike", mxCreateDoubleScalar(std::numeric_limits<double>::infinity()));
        // The inside mask is an empty double, which opens, while a double of full size is refused
        // as badMask in the first test.
        values = {doubleMatrix(data, columns, 1),
                  doubleMatrix(positions, columns, 2),
                  geometry,
                  mxCreateDoubleScalar(500.0),
                  doubleMatrix(psi, rows, columns),
                  mxCreateDoubleScalar(1e-3),
                  mxCreateLogicalMatrix(rows, columns),
                  mxCreateDoubleMatrix(0, 0, mxREAL),
                  choices};
    }
    // Frees whatever values holds at the end, replacements included. A copy would hold the same
    // pointers and free them twice, so pass this struct by reference.
    ~OpenArguments()
    {
        for (mxArray* value : values) mxDestroyArray(value);
    }
    // Takes ownership of value and destroys the array it displaces.
    void replace(Index index, mxArray* value)
    {
        mxDestroyArray(values[index]);
        values[index] = value;
    }
};

mxArray* text(const char* command)
{
    return mxCreateString(command);
}

// Calls the entry with a command and arguments that the call destroys afterwards.
EntryCall command(const char* name, std::vector<mxArray*> arguments = {})
{
    // The entry expects the command's name as its first argument.
    arguments.insert(arguments.begin(), text(name));
    const EntryCall call =
        callEntry(lsgravInvertSessionEntry, std::vector<const mxArray*>(arguments.begin(), arguments.end()));
    // Only the inputs are freed here; a result in the returned call is the caller's to destroy.
    for (mxArray* a : arguments) mxDestroyArray(a);
    return call;
}

double reserve()
{
    EntryCall call = command("reserve");
    const double id = mxGetScalar(call.result);
    mxDestroyArray(call.result);
    return id;
}

// Does not go through command, which would destroy the arguments: these still belong to the
// OpenArguments, and only the name and the id are made and freed here.
EntryCall open(double id, const OpenArguments& arguments)
{
    std::vector<const mxArray*> inputs;
    mxArray* name = text("open");
    mxArray* idArray = mxCreateDoubleScalar(id);
    inputs.push_back(name);
    inputs.push_back(idArray);
    inputs.insert(inputs.end(), arguments.values.begin(), arguments.values.end());
    EntryCall call = callEntry(lsgravInvertSessionEntry, inputs);
    mxDestroyArray(name);
    mxDestroyArray(idArray);
    return call;
}

// A sparse logical mask with one true cell at the far corner: read as full, its storage of
// one element would be read as rows x columns.
mxArray* sparseMask()
{
    mxArray* mask = mxCreateSparseLogicalMatrix(rows, columns, 1);
    *static_cast<mxLogical*>(mxGetData(mask)) = 1;
    return mask;
}

// Has room for one element whatever m and n are, where a full columns x 2 matrix holds 16.
mxArray* sparseDoubles(mwSize m, mwSize n)
{
    mxArray* a = mxCreateSparse(m, n, 1, mxREAL);
    mxGetPr(a)[0] = 1.0;
    return a;
}

TEST(SessionEntry, RefusesArgumentsItCannotReadAsTheyAre)
{
    using I = OpenArguments;
    struct Case {
        const char* why;
        I::Index argument;
        // A factory rather than an array, since replace takes ownership of what it is given and
        // each case makes its own.
        std::function<mxArray*()> value;
        const char* reason;
    } cases[] = {
        {"sparse inside mask", I::inside, sparseMask, "badMask"},
        {"sparse outside mask", I::outside, sparseMask, "badMask"},
        {"numeric mask", I::inside, [] { return mxCreateDoubleMatrix(rows, columns, mxREAL); }, "badMask"},
        {"sparse observed", I::observed, [] { return sparseDoubles(columns, 1); }, "badObserved"},
        {"sparse stations", I::stations, [] { return sparseDoubles(columns, 2); }, "badStations"},
        {"sparse startPsi", I::startPsi, [] { return sparseDoubles(rows, columns); }, "badStartPsi"},
        {"sparse sigma", I::sigma, [] { return sparseDoubles(1, 1); }, "badSigma"},
        {"sparse contrast", I::contrast, [] { return sparseDoubles(1, 1); }, "badContrast"},
        {"int32 observed", I::observed,
         [] { return mxCreateNumericMatrix(columns, 1, mxINT32_CLASS, mxREAL); }, "badObserved"},
        {"uint8 startPsi", I::startPsi,
         [] { return mxCreateNumericMatrix(rows, columns, mxUINT8_CLASS, mxREAL); }, "badStartPsi"},
        {"single sigma", I::sigma, [] { return mxCreateNumericMatrix(1, 1, mxSINGLE_CLASS, mxREAL); },
         "badSigma"},
        {"complex stations", I::stations, [] { return mxCreateDoubleMatrix(columns, 2, mxCOMPLEX); },
         "badStations"},
    };
    for (const Case& c : cases) {
        OpenArguments arguments;
        arguments.replace(c.argument, c.value());
        // A newly reserved id for each case, so that the refusal comes from the argument and not
        // from the id.
        const EntryCall call = open(reserve(), arguments);
        EXPECT_EQ(call.hostErrorId, std::string("lsgrav:lsgravInvert:") + c.reason)
            << c.why << ": " << call.hostErrorText;
        EXPECT_EQ(call.result, nullptr) << c.why;
    }
    const EntryCall call = [] {
        OpenArguments arguments;
        arguments.replace(OpenArguments::inside, sparseMask());
        return open(reserve(), arguments);
    }();
    // Both masks share the reason badMask, so only the message can tell which one was refused.
    EXPECT_NE(call.hostErrorText.find("pass full (inside)"), std::string::npos) << call.hostErrorText;
    // Covers the reserves as well: thirteen ids were handed out and none of them left a lock
    // behind.
    EXPECT_EQ(standin::moduleLocks(), 0) << "a refused open holds the module";
}

TEST(SessionEntry, RefusesIdsThatNoReserveHandedOutBeforeCastingThem)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double id = reserve();
    {
        // The arguments are destroyed at the end of this block, before the session runs, so a
        // session that still pointed into them would read freed memory.
        OpenArguments arguments;
        const EntryCall opened = open(id, arguments);
        ASSERT_EQ(opened.hostErrorId, "") << opened.hostErrorText;
    }
    // NaN, the infinity and the huge values have no defined conversion to an integer, id + 0.5
    // would truncate to the valid id, and 2147483648 is one more than a 32-bit signed integer
    // holds.
    const double notIds[] = {nan,         1e300, -1e300,   std::numeric_limits<double>::infinity(),
                             -1.0,        0.0,   id + 0.5, id + 1.0,
                             2147483648.0};
    for (const char* name : {"run", "result", "interrupt", "close"})
        for (double notId : notIds) {
            const EntryCall call = command(name, {mxCreateDoubleScalar(notId)});
            EXPECT_EQ(call.hostErrorId, "lsgrav:lsgravInvert:badCall") << name << " " << notId;
        }
    for (const char* name : {"run", "result", "close"}) {
        // Read as a number, the text "1" would give its character code, 49.
        const EntryCall call = command(name, {mxCreateString("1")});
        EXPECT_EQ(call.hostErrorId, "lsgrav:lsgravInvert:badCall") << name << " with a text id";
    }
    // The real id still runs after all the refused calls, interrupt and close among them, so none
    // of those reached the open session.
    EntryCall call = command("run", {mxCreateDoubleScalar(id), mxCreateDoubleScalar(10.0)});
    EXPECT_EQ(call.hostErrorId, "") << call.hostErrorText;
    mxDestroyArray(call.result);
    call = command("result", {mxCreateDoubleScalar(id), mxCreateDoubleScalar(nan)});
    ASSERT_NE(call.result, nullptr) << call.hostErrorText;
    // The observed data have a single column, so the 2 cannot come from their width.
    EXPECT_EQ(mxGetN(mxGetField(call.result, 0, "predicted")), 2u) << "a NaN column count gives both";
    mxDestroyArray(call.result);
    // The one open session holds one lock, which the refused closes did not release; the close
    // below brings it to zero.
    EXPECT_EQ(standin::moduleLocks(), 1);
    call = command("close", {mxCreateDoubleScalar(id)});
    EXPECT_EQ(call.hostErrorId, "");
    EXPECT_EQ(standin::moduleLocks(), 0);
    standin::reset();
}

}  // namespace
