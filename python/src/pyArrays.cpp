// pyArrays.cpp - conversion of Python values to checked arrays, and the package's errors.
#include "pyArrays.h"

#include "bandStructure.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace lsgravpy {

namespace {

using arguments::ElementClass;

// Converts a value with numpy.asarray, which returns an existing array itself, not a copy. If the
// conversion fails, the Python error is dropped and an empty object array stands in, so the value
// is later refused by its class like other non-numeric input.
py::array asArray(py::handle value)
{
    try {
        return py::module_::import("numpy").attr("asarray")(value);
    } catch (const py::error_already_set&) {
        // Ragged nested lists and the like: no array the modules take.
        return py::array(py::dtype("O"), std::vector<py::ssize_t>{0});
    }
}

// The view of a converted array; its class is the one the value had before conversion
// wherever the conversion does not make it the class the argument needs.
arguments::ArrayView viewOf(const py::array& converted, const py::array& original, ElementClass elementClass)
{
    arguments::ArrayView view;
    view.elementClass = elementClass;
    // Taken from the original, since the converted array holds the real part only and a check
    // could no longer tell.
    view.complex = original.dtype().kind() == 'c';
    view.dimensions = static_cast<std::size_t>(original.ndim());
    // The first axis gives the rows and the remaining ones are multiplied into columns: shape (3,
    // 4, 5) becomes 3 x 20, a vector of 7 becomes 7 x 1 and a scalar 1 x 1.
    view.rows = original.ndim() > 0 ? static_cast<std::size_t>(original.shape(0)) : 1;
    view.columns = 1;
    for (py::ssize_t d = 1; d < original.ndim(); ++d)
        view.columns *= static_cast<std::size_t>(original.shape(d));
    // Points into the converted array without owning it, so the two must be kept together, as
    // Argument does.
    view.data = converted.data();
    return view;
}

bool isNumber(char kind)
{
    return kind == 'f' || kind == 'i' || kind == 'u' || kind == 'b' || kind == 'c';
}

ElementClass classOfOther(char kind)
{
    // Text arrays, unicode or bytes, count as character; what remains, such as object arrays or
    // dates, is other.
    return kind == 'U' || kind == 'S' ? ElementClass::character : ElementClass::other;
}

py::array realPart(const py::array& array)
{
    return array.dtype().kind() == 'c' ? py::array(array.attr("real")) : array;
}

}  // namespace

// Converts numeric input to double and reports it as double_, so a list of integers or bools is
// accepted too. Other input is left unconverted and its view carries the class by which the checks
// can refuse it.
Argument doubleArgument(py::handle value)
{
    const py::array original = asArray(value);
    const char kind = original.dtype().kind();
    if (!isNumber(kind)) return {original, viewOf(original, original, classOfOther(kind))};
    const py::array converted = DoubleArray::ensure(realPart(original));
    return {converted, viewOf(converted, original, ElementClass::double_)};
}

Argument int32Argument(py::handle value)
{
    const py::array original = asArray(value);
    const char kind = original.dtype().kind();
    if (kind == 'i' || kind == 'u') {
        // Clipping before the narrowing prevents wrap-around: an int64 entry of 4294967301 becomes
        // 2147483647 instead of 5, which could pass for a real index.
        const py::object clipped = py::module_::import("numpy").attr("clip")(
            original, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
        const py::array converted = Int32Array::ensure(clipped);
        return {converted, viewOf(converted, original, ElementClass::int32)};
    }
    if (!isNumber(kind)) return {original, viewOf(original, original, classOfOther(kind))};
    // Floats, bools and complex values keep their class, so an int32 check refuses them.
    const py::array converted = DoubleArray::ensure(realPart(original));
    return {converted,
            viewOf(converted, original, kind == 'b' ? ElementClass::logical : ElementClass::double_)};
}

DoubleArray zeroMatrix(std::size_t rows, std::size_t columns)
{
    // The constructor leaves the elements uninitialised, so the zeros have to be written
    // explicitly.
    DoubleArray out({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(columns)});
    std::fill_n(out.mutable_data(), out.size(), 0.0);
    return out;
}

// Copies the first count values into a new array; values must hold at least that many, as nothing
// is checked here.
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

namespace {

// The names the cores' texts give in Octave's spelling, and Python's: the Python messages
// name the arguments as the Python functions do.
const std::pair<const char*, const char*> pythonSpellings[] = {
    {"startPsi", "start_psi"},
    {"section must be a struct with the fields z0, dz, x0, dx, rows and columns (from lsgravSection)",
     "section must be an lsgrav.Section (fields z0, dz, x0, dx, rows and columns)"},
    {"gridinfo(1) ~= gridinfo(2)", "gridinfo[0] != gridinfo[1]"},
    {"gridinfo(3) ~= gridinfo(4)", "gridinfo[2] != gridinfo[3]"},
};

void replaceAll(std::string& text, const std::string& from, const char* to)
{
    // The search resumes one character after the last match, so a replacement may begin with the
    // text it replaces. It must not contain that text further in, or the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
        text.replace(at, from.size(), to);
}

std::string pythonText(std::string text)
{
    // The whole phrases go first: a field name replaced inside one of them would keep the phrase
    // from being found.
    for (const auto& [octave, python] : pythonSpellings) replaceAll(text, octave, python);
    for (const bandFields::Field& field : bandFields::members)  // the Band's fields, as the Band spells them
        if (field.pythonName && std::strcmp(field.name, field.pythonName) != 0)
            replaceAll(text, field.name, field.pythonName);
    return text;
}

// Creates and raises an exception class of the Python package, looked up by name when an error
// occurs. The GIL must be held.
[[noreturn]] void raisePackageError(const char* className, const std::string& text,
                                    const std::string& identifier)
{
    const py::object errorClass = py::module_::import("lsgrav.errors").attr(className);
    const py::object error = errorClass(text, identifier);
    // The error has to be set before the throw, because error_already_set picks up Python's
    // pending error when it is constructed.
    PyErr_SetObject(errorClass.ptr(), error.ptr());
    throw py::error_already_set();
}

}  // namespace

void raiseError(const char* module, const lsgrav::Error& error)
{
    // Resource failures become Python's own MemoryError, with the text unchanged and without an
    // identifier.
    if (dynamic_cast<const lsgrav::ResourceError*>(&error) != nullptr) {
        PyErr_SetString(PyExc_MemoryError, error.what());
        throw py::error_already_set();
    }
    const auto* refusal = dynamic_cast<const lsgrav::ArgumentError*>(&error);
    // An error that is not an ArgumentError leaves refusal null, so the null test must precede the
    // call of kind().
    const char* className = refusal == nullptr                              ? "EngineError"
                            : refusal->kind() == lsgrav::ArgumentKind::type ? "ArgumentTypeError"
                                                                            : "ArgumentValueError";
    raisePackageError(className, pythonText(error.what()), error.identifier(module, "engine"));
}

void raiseEngineError(const char* module, const char* text)
{
    // The text is passed on without respelling, and the identifier for frontStep is
    // "lsgrav:frontStep:engine".
    raisePackageError("EngineError", text, std::string("lsgrav:") + module + ":engine");
}

}  // namespace lsgravpy
