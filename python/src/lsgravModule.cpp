// lsgravModule.cpp - the extension lsgrav._core: converts and checks the arguments with the
// checks the modules share, runs the cores without the GIL and hands the results back as
// numpy arrays. The Python layer (python/lsgrav) holds the documentation.
#include "GravCalcFast.h"
#include "NBcont2D.h"
#include "bandInitArguments.h"
#include "gravityArguments.h"
#include "pyArrays.h"
#include "pyBand.h"
#include "pyInversion.h"
#include "pySection.h"
#include "workers.h"

#include <pybind11/pybind11.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;
using namespace lsgravpy;

namespace {

// A band refused by the structure checks (their texts are those frontStep and bandRefresh
// print) raises ValueError "lsgrav:<module>:badStructure".
template <class Body>
void readingBand(Body body)
{
    // Only constant C strings are converted here; an exception of another type, such as an
    // ArgumentError from a check inside body, passes through unchanged.
    try {
        body();
    } catch (const char* text) {
        throw arguments::ArgumentError(arguments::ErrorKind::value, "badStructure", text);
    }
}

// Turns a failed engine step into a Python exception. A status other than 0, negative ones
// included, does not return to the caller, so code after this call may rely on a finished step.
void checkStep(const FrontStepStatus& step, const char* module)
{
    if (step.status == 0) return;
    char text[160];
    // snprintf cuts a longer line to 159 characters and still terminates it.
    std::snprintf(text, sizeof text, "ERROR %d in %s called from %s", step.status, step.failedOperation,
                  module);
    raiseEngineError(module, text);
}

// The Python Band's fields from the band's field table: (name, kind) in the structure's order.
py::list bandFieldKinds()
{
    using namespace bandFields;
    py::list kinds;
    for (int f = 0; f < fieldCount; ++f) {
        const Field& field = members[f];
        // The order of the tests matters: an array field is "ndarray" even when its elements are
        // integers, and dt is only singled out among the scalars that are not integers.
        const char* kind = field.extent != Extent::scalar ? "ndarray"
                           : field.integer                ? "int"
                           : f == dtField                 ? "optional float"  // the form without dt
                                                          : "float";
        kinds.append(py::make_tuple(field.pythonName, kind));
    }
    return kinds;
}

// A gravity routine's status other than 0 raises EngineError with the line the module prints.
void checkGravityStatus(int status, const char* label, const char* module)
{
    if (status <= 0) return;
    const std::string text = "ERROR " + std::to_string(status) + " in " + label + " from " + module;
    raiseEngineError(module, text.c_str());
}

// Builds a new band from start values: arguments are converted and checked with the GIL held, the
// engine fills the band without it, and the fields are handed over once it is held again.
py::dict bandInit(py::handle Psi, py::handle bw, py::handle alpha, py::handle dt, py::handle curvePts)
{
    return translatingErrors("bandInit", [&] {
        // The views checked below point into the arrays these objects hold, so the objects must
        // stay in scope until the engine has finished.
        const Argument psi = doubleArgument(Psi), width = doubleArgument(bw), weight = doubleArgument(alpha),
                       step = doubleArgument(dt);
        // None also goes through doubleArgument, where it becomes an object array with a view of
        // its own; the null pointer is what tells the check that no points were given.
        const bool pointsGiven = !curvePts.is_none();
        const Argument points = doubleArgument(curvePts);
        const BandInitArguments args = checkBandInitArguments(psi.view, width.view, weight.view, step.view,
                                                              pointsGiven ? &points.view : nullptr);
        PyBand band(args.bw, args.imgSz, args.alpha);
        {
            // The inner braces end the release: its destructor takes the GIL back before toFields
            // runs, and also when startBand throws. Nothing inside this block may touch a Python
            // object.
            py::gil_scoped_release unlocked;
            startBand(band, args);
        }
        return band.toFields(NBstructForm::full);
    });
}

// Advances a band by one step, working on a band read from prevBand and returning the fields of
// the result.
py::dict frontStep(py::handle prevBand, py::handle perturbation)
{
    const char* module = "frontStep";
    return translatingErrors(module, [&] {
        PyBand band;
        const Argument speed = doubleArgument(perturbation);
        // The perturbation is checked against the band, so the band has to be read first. Both run
        // inside readingBand, so that a text thrown by either becomes a badStructure error.
        readingBand([&] {
            band.read(prevBand, NBstructForm::full);
            bandStructure::checkPerturbation(speed.view, band);
        });
        // Declared outside the unlocked block because the status is examined after the GIL is
        // back, when raising a Python error is allowed again.
        FrontStepStatus step;
        {
            py::gil_scoped_release unlocked;
            step = advanceFront(band, speed.doubles());
        }
        // Comes before toFields, so a failed step raises and its band is not returned.
        checkStep(step, module);
        return band.toFields(NBstructForm::full);
    });
}

// Refreshes a band without moving it by a perturbation. It is read and returned in the form
// without dt, so the result has the same form as the input.
py::dict bandRefresh(py::handle prevBand)
{
    const char* module = "bandRefresh";
    return translatingErrors(module, [&] {
        PyBand band;
        readingBand([&] { band.read(prevBand, NBstructForm::withoutDt); });
        FrontStepStatus step;
        {
            py::gil_scoped_release unlocked;
            step.status = band.bandRefresh();
        }
        // The refresh returns a bare status, so the operation's name is filled in here for the
        // error line: status 3 reads "ERROR 3 in C++:bandRefresh called from bandRefresh".
        step.failedOperation = "C++:bandRefresh";
        checkStep(step, module);
        return band.toFields(NBstructForm::withoutDt);
    });
}

// Computes the field of a whole level-set grid, with kernels taken from cacheRinv3 when it is
// given. The result has gridSz[2] rows and 2 columns.
py::array fieldFromLevel(py::handle Psi, py::handle rhos, py::handle gridinfo, py::handle cacheRinv3)
{
    const char* module = "fieldFromLevel";
    return translatingErrors(module, [&] {
        const Argument psi = doubleArgument(Psi), densities = doubleArgument(rhos),
                       geometry = doubleArgument(gridinfo), cache = doubleArgument(cacheRinv3);
        // The grid comes first because the checks of gridinfo and of the kernel cache are made
        // against it.
        const gravityArguments::LevelGrid grid = gravityArguments::levelGrid(psi.view);
        const double* rho = gravityArguments::densities(densities.view);
        const double* info = gravityArguments::gridinfo(geometry.view, grid);
        const bool cached = !cacheRinv3.is_none();
        const double* kernels = cached ? gravityArguments::kernelCache(cache.view, grid, info) : nullptr;
        DoubleArray gcalc = zeroMatrix(grid.gridSz[2], 2);
        // The raw pointer is taken while the GIL is held, so the unlocked block deals with plain
        // memory only.
        double* out = gcalc.mutable_data();
        int status = 0;
        {
            py::gil_scoped_release unlocked;
            // The limit is read on the thread that made the Python call, so a share set there
            // through limit_threads applies.
            const int threads = lsgrav::parallel::threadLimit();
            status = cached ? GravCalcFast2D::GravCalc_LSfft(grid.gridSz, grid.Psi, rho, info, kernels, out,
                                                             threads)
                            : GravCalcFast2D::GravCalc_LSfft(grid.gridSz, grid.Psi, rho, info, out, threads);
        }
        checkGravityStatus(status, cached ? "C++:2D:GravCalc_LS precomp" : "C++:2D:GravCalc_LS", module);
        return py::array(gcalc);
    });
}

// Computes the field change for a list of changed pixels from their previous values and the
// present Psi. The result has the same shape as that of fieldFromLevel.
py::array fieldDeltaBand(py::handle prevValues, py::handle changedList, py::handle Psi, py::handle rhos,
                         py::handle gridinfo)
{
    const char* module = "fieldDeltaBand";
    return translatingErrors(module, [&] {
        // changedList is converted with int32Argument, which keeps the class of float or bool
        // input visible to the check; the other arguments accept numbers of different kinds as
        // doubles.
        const Argument psi = doubleArgument(Psi), previous = doubleArgument(prevValues),
                       changed = int32Argument(changedList), densities = doubleArgument(rhos),
                       geometry = doubleArgument(gridinfo);
        const gravityArguments::LevelGrid grid = gravityArguments::levelGrid(psi.view);
        const double* before = gravityArguments::previousValues(previous.view, grid);
        const gravityArguments::PixelList pixels = gravityArguments::pixelList(changed.view, grid);
        const double* rho = gravityArguments::densities(densities.view);
        const double* info = gravityArguments::gridinfo(geometry.view, grid);
        DoubleArray gcalc = zeroMatrix(grid.gridSz[2], 2);
        double* out = gcalc.mutable_data();
        int status = 0;
        {
            py::gil_scoped_release unlocked;
            // The entries are read from the array that changed holds; copying them into a vector
            // needs no Python call and can run unlocked.
            const std::vector<int> list(pixels.entries, pixels.entries + pixels.count);
            status = GravCalcFast2D::updateGravCalc_NBparallel(before, list, grid.gridSz, grid.Psi, rho, info,
                                                               out, lsgrav::parallel::threadLimit());
        }
        checkGravityStatus(status, "C++:fieldDeltaBand", module);
        return py::array(gcalc);
    });
}

}  // namespace

PYBIND11_MODULE(_core, m)
{
    m.doc() = "lsgrav's compiled core; use the functions of the lsgrav package.";
    // No argument names are registered, so these functions take their arguments by position only.
    m.def("band_init", &bandInit);
    m.def("front_step", &frontStep);
    m.def("band_refresh", &bandRefresh);
    m.def("field_from_level", &fieldFromLevel);
    m.def("field_delta_band", &fieldDeltaBand);
    m.def("band_fields", &bandFieldKinds);
    // The calling thread's share of the cores, for the ensembles' thread pool.
    m.def("limit_threads", [](int count) { lsgrav::parallel::callingThreadLimit() = count < 1 ? 0 : count; });
    // Reports the limit as seen by the calling thread: after limit_threads(2) on that thread it is
    // at most 2, while other threads keep their own.
    m.def("thread_limit", [] { return lsgrav::parallel::threadLimit(); });
    m.attr("__version__") = LSGRAV_VERSION;
    bindInversion(m);
    bindSection(m);
}
