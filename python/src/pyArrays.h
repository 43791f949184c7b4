// pyArrays.h - Python values as the cores and the argument checks take them.
//
// Any array-like is first made a numpy array (numpy.asarray). Where the core wants
// doubles, real, integer and bool values become column-major float64; where it wants
// int32, integer values become int32, saturating like Octave's int32(). Anything else
// keeps its class in the view (complex, a float where int32 is wanted, strings, objects),
// so the shared checks refuse it with the modules' texts.
#ifndef LSGRAV_PYARRAYS_H
#define LSGRAV_PYARRAYS_H

#include "argumentChecks.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lsgravpy {

namespace py = pybind11;

using DoubleArray = py::array_t<double, py::array::f_style | py::array::forcecast>;
using Int32Array = py::array_t<std::int32_t, py::array::f_style | py::array::forcecast>;

/// A converted value: the numpy array that holds its data and the view the checks read.
struct Argument {
    py::array array;
    arguments::ArrayView view;
    const double* doubles() const { return view.doubles(); }
    const std::int32_t* int32s() const { return view.int32s(); }
};

/// A value for a double argument.
Argument doubleArgument(py::handle value);
/// A value for an int32 argument.
Argument int32Argument(py::handle value);

/// A new column-major float64 array of rows x columns, zero-filled.
DoubleArray zeroMatrix(std::size_t rows, std::size_t columns);
/// A new int32 1-D array holding the first count values.
Int32Array int32Vector(const std::vector<int>& values, std::size_t count);
/// A new float64 1-D array holding the values.
DoubleArray doubleVector(const std::vector<double>& values);

/// The Python funnel: runs body, turning lsgrav's errors into Python errors with the
/// identifier "lsgrav:<module>:<reason>": a refused argument into the package's TypeError or
/// ValueError subclass, a numerical failure and a container's text (a thrown constant string)
/// into EngineError ("lsgrav:<module>:engine" without a reason of its own), a resource error
/// into MemoryError (as pybind11 makes std::bad_alloc).
[[noreturn]] void raiseError(const char* module, const lsgrav::Error& error);
[[noreturn]] void raiseEngineError(const char* module, const char* text);

template <class Body>
auto translatingErrors(const char* module, Body body) -> decltype(body())
{
    try {
        return body();
    } catch (const lsgrav::Error& error) {
        raiseError(module, error);
    } catch (const char* text) {
        raiseEngineError(module, text);
    }
}

}  // namespace lsgravpy

#endif
