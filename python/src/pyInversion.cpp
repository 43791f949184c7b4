// pyInversion.cpp - the inversion loop for Python: an object that runs the compiled loop
// in chunks without the GIL, so that the Python layer can stop it on Ctrl-C between them.
#include "pyInversion.h"

#include "Inversion.h"
#include "PhysicalModel.h"
#include "SeedModel.h"
#include "pyBand.h"
#include "pySection.h"

#include <string>
#include <vector>

namespace lsgravpy {

namespace inv = lsgrav::inversion;

namespace {

inv::MatrixView matrixOf(const Argument& a)
{
    return {a.doubles(), static_cast<long>(a.view.rows), static_cast<long>(a.view.columns)};
}

// A mask of the package's rule: any real value, true where it is not 0.
struct Mask {
    py::array_t<bool, py::array::f_style | py::array::forcecast> values;
    inv::MaskView view;
};

Mask maskOf(py::handle mask)
{
    if (mask.is_none()) return {};
    const py::array original = py::module_::import("numpy").attr("asarray")(mask);
    const py::array nonZero = original.attr("__ne__")(0);
    Mask out{py::array_t<bool, py::array::f_style | py::array::forcecast>::ensure(nonZero), {}};
    const long rows = original.ndim() > 0 ? static_cast<long>(original.shape(0)) : 1;
    const long columns = original.ndim() > 1 ? static_cast<long>(original.size()) / std::max(rows, 1L) : 1;
    out.view = {out.values.data(), rows, columns};
    return out;
}

template <class T>
T option(const py::dict& options, const char* name)
{
    return py::cast<T>(options[name]);
}

inv::InversionOptions optionsOf(const py::dict& options)
{
    inv::InversionOptions o;
    o.alpha = option<double>(options, "alpha");
    o.bw = option<int>(options, "bw");
    o.maxIterations = option<int>(options, "maxIterations");
    o.targetChi2 = option<double>(options, "targetChi2");
    o.dt = option<double>(options, "dt");
    o.resync = option<int>(options, "resync");
    o.verbose = option<bool>(options, "verbose");
    o.progressTolerance = option<double>(options, "tolerance");
    return o;
}

DoubleArray rowOf(const std::vector<double>& values)
{
    return doubleVector(values);
}

const Argument& realMatrix(const Argument& a, const char* reason, const char* text)
{
    arguments::requireRealDouble(a.view, reason, text);
    arguments::requireMatrix(a.view, reason, text);
    return a;
}

}  // namespace

PyInversion::PyInversion(const std::string& model, py::handle observed, py::handle geometry, double contrast,
                         py::handle startPsi, py::handle sigma, py::handle outside, py::handle inside,
                         const py::dict& options, py::handle stations)
{
    translatingErrors("lsgravInvert", [&] {
        const Argument data = doubleArgument(observed);
        const Argument start = doubleArgument(startPsi);
        const Argument spread = doubleArgument(sigma);
        realMatrix(data, "badObserved", "observed must be a real double matrix");
        realMatrix(start, "badStartPsi", "startPsi must be a real double matrix");
        realMatrix(spread, "badSigma", "sigma must be a real double matrix");
        const Mask outsideMask = maskOf(outside), insideMask = maskOf(inside);
        std::unique_ptr<inv::ForwardModel> forward;
        if (model == "seed") {
            const Argument gridinfo = doubleArgument(geometry);
            realMatrix(gridinfo, "badSection",
                       "gridinfo (the section of the seed model) must be a real double matrix");
            if (gridinfo.view.elements() < 8)
                arguments::refuse(arguments::ErrorKind::value, "badSection",
                                  "gridinfo must hold the 8 geometry values of fieldFromLevel");
            arguments::requireFinite(gridinfo.doubles(), 8, "badSection", "gridinfo must hold finite values");
            forward = std::make_unique<inv::SeedModel>(static_cast<int>(start.view.rows),
                                                       static_cast<int>(start.view.columns),
                                                       gridinfo.doubles(), contrast);
        } else {
            const lsgrav::gravity::Section section = sectionOf(geometry);
            const Argument points = doubleArgument(stations);
            const lsgrav::gravity::Stations at = arguments::checkStations(points.view);
            const inv::Coverage coverage = option<std::string>(options, "coverage") == "binary"
                                               ? inv::Coverage::binary
                                               : inv::Coverage::fractional;
            forward =
                std::make_unique<inv::PhysicalModel>(section, std::vector<double>(at.x, at.x + at.count),
                                                     std::vector<double>(at.z, at.z + at.count), contrast,
                                                     option<double>(options, "strike"), coverage);
        }
        dataColumns_ = static_cast<int>(data.view.columns);
        auto printer = [this](const std::string& line) { lines_.push_back(line); };
        inversion_ = std::make_unique<inv::Inversion>(std::move(forward), matrixOf(data), matrixOf(spread),
                                                      matrixOf(start), outsideMask.view, insideMask.view,
                                                      optionsOf(options), printer);
        return 0;
    });
}

PyInversion::~PyInversion() = default;

bool PyInversion::run(double seconds)
{
    return translatingErrors("lsgravInvert", [&] {
        py::gil_scoped_release unlocked;
        return inversion_->run(seconds);
    });
}

void PyInversion::interrupt()
{
    inversion_->interrupt();
}

py::list PyInversion::takeLines()
{
    py::list out;
    for (const std::string& line : lines_) out.append(line);
    lines_.clear();
    return out;
}

py::dict PyInversion::result() const
{
    const inv::Inversion& r = *inversion_;
    const NBcont& band = r.band();
    const int S = r.model().stationCount();
    DoubleArray predicted = zeroMatrix(S, dataColumns_);
    std::copy_n(r.predicted().begin(), static_cast<std::size_t>(S) * dataColumns_, predicted.mutable_data());
    py::dict out;
    out["band"] = bandFields(band, NBstructForm::full);
    out["predicted"] = predicted;
    out["chi2"] = rowOf(r.chi2History());
    out["mass"] = rowOf(r.massHistory());
    out["dt"] = rowOf(r.dtHistory());
    out["iterations"] = r.iterations();
    out["stop_reason"] = inv::stopReasonName(r.stopReason());
    out["seconds"] = r.seconds();
    out["target_chi2"] = r.targetChi2();
    out["data_used"] = r.dataUsed();
    out["model"] = r.model().name();
    out["coverage"] = r.model().coverage() == inv::Coverage::binary ? "binary" : "fractional";
    out["contrast"] = r.model().contrast();
    return out;
}

// The loop's defaults, so that invert's match lsgravInvert's without a second copy.
py::dict inversionDefaults()
{
    const inv::InversionOptions o;
    py::dict out;
    out["alpha"] = o.alpha;
    out["bw"] = o.bw;
    out["max_iterations"] = o.maxIterations;
    out["dt"] = o.dt;
    out["resync"] = o.resync;
    out["tolerance"] = o.progressTolerance;
    return out;
}

void bindInversion(py::module_& m)
{
    m.def("inversion_defaults", &inversionDefaults);
    py::class_<PyInversion>(m, "Inversion")
        .def(py::init<const std::string&, py::handle, py::handle, double, py::handle, py::handle, py::handle,
                      py::handle, const py::dict&, py::handle>())
        .def("run", &PyInversion::run)
        .def("interrupt", &PyInversion::interrupt)
        .def("take_lines", &PyInversion::takeLines)
        .def("result", &PyInversion::result);
}

}  // namespace lsgravpy
