// argumentChecks.h - checks of module arguments on a host-neutral view of an array, shared by
// every host binding (the MEX glue, the Python module) so that all of them refuse the same
// values with the same texts. A failed check throws lsgrav::ArgumentError (lsgravError.h);
// the binding's funnel turns it into its own error (mexErrMsgIdAndTxt with
// "lsgrav:<module>:<reason>", TypeError/ValueError).
#ifndef LSGRAV_ARGUMENTCHECKS_H
#define LSGRAV_ARGUMENTCHECKS_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lsgravError.h"

namespace arguments {

/// The element class of an array, as Octave, MATLAB and numpy share them.
enum class ElementClass {
    double_,
    single,
    int8,
    uint8,
    int16,
    uint16,
    int32,
    uint32,
    int64,
    uint64,
    logical,
    character,
    other
};

/// An array as a host holds it: element class, complexity, shape and real data (column-major).
/// A host fills it from its own array; nothing is copied.
struct ArrayView {
    ElementClass elementClass = ElementClass::other;
    bool complex = false;
    bool sparse = false;
    std::size_t dimensions = 2;  ///< number of dimensions (a numpy vector has 1, a 0-d array 0)
    std::size_t rows = 0;        ///< size of the first dimension; 1 when there is none
    std::size_t columns = 0;     ///< product of the other dimensions; 1 when there are none
    const void* data = nullptr;  ///< the real values

    std::size_t elements() const { return rows * columns; }
    bool isEmpty() const { return elements() == 0; }
    /// A number class (not logical, character or other).
    bool isNumeric() const
    {
        return elementClass != ElementClass::logical && elementClass != ElementClass::character &&
               elementClass != ElementClass::other;
    }
    /// Double, not complex, not sparse.
    bool isRealDouble() const { return elementClass == ElementClass::double_ && !complex && !sparse; }
    /// Int32, not complex, not sparse.
    bool isRealInt32() const { return elementClass == ElementClass::int32 && !complex && !sparse; }
    /// Logical, not sparse: a sparse array holds only its non-zero elements, not one per cell.
    bool isFullLogical() const { return elementClass == ElementClass::logical && !sparse; }
    bool isMatrix() const { return dimensions <= 2; }
    const double* doubles() const { return static_cast<const double*>(data); }
    const std::int32_t* int32s() const { return static_cast<const std::int32_t*>(data); }
};

/// The refusal of the checks: lsgrav's argument error.
using ErrorKind = lsgrav::ArgumentKind;
using lsgrav::ArgumentError;

/// Throws ArgumentError with a printf-formatted text.
[[noreturn]] void refuse(ErrorKind kind, const char* reason, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// ---- one check per kind; each throws ArgumentError(reason, text) when it fails ----

/// Real (not complex, not sparse) double. Type error.
void requireRealDouble(const ArrayView& a, const char* reason, const char* text);
/// Real (not complex, not sparse) number of any numeric class. Type error.
void requireRealNumeric(const ArrayView& a, const char* reason, const char* text);
/// Real int32. Type error.
void requireRealInt32(const ArrayView& a, const char* reason, const char* text);
/// Logical and full (not sparse). Type error.
void requireFullLogical(const ArrayView& a, const char* reason, const char* text);
/// At most two dimensions. Value error.
void requireMatrix(const ArrayView& a, const char* reason, const char* text);
/// A matrix with at most one row or at most one column (empty included). Value error.
void requireVector(const ArrayView& a, const char* reason, const char* text);
/// Exactly one element. Value error.
void requireScalar(const ArrayView& a, const char* reason, const char* text);
/// At least count elements. Value error.
void requireAtLeast(const ArrayView& a, std::size_t count, const char* reason, const char* text);
/// Exactly count elements. Value error.
void requireElementCount(const ArrayView& a, std::size_t count, const char* reason, const char* text);
/// The first count values finite (no NaN, no Inf). Value error.
void requireFinite(const double* values, std::size_t count, const char* reason, const char* text);
/// A whole number (finite, no fraction). Value error.
void requireWholeNumber(double value, const char* reason, const char* text);

// ---- reading a view: small enough to be inline in every reader ----

/// Whether the first count values are all finite (no NaN, no Inf).
inline bool allFinite(const double* values, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

/// Element i of a real numeric array converted to double (the array must hold it).
inline double valueAt(const ArrayView& a, std::size_t i)
{
    auto at = [&a, i](auto type) { return static_cast<double>(static_cast<const decltype(type)*>(a.data)[i]); };
    switch (a.elementClass) {
    case ElementClass::double_: return at(double{});
    case ElementClass::single: return at(float{});
    case ElementClass::int8: return at(std::int8_t{});
    case ElementClass::uint8: return at(std::uint8_t{});
    case ElementClass::int16: return at(std::int16_t{});
    case ElementClass::uint16: return at(std::uint16_t{});
    case ElementClass::int32: return at(std::int32_t{});
    case ElementClass::uint32: return at(std::uint32_t{});
    case ElementClass::int64: return at(std::int64_t{});
    case ElementClass::uint64: return at(std::uint64_t{});
    default: return 0.0;
    }
}

/// The first element of a real numeric array converted to double (the array must hold one).
inline double firstValue(const ArrayView& a)
{
    return valueAt(a, 0);
}

/// A number as the refusal texts write it: the shorter of its plain and its exponent form,
/// each with the fewest digits that give the number back (0.2, 500, 1e-6, 1e12), Inf, -Inf.
inline std::string numberText(double v)
{
    if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
    char digits[40];
    std::string plain, exponent;
    for (int precision = 1; precision <= 17 && plain.empty(); ++precision) {
        std::snprintf(digits, sizeof digits, "%.*g", precision, v);
        if (std::strtod(digits, nullptr) == v && !std::strchr(digits, 'e')) plain = digits;
    }
    for (int precision = 0; precision <= 16 && exponent.empty(); ++precision) {
        std::snprintf(digits, sizeof digits, "%.*e", precision, v);
        if (std::strtod(digits, nullptr) == v) exponent = digits;
    }
    // 1e-06 -> 1e-6, 1e+12 -> 1e12
    const std::size_t e = exponent.find('e');
    std::string power = exponent.substr(e + 1);
    const bool negative = power[0] == '-';
    power.erase(0, power.find_first_not_of("+-0"));
    exponent = exponent.substr(0, e) + (negative ? "e-" : "e") + (power.empty() ? "0" : power);
    return plain.empty() || exponent.size() < plain.size() ? exponent : plain;
}

/// Length of a vector: its rows, or its columns when it has exactly one row.
inline std::size_t vectorLength(const ArrayView& a)
{
    return a.rows == 1 ? a.columns : a.rows;
}

/// The first count values of an array of real doubles, all finite; the array must be real
/// double and hold at least count values (a type error, else a value error, both with text).
const double* finiteDoubles(const ArrayView& a, std::size_t count, const char* reason, const char* text);

}  // namespace arguments

#endif
