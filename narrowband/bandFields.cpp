// bandFields.cpp - the table of bandFields.h.
#include "bandFields.h"

namespace bandFields {

namespace {

using E = Element;
using X = Extent;

// The initialiser below is positional, so the slots must follow the declaration order of Field;
// the member pointers not used stay null. The element class is real although the member is an int:
// it describes the host array, not the C++ type.
constexpr Field scalarInt(const char* name, const char* python, const char* missing, int NBcont::*m)
{
    return {name,    python,  missing, E::real, X::scalar, m,
            nullptr, nullptr, nullptr, nullptr, nullptr,   nullptr};
}

constexpr Field scalarReal(const char* name, const char* python, const char* missing, double NBcont::*m)
{
    return {name, python,  missing, E::real, X::scalar, nullptr,
            m,    nullptr, nullptr, nullptr, nullptr,   nullptr};
}

constexpr Field intList(const char* name, const char* python, const char* missing, X extent,
                        std::vector<int> NBcont::*m)
{
    return {name, python, missing, E::int32, extent, nullptr, nullptr, m, nullptr, nullptr, nullptr, nullptr};
}

// columns stays null for a plain list. Only curvePts passes it, so reals holds the row coordinates
// and columns the column coordinates of the same points.
constexpr Field realList(const char* name, const char* python, const char* missing, X extent,
                         std::vector<double> NBcont::*m, std::vector<double> NBcont::*columns = nullptr)
{
    return {name, python, missing, E::real, extent, nullptr, nullptr, nullptr, m, columns, nullptr, nullptr};
}

}  // namespace

// Entries must stand in Slot order, because the table is indexed by Slot. An entry left out still
// compiles and leaves a zeroed Field at the end. The last three have no Python name or missing
// text, as they lie beyond fieldCount.
const Field members[memberCount] = {
    scalarInt("bw", "bw", "bw does not exist", &NBcont::bw),
    scalarReal("alpha", "alpha", "alpha does not exist", &NBcont::alpha),
    scalarReal("dt", "dt", "dt does not exist", &NBcont::dt),
    intList("headLocs", "head_locs", "headLocs does not exist", X::layerStarts, &NBcont::headLocs),
    intList("indices", "indices", "indices does not exist", X::bandPositions, &NBcont::indices),
    intList("velExtInd", "vel_ext_ind", "velExtInd does not exist", X::bandPositions, &NBcont::velExtInd),
    realList("pertExt", "pert_ext", "pertExt does not exist", X::whole, &NBcont::pertExt),
    intList("changedInd", "changed_ind", "changedInd does not exist", X::whole, &NBcont::changedInd),
    realList("curvePts", "curve_pts", "curvePts does not exist", X::points, &NBcont::curveRow,
             &NBcont::curveCol),
    {"Psi", "Psi", "Psi does not exist", E::real, X::grid, nullptr, nullptr, nullptr, nullptr, nullptr,
     &NBcont::Psi, nullptr},
    {"locNB", "loc_nb", "locNB does not exist", E::int32, X::grid, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, &NBcont::locNB},
    realList("bandDist", nullptr, nullptr, X::bandPositions, &NBcont::bandDist),
    intList("prevIndices", nullptr, nullptr, X::whole, &NBcont::prevIndices),
    intList("prevHeadLocs", nullptr, nullptr, X::whole, &NBcont::prevHeadLocs),
};

// Psi and locNB match none of the tests below, so to keeps its own grid pointers. imgSz has no
// table entry and is not copied either.
void copyBandState(const NBcont& from, NBcont& to)
{
    for (const Field& f : members) {
        // Applying a null member pointer is undefined, hence the test before each copy. For bw
        // only this one fires; for curvePts both reals and columns do.
        if (f.integer) to.*f.integer = from.*f.integer;
        if (f.real) to.*f.real = from.*f.real;
        if (f.ints) to.*f.ints = from.*f.ints;
        if (f.reals) to.*f.reals = from.*f.reals;
        if (f.columns) to.*f.columns = from.*f.columns;
    }
}

}  // namespace bandFields
