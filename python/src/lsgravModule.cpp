// lsgravModule.cpp - the extension lsgrav._core: converts and checks the arguments, runs
// the cores without the GIL and hands the results back as numpy arrays. The Python layer
// (python/lsgrav) holds the documentation.
#include "GravCalcFast.h"
#include "advanceFront.h"
#include "pyArrays.h"
#include "pyBand.h"
#include "pyInversion.h"
#include "pySection.h"
#include "zeroCrossingPoints.h"

#include <pybind11/pybind11.h>

#include <memory>
#include <vector>

namespace py = pybind11;
using namespace lsgravpy;

namespace {

py::dict bandInit(py::handle Psi, py::handle bw, py::handle alpha, py::handle dt, py::handle curvePts)
{
    return translatingErrors("bandInit", [&] {
        const Argument psi = doubleArgument(Psi);
        const int width = static_cast<int>(arguments::firstValue(doubleArgument(bw).view));
        auto band = std::make_unique<PyBand>(width, static_cast<int>(psi.view.rows),
                                             static_cast<int>(psi.view.columns),
                                             arguments::firstValue(doubleArgument(alpha).view));
        const double step = arguments::firstValue(doubleArgument(dt).view);
        const bool pointsGiven = !curvePts.is_none();
        const Argument points = doubleArgument(pointsGiven ? curvePts : py::handle(py::none()));
        {
            py::gil_scoped_release unlocked;
            band->initNB(psi.doubles());
            band->setdt(step);
            if (pointsGiven) {
                const std::size_t count = points.view.rows;
                band->curveRow.assign(points.doubles(), points.doubles() + count);
                band->curveCol.assign(points.doubles() + count, points.doubles() + 2 * count);
            } else {
                setCurveFromZeroCrossings(*band);
            }
        }
        return band->toFields(BandForm::full);
    });
}

py::dict frontStep(py::handle prevBand, py::handle perturbation)
{
    return translatingErrors("frontStep", [&] {
        std::unique_ptr<PyBand> band = readBand(prevBand, BandForm::full);
        const Argument speed = doubleArgument(perturbation);
        FrontStepStatus step;
        {
            py::gil_scoped_release unlocked;
            step = advanceFront(*band, speed.doubles());
        }
        return band->toFields(BandForm::full);
    });
}

py::dict bandRefresh(py::handle prevBand)
{
    return translatingErrors("bandRefresh", [&] {
        std::unique_ptr<PyBand> band = readBand(prevBand, BandForm::withoutDt);
        {
            py::gil_scoped_release unlocked;
            band->bandRefresh();
        }
        return band->toFields(BandForm::withoutDt);
    });
}

// gridSz = {M, N, S}: one station per column of Psi.
py::array fieldFromLevel(py::handle Psi, py::handle rhos, py::handle gridinfo, py::handle cacheRinv3)
{
    return translatingErrors("fieldFromLevel", [&] {
        const Argument psi = doubleArgument(Psi);
        const Argument densities = doubleArgument(rhos);
        const Argument geometry = doubleArgument(gridinfo);
        const bool cached = !cacheRinv3.is_none();
        const Argument cache = doubleArgument(cached ? cacheRinv3 : py::handle(py::none()));
        const int gridSz[3] = {static_cast<int>(psi.view.rows), static_cast<int>(psi.view.columns),
                               static_cast<int>(psi.view.columns)};
        DoubleArray gcalc = zeroMatrix(gridSz[2], 2);
        double* out = gcalc.mutable_data();
        {
            py::gil_scoped_release unlocked;
            const int maxThreads = GravCalcFast2D::threadLimit();
            if (cached)
                GravCalcFast2D::GravCalc_LSfft(gridSz, psi.doubles(), densities.doubles(), geometry.doubles(),
                                               cache.doubles(), out, maxThreads);
            else
                GravCalcFast2D::GravCalc_LSfft(gridSz, psi.doubles(), densities.doubles(), geometry.doubles(),
                                               out, maxThreads);
        }
        return py::array(gcalc);
    });
}

py::array fieldDeltaBand(py::handle prevValues, py::handle changedList, py::handle Psi, py::handle rhos,
                         py::handle gridinfo)
{
    return translatingErrors("fieldDeltaBand", [&] {
        const Argument psi = doubleArgument(Psi);
        const Argument previous = doubleArgument(prevValues);
        const Argument changed = int32Argument(changedList);
        const Argument densities = doubleArgument(rhos);
        const Argument geometry = doubleArgument(gridinfo);
        const int gridSz[3] = {static_cast<int>(psi.view.rows), static_cast<int>(psi.view.columns),
                               static_cast<int>(psi.view.columns)};
        DoubleArray gcalc = zeroMatrix(gridSz[2], 2);
        double* out = gcalc.mutable_data();
        {
            py::gil_scoped_release unlocked;
            const std::vector<int> list(changed.int32s(), changed.int32s() + changed.view.elements());
            GravCalcFast2D::updateGravCalc_NBparallel(previous.doubles(), list, gridSz, psi.doubles(),
                                                      densities.doubles(), geometry.doubles(), out,
                                                      GravCalcFast2D::threadLimit());
        }
        return py::array(gcalc);
    });
}

}  // namespace

PYBIND11_MODULE(_core, m)
{
    m.doc() = "lsgrav's compiled core; use the functions of the lsgrav package.";
    m.def("band_init", &bandInit);
    m.def("front_step", &frontStep);
    m.def("band_refresh", &bandRefresh);
    m.def("field_from_level", &fieldFromLevel);
    m.def("field_delta_band", &fieldDeltaBand);
    bindInversion(m);
    bindSection(m);
}
