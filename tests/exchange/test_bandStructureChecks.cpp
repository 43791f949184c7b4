// Band structures that would make the engine leave its arrays are refused while they
// are read, each with a text that names the field and what was expected.
#include "bandStructures.h"
#include "hostTest.h"
#include "lsgravError.h"

#include <algorithm>
#include <functional>
#include <limits>

using namespace testsupport;

namespace {

// Declared in the unnamed namespace, this hides any global function called nan from the code
// inside it. The lambdas in the tables below can use it without a capture because it has static
// storage.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// A valid band to start from: 12 x 12, disk of radius 3.5, bw 2, every layer filled.
mxArray* validBand()
{
    // The cases below depend on these numbers. 12 x 12 gives 144 pixels with linear indices 0 to
    // 143, and bw 2 gives headLocs bw+2 = 4 entries: the starts of layers 0, 1 and 2, then the end
    // of the band.
    return diskBand(12, 12, 3.5, 2);
}

// Returns a copy, so a case can shorten, extend or search the list freely. The structure changes
// only when the list is put back with setField or an entry is written with setIntEntry.
std::vector<int> intField(const mxArray* s, const char* name)
{
    return int32Values(field(s, name));
}

// The real part is 2, the same value as the bw of the valid band, so being complex is the one
// thing wrong with it.
mxArray* complexScalar()
{
    mxArray* a = mxCreateDoubleMatrix(1, 1, mxCOMPLEX);
    mxGetPr(a)[0] = 2.0;
    return a;
}

// Sets one entry of an int32 field, keeping its shape.
void setIntEntry(mxArray* s, const char* name, std::size_t at, int value)
{
    // Writes in place, with no check of the field's class or of the bound. The field must already
    // be int32, and at is a 0-based linear index below its element count.
    static_cast<int32_t*>(mxGetData(mxGetField(s, 0, name)))[at] = value;
}

// The double counterpart of setIntEntry, for Psi and curvePts. The index is linear and
// column-major, so in a K x 2 curvePts the entries 0 to K-1 are rows and K to 2K-1 are columns.
void setRealEntry(mxArray* s, const char* name, std::size_t at, double value)
{
    mxGetPr(mxGetField(s, 0, name))[at] = value;
}

// A Psi whose M*N pixels need indices beyond int32; it holds no data at all.
mxArray* hugePsi()
{
    // Only the dimensions are changed: 70000 * 70000 = 4.9e9 pixels, more than the int32 maximum
    // of 2147483647, over an array without elements. The size has to be refused before any value
    // is read, because a read would leave the storage.
    mxArray* a = mxCreateDoubleMatrix(0, 0, mxREAL);
    mxSetM(a, 70000);
    mxSetN(a, 70000);
    return a;
}

// One row of the fault table: a change that spoils a valid band in one respect, and the refusal it
// must cause.
struct BadBand {
    // Appears only in the failure message, to tell which row failed.
    const char* fault;
    // Edits the structure in place. A value handed to setField belongs to the structure from then
    // on and is freed with it.
    std::function<void(mxArray*)> mutate;
    // Compared for equality with the whole thrown text, so rewording a message in the engine means
    // changing it here too.
    const char* text;
};

// Where a spoiled band could break several rules, the expected text also fixes which check comes
// first. An alpha of -Inf, for example, must give the text for a negative alpha and not the one
// for a value that isn't finite.
const std::vector<BadBand>& badBands()
{
    // Built once, on the first call, and handed out by reference. The lambdas capture nothing, so
    // rows can be run in any order.
    static const std::vector<BadBand> cases = {
        // scalars
        {"bw is text", [](mxArray* s) { setField(s, "bw", mxCreateString("2")); },
         "bw must be a real numeric scalar"},
        {"bw is logical", [](mxArray* s) { setField(s, "bw", mxCreateLogicalScalar(1)); },
         "bw must be a real numeric scalar"},
        {"bw is complex", [](mxArray* s) { setField(s, "bw", complexScalar()); },
         "bw must be a real numeric scalar"},
        {"bw is empty", [](mxArray* s) { setField(s, "bw", mxCreateDoubleMatrix(0, 0, mxREAL)); },
         "bw must be a real numeric scalar"},
        {"bw is sparse", [](mxArray* s) { setField(s, "bw", mxCreateSparse(1, 1, 1, mxREAL)); },
         "bw must be a real numeric scalar"},
        {"bw is NaN", [](mxArray* s) { setField(s, "bw", mxCreateDoubleScalar(nan)); },
         "bw must be finite and not negative"},
        {"bw is Inf", [](mxArray* s) { setField(s, "bw", mxCreateDoubleScalar(inf)); },
         "bw must be finite and not negative"},
        {"bw rounds to -1", [](mxArray* s) { setField(s, "bw", mxCreateDoubleScalar(-1.6)); },
         "bw must be finite and not negative"},
        {"bw beyond int32", [](mxArray* s) { setField(s, "bw", mxCreateDoubleScalar(3e9)); },
         "bw is too large for an int32 band"},
        {"alpha is a structure",
         [](mxArray* s) { setField(s, "alpha", mxCreateStructMatrix(1, 1, 0, nullptr)); },
         "alpha must be a real numeric scalar"},
        {"alpha is Inf", [](mxArray* s) { setField(s, "alpha", mxCreateDoubleScalar(inf)); },
         "alpha must be finite"},
        {"alpha is -Inf", [](mxArray* s) { setField(s, "alpha", mxCreateDoubleScalar(-inf)); },
         "ERROR: trying to set a negative alpha"},
        {"dt is Inf", [](mxArray* s) { setField(s, "dt", mxCreateDoubleScalar(inf)); }, "dt must be finite"},
        {"dt is empty", [](mxArray* s) { setField(s, "dt", mxCreateDoubleMatrix(1, 0, mxREAL)); },
         "dt must be a real numeric scalar"},
        // headLocs
        {"headLocs is double",
         [](mxArray* s) {
             // Four entries that start at 0 and never decrease would be enough for bw 2, which
             // leaves the class as the fault.
             setField(s, "headLocs", doubleMatrix({0, 1, 2, 3}, 4, 1));
         },
         "headLocs must be a real int32 array with at least bw+2 entries"},
        {"headLocs has bw+1 entries",
         [](mxArray* s) {
             // With bw 2 four entries are needed. These three start at 0 and don't decrease, so
             // the length is what gets refused.
             setField(s, "headLocs", int32Column({0, 0, 0}));
         },
         "headLocs must be a real int32 array with at least bw+2 entries"},
        {"bw larger than headLocs holds", [](mxArray* s) { setField(s, "bw", mxCreateDoubleScalar(7)); },
         "headLocs must be a real int32 array with at least bw+2 entries"},
        {"headLocs starts at 1", [](mxArray* s) { setIntEntry(s, "headLocs", 0, 1); },
         "headLocs must start at 0, never decrease and end within the length of indices"},
        {"headLocs decreases",
         [](mxArray* s) { setIntEntry(s, "headLocs", 2, intField(s, "headLocs")[1] - 1); },
         "headLocs must start at 0, never decrease and end within the length of indices"},
        {"headLocs ends past indices",
         [](mxArray* s) {
             // Entry 3 is bw+1, the end of the band. One more than the length of indices is the
             // smallest end that no longer fits.
             setIntEntry(s, "headLocs", 3, static_cast<int>(mxGetNumberOfElements(field(s, "indices"))) + 1);
         },
         "headLocs must start at 0, never decrease and end within the length of indices"},
        // band lists
        {"indices is double",
         [](mxArray* s) {
             setField(s, "indices", doubleMatrix({1, 2}, 2, 1));
         },
         "indices must be a real int32 vector"},
        {"indices has rows but no values",
         [](mxArray* s) { setField(s, "indices", mxCreateNumericMatrix(5, 0, mxINT32_CLASS, mxREAL)); },
         "indices must be a real int32 vector"},
        {"velExtInd shorter than indices",
         [](mxArray* s) {
             // velExtInd may be longer than indices but not shorter, so dropping a single entry is
             // the smallest violation.
             std::vector<int> parents = intField(s, "velExtInd");
             parents.pop_back();
             setField(s, "velExtInd", int32Column(parents));
         },
         "velExtInd must be a real int32 array at least as long as indices"},
        {"velExtInd is complex",
         [](mxArray* s) {
             // The length is kept, so the complex class is the fault to be reported. The new array
             // is all zeros, and 0 isn't a valid parent for layer 2, so the class must also be
             // checked before the entries.
             const std::size_t n = mxGetNumberOfElements(field(s, "velExtInd"));
             setField(s, "velExtInd",
                      mxCreateNumericMatrix(static_cast<mwSize>(n), 1, mxINT32_CLASS, mxCOMPLEX));
         },
         "velExtInd must be a real int32 array at least as long as indices"},
        {"parent of layer 1 outside layer 0",
         [](mxArray* s) {
             // headLocs[1] is the first position of layer 1, and that entry is made its own
             // parent. Layer 0 ends at headLocs[1]-1, so this is the smallest parent that is too
             // large.
             setIntEntry(s, "velExtInd", static_cast<std::size_t>(intField(s, "headLocs")[1]),
                         intField(s, "headLocs")[1]);
         },
         "velExtInd entries of layers 1..bw must be band positions in the layer before"},
        {"parent of layer 2 is -1",
         [](mxArray* s) {
             // headLocs[2] is the first position of layer 2, whose parents must lie in headLocs[1]
             // to headLocs[2]-1. The -1 that layer-0 entries may hold isn't allowed here.
             setIntEntry(s, "velExtInd", static_cast<std::size_t>(intField(s, "headLocs")[2]), -1);
         },
         "velExtInd entries of layers 1..bw must be band positions in the layer before"},
        {"pertExt is int32", [](mxArray* s) { setField(s, "pertExt", int32Column({1})); },
         "pertExt must be a real double vector"},
        // curve points
        {"curvePts has one column",
         [](mxArray* s) {
             setField(s, "curvePts", doubleMatrix({1, 2, 3}, 3, 1));
         },
         "curvePts must be a real double K-by-2 matrix of [row col] points"},
        {"curvePts has rows but no values",
         [](mxArray* s) { setField(s, "curvePts", mxCreateDoubleMatrix(4, 0, mxREAL)); },
         "curvePts must be a real double K-by-2 matrix of [row col] points"},
        {"curvePts is single",
         [](mxArray* s) { setField(s, "curvePts", mxCreateNumericMatrix(2, 2, mxSINGLE_CLASS, mxREAL)); },
         "curvePts must be a real double K-by-2 matrix of [row col] points"},
        {"curvePts holds NaN", [](mxArray* s) { setRealEntry(s, "curvePts", 1, nan); },
         "curvePts must hold finite values"},
        {"curvePts holds Inf in a column",
         [](mxArray* s) {
             // In column-major order the last element is the column coordinate of the last point,
             // so the check has to cover the second column to its end and catch negative infinity
             // as well.
             setRealEntry(s, "curvePts", mxGetNumberOfElements(field(s, "curvePts")) - 1, -inf);
         },
         "curvePts must hold finite values"},
        // grids
        {"Psi is single",
         [](mxArray* s) { setField(s, "Psi", mxCreateNumericMatrix(12, 12, mxSINGLE_CLASS, mxREAL)); },
         "Psi must be a real double matrix"},
        {"Psi is complex", [](mxArray* s) { setField(s, "Psi", mxCreateDoubleMatrix(12, 12, mxCOMPLEX)); },
         "Psi must be a real double matrix"},
        {"Psi is sparse", [](mxArray* s) { setField(s, "Psi", mxCreateSparse(12, 12, 4, mxREAL)); },
         "Psi must be a real double matrix"},
        {"Psi is empty", [](mxArray* s) { setField(s, "Psi", mxCreateDoubleMatrix(0, 0, mxREAL)); },
         "Psi must not be empty: the band needs at least one pixel"},
        {"Psi beyond int32 indices", [](mxArray* s) { setField(s, "Psi", hugePsi()); },
         "Psi is too large: its M*N pixels must have int32 indices"},
        {"Psi holds NaN", [](mxArray* s) { setRealEntry(s, "Psi", 143, nan); },
         "Psi must hold finite values"},
        {"Psi holds Inf", [](mxArray* s) { setRealEntry(s, "Psi", 0, inf); }, "Psi must hold finite values"},
        {"locNB is double", [](mxArray* s) { setField(s, "locNB", mxCreateDoubleMatrix(12, 12, mxREAL)); },
         "locNB must be a real int32 array with M*N entries"},
        {"locNB one short",
         [](mxArray* s) {
             // The map must have exactly M*N entries, here 144. This case gives 143 and the next
             // one 145; both are refused, unlike velExtInd, where extra entries are allowed.
             std::vector<int> map = intField(s, "locNB");
             map.pop_back();
             setField(s, "locNB", int32Column(map));
         },
         "locNB must be a real int32 array with M*N entries"},
        {"locNB one long",
         [](mxArray* s) {
             std::vector<int> map = intField(s, "locNB");
             map.push_back(-1);
             setField(s, "locNB", int32Column(map));
         },
         "locNB must be a real int32 array with M*N entries"},
        // the band map against the band
        {"indices entry -1", [](mxArray* s) { setIntEntry(s, "indices", 0, -1); },
         "indices of the band must be pixels in 0..M*N-1"},
        {"indices entry M*N", [](mxArray* s) { setIntEntry(s, "indices", 3, 144); },
         "indices of the band must be pixels in 0..M*N-1"},
        {"indices repeats a pixel",
         [](mxArray* s) { setIntEntry(s, "indices", 1, intField(s, "indices")[0]); },
         "indices must not repeat a pixel"},
        {"locNB marks a pixel outside the band",
         [](mxArray* s) {
             // Finds the first pixel outside the band and gives it position 0. That number is in
             // range but belongs to indices[0], so a range check alone would not notice it.
             const std::vector<int> map = intField(s, "locNB");
             setIntEntry(s, "locNB",
                         static_cast<std::size_t>(std::find(map.begin(), map.end(), -1) - map.begin()), 0);
         },
         "locNB must hold the band position of every band pixel and -1 elsewhere"},
        {"locNB misses a band pixel",
         [](mxArray* s) { setIntEntry(s, "locNB", static_cast<std::size_t>(intField(s, "indices")[4]), -1); },
         "locNB must hold the band position of every band pixel and -1 elsewhere"},
        {"locNB swaps two positions",
         [](mxArray* s) {
             // Both positions stay in range and each band pixel still has one, but
             // locNB[indices[p]] == p fails for p = 0 and p = 1. Only comparing the map with
             // indices finds this.
             const std::vector<int> indices = intField(s, "indices");
             setIntEntry(s, "locNB", static_cast<std::size_t>(indices[0]), 1);
             setIntEntry(s, "locNB", static_cast<std::size_t>(indices[1]), 0);
         },
         "locNB must hold the band position of every band pixel and -1 elsewhere"},
        {"locNB entry past the band",
         [](mxArray* s) {
             // headLocs[3] is the number of band positions. Positions count from 0, so this is the
             // first value past the end.
             setIntEntry(s, "locNB", static_cast<std::size_t>(intField(s, "indices")[2]),
                         intField(s, "headLocs")[3]);
         },
         "locNB must hold the band position of every band pixel and -1 elsewhere"},
        {"locNB entry below -1",
         [](mxArray* s) { setIntEntry(s, "locNB", static_cast<std::size_t>(intField(s, "indices")[2]), -2); },
         "locNB must hold the band position of every band pixel and -1 elsewhere"},
    };
    return cases;
}

class BandChecks : public HostTest {};

// Each row gets a fresh band, so faults never add up. If the constructor accepts the band, the
// text stays empty and the comparison fails.
TEST_F(BandChecks, EveryFaultIsRefusedWithItsTextAndLeavesNothingBehind)
{
    for (const BadBand& c : badBands()) {
        mxArray* s = validBand();
        c.mutate(s);
        std::string thrown;
        try {
            // When the constructor throws, the destructor of band doesn't run, so whatever was
            // acquired up to that point must be released by the members or by the constructor
            // itself.
            mxNBcont band(s);
        } catch (const char* text) {  // the container's own texts
            thrown = text;
        } catch (const lsgrav::ArgumentError& refusal) {  // the structure checks
            thrown = refusal.what();
        }
        EXPECT_EQ(thrown, c.text) << c.fault;
        mxDestroyArray(s);
        // Counted after the structure is destroyed, so anything still alive was left by the
        // refused construction. Checking inside the loop ties a leak to the row that caused it.
        EXPECT_EQ(standin::liveAllocations(), 0u) << c.fault;
    }
}

TEST_F(BandChecks, ArgumentMustBeOneStructure)
{
    const char* const text = "prevNBstruct must be a 1x1 band structure";
    mxArray* notStruct = mxCreateDoubleScalar(1.0);
    mxArray* cell = mxCreateCellMatrix(1, 1);
    // A structure array with two elements and no fields. The element count must be checked before
    // fields are looked up, or another text would come out.
    mxArray* twoStructs = mxCreateStructMatrix(1, 2, 0, nullptr);
    for (const mxArray* s : {notStruct, cell, twoStructs}) {
        std::string thrown;
        try {
            mxNBcont band(s);
        } catch (const char* refusal) {  // the container's own texts
            thrown = refusal;
        } catch (const lsgrav::ArgumentError& refusal) {  // the structure checks
            thrown = refusal.what();
        }
        EXPECT_EQ(thrown, text);
    }
    for (mxArray* s : {notStruct, cell, twoStructs}) mxDestroyArray(s);
}

// The counterpart of the fault table: unusual inputs that must still be read, so that a stricter
// check doesn't start refusing them unnoticed.
TEST_F(BandChecks, ValidEdgesAreAccepted)
{
    const struct {
        const char* why;
        std::function<void(mxArray*)> mutate;
    } cases[] = {
        {"bw larger than the grid needs: outer layers empty",
         [](mxArray* s) {
             // A bw of 7 needs 9 entries and the valid band has 4. Repeating the end of the band
             // five times makes layers 3 to 7 empty.
             std::vector<int> starts = intField(s, "headLocs");
             starts.insert(starts.end(), 5, starts.back());
             setField(s, "headLocs", int32Column(starts));
             setField(s, "bw", mxCreateDoubleScalar(7));
         }},
        {"indices longer than the band",
         [](mxArray* s) {
             // The extra pixel repeats indices[0] and its parent is -5, both of which would be
             // refused within the band. They are accepted because headLocs ends the band before
             // them. Both lists grow together, since velExtInd must not be shorter than indices.
             std::vector<int> indices = intField(s, "indices"), parents = intField(s, "velExtInd");
             indices.push_back(indices[0]);
             parents.push_back(-5);
             setField(s, "indices", int32Column(indices));
             setField(s, "velExtInd", int32Column(parents));
         }},
        {"layer-0 parents are not read", [](mxArray* s) { setIntEntry(s, "velExtInd", 0, 123456); }},
        {"pertExt of any length and values",
         [](mxArray* s) {
             setField(s, "pertExt", doubleMatrix({nan, 1.0}, 1, 2));
         }},
        {"changedInd of any class", [](mxArray* s) { setField(s, "changedInd", mxCreateCellMatrix(2, 2)); }},
        {"curvePts with a third column",
         [](mxArray* s) {
             // Three points with an extra column: two columns are the minimum, not the exact
             // width.
             setField(s, "curvePts", doubleMatrix({1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 3));
         }},
    };
    for (const auto& c : cases) {
        mxArray* s = validBand();
        c.mutate(s);
        std::string thrown;
        try {
            mxNBcont band(s);
        } catch (const char* text) {  // the container's own texts
            thrown = text;
        } catch (const lsgrav::ArgumentError& refusal) {  // the structure checks
            thrown = refusal.what();
        }
        // Comparing with an empty text, rather than just noting that something was thrown, puts
        // the unexpected refusal into the failure message.
        EXPECT_EQ(thrown, "") << c.why;
        mxDestroyArray(s);
    }
}

}  // namespace

// A grid of millions of pixels is copied in stretches, several at once; a fault in any
// stretch is refused and the stretches together are the whole grid, whatever the thread count.
TEST_F(BandChecks, LargeGridsAreCheckedInEveryStretchWithAnyThreadCount)
{
    // The value is copied at once because a later setenv may invalidate the pointer. After that,
    // old serves only to tell whether the variable was set.
    const char* old = std::getenv("LSGRAV_NUM_THREADS");
    const std::string oldValue = old ? old : "";
    // Built once and shared by all thread counts, as the grid has 2,100,000 pixels. Each fault
    // below must therefore be undone before the next one is tried.
    mxArray* valid = diskBand(1500, 1400, 300.0, 2);
    const std::size_t pixels = 1500u * 1400u;
    const struct {
        const char* fault;
        // It must lie outside the band, because the clean-up resets its locNB entry to -1. With
        // 1500 rows, pixels / 2 + 7 = 1050007 is row 7 of column 700, about 742 rows from the
        // centre of a disk of radius 300; the last pixel is the opposite corner.
        std::size_t at;  // a pixel far from the disk
        bool inPsi;      // else in locNB
        const char* text;
    } faults[] = {
        {"Inf at the last pixel", pixels - 1, true, "Psi must hold finite values"},
        {"Inf in the middle", pixels / 2 + 7, true, "Psi must hold finite values"},
        {"band position at the last pixel", pixels - 1, false,
         "locNB must hold the band position of every band pixel and -1 elsewhere"},
        {"band position in the middle", pixels / 2 + 7, false,
         "locNB must hold the band position of every band pixel and -1 elsewhere"},
    };
    for (const char* threads : {"1", "3", "8"}) {
        setenv("LSGRAV_NUM_THREADS", threads, 1);
        {
            // The inner block destroys this copy before the faulty structures are read, so two
            // large grids from the engine are not held at once.
            mxNBcont band(valid);
            // Compares the whole grid with its source, so a stretch that was skipped, shifted or
            // cut short shows up. A plain true/false check keeps millions of values out of the
            // failure message.
            EXPECT_TRUE(std::equal(band.Psi, band.Psi + pixels, mxGetPr(field(valid, "Psi")))) << threads;
            const int32_t* map = static_cast<const int32_t*>(mxGetData(field(valid, "locNB")));
            EXPECT_TRUE(std::equal(band.locNB, band.locNB + pixels, map)) << threads;
        }
        for (const auto& c : faults) {
            // Saved before the change so that the exact value can be put back.
            const double psi = mxGetPr(field(valid, "Psi"))[c.at];
            if (c.inPsi)
                setRealEntry(valid, "Psi", c.at, std::numeric_limits<double>::infinity());
            else
                setIntEntry(valid, "locNB", c.at, 0);
            std::string thrown;
            try {
                mxNBcont band(valid);
            } catch (const char* text) {  // the container's own texts
                thrown = text;
            } catch (const lsgrav::ArgumentError& refusal) {  // the structure checks
                thrown = refusal.what();
            }
            EXPECT_EQ(thrown, c.text) << c.fault << " with " << threads << " threads";
            // Both fields are reset whichever one was spoiled. For the untouched one this writes
            // the value it already holds.
            setRealEntry(valid, "Psi", c.at, psi);
            setIntEntry(valid, "locNB", c.at, -1);
        }
    }
    // A variable that was not set before is removed again, since an empty value is not the same as
    // no variable, and tests that run later in this process would see the difference.
    if (old)
        setenv("LSGRAV_NUM_THREADS", oldValue.c_str(), 1);
    else
        unsetenv("LSGRAV_NUM_THREADS");
    mxDestroyArray(valid);
}
