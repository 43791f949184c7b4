// sectionGravityDelta.cpp - the module entry
//   g = sectionGravityDelta(prevG, cells, oldPsi, newPsi, section, stations, contrast, 'name', value, ...),
// prevG updated for the listed cells whose coverage changed from oldPsi to newPsi.
#include "mexModule.h"
#include "sectionHostArguments.h"

#include <algorithm>

namespace {

// Starts from a field the caller already has and changes it for a list of cells, instead of
// summing the whole body again. The inputs are checked first, then the earlier field is copied
// into a new output matrix, and the library updates that copy in place from the old and new level
// sets.
const ModuleNames names = {"sectionGravityDelta", "internal", "outOfMemory"};

void updateGravity(mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    // Section and stations are read ahead of their argument order because the checks of prevG,
    // cells and both level sets depend on them.
    const lsgrav::gravity::Section section = hostSection(prhs[4]);
    const lsgrav::gravity::Stations stations = arguments::checkStations(hostArrayView(prhs[5]));
    const double* prevG = arguments::checkPreviousGravity(hostArrayView(prhs[0]), stations.count);
    const std::vector<int> cells = arguments::checkCells(hostArrayView(prhs[1]), section);
    const double* oldPsi = arguments::checkGrid(hostArrayView(prhs[2]), section, "oldPsi", "badOldPsi");
    const double* newPsi = arguments::checkGrid(hostArrayView(prhs[3]), section, "newPsi", "badNewPsi");
    const double contrast = arguments::checkContrast(hostArrayView(prhs[6]));
    const arguments::SectionOptions options = hostSectionOptions(nrhs - 7, prhs + 7);

    const lsgrav::gravity::SectionModel model = options.model(section, contrast);
    plhs[0] = mxCreateDoubleMatrix(stations.count, 2, mxREAL);
    double* g = mxGetPr(plhs[0]);
    // The copy must come before the update, which gets the earlier field only through g. Inputs
    // belong to the host and must not be written to, hence no update of prevG itself. With 3
    // stations, 6 values are copied.
    std::copy(prevG, prevG + 2 * stations.count, g);
    lsgrav::gravity::sectionGravityUpdate(model, cells.data(), cells.size(), oldPsi, newPsi, stations, g,
                                          sectionThreads());
}

}  // namespace

void sectionGravityDeltaEntry(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (tooFewInputs(
            nrhs, 7,
            "Syntax: g = sectionGravityDelta(prevG, cells, oldPsi, newPsi, section, stations, contrast, "
            "'name', value, ...);\n"))
        return;
    runModule(names, [&] { updateGravity(plhs, nrhs, prhs); });
}

LSGRAV_MODULE_EXPORTS(sectionGravityDeltaEntry)
