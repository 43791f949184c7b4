// sectionArguments.h - the arguments of the section gravity functions checked on host-neutral
// views, so that every binding refuses the same values with the same texts:
//   g = sectionGravity(Psi, section, stations, contrast, 'name', value, ...)
//   g = sectionGravityDelta(prevG, cells, oldPsi, newPsi, section, stations, contrast, ...)
// A binding looks up the section's fields and the option names itself and hands them here.
#ifndef LSGRAV_SECTIONARGUMENTS_H
#define LSGRAV_SECTIONARGUMENTS_H

#include "argumentChecks.h"
#include "sectionGravity.h"

#include <string>
#include <vector>

namespace arguments {

using lsgrav::gravity::largestCoordinate;

/// The fields of a section struct in the order z0, dz, x0, dx, rows, columns; null when absent.
struct SectionFields {
    const ArrayView* z0 = nullptr;
    const ArrayView* dz = nullptr;
    const ArrayView* x0 = nullptr;
    const ArrayView* dx = nullptr;
    const ArrayView* rows = nullptr;
    const ArrayView* columns = nullptr;
};

/// The names of the section's fields, in the order of SectionFields.
extern const char* const sectionFieldNames[6];

/// The section: every field a real finite scalar, dz and dx > 0, rows and columns whole
/// numbers >= 1 with rows * columns within int32, every cell within largestCoordinate.
/// Reason badSection.
lsgrav::gravity::Section checkSection(const SectionFields& fields);

/// A rows x columns real double grid of finite values; reason names it (badPsi, badOldPsi, ...).
const double* checkGrid(const ArrayView& grid, const lsgrav::gravity::Section& section, const char* name,
                        const char* reason);

/// S x 2 real double [x z] of finite values within largestCoordinate (S >= 0). Reason badStations.
lsgrav::gravity::Stations checkStations(const ArrayView& stations);

/// A real finite scalar in kg/m^3. Reason badContrast.
double checkContrast(const ArrayView& contrast);

/// The options after the fixed arguments.
struct SectionOptions {
    lsgrav::gravity::Coverage coverage = lsgrav::gravity::Coverage::binary;
    double strike = lsgrav::gravity::SectionModel().strike;
    bool keepSpectra = true;
    lsgrav::gravity::Edges edges = lsgrav::gravity::Edges::truncate;
    double extendTo = lsgrav::gravity::defaultExtendTo;

    /// The model of these options for a section and a contrast.
    lsgrav::gravity::SectionModel model(const lsgrav::gravity::Section& section, double contrast) const
    {
        return {section, contrast, strike, coverage, edges, extendTo};
    }
};

/// One name/value pair; name is matched without regard to case. coverage takes the text
/// 'binary' or 'fractional' (valueText, null when the value is not text: badCoverage),
/// strike a real scalar >= 1e-6 (metres), Inf for 2-D (badStrike), cache a logical or numeric scalar
/// (badCache), edges the text 'truncate' or 'extend' (badEdges), extendTo a length > 0 in
/// metres up to largestCoordinate (badExtendTo). Any other name: badOption.
void readSectionOption(const std::string& name, const ArrayView& value, const std::string* valueText,
                       SectionOptions& options);

/// prevG: a real double S x 2 of finite values, S the number of stations. Reason badPrevG.
const double* checkPreviousGravity(const ArrayView& prevG, std::size_t stationCount);

/// cells: an int32 or double vector (empty allowed) of whole pixel indices, 0-based, in
/// [0, rows * columns). Reason badCells.
std::vector<int> checkCells(const ArrayView& cells, const lsgrav::gravity::Section& section);

}  // namespace arguments

#endif
