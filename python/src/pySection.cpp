// pySection.cpp - the physical model's functions in lsgrav._core.
#include "pySection.h"

#include "workers.h"

#include <algorithm>
#include <string>
#include <vector>

namespace lsgravpy {

namespace gravity = lsgrav::gravity;

namespace {

// Computes the gravity of a section's body at stations, in full, as an update after some cells
// changed, or for one cell. Each function converts its Python values, checks them against the
// section and the stations, which are therefore read first, and then calls the gravity code. The
// two that work on whole grids release the GIL for the computation alone. sectionOf and
// sectionOptions are the shared readers of the section object and the optional arguments; they
// throw lsgrav errors, so they must be called inside translatingErrors.
DoubleArray sectionGravity(py::handle Psi, py::handle section, py::handle stations, py::handle contrast,
                           py::handle coverage, py::handle strike, py::handle cache, py::handle edges,
                           py::handle extendTo)
{
    return translatingErrors("sectionGravity", [&] {
        const Argument grid = doubleArgument(Psi), points = doubleArgument(stations),
                       density = doubleArgument(contrast);
        const gravity::Section cells = sectionOf(section);
        const double* psi = arguments::checkGrid(grid.view, cells, "Psi", "badPsi");
        const gravity::Stations at = arguments::checkStations(points.view);
        const double rho = arguments::checkContrast(density.view);
        const arguments::SectionOptions options = sectionOptions(coverage, strike, cache, edges, extendTo);
        const gravity::SectionModel model = options.model(cells, rho);
        DoubleArray g = zeroMatrix(at.count, 2);
        // The pointer is fetched while the GIL is still held; the block below may use plain memory
        // only. Its closing brace takes the GIL back before g is returned.
        double* out = g.mutable_data();
        {
            py::gil_scoped_release unlocked;
            gravity::ComputeOptions compute;
            compute.threads = lsgrav::parallel::threadLimit();
            compute.keepSpectra = options.keepSpectra;
            gravity::sectionGravity(model, psi, at, out, compute);
        }
        return g;
    });
}

DoubleArray sectionGravityDelta(py::handle prevG, py::handle cells, py::handle oldPsi, py::handle newPsi,
                                py::handle section, py::handle stations, py::handle contrast,
                                py::handle coverage, py::handle strike, py::handle edges, py::handle extendTo)
{
    return translatingErrors("sectionGravityDelta", [&] {
        const Argument previous = doubleArgument(prevG), before = doubleArgument(oldPsi),
                       after = doubleArgument(newPsi), points = doubleArgument(stations),
                       density = doubleArgument(contrast);
        // The element kind decides the path. Integers become int32 and saturate, so 5000000000
        // turns into 2147483647 instead of wrapping to 705032704, which could pass for a real
        // cell. Other kinds go as doubles, among them an empty Python list, which numpy makes
        // float64.
        const py::object list = py::module_::import("numpy").attr("asarray")(cells);
        const char kind = py::array(list).dtype().kind();
        const Argument pixels = kind == 'i' || kind == 'u' ? int32Argument(list) : doubleArgument(list);
        const gravity::Section grid = sectionOf(section);
        const gravity::Stations at = arguments::checkStations(points.view);
        const double* g0 = arguments::checkPreviousGravity(previous.view, at.count);
        const std::vector<int> changed = arguments::checkCells(pixels.view, grid);
        const double* psiBefore = arguments::checkGrid(before.view, grid, "oldPsi", "badOldPsi");
        const double* psiAfter = arguments::checkGrid(after.view, grid, "newPsi", "badNewPsi");
        const double rho = arguments::checkContrast(density.view);
        const arguments::SectionOptions options =
            sectionOptions(coverage, strike, py::none(), edges, extendTo);
        const gravity::SectionModel model = options.model(grid, rho);
        DoubleArray g = zeroMatrix(at.count, 2);
        double* out = g.mutable_data();
        // The update starts from a copy of the previous values, so the caller's array stays
        // unchanged. The length 2 * at.count relies on checkPreviousGravity having compared prevG
        // with the number of stations.
        std::copy_n(g0, 2 * at.count, out);
        {
            py::gil_scoped_release unlocked;
            gravity::sectionGravityUpdate(model, changed.data(), changed.size(), psiBefore, psiAfter, at, out,
                                          lsgrav::parallel::threadLimit());
        }
        return g;
    });
}

py::tuple cellAttraction(py::handle section, int row, int column, double x, double z, py::handle strike)
{
    return translatingErrors("cellAttraction", [&] {
        const gravity::Section grid = sectionOf(section);
        const arguments::SectionOptions options =
            sectionOptions(py::none(), strike, py::none(), py::none(), py::none());
        // Row and column count from 0: a section of 40 rows takes 0 to 39.
        if (row < 0 || row >= grid.rows || column < 0 || column >= grid.columns)
            arguments::refuse(arguments::ErrorKind::value, "badCell",
                              "the cell (%d, %d) is not in the %d x %d section", row, column, grid.rows,
                              grid.columns);
        // The two numbers are wrapped as a 1 x 2 matrix so that a single station passes the same
        // checks as an array of them. station must live as long as at is used.
        const double station[2] = {x, z};
        const arguments::ArrayView view{arguments::ElementClass::double_, false, false, 2, 1, 2, station};
        const gravity::Stations at = arguments::checkStations(view);
        const gravity::Attraction a =
            gravity::cellAttraction(grid, options.strike, row, column, at.x[0], at.z[0]);
        return py::make_tuple(a.gz, a.gx);
    });
}

}  // namespace

gravity::Section sectionOf(py::handle section)
{
    std::vector<Argument> values;
    // present keeps pointers to elements of values, so the vector must never grow beyond this
    // reserve; a reallocation would leave them dangling.
    values.reserve(6);
    const arguments::ArrayView* present[6] = {};
    for (int i = 0; i < 6; ++i) {
        const py::object field = py::getattr(section, arguments::sectionFieldNames[i], py::none());
        // A field that is missing or None keeps its null pointer, which leaves the decision to
        // checkSection.
        if (field.is_none()) continue;
        values.push_back(doubleArgument(field));
        present[i] = &values.back().view;
    }
    return arguments::checkSection({present[0], present[1], present[2], present[3], present[4], present[5]});
}

arguments::SectionOptions sectionOptions(py::handle coverage, py::handle strike, py::handle cache,
                                         py::handle edges, py::handle extendTo)
{
    arguments::SectionOptions options;
    const std::pair<const char*, py::handle> given[] = {{"coverage", coverage},
                                                        {"strike", strike},
                                                        {"cache", cache},
                                                        {"edges", edges},
                                                        {"extendTo", extendTo}};
    for (const auto& [name, value] : given) {
        // None leaves the default in options untouched.
        if (value.is_none()) continue;
        const bool isText = py::isinstance<py::str>(value);
        // Text is handed over beside the view, since doubleArgument does not turn a string into
        // numbers. For other values the pointer is null, which tells readSectionOption that no
        // text was given.
        const std::string text = isText ? py::cast<std::string>(value) : std::string();
        const Argument a = doubleArgument(value);
        arguments::readSectionOption(name, a.view, isText ? &text : nullptr, options);
    }
    return options;
}

void bindSection(py::module_& m)
{
    // The ranges every section function accepts, for lsgrav.Section.from_centres.
    m.def("check_section", [](py::handle section) {
        // The row count is dropped: Python gets None for a valid section and an exception
        // otherwise.
        translatingErrors("lsgravSection", [&] { return sectionOf(section).rows; });
    });
    m.def("section_gravity", &sectionGravity);
    m.def("section_gravity_delta", &sectionGravityDelta);
    m.def("cell_attraction", &cellAttraction);
}

}  // namespace lsgravpy
