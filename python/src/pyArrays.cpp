// pyArrays.cpp - conversion of Python values to the arrays the cores take.
#include "pyArrays.h"

#include <limits>

namespace lsgravpy {

namespace {

ElementKind kindOf(const py::dtype& type)
{
    switch (type.kind()) {
    case 'f': return ElementKind::real;
    case 'i':
    case 'u': return ElementKind::integer;
    case 'b': return ElementKind::logical;
    case 'c': return ElementKind::complex;
    default: return ElementKind::other;
    }
}

}  // namespace

HostValue hostValue(py::handle value)
{
    py::array array;
    try {
        array = py::module_::import("numpy").attr("asarray")(value);
    } catch (const py::error_already_set&) {
        // Ragged nested lists and the like: an array of nothing the modules take.
        return {py::array_t<double>(0), ElementKind::other, {0, 0}};
    }
    std::vector<std::size_t> dims;
    for (py::ssize_t d = 0; d < array.ndim(); ++d) dims.push_back(static_cast<std::size_t>(array.shape(d)));
    while (dims.size() < 2) dims.push_back(1);
    return {array, kindOf(array.dtype()), dims};
}

DoubleArray asDouble(const HostValue& value)
{
    return DoubleArray::ensure(value.array);
}

Int32Array asInt32(const HostValue& value)
{
    const py::module_ numpy = py::module_::import("numpy");
    const py::object clipped = numpy.attr("clip")(value.array, std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max());
    return Int32Array::ensure(clipped);
}

DoubleArray newDoubleArray(std::size_t rows, long long cols)
{
    if (cols < 0) return DoubleArray({static_cast<py::ssize_t>(rows)});
    return DoubleArray({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(cols)});
}

Int32Array int32Vector(const std::vector<int>& values, std::size_t count)
{
    Int32Array out({static_cast<py::ssize_t>(count)});
    std::copy_n(values.begin(), count, out.mutable_data());
    return out;
}

DoubleArray doubleVector(const std::vector<double>& values)
{
    DoubleArray out({static_cast<py::ssize_t>(values.size())});
    std::copy(values.begin(), values.end(), out.mutable_data());
    return out;
}

}  // namespace lsgravpy
