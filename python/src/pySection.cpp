// pySection.cpp - the physical model's functions in lsgrav._core.
#include "pySection.h"

#include "GravCalcFast.h"

#include <pybind11/stl.h>

#include <cmath>
#include <string>

namespace lsgravpy {

namespace gravity = lsgrav::gravity;

namespace {

double scalarOf(py::handle value, const char* reason, const char* text)
{
    const Argument a = doubleArgument(value);
    arguments::requireRealNumeric(a.view, reason, text);
    arguments::requireScalar(a.view, reason, text);
    return a.doubles()[0];
}

// Psi: a real M x N matrix of finite values, the section's size.
Argument levelSet(const char* reason, const char* name, py::handle Psi, const gravity::Section& section)
{
    const Argument psi = doubleArgument(Psi);
    const std::string text = std::string(name) + " must be a real " + std::to_string(section.rows) + " x " +
                             std::to_string(section.columns) + " matrix (the section's rows x columns)";
    arguments::requireRealDouble(psi.view, reason, text.c_str());
    if (!psi.view.isMatrix() || psi.view.rows != static_cast<std::size_t>(section.rows) ||
        psi.view.columns != static_cast<std::size_t>(section.columns))
        arguments::refuse(arguments::ErrorKind::value, reason, "%s", text.c_str());
    arguments::requireFinite(psi.doubles(), psi.view.elements(), reason,
                             (std::string(name) + " must hold finite values (no NaN or Inf)").c_str());
    return psi;
}

int threads()
{
    return GravCalcFast2D::threadLimit();
}

DoubleArray sectionGravity(py::handle Psi, py::handle geometry, py::handle stations, py::handle contrast,
                           py::handle coverage, py::handle strike)
{
    return translatingErrors("sectionGravity", [&] {
        const gravity::SectionModel model = sectionModel(geometry, contrast, coverage, strike);
        const Argument psi = levelSet("badPsi", "Psi", Psi, model.section);
        const StationColumns points = stationColumns(stations);
        DoubleArray g = zeroMatrix(points.stations.count, 2);
        double* out = g.mutable_data();
        {
            py::gil_scoped_release unlocked;
            gravity::ComputeOptions options;
            options.threads = threads();
            gravity::sectionGravity(model, psi.doubles(), points.stations, out, options);
        }
        return g;
    });
}

DoubleArray sectionGravityUpdate(py::handle previous, py::handle cells, py::handle oldPsi, py::handle newPsi,
                                 py::handle geometry, py::handle stations, py::handle contrast,
                                 py::handle coverage, py::handle strike)
{
    return translatingErrors("sectionGravityUpdate", [&] {
        const gravity::SectionModel model = sectionModel(geometry, contrast, coverage, strike);
        const Argument before = levelSet("badOldPsi", "oldPsi", oldPsi, model.section);
        const Argument after = levelSet("badNewPsi", "newPsi", newPsi, model.section);
        const StationColumns points = stationColumns(stations);
        const Argument g = doubleArgument(previous);
        const std::string gText = "g must be a real " + std::to_string(points.stations.count) +
                                  " x 2 matrix [gz gx] (one row per station)";
        arguments::requireRealDouble(g.view, "badG", gText.c_str());
        if (g.view.rows != points.stations.count || g.view.columns != 2 || !g.view.isMatrix())
            arguments::refuse(arguments::ErrorKind::value, "badG", "%s", gText.c_str());
        const Argument list = int32Argument(cells);
        const char* cellsText = "cells must be an int32 vector of pixel indices 0 ... rows*columns - 1";
        arguments::requireRealInt32(list.view, "badCells", cellsText);
        arguments::requireVector(list.view, "badCells", cellsText);
        const long long pixels = static_cast<long long>(model.section.rows) * model.section.columns;
        for (std::size_t i = 0; i < list.view.elements(); ++i)
            if (list.int32s()[i] < 0 || list.int32s()[i] >= pixels)
                arguments::refuse(arguments::ErrorKind::value, "badCells", "%s", cellsText);
        DoubleArray out = zeroMatrix(points.stations.count, 2);
        std::copy_n(g.doubles(), out.size(), out.mutable_data());
        double* values = out.mutable_data();
        {
            py::gil_scoped_release unlocked;
            gravity::sectionGravityUpdate(model, list.int32s(), list.view.elements(), before.doubles(),
                                          after.doubles(), points.stations, values, threads());
        }
        return out;
    });
}

py::tuple cellAttraction(py::handle geometry, int row, int column, double x, double z, py::handle strike)
{
    return translatingErrors("cellAttraction", [&] {
        const gravity::SectionModel model =
            sectionModel(geometry, py::float_(1.0), py::str("binary"), strike);
        if (row < 0 || row >= model.section.rows || column < 0 || column >= model.section.columns)
            arguments::refuse(arguments::ErrorKind::value, "badCell",
                              "the cell (%d, %d) is not in the %d x %d section", row, column,
                              model.section.rows, model.section.columns);
        if (!std::isfinite(x) || !std::isfinite(z))
            arguments::refuse(arguments::ErrorKind::value, "badStations", "the station must be finite");
        const gravity::Attraction a = gravity::cellAttraction(model.section, model.strike, row, column, x, z);
        return py::make_tuple(a.gz, a.gx);
    });
}

}  // namespace

gravity::SectionModel sectionModel(py::handle geometry, py::handle contrast, py::handle coverage,
                                   py::handle strike)
{
    const char* sectionText = "section must give rows and columns (whole numbers >= 1), finite z0 and x0, "
                              "and finite spacings dz > 0 and dx > 0";
    const auto fields = py::cast<std::vector<double>>(geometry);
    gravity::SectionModel model;
    if (fields.size() != 6) arguments::refuse(arguments::ErrorKind::value, "badSection", "%s", sectionText);
    for (double v : fields)
        if (!std::isfinite(v))
            arguments::refuse(arguments::ErrorKind::value, "badSection", "%s", sectionText);
    const double rows = fields[0], columns = fields[1];
    if (rows < 1 || columns < 1 || rows != std::floor(rows) || columns != std::floor(columns) ||
        rows * columns > 2147483647.0 || !(fields[3] > 0) || !(fields[5] > 0))
        arguments::refuse(arguments::ErrorKind::value, "badSection", "%s", sectionText);
    model.section = {
        static_cast<int>(rows), static_cast<int>(columns), fields[2], fields[3], fields[4], fields[5]};
    model.contrast = scalarOf(contrast, "badContrast", "contrast must be one real density contrast (kg/m^3)");
    if (!std::isfinite(model.contrast))
        arguments::refuse(arguments::ErrorKind::value, "badContrast", "contrast must be finite (kg/m^3)");
    model.strike =
        scalarOf(strike, "badStrike", "strike must be a real number: a length > 0 (m) or inf for 2-D");
    if (!(model.strike > 0))
        arguments::refuse(arguments::ErrorKind::value, "badStrike",
                          "strike must be a length > 0 (m) or inf for 2-D (got %g)", model.strike);
    const std::string rule = py::isinstance<py::str>(coverage) ? py::cast<std::string>(coverage) : "";
    if (rule != "binary" && rule != "fractional")
        arguments::refuse(arguments::ErrorKind::value, "badCoverage",
                          "coverage must be 'binary' or 'fractional'");
    model.coverage = rule == "binary" ? gravity::Coverage::binary : gravity::Coverage::fractional;
    return model;
}

StationColumns stationColumns(py::handle stations)
{
    const char* text = "stations must be a real S x 2 matrix [x z] of finite values (metres, z down)";
    StationColumns out{doubleArgument(stations), {}};
    const arguments::ArrayView& v = out.values.view;
    arguments::requireRealDouble(v, "badStations", text);
    if (v.dimensions != 2 || v.columns != 2 || v.rows == 0)
        arguments::refuse(arguments::ErrorKind::value, "badStations", "%s", text);
    arguments::requireFinite(out.values.doubles(), v.elements(), "badStations", text);
    out.stations = {out.values.doubles(), out.values.doubles() + v.rows, v.rows};
    return out;
}

void bindSection(py::module_& m)
{
    m.def("section_gravity", &sectionGravity);
    m.def("section_gravity_update", &sectionGravityUpdate);
    m.def("cell_attraction", &cellAttraction);
}

}  // namespace lsgravpy
