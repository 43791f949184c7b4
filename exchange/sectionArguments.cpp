// sectionArguments.cpp - the checks of sectionArguments.h.
#include "sectionArguments.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>

namespace arguments {
namespace {

// A real finite scalar of any numeric class; text names the field or argument.
double finiteScalar(const ArrayView* a, const char* name, const char* reason)
{
    // A null view stands for a field the struct lacks, and this test must precede the first use of
    // a.
    if (a == nullptr)
        refuse(ErrorKind::value, reason,
               "section must be a struct with the fields z0, dz, x0, dx, rows and "
               "columns (from lsgravSection); %s is missing.",
               name);
    if (!a->isNumeric() || a->complex || a->sparse)
        refuse(ErrorKind::type, reason, "%s must be a real numeric scalar.", name);
    // Counting before firstValue keeps an empty array from being read.
    if (a->elements() != 1)
        refuse(ErrorKind::value, reason, "%s must be a real numeric scalar (got %zu elements).", name,
               a->elements());
    const double value = firstValue(*a);
    if (!std::isfinite(value)) refuse(ErrorKind::value, reason, "%s must be finite (got %g).", name, value);
    return value;
}

double spacing(const ArrayView* a, const char* name)
{
    const double value = finiteScalar(a, name, "badSection");
    // Both limits are themselves accepted. The origins z0 and x0 have no such test of their own;
    // checkSection bounds them through the outermost cell centres.
    if (!(value >= lsgrav::gravity::smallestSpacing && value <= largestCoordinate))
        refuse(ErrorKind::value, "badSection",
               "section.%s must be a spacing > 0 in metres, between %s and %s (got %g).", name,
               numberText(lsgrav::gravity::smallestSpacing).c_str(), numberText(largestCoordinate).c_str(),
               value);
    return value;
}

int count(const ArrayView* a, const char* name)
{
    const double value = finiteScalar(a, name, "badSection");
    // 2.5 fails the whole-number test, 0 the lower limit and 3e9 the upper one. This must come
    // before the cast, since converting a double outside the range of int is undefined.
    if (value != std::floor(value) || value < 1.0 || value > INT_MAX)
        refuse(ErrorKind::value, "badSection", "section.%s must be a whole number >= 1 (got %g).", name,
               value);
    return static_cast<int>(value);
}

bool allFinite(const double* values, std::size_t n, double bound)
{
    // NaN fails every comparison, so the negated form refuses it, where a plain "> bound" test
    // would let it pass. With DBL_MAX as bound just NaN and Inf fail; a smaller bound also limits
    // the size. An empty array passes.
    for (std::size_t i = 0; i < n; ++i)
        if (!(std::fabs(values[i]) <= bound)) return false;
    return true;
}

std::string lowered(std::string text)
{
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF, which a plain char can hold for non-ASCII text.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

// checkSection uses the same spellings in its refusals, so a renamed field has to change in both
// places.
const char* const sectionFieldNames[6] = {"z0", "dz", "x0", "dx", "rows", "columns"};

// Fields are read one after another, so the first bad one decides the refusal. The two tests on
// the whole section come last because they need every field to be valid.
lsgrav::gravity::Section checkSection(const SectionFields& fields)
{
    lsgrav::gravity::Section s;
    s.z0 = finiteScalar(fields.z0, "z0", "badSection");
    s.dz = spacing(fields.dz, "dz");
    s.x0 = finiteScalar(fields.x0, "x0", "badSection");
    s.dx = spacing(fields.dx, "dx");
    s.rows = count(fields.rows, "rows");
    s.columns = count(fields.columns, "columns");
    // Each count may fit int while the product does not: 50000 x 50000 is 2.5e9, above 2147483647.
    // Multiplying in double avoids the overflow, and checkCells relies on this limit when it casts
    // indices to int.
    if (static_cast<double>(s.rows) * s.columns > INT_MAX)
        refuse(ErrorKind::value, "badSection",
               "section is too large: rows * columns must be at most %d cells, "
               "the largest pixel index int32 holds (got %d x %d).",
               INT_MAX, s.rows, s.columns);
    // Centres are evenly spaced, so the first and last on each axis are the farthest out. With z0
    // = 10, dz = 20 and 50 rows the last centre is at 10 + 49 * 20 = 990.
    const double far = std::max({std::fabs(s.z0), std::fabs(s.z0 + (s.rows - 1.0) * s.dz), std::fabs(s.x0),
                                 std::fabs(s.x0 + (s.columns - 1.0) * s.dx)});
    if (!(far <= largestCoordinate))
        refuse(ErrorKind::value, "badSection",
               "section must lie within 1e12 m of the origin (a cell centre is %g m "
               "away).",
               far);
    return s;
}

// The caller supplies name and reason, so one check can serve several grids with their own texts.
// The result points into the host's array, which must outlive its use.
const double* checkGrid(const ArrayView& grid, const lsgrav::gravity::Section& section, const char* name,
                        const char* reason)
{
    if (!grid.isRealDouble())
        refuse(ErrorKind::type, reason, "%s must be a real double rows x columns matrix.", name);
    // For an array that is not a matrix the text ends in " x ...", as the two printed sizes do not
    // describe it fully.
    if (!grid.isMatrix() || grid.rows != static_cast<std::size_t>(section.rows) ||
        grid.columns != static_cast<std::size_t>(section.columns))
        refuse(ErrorKind::value, reason, "%s must be %d x %d like the section (got %zu x %zu%s).", name,
               section.rows, section.columns, grid.rows, grid.columns, grid.isMatrix() ? "" : " x ...");
    if (!allFinite(grid.doubles(), grid.elements(), DBL_MAX))
        refuse(ErrorKind::value, reason, "%s must be finite (no NaN or Inf).", name);
    return grid.doubles();
}

lsgrav::gravity::Stations checkStations(const ArrayView& stations)
{
    const char* const reason = "badStations";
    if (!stations.isRealDouble())
        refuse(ErrorKind::type, reason, "stations must be a real double S x 2 matrix [x z] in metres.");
    if (!stations.isMatrix() || stations.columns != 2)
        refuse(ErrorKind::value, reason,
               "stations must be an S x 2 matrix [x z] in metres (got %zu columns).", stations.columns);
    // Unlike the grids, stations are also limited in size, to the same distance from the origin as
    // the cell centres.
    if (!allFinite(stations.doubles(), stations.elements(), largestCoordinate))
        refuse(ErrorKind::value, reason, "stations must be finite and within 1e12 m of the origin.");
    // Values are stored column by column, so z starts one row count after x: with 3 stations x is
    // elements 0 to 2 and z elements 3 to 5. Both pointers refer to the host's array.
    return {stations.doubles(), stations.doubles() + stations.rows, stations.rows};
}

double checkContrast(const ArrayView& contrast)
{
    if (!contrast.isNumeric() || contrast.complex || contrast.sparse)
        refuse(ErrorKind::type, "badContrast", "contrast must be a real numeric scalar in kg/m^3.");
    // The sign is left free, so a negative contrast or zero is accepted.
    if (contrast.elements() != 1)
        refuse(ErrorKind::value, "badContrast",
               "contrast must be one density contrast in kg/m^3 (got %zu values).", contrast.elements());
    const double value = firstValue(contrast);
    if (!std::isfinite(value))
        refuse(ErrorKind::value, "badContrast", "contrast must be finite (got %g).", value);
    return value;
}

// Handles one name and value per call and writes only the member that option controls, so the
// others keep what they had. A refusal is thrown before the assignment, leaving options unchanged.
void readSectionOption(const std::string& name, const ArrayView& value, const std::string* valueText,
                       SectionOptions& options)
{
    // Case is ignored in option names and in text values, so 'ExtendTo' and 'extendto' are the
    // same option.
    const std::string option = lowered(name);
    if (option == "coverage") {
        // A null valueText means the value is not text; it then matches no rule and is refused as
        // a type fault, while an unknown word is a value fault.
        const std::string rule = valueText ? lowered(*valueText) : std::string();
        if (rule == "binary")
            options.coverage = lsgrav::gravity::Coverage::binary;
        else if (rule == "fractional")
            options.coverage = lsgrav::gravity::Coverage::fractional;
        else
            refuse(valueText ? ErrorKind::value : ErrorKind::type, "badCoverage",
                   "coverage must be 'binary' or 'fractional'.");
    } else if (option == "strike") {
        if (!value.isNumeric() || value.complex || value.sparse || value.elements() != 1)
            refuse(ErrorKind::type, "badStrike",
                   "strike must be a real scalar: a length > 0 in metres, or Inf.");
        const double L = firstValue(value);
        // Inf must pass, as it selects 2-D, so finiteScalar cannot be used here and there is no
        // upper limit. The negated comparison still refuses NaN.
        if (!(L >= lsgrav::gravity::smallestStrike))
            refuse(ErrorKind::value, "badStrike",
                   "strike must be > 0: a length in metres of at least %s, or Inf for 2-D (got %g).",
                   numberText(lsgrav::gravity::smallestStrike).c_str(), L);
        options.strike = L;
    } else if (option == "cache") {
        if ((!value.isNumeric() && value.elementClass != ElementClass::logical) || value.complex ||
            value.elements() != 1)
            refuse(ErrorKind::type, "badCache", "cache must be true or false.");
        // A logical is read directly as bool; numeric classes go through firstValue.
        const double keep = value.elementClass == ElementClass::logical
                                ? static_cast<double>(*static_cast<const bool*>(value.data))
                                : firstValue(value);
        // NaN compares unequal to 0, so without this test it would switch the cache on.
        if (std::isnan(keep)) refuse(ErrorKind::value, "badCache", "cache must be true or false (got NaN).");
        // Any non-zero number counts as true, so 5 acts like 1.
        options.keepSpectra = keep != 0.0;
    } else if (option == "edges") {
        const std::string rule = valueText ? lowered(*valueText) : std::string();
        if (rule == "truncate")
            options.edges = lsgrav::gravity::Edges::truncate;
        else if (rule == "extend")
            options.edges = lsgrav::gravity::Edges::extend;
        else
            refuse(valueText ? ErrorKind::value : ErrorKind::type, "badEdges",
                   "edges must be 'truncate' or 'extend'.");
    } else if (option == "extendto") {
        if (!value.isNumeric() || value.complex || value.sparse || value.elements() != 1)
            refuse(ErrorKind::type, "badExtendTo", "extendTo must be a real scalar: a length > 0 in metres.");
        const double reach = firstValue(value);
        // In contrast to strike, Inf is refused here by the upper limit. The value is stored
        // whatever edges is set to, so the two options can come in either order.
        if (!(reach > 0.0 && reach <= largestCoordinate))
            refuse(ErrorKind::value, "badExtendTo",
                   "extendTo must be a length > 0 in metres, at most %s (got %g).",
                   numberText(largestCoordinate).c_str(), reach);
        options.extendTo = reach;
    } else {
        // The text quotes the name as the caller wrote it, not the lowered form.
        refuse(ErrorKind::value, "badOption",
               "unknown option '%s': the options are 'coverage', 'strike', 'cache', 'edges' and "
               "'extendTo'.",
               name.c_str());
    }
}

const double* checkPreviousGravity(const ArrayView& prevG, std::size_t stationCount)
{
    if (!prevG.isRealDouble())
        refuse(ErrorKind::type, "badPrevG",
               "prevG must be a real double S x 2 matrix [gz gx], a result of "
               "sectionGravity.");
    // stationCount has to come from the stations of the same call, since row i of prevG belongs to
    // station i.
    if (!prevG.isMatrix() || prevG.rows != stationCount || prevG.columns != 2)
        refuse(ErrorKind::value, "badPrevG", "prevG must be %zu x 2, one row per station (got %zu x %zu).",
               stationCount, prevG.rows, prevG.columns);
    if (!allFinite(prevG.doubles(), prevG.elements(), DBL_MAX))
        refuse(ErrorKind::value, "badPrevG", "prevG must be finite (no NaN or Inf).");
    return prevG.doubles();
}

// Returns its own list of ints rather than a pointer into the host's array, because the input may
// be int32 or double.
std::vector<int> checkCells(const ArrayView& cells, const lsgrav::gravity::Section& section)
{
    const char* const reason = "badCells";
    const bool int32 = cells.isRealInt32(), doubles = cells.isRealDouble();
    if (!int32 && !doubles)
        refuse(ErrorKind::type, reason, "cells must be an int32 or double vector of 0-based pixel indices.");
    requireVector(cells, reason, "cells must be a vector of 0-based pixel indices (such as changedInd).");
    // A 3 x 4 section has last = 11, which is row 2 of column 3: 2 + 3 * 3.
    const double last = static_cast<double>(section.rows) * section.columns - 1.0;
    std::vector<int> list(cells.elements());
    for (std::size_t i = 0; i < list.size(); ++i) {
        // A double holds every int32 exactly, so one test serves both classes.
        const double k = int32 ? cells.int32s()[i] : cells.doubles()[i];
        // For last = 11 this refuses -1, 12, 2.5 and NaN. The text counts elements from 1,
        // although the indices themselves start at 0.
        if (!(k >= 0.0 && k <= last && k == std::floor(k)))
            refuse(ErrorKind::value, reason,
                   "cells must hold whole pixel indices from 0 to %.0f (0-based, "
                   "r + c*rows); element %zu is %g.",
                   last, i + 1, k);
        // The cast is exact, as k is whole and within int. Order and duplicates are kept as given.
        list[i] = static_cast<int>(k);
    }
    return list;
}

}  // namespace arguments
