// pyInversion.cpp - the inversion loop for Python: an object that runs the compiled loop
// in chunks without the GIL, so that the Python layer can stop it on Ctrl-C between them.
#include "pyInversion.h"

#include "DataStart.h"
#include "Ensemble.h"
#include "Inversion.h"
#include "PhysicalModel.h"
#include "SeedModel.h"
#include "inversionOptions.h"
#include "pyBand.h"
#include "pySection.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace lsgravpy {

namespace inv = lsgrav::inversion;

namespace {

// Turns Python arguments into checked views, settings and models for the compiled inversion loop,
// and its state back into dicts and lists. The constructor reads the options, then the data,
// contrast and masks, then the start, builds the forward model the settings ask for and gives it
// all to one Inversion. Python then calls run in slices, takes the progress lines between them and
// asks for the result. The loop works without the GIL, so its lines are kept as C++ strings until
// Python fetches them. The free functions serve the start from the data, outlines and the options
// table without that object.
inv::MatrixView matrixOf(const Argument& a)
{
    return {a.doubles(), static_cast<long>(a.view.rows), static_cast<long>(a.view.columns)};
}

// A mask of the package's rule: any real value, true where it is not 0.
struct Mask {
    // Keeps the converted bool array alive, since view only points into it. Moving a Mask leaves
    // the array's memory where it is, so the view stays valid.
    py::array_t<bool, py::array::f_style | py::array::forcecast> values;
    inv::MaskView view;
};

// None gives a default-made Mask whose view is never pointed at an array. Anything else is
// compared with 0 by numpy, so 0.5, -1 and NaN all count as true.
Mask maskOf(py::handle mask)
{
    if (mask.is_none()) return {};
    const py::array original = py::module_::import("numpy").attr("asarray")(mask);
    const py::array nonZero = original.attr("__ne__")(0);
    Mask out{py::array_t<bool, py::array::f_style | py::array::forcecast>::ensure(nonZero), {}};
    // The shape comes from the original value: a scalar is 1 x 1, 50 values in one dimension are
    // 50 x 1, and a 4 x 5 x 6 array is seen as 4 x 30 (120 / 4). Dividing by at least 1 keeps a
    // mask with no rows from dividing by zero.
    const long rows = original.ndim() > 0 ? static_cast<long>(original.shape(0)) : 1;
    const long columns = original.ndim() > 1 ? static_cast<long>(original.size()) / std::max(rows, 1L) : 1;
    out.view = {out.values.data(), rows, columns};
    return out;
}

// An option's value as the table's check takes it. A Python int of any size is a number (one
// too large for a double is infinite, and out of any range); a bool is a truth value.
inv::OptionValue optionValueOf(py::handle value)
{
    using Is = inv::OptionValue::Is;
    // The order of the tests matters: a Python bool is also an int, so the truth values must be
    // caught before the whole numbers. The numpy scalar types are tested by name because most of
    // them do not derive from Python's own types.
    inv::OptionValue out;
    const py::module_ numpy = py::module_::import("numpy");
    if (value.is_none()) {
        out.is = Is::absent;
    } else if (py::isinstance<py::bool_>(value) || py::isinstance(value, numpy.attr("bool_"))) {
        out.is = Is::logical;
        out.number = value.cast<bool>() ? 1.0 : 0.0;
    } else if (py::isinstance<py::int_>(value) || py::isinstance(value, numpy.attr("integer"))) {
        out.is = Is::number;
        const double largest = std::numeric_limits<double>::max();
        // __index__ turns a numpy integer into a plain Python int, so the comparisons below are
        // exact at any size. They come before the conversion because Python raises OverflowError
        // for an int beyond the double range: 10**400 becomes HUGE_VAL here and -10**400 becomes
        // -HUGE_VAL.
        const py::int_ whole = py::reinterpret_borrow<py::object>(value).attr("__index__")();
        if (whole > py::int_(py::float_(largest)) || whole < py::int_(py::float_(-largest)))
            out.number = whole > py::int_(0) ? HUGE_VAL : -HUGE_VAL;
        else
            out.number = py::float_(whole).cast<double>();
    } else if (py::isinstance<py::float_>(value) || py::isinstance(value, numpy.attr("floating"))) {
        out.is = Is::number;
        out.number = value.cast<double>();
    } else if (py::isinstance<py::str>(value)) {
        out.is = Is::text;
        out.text = value.cast<std::string>();
    } else {
        // Lists, arrays and other objects are not refused here; they are only marked, so that the
        // table's check can refuse them with the option's own text.
        out.is = Is::other;
    }
    return out;
}

// Builds one value per rule, in the table's order, because checkedSettings gets the values without
// their names. An option left out takes a default-made OptionValue to keep its place, and keys the
// table does not have are never looked up.
inv::InversionSettings settingsOf(const py::dict& options)
{
    std::vector<inv::OptionValue> values;
    for (const inv::OptionRule& rule : inv::inversionOptionTable())
        values.push_back(options.contains(rule.pythonName) ? optionValueOf(options[rule.pythonName])
                                                           : inv::OptionValue{});
    return inv::checkedSettings(values, inv::Spelling::python);
}

DoubleArray rowOf(const std::vector<double>& values)
{
    return doubleVector(values);
}

// The conversion to double leaves complex values, strings and objects in their own class, so this
// is where they are refused. Class and shape share one reason and text, and the argument is passed
// through unchanged.
const Argument& realMatrix(const Argument& a, const char* reason, const char* text)
{
    arguments::requireRealDouble(a.view, reason, text);
    arguments::requireMatrix(a.view, reason, text);
    return a;
}

}  // namespace

namespace {

// What the loop and the start from the data both take: the data, their sigma, the contrast
// and the masks, checked.
struct Survey {
    // These own the arrays that matrixOf's views point into, so a Survey must outlive each view
    // taken from it.
    Argument data, spread;
    double contrast;                   ///< the model's: the given one, or the middle of the bounds
    double contrastLow, contrastHigh;  ///< the bounds; NaN when the contrast is known
    Mask outside, inside;
};

// The contrast is checked first, so a bad contrast is reported before a bad observed or sigma.
// Errors are thrown as lsgrav errors; callers must run this inside translatingErrors to give them
// their module name.
Survey surveyOf(py::handle observed, py::handle contrast, py::handle sigma, py::handle outside,
                py::handle inside)
{
    const Argument density = doubleArgument(contrast);
    const inv::ContrastChoice choice = inv::checkedContrast(density.view);
    Survey survey{doubleArgument(observed), doubleArgument(sigma), choice.model, choice.low, choice.high,
                  maskOf(outside),          maskOf(inside)};
    realMatrix(survey.data, "badObserved", "observed must be a real double matrix");
    realMatrix(survey.spread, "badSigma", "sigma must be a real double matrix");
    return survey;
}

// Releases the GIL only once the model is filled in; from there on the work uses plain pointers
// and numbers, with the caller's Survey and station array keeping the memory alive. The caller
// must hold the GIL on entry and has it again on return, also when an error is thrown.
inv::DataStart startFromData(const lsgrav::gravity::Section& section, const lsgrav::gravity::Stations& at,
                             double strike, const Survey& survey)
{
    lsgrav::gravity::SectionModel model;
    model.section = section;
    model.contrast = survey.contrast;
    model.strike = strike;
    py::gil_scoped_release unlocked;
    return inv::dataStart(model, at, matrixOf(survey.data), matrixOf(survey.spread), survey.outside.view,
                          survey.inside.view);
}

}  // namespace

PyInversion::PyInversion(py::handle observed, py::handle geometry, py::handle contrast, py::handle startPsi,
                         py::handle sigma, py::handle outside, py::handle inside, const py::dict& options,
                         py::handle stations)
{
    translatingErrors("lsgravInvert", [&] {
        inv::InversionSettings settings = settingsOf(options);
        const Survey survey = surveyOf(observed, contrast, sigma, outside, inside);
        // None as the start: the start from the data (physical model).
        std::vector<double> fromData;
        // Points at whichever start is used: the vector computed from the data or the array given
        // by the caller. Both owners are declared at this level, not inside the branches, so that
        // the view still holds when the loop is built at the end.
        inv::MatrixView startView;
        if (startPsi.is_none()) {
            // The start from the data is computed on a section with stations, which the seed model
            // does not take; it therefore needs a start of its own.
            if (settings.model != "physical")
                arguments::refuse(arguments::ErrorKind::value, "badStartPsi",
                                  "the start from the data (None as start_psi) needs the physical model");
            const lsgrav::gravity::Section section = sectionOf(geometry);
            const Argument points = doubleArgument(stations);
            fromData =
                startFromData(section, arguments::checkStations(points.view), settings.strike, survey).psi;
            startView = {fromData.data(), section.rows, section.columns};
        }
        // Optional because there is no array to hold when the start came from the data.
        std::optional<Argument> start;
        if (!startPsi.is_none()) {
            start = doubleArgument(startPsi);
            realMatrix(*start, "badStartPsi", "startPsi must be a real double matrix");
            startView = matrixOf(*start);
        }
        // With a known contrast both bounds are NaN, and they are passed on as they are.
        settings.loop.contrastLow = survey.contrastLow;
        settings.loop.contrastHigh = survey.contrastHigh;
        std::unique_ptr<inv::ForwardModel> forward;
        // The meaning of geometry depends on the model: an array of numbers for the seed model, an
        // object with section fields otherwise. The seed model never reads stations.
        if (settings.model == "seed") {
            const Argument gridinfo = doubleArgument(geometry);
            realMatrix(gridinfo, "badSection",
                       "gridinfo (the section of the seed model) must be a real double matrix");
            // The count must be checked before requireFinite, which reads 8 values from the
            // pointer. A longer array is accepted, but this check covers its first 8 values only.
            if (gridinfo.view.elements() < 8)
                arguments::refuse(arguments::ErrorKind::value, "badSection",
                                  "gridinfo must hold the 8 geometry values of fieldFromLevel");
            arguments::requireFinite(gridinfo.doubles(), 8, "badSection", "gridinfo must hold finite values");
            // The 8 values are passed without a grid size, so rows and columns are taken from the
            // start.
            forward = std::make_unique<inv::SeedModel>(static_cast<int>(startView.rows),
                                                       static_cast<int>(startView.columns),
                                                       gridinfo.doubles(), survey.contrast);
        } else {
            const lsgrav::gravity::Section section = sectionOf(geometry);
            const Argument points = doubleArgument(stations);
            const lsgrav::gravity::Stations at = arguments::checkStations(points.view);
            const inv::Coverage coverage =
                settings.coverage == "binary" ? inv::Coverage::binary : inv::Coverage::fractional;
            // A start of another size is refused by the loop; its edges are not read.
            const bool fits = startView.rows == section.rows && startView.columns == section.columns;
            // edgesFor is given the section's size with the start's pointer, so it may only be
            // called when the two sizes agree. For a 40 x 60 section and a 40 x 50 start it would
            // be told of 2400 values where 2000 exist; the edges from the settings stand in until
            // the loop refuses the start.
            const lsgrav::gravity::Edges edges =
                fits ? inv::edgesFor(settings, startView.data, section.rows, section.columns)
                     : settings.edges;
            // The model gets its own copies of the station coordinates, because the array behind
            // them is released at the end of this block while the model lives on.
            forward = std::make_unique<inv::PhysicalModel>(
                section, std::vector<double>(at.x, at.x + at.count),
                std::vector<double>(at.z, at.z + at.count), survey.contrast, settings.strike, coverage, edges,
                settings.extendTo);
        }
        // Kept because result() sizes its per-column arrays with it after the survey is gone.
        dataColumns_ = static_cast<int>(survey.data.view.columns);
        // Called from inside run while the GIL is released, so it must not touch Python objects;
        // it only stores C++ strings. It captures this, so the object must stay at its address as
        // long as the loop exists.
        auto printer = [this](const std::string& line) { lines_.push_back(line); };
        // The loop takes over the forward model; result() reaches it again through r.model(). The
        // views point into locals of this constructor, so they may not be used after it ends.
        inversion_ = std::make_unique<inv::Inversion>(std::move(forward), matrixOf(survey.data),
                                                      matrixOf(survey.spread), startView, survey.outside.view,
                                                      survey.inside.view, settings.loop, printer);
        return 0;
    });
}

// Defined here and not in the header, where Inversion is only declared: unique_ptr needs the
// complete type to delete it.
PyInversion::~PyInversion() = default;

bool PyInversion::run(double seconds)
{
    return translatingErrors("lsgravInvert", [&] {
        // Released inside the translated body on purpose: an error thrown by the loop first
        // unwinds this guard, which takes the GIL back, and only then reaches the handler that
        // raises the Python error.
        py::gil_scoped_release unlocked;
        return inversion_->run(seconds);
    });
}

void PyInversion::interrupt()
{
    inversion_->interrupt();
}

// Must be called between runs, not during one, since run appends to lines_ without the GIL. The
// store is emptied only after the whole list is built, so each line is handed over once.
py::list PyInversion::takeLines()
{
    py::list out;
    for (const std::string& line : lines_) out.append(line);
    lines_.clear();
    return out;
}

// Gives a snapshot: the grids and the other arrays are copies, so the loop can go on running
// without changing a dict already returned.
py::dict PyInversion::result() const
{
    const inv::Inversion& r = *inversion_;
    const NBcont& band = r.band();
    const int S = r.model().stationCount();
    DoubleArray predicted = zeroMatrix(S, dataColumns_);
    // Both sides are column-major, so one flat copy is enough: with 3 stations and 2 data columns,
    // values 0 to 2 fill the first column and 3 to 5 the second.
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
    const inv::RegionalReport report = r.regionalReport();
    out["contrast"] = report.contrast;
    out["contrast_error"] = report.contrastError;
    out["contrast_bounds"] = py::make_tuple(report.contrastBounds[0], report.contrastBounds[1]);
    out["contrast_on_bound"] = report.contrastOnBound;
    out["mass_beyond_stations"] = r.massBeyondStations();
    // Coefficients and errors (terms, C): row k the power k of x - reference, as Octave's.
    const std::size_t terms = report.terms;
    // With 2 terms and 2 data columns the report's values 0 and 1 are the first column's powers 0
    // and 1, and values 2 and 3 the second's. Without terms the arrays have no rows and nothing is
    // copied.
    DoubleArray coefficients = zeroMatrix(terms, dataColumns_), errors = zeroMatrix(terms, dataColumns_);
    std::copy_n(report.coefficients.begin(), terms * dataColumns_, coefficients.mutable_data());
    std::copy_n(report.standardErrors.begin(), terms * dataColumns_, errors.mutable_data());
    DoubleArray atStations = zeroMatrix(S, dataColumns_);
    // Copied for every station whatever the number of terms, so the report must hold S x
    // dataColumns_ values even when it has no coefficients.
    std::copy_n(report.atStations.begin(), static_cast<std::size_t>(S) * dataColumns_,
                atStations.mutable_data());
    py::dict regional;
    regional["degree"] = report.degree;
    regional["name"] = report.name;
    regional["coefficients"] = coefficients;
    regional["standard_errors"] = errors;
    py::list units;
    for (const std::string& unit : report.units) units.append(unit);
    regional["units"] = py::tuple(units);
    regional["reference"] = report.reference;
    regional["at_stations"] = atStations;
    out["regional"] = regional;
    py::list pieces;
    for (const inv::Piece& piece : r.pieces()) {
        py::dict entry;
        entry["mass"] = piece.mass;
        entry["area"] = piece.area;
        entry["centroid"] = py::make_tuple(piece.x, piece.z);
        pieces.append(entry);
    }
    out["pieces"] = pieces;
    py::dict pruned;
    pruned["sliver_cells"] = r.prunedSliverCells();
    pruned["pieces"] = r.prunedPieces();
    out["pruned"] = pruned;
    py::list topology;
    for (const inv::TopologyChange change : r.topologyChanges())
        topology.append(inv::topologyChangeName(change));
    out["topology"] = topology;
    return out;
}

py::list PyInversion::advice() const
{
    py::list out;
    for (const inv::Advice& a : inversion_->advice()) out.append(py::make_tuple(a.reason, a.text));
    return out;
}

namespace {

// A ring as a closed (K + 1) x 2 [x, z] polygon: its first point again at the end.
DoubleArray polygonOf(const inv::Ring& ring)
{
    const std::size_t K = ring.x.size();
    DoubleArray a = zeroMatrix(K + 1, 2);
    auto v = a.mutable_unchecked<2>();
    // Runs one step past the last point and wraps round: for K = 3 the indices are 0, 1, 2, 0. The
    // ring must have at least one point, as i % K divides by K.
    for (std::size_t i = 0; i <= K; ++i) {
        v(i, 0) = ring.x[i % K];
        v(i, 1) = ring.z[i % K];
    }
    return a;
}

// The zero level set of Psi as polygons in metres: a dict per piece with its outline, its
// holes and its area.
py::list bodyOutline(py::handle psi, py::handle section)
{
    return translatingErrors("lsgravBoundary", [&] {
        const Argument values = doubleArgument(psi);
        // Read before the grid, because checkGrid measures Psi against the section.
        const lsgrav::gravity::Section cells = sectionOf(section);
        const double* grid = arguments::checkGrid(values.view, cells, "Psi", "badPsi");
        py::list out;
        for (const inv::OutlinePiece& piece : inv::bodyOutline(grid, cells)) {
            py::dict entry;
            entry["outline"] = polygonOf(piece.outer);
            py::list holes;
            for (const inv::Ring& hole : piece.holes) holes.append(polygonOf(hole));
            entry["holes"] = holes;
            entry["area"] = piece.area();
            out.append(entry);
        }
        return out;
    });
}

py::list adviceReasons()
{
    py::list out;
    for (const char* reason : inv::adviceReasons()) out.append(reason);
    return out;
}

}  // namespace

// The options table for the Python layer: each option's Python name, default (None where it
// depends on the model or the data), accepted values and help.
py::list inversionOptions()
{
    py::list out;
    for (const inv::OptionRule& rule : inv::inversionOptionTable()) {
        // The first match decides. A rule whose default depends on the model, or for which empty
        // means the default, gives None whatever its kind. For other choices the default is the
        // first entry, so the order of a rule's choices matters.
        py::object fallback = py::none();
        if (rule.modelDefault || rule.emptyMeansDefault)
            fallback = py::none();
        else if (rule.kind == inv::OptionKind::choice)
            fallback = py::str(rule.choices.front());
        else if (rule.kind == inv::OptionKind::flag)
            fallback = py::bool_(rule.defaultNumber != 0.0);
        else if (rule.kind == inv::OptionKind::wholeNumber)
            fallback = py::int_(static_cast<long long>(rule.defaultNumber));
        else
            fallback = py::float_(rule.defaultNumber);
        py::dict entry;
        entry["name"] = rule.pythonName;
        entry["octave_name"] = rule.name;
        entry["default"] = fallback;
        entry["default_text"] = inv::defaultText(rule, inv::Spelling::python);
        entry["range"] = inv::rangeText(rule, inv::Spelling::python);
        entry["help"] = rule.help;
        out.append(entry);
    }
    return out;
}

// The start from the data: a dict of psi, density, smooth_mass, chi2 and data_used.
py::dict dataStart(py::handle observed, py::handle geometry, py::handle contrast, py::handle sigma,
                   py::handle outside, py::handle inside, double strike, py::handle stations)
{
    return translatingErrors("lsgravStartModel", [&] {
        const Survey survey = surveyOf(observed, contrast, sigma, outside, inside);
        // Written as a negation so that NaN is refused too: NaN > 0 is false. Infinity passes and
        // means 2-D. The check is needed here because this strike arrives as a plain number and
        // does not go through the options table.
        if (!(strike > 0.0))
            arguments::refuse(arguments::ErrorKind::value, "badOption",
                              "strike must be > 0 (metres) or inf for 2-D");
        const lsgrav::gravity::Section section = sectionOf(geometry);
        const Argument points = doubleArgument(stations);
        const lsgrav::gravity::Stations at = arguments::checkStations(points.view);
        const inv::DataStart start = startFromData(section, at, strike, survey);
        // The new array is not zero-filled, so values must hold exactly rows x columns numbers in
        // column-major order. It is used only after startFromData has returned and the GIL is held
        // again.
        const auto grid = [&](const std::vector<double>& values) {
            py::array_t<double, py::array::f_style> out({section.rows, section.columns});
            std::copy(values.begin(), values.end(), out.mutable_data());
            return out;
        };
        py::dict out;
        out["psi"] = grid(start.psi);
        out["density"] = grid(start.density);
        out["smooth_mass"] = start.smoothMass;
        out["chi2"] = start.chi2;
        out["data_used"] = start.dataUsed;
        return out;
    });
}

void bindInversion(py::module_& m)
{
    m.def("inversion_options", &inversionOptions);
    m.def("body_outline", &bodyOutline);
    m.def("advice_reasons", &adviceReasons);
    m.def("data_start", &dataStart);
    // The ensemble's noise draw, the same for a seed in every host.
    m.def("standard_normal", [](std::uint64_t seed, std::size_t count) {
        return doubleVector(inv::standardNormal(seed, count));
    });
    // No argument names or defaults are bound, so Python must pass all nine constructor arguments
    // by position, with None for those left out.
    py::class_<PyInversion>(m, "Inversion")
        .def(py::init<py::handle, py::handle, py::handle, py::handle, py::handle, py::handle, py::handle,
                      const py::dict&, py::handle>())
        .def("run", &PyInversion::run)
        .def("interrupt", &PyInversion::interrupt)
        .def("take_lines", &PyInversion::takeLines)
        .def("result", &PyInversion::result)
        .def("advice", &PyInversion::advice);
}

}  // namespace lsgravpy
