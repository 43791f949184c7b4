// pyBand.cpp - the band container for Python.
#include "pyBand.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace lsgravpy {

namespace {

const GridAllocator mallocGrids = {std::malloc, std::free};

// The owner of a grid block for the numpy array that shows it: it exists, empty, before the
// block is handed to it, and frees the block with the last array that refers to it.
struct GridBlock {
    void* block = nullptr;
    ~GridBlock() { std::free(block); }
};

py::capsule gridOwner()
{
    auto owner = std::make_unique<GridBlock>();
    py::capsule capsule(owner.get(), [](void* held) { delete static_cast<GridBlock*>(held); });
    owner.release();
    return capsule;
}

template <class T>
py::array_t<T, py::array::f_style> gridArray(T* grid, const int* imgSz, const py::capsule& owner)
{
    return py::array_t<T, py::array::f_style>({imgSz[0], imgSz[1]}, grid, owner);
}

// The value of one field as the Python Band holds it, from the table's extent and element;
// the grids are given.
py::object fieldValue(int slot, const NBcont& band, const py::array& psi, const py::array& locNB)
{
    using namespace bandFields;
    const Field& field = members[slot];
    switch (field.extent) {
    case Extent::scalar:
        if (field.integer) return py::int_(band.*field.integer);
        return py::float_(band.*field.real);
    case Extent::layerStarts: return int32Vector(band.*field.ints, static_cast<std::size_t>(band.bw) + 2);
    case Extent::bandPositions:
        return int32Vector(band.*field.ints, static_cast<std::size_t>(band.headLocs.back()));
    case Extent::whole:
        if (field.ints) return int32Vector(band.*field.ints, (band.*field.ints).size());
        return doubleVector(band.*field.reals);
    case Extent::points: {
        const std::vector<double>&rows = band.*field.reals, &columns = band.*field.columns;
        DoubleArray points = zeroMatrix(rows.size(), 2);
        std::copy(rows.begin(), rows.end(), points.mutable_data());
        std::copy(columns.begin(), columns.end(), points.mutable_data() + rows.size());
        return std::move(points);
    }
    case Extent::grid: return field.realGrid ? psi : locNB;
    }
    return py::none();
}

py::dict fieldsWithGrids(const NBcont& band, NBstructForm form, const py::array& psi, const py::array& locNB)
{
    py::dict fields;
    for (int f = 0; f < bandFields::fieldCount; ++f)
        fields[bandFields::members[f].pythonName] =
            bandStructure::hasField(form, f) ? fieldValue(f, band, psi, locNB) : py::object(py::none());
    return fields;
}

}  // namespace

PyBand::PyBand() : NBcont()
{
    gridAllocator = &mallocGrids;
}

PyBand::PyBand(int width, const int* imgSz, double weight) : NBcont(width)
{
    gridAllocator = &mallocGrids;
    alpha = weight;
    allocateGrids(imgSz, "ERROR: Problem allocating Psi in PyBand\n",
                  "ERROR: Problem allocating locNB in PyBand\n");
    std::fill_n(locNB, static_cast<std::size_t>(imgSz[0]) * static_cast<std::size_t>(imgSz[1]), -1);
}

void PyBand::read(py::handle band, NBstructForm form)
{
    // The converted fields stay alive while the structure is read from their views.
    std::vector<Argument> values;
    values.reserve(bandStructure::fieldCount);
    bandStructure::FieldViews fields;
    for (int f = 0; f < bandStructure::fieldCount; ++f) {
        if (!bandStructure::hasField(form, f)) continue;
        const bandFields::Field& field = bandFields::members[f];
        const py::object value = py::getattr(band, field.pythonName, py::none());
        if (value.is_none()) throw field.missingText;
        values.push_back(field.element == bandFields::Element::int32 ? int32Argument(value)
                                                                     : doubleArgument(value));
        fields.field[f] = values.back().view;
    }
    bandStructure::read(fields, form, *this);
}

py::dict PyBand::toFields(NBstructForm form)
{
    // Every array and field exists before the grids leave the container: a failure on the
    // way leaves them the container's, which frees them.
    const py::capsule psiOwner = gridOwner(), locNBOwner = gridOwner();
    py::dict fields =
        fieldsWithGrids(*this, form, gridArray(Psi, imgSz, psiOwner), gridArray(locNB, imgSz, locNBOwner));
    static_cast<GridBlock*>(psiOwner.get_pointer())->block = Psi;
    static_cast<GridBlock*>(locNBOwner.get_pointer())->block = locNB;
    handOverGrids();
    return fields;
}

py::dict bandFields(const NBcont& band, NBstructForm form)
{
    const std::size_t cells =
        static_cast<std::size_t>(band.imgSz[0]) * static_cast<std::size_t>(band.imgSz[1]);
    DoubleArray psi({band.imgSz[0], band.imgSz[1]});
    Int32Array locNB({band.imgSz[0], band.imgSz[1]});
    std::copy_n(band.Psi, cells, psi.mutable_data());
    std::copy_n(band.locNB, cells, locNB.mutable_data());
    return fieldsWithGrids(band, form, psi, locNB);
}

}  // namespace lsgravpy
