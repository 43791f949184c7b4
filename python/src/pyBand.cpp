// pyBand.cpp - the band container for Python.
#include "pyBand.h"

#include <algorithm>
#include <cstdlib>

namespace lsgravpy {

namespace {

const GridAllocator mallocGrids = {std::malloc, std::free};

template <class T>
py::array_t<T, py::array::f_style> gridArray(T* grid, const int* imgSz)
{
    const py::capsule release(grid, [](void* block) { std::free(block); });
    return py::array_t<T, py::array::f_style>({imgSz[0], imgSz[1]}, grid, release);
}

bool isInt32Field(int field)
{
    using namespace bandStructure;
    return field == headLocsField || field == indicesField || field == velExtIndField ||
           field == changedIndField || field == locNBField;
}

py::dict fieldsWithGrids(const NBcont& band, NBstructForm form, const py::array& psi, const py::array& locNB)
{
    const std::size_t bandSize = static_cast<std::size_t>(band.headLocs.back());
    const std::size_t points = band.curveRow.size();
    DoubleArray curvePts = zeroMatrix(points, 2);
    std::copy(band.curveRow.begin(), band.curveRow.end(), curvePts.mutable_data());
    std::copy(band.curveCol.begin(), band.curveCol.end(), curvePts.mutable_data() + points);

    using namespace bandStructure;
    py::object values[fieldCount];
    values[bwField] = py::int_(band.bw);
    values[alphaField] = py::float_(band.alpha);
    values[dtField] = form == NBstructForm::full ? py::object(py::float_(band.dt)) : py::object(py::none());
    values[headLocsField] = int32Vector(band.headLocs, static_cast<std::size_t>(band.bw) + 2);
    values[indicesField] = int32Vector(band.indices, bandSize);
    values[velExtIndField] = int32Vector(band.velExtInd, bandSize);
    values[pertExtField] = doubleVector(band.pertExt);
    values[changedIndField] = int32Vector(band.changedInd, band.changedInd.size());
    values[curvePtsField] = curvePts;
    values[PsiField] = psi;
    values[locNBField] = locNB;
    py::dict fields;
    for (int f = 0; f < fieldCount; ++f) fields[pythonFieldNames[f]] = values[f];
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
        const py::object value = py::getattr(band, bandStructure::pythonFieldNames[f], py::none());
        if (value.is_none()) throw bandStructure::missingFieldText(f);
        values.push_back(isInt32Field(f) ? int32Argument(value) : doubleArgument(value));
        fields.field[f] = values.back().view;
    }
    bandStructure::read(fields, form, *this);
}

py::dict PyBand::toFields(NBstructForm form)
{
    handOverGrids();
    return fieldsWithGrids(*this, form, gridArray(Psi, imgSz), gridArray(locNB, imgSz));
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
