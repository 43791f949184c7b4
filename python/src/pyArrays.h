// pyArrays.h - Python values as the cores take them. Any array-like is first made a numpy
// array (numpy.asarray); real values become column-major float64, integer values int32.
// Shapes are read as the modules read theirs: a scalar is 1 x 1 and a 1-D array of n
// values an n x 1 column.
#ifndef LSGRAV_PYARRAYS_H
#define LSGRAV_PYARRAYS_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lsgravpy {

namespace py = pybind11;

using DoubleArray = py::array_t<double, py::array::f_style | py::array::forcecast>;
using Int32Array = py::array_t<std::int32_t, py::array::f_style | py::array::forcecast>;

/// What the elements of an array are, in the terms of the modules' class checks.
enum class ElementKind {
    real,     ///< float16/32/64 and longdouble: converted to float64
    integer,  ///< signed and unsigned integers: converted to int32, saturating like int32()
    logical,  ///< bool: converted to float64 (0 or 1), never to int32
    complex,  ///< refused where a real value is needed
    other     ///< strings, objects, ...: refused
};

/// A value as an array, with the dimensions the modules would see (at least 2).
struct HostValue {
    py::array array;
    ElementKind kind;
    std::vector<std::size_t> dims;
    std::size_t count() const { return static_cast<std::size_t>(array.size()); }
};

/// numpy.asarray(value) and its kind; a value numpy cannot make an array of is kind other.
HostValue hostValue(py::handle value);

/// The values as column-major float64; only for kinds real, integer and logical.
DoubleArray asDouble(const HostValue& value);

/// The values as column-major int32, beyond-range values saturated; only for kind integer.
Int32Array asInt32(const HostValue& value);

/// A new column-major float64 array of the given shape (1-D when cols is negative).
DoubleArray newDoubleArray(std::size_t rows, long long cols = -1);
/// A new int32 1-D array holding the first count values.
Int32Array int32Vector(const std::vector<int>& values, std::size_t count);
/// A new float64 1-D array holding the values.
DoubleArray doubleVector(const std::vector<double>& values);

}  // namespace lsgravpy

#endif
