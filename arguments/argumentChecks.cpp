// argumentChecks.cpp - the checks of argumentChecks.h.
#include "argumentChecks.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <utility>

namespace arguments {

// Formats through a 512-byte buffer, so a text longer than 511 characters arrives cut off but
// still terminated. The reason is passed on as it stands and is not formatted.
void refuse(ErrorKind kind, const char* reason, const char* format, ...)
{
    char text[512];
    va_list values;
    va_start(values, format);
    std::vsnprintf(text, sizeof text, format, values);
    // The list is closed before the throw, because no statement after the throw would run.
    va_end(values);
    throw ArgumentError(kind, reason, text);
}

namespace {

// The text is handed on without formatting, so a percent sign in it stays literal, unlike in
// refuse.
[[noreturn]] void refuseType(const char* reason, const char* text)
{
    throw ArgumentError(ErrorKind::type, reason, text);
}

[[noreturn]] void refuseValue(const char* reason, const char* text)
{
    throw ArgumentError(ErrorKind::value, reason, text);
}

}  // namespace

void requireRealDouble(const ArrayView& a, const char* reason, const char* text)
{
    if (!a.isRealDouble()) refuseType(reason, text);
}

void requireRealNumeric(const ArrayView& a, const char* reason, const char* text)
{
    // A logical or character array is refused too, since isNumeric excludes both.
    if (!a.isNumeric() || a.complex || a.sparse) refuseType(reason, text);
}

void requireRealInt32(const ArrayView& a, const char* reason, const char* text)
{
    if (!a.isRealInt32()) refuseType(reason, text);
}

void requireFullLogical(const ArrayView& a, const char* reason, const char* text)
{
    if (!a.isFullLogical()) refuseType(reason, text);
}

void requireMatrix(const ArrayView& a, const char* reason, const char* text)
{
    if (!a.isMatrix()) refuseValue(reason, text);
}

void requireVector(const ArrayView& a, const char* reason, const char* text)
{
    // The dimension test is needed because columns is the product of all later dimensions: a 1 x 3
    // x 4 array has rows 1 and columns 12 and would pass as a row. 0 x 5 and 1 x 1 pass, 2 x 3 is
    // refused.
    if (!a.isMatrix() || (a.rows > 1 && a.columns > 1)) refuseValue(reason, text);
}

void requireScalar(const ArrayView& a, const char* reason, const char* text)
{
    if (a.elements() != 1) refuseValue(reason, text);
}

void requireAtLeast(const ArrayView& a, std::size_t count, const char* reason, const char* text)
{
    if (a.elements() < count) refuseValue(reason, text);
}

void requireElementCount(const ArrayView& a, std::size_t count, const char* reason, const char* text)
{
    if (a.elements() != count) refuseValue(reason, text);
}

void requireFinite(const double* values, std::size_t count, const char* reason, const char* text)
{
    if (!allFinite(values, count)) refuseValue(reason, text);
}

void requireWholeNumber(double value, const char* reason, const char* text)
{
    // Infinity equals its own floor, so the comparison alone would let it through. -3.0 passes,
    // 2.5 does not.
    if (!std::isfinite(value) || value != std::floor(value)) refuseValue(reason, text);
}

const double* finiteDoubles(const ArrayView& a, std::size_t count, const char* reason, const char* text)
{
    // The order matters: the class must be double before the data is read as double, and count
    // elements must exist before the finite check reads them. Values past count are not looked at.
    requireRealDouble(a, reason, text);
    requireAtLeast(a, count, reason, text);
    requireFinite(a.doubles(), count, reason, text);
    return a.doubles();
}

}  // namespace arguments
