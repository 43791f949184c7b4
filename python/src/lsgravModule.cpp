// lsgravModule.cpp - the extension lsgrav._core: converts and checks the arguments, runs
// the cores without the GIL and hands the results back as numpy arrays. The Python layer
// (python/lsgrav) holds the documentation.
#include "GravCalcFast.h"
#include "advanceFront.h"
#include "pyArrays.h"
#include "pyBand.h"
#include "zeroCrossingPoints.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <vector>

namespace py = pybind11;
using namespace lsgravpy;

namespace {

py::dict bandInit(py::handle Psi, py::handle bw, py::handle alpha, py::handle dt, py::handle curvePts)
{
    const HostValue psi = hostValue(Psi);
    const DoubleArray grid = asDouble(psi);
    const int width = py::cast<int>(bw);
    auto band = std::make_unique<PyBand>(width, static_cast<int>(psi.dims[0]), static_cast<int>(psi.dims[1]),
                                         py::cast<double>(alpha));
    DoubleArray points;
    const bool pointsGiven = !curvePts.is_none();
    if (pointsGiven) points = asDouble(hostValue(curvePts));
    {
        py::gil_scoped_release unlocked;
        band->initNB(grid.data());
        band->setdt(py::cast<double>(dt));
        if (pointsGiven) {
            const std::size_t count = points.shape(0);
            band->curveRow.assign(points.data(), points.data() + count);
            band->curveCol.assign(points.data() + count, points.data() + 2 * count);
        } else {
            setCurveFromZeroCrossings(*band);
        }
    }
    return band->toFields(BandForm::full);
}

py::dict frontStep(py::handle prevBand, py::handle perturbation)
{
    std::unique_ptr<PyBand> band = readBand(prevBand, BandForm::full);
    const DoubleArray speed = asDouble(hostValue(perturbation));
    FrontStepStatus step;
    {
        py::gil_scoped_release unlocked;
        step = advanceFront(*band, speed.data());
    }
    return band->toFields(BandForm::full);
}

py::dict bandRefresh(py::handle prevBand)
{
    std::unique_ptr<PyBand> band = readBand(prevBand, BandForm::withoutDt);
    {
        py::gil_scoped_release unlocked;
        band->bandRefresh();
    }
    return band->toFields(BandForm::withoutDt);
}

// gridSz = {M, N, S}: one station per column of Psi.
py::array fieldFromLevel(py::handle Psi, py::handle rhos, py::handle gridinfo, py::handle cacheRinv3)
{
    const DoubleArray psi = asDouble(hostValue(Psi));
    const DoubleArray densities = asDouble(hostValue(rhos));
    const DoubleArray geometry = asDouble(hostValue(gridinfo));
    const bool cached = !cacheRinv3.is_none();
    DoubleArray cache;
    if (cached) cache = asDouble(hostValue(cacheRinv3));
    const int gridSz[3] = {static_cast<int>(psi.shape(0)), static_cast<int>(psi.shape(1)),
                           static_cast<int>(psi.shape(1))};
    DoubleArray gcalc = newDoubleArray(gridSz[2], 2);
    std::fill_n(gcalc.mutable_data(), gcalc.size(), 0.0);
    {
        py::gil_scoped_release unlocked;
        const int maxThreads = GravCalcFast2D::threadLimit();
        if (cached)
            GravCalcFast2D::GravCalc_LSfft(gridSz, psi.data(), densities.data(), geometry.data(), cache.data(),
                                           gcalc.mutable_data(), maxThreads);
        else
            GravCalcFast2D::GravCalc_LSfft(gridSz, psi.data(), densities.data(), geometry.data(),
                                           gcalc.mutable_data(), maxThreads);
    }
    return gcalc;
}

py::array fieldDeltaBand(py::handle prevValues, py::handle changedList, py::handle Psi, py::handle rhos,
                         py::handle gridinfo)
{
    const DoubleArray previous = asDouble(hostValue(prevValues));
    const Int32Array changed = asInt32(hostValue(changedList));
    const DoubleArray psi = asDouble(hostValue(Psi));
    const DoubleArray densities = asDouble(hostValue(rhos));
    const DoubleArray geometry = asDouble(hostValue(gridinfo));
    const int gridSz[3] = {static_cast<int>(psi.shape(0)), static_cast<int>(psi.shape(1)),
                           static_cast<int>(psi.shape(1))};
    DoubleArray gcalc = newDoubleArray(gridSz[2], 2);
    {
        py::gil_scoped_release unlocked;
        const std::vector<int> list(changed.data(), changed.data() + changed.size());
        GravCalcFast2D::updateGravCalc_NBparallel(previous.data(), list, gridSz, psi.data(), densities.data(),
                                                  geometry.data(), gcalc.mutable_data(),
                                                  GravCalcFast2D::threadLimit());
    }
    return gcalc;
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
}
