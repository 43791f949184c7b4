// sectionGravity.cpp - the module entry
//   g = sectionGravity(Psi, section, stations, contrast, 'name', value, ...),
// the gravity of the body of Psi in mGal at stations anywhere.
#include "mexModule.h"
#include "sectionHostArguments.h"

namespace {

// Turns the host arguments into a section model, a level set and stations, then has the library
// write the field into a matrix created here. The section is read before Psi, whose check takes
// it, and the options are joined with section and contrast to form the model.
const ModuleNames names = {"sectionGravity", "internal", "outOfMemory"};

void computeGravity(mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const lsgrav::gravity::Section section = hostSection(prhs[1]);
    const double* Psi = arguments::checkGrid(hostArrayView(prhs[0]), section, "Psi", "badPsi");
    const lsgrav::gravity::Stations stations = arguments::checkStations(hostArrayView(prhs[2]));
    const double contrast = arguments::checkContrast(hostArrayView(prhs[3]));
    // The pairs start after the four fixed arguments: six inputs give a count of 2, four give 0
    // and leave the options at their defaults.
    const arguments::SectionOptions options = hostSectionOptions(nrhs - 4, prhs + 4);

    const lsgrav::gravity::SectionModel model = options.model(section, contrast);
    lsgrav::gravity::ComputeOptions compute;
    compute.threads = sectionThreads();
    compute.keepSpectra = options.keepSpectra;
    // Stored by columns: with 5 stations, gz fills elements 0 to 4 and gx elements 5 to 9.
    plhs[0] = mxCreateDoubleMatrix(stations.count, 2, mxREAL);
    lsgrav::gravity::sectionGravity(model, Psi, stations, mxGetPr(plhs[0]), compute);
}

}  // namespace

void sectionGravityEntry(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (tooFewInputs(nrhs, 4,
                     "Syntax: g = sectionGravity(Psi, section, stations, contrast, 'name', value, ...);\n"))
        return;
    runModule(names, [&] { computeGravity(plhs, nrhs, prhs); });
}

LSGRAV_MODULE_EXPORTS(sectionGravityEntry)
