// The shared argument checks: which views each kind accepts, and that a refusal carries
// the caller's reason and text and the right kind (type or value).
#include "argumentChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace {

using arguments::ArgumentError;
using arguments::ArrayView;
using arguments::ElementClass;
using arguments::ErrorKind;

// Every view from doubles() points at these four numbers whatever shape it claims, so a check that
// reads elements may only get a view of up to four of them.
const double values[4] = {1.5, -2.0, 3.0, 4.0};

// Rows, columns and dimensions are set independently, which lets one helper describe shapes that
// two sizes alone can't: doubles(4, 1, 1) is a one-dimensional numpy vector and doubles(1, 4, 3) a
// three-dimensional array. The complex and sparse flags keep their defaults, and the "real double"
// case passes only if these mean real and full.
ArrayView doubles(std::size_t rows, std::size_t columns, std::size_t dimensions = 2)
{
    ArrayView view;
    view.elementClass = ElementClass::double_;
    view.rows = rows;
    view.columns = columns;
    view.dimensions = dimensions;
    view.data = values;
    return view;
}

// Relabels a copy, so the caller's view keeps its class. The data pointer still leads to doubles,
// so the result suits checks of class and shape, not reading values of the new class.
ArrayView withClass(ArrayView view, ElementClass elementClass)
{
    view.elementClass = elementClass;
    return view;
}

// "" when the check passes, else "<type|value>:<reason>:<text>".
std::string outcome(const std::function<void()>& check)
{
    try {
        // Only ArgumentError is turned into text. Another exception type leaves this function and
        // fails the test as an unexpected throw.
        check();
    } catch (const ArgumentError& error) {
        // The conditional sits inside std::string(...) so that the + signs join strings. A complex
        // matrix refused with "badX" and "X t" gives "type:badX:X t".
        return std::string(error.kind() == ErrorKind::type ? "type:" : "value:") + error.reason() + ":" +
               error.what();
    }
    // A refusal starts with "type:" or "value:", so the empty string can't be mistaken for one.
    return "";
}

TEST(ArgumentChecks, EachKindAcceptsItsArraysAndRefusesTheOthersWithReasonAndText)
{
    ArrayView complexDoubles = doubles(2, 2);
    complexDoubles.complex = true;
    ArrayView sparseDoubles = doubles(2, 2);
    sparseDoubles.sparse = true;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The bad value stands second on purpose: with count 2 requireFinite must refuse the array,
    // with count 1 it must accept it, which shows that the count limits what is read.
    const double notFinite[2] = {1.0, nan};
    // Here the bad value comes first and a finite one follows, so a check that looked only at the
    // last element would miss it.
    const double infinite[2] = {inf, 1.0};
    using namespace arguments;
    // Each row holds its check as a lambda to be run later. The lambdas capture the locals above
    // by reference, so they have to run before this test returns.
    struct Case {
        const char* why;
        std::function<void()> check;
        const char* expected;
    } cases[] = {
        {"real double", [&] { requireRealDouble(doubles(2, 2), "badX", "X t"); }, ""},
        {"complex double", [&] { requireRealDouble(complexDoubles, "badX", "X t"); }, "type:badX:X t"},
        {"sparse double", [&] { requireRealDouble(sparseDoubles, "badX", "X t"); }, "type:badX:X t"},
        {"single", [&] { requireRealDouble(withClass(doubles(2, 2), ElementClass::single), "badX", "X t"); },
         "type:badX:X t"},
        {"int8 is numeric",
         [&] { requireRealNumeric(withClass(doubles(1, 1), ElementClass::int8), "b", "t"); }, ""},
        {"logical is not numeric",
         [&] { requireRealNumeric(withClass(doubles(1, 1), ElementClass::logical), "b", "t"); }, "type:b:t"},
        {"character is not numeric",
         [&] { requireRealNumeric(withClass(doubles(1, 1), ElementClass::character), "b", "t"); },
         "type:b:t"},
        {"complex is not real", [&] { requireRealNumeric(complexDoubles, "b", "t"); }, "type:b:t"},
        {"int32", [&] { requireRealInt32(withClass(doubles(1, 2), ElementClass::int32), "b", "t"); }, ""},
        {"uint32 is not int32",
         [&] { requireRealInt32(withClass(doubles(1, 2), ElementClass::uint32), "b", "t"); }, "type:b:t"},
        {"logical mask",
         [&] { requireFullLogical(withClass(doubles(2, 2), ElementClass::logical), "b", "t"); }, ""},
        {"sparse logical holds only its non-zeros",
         [&] { requireFullLogical(withClass(sparseDoubles, ElementClass::logical), "b", "t"); }, "type:b:t"},
        {"double is not logical", [&] { requireFullLogical(doubles(2, 2), "b", "t"); }, "type:b:t"},
        {"2-D matrix", [&] { requireMatrix(doubles(2, 2), "b", "t"); }, ""},
        {"numpy vector is a matrix", [&] { requireMatrix(doubles(4, 1, 1), "b", "t"); }, ""},
        {"3-D array", [&] { requireMatrix(doubles(2, 2, 3), "b", "t"); }, "value:b:t"},
        {"row vector", [&] { requireVector(doubles(1, 4), "b", "t"); }, ""},
        {"column vector", [&] { requireVector(doubles(4, 1), "b", "t"); }, ""},
        {"empty", [&] { requireVector(doubles(0, 3), "b", "t"); }, ""},
        {"2 x 2 is no vector", [&] { requireVector(doubles(2, 2), "b", "t"); }, "value:b:t"},
        {"1 x 4 x 1 is no vector here", [&] { requireVector(doubles(1, 4, 3), "b", "t"); }, "value:b:t"},
        {"scalar", [&] { requireScalar(doubles(1, 1), "badBw", "bw t"); }, ""},
        {"[3 7] is no scalar", [&] { requireScalar(doubles(1, 2), "badBw", "bw t"); }, "value:badBw:bw t"},
        {"empty is no scalar", [&] { requireScalar(doubles(0, 0), "badBw", "bw t"); }, "value:badBw:bw t"},
        {"at least 4", [&] { requireAtLeast(doubles(2, 2), 4, "b", "t"); }, ""},
        {"3 < 4", [&] { requireAtLeast(doubles(1, 3), 4, "b", "t"); }, "value:b:t"},
        {"exactly 4", [&] { requireElementCount(doubles(4, 1), 4, "b", "t"); }, ""},
        {"5 != 4", [&] { requireElementCount(doubles(5, 1), 4, "b", "t"); }, "value:b:t"},
        {"finite", [&] { requireFinite(values, 4, "b", "t"); }, ""},
        {"NaN", [&] { requireFinite(notFinite, 2, "b", "t"); }, "value:b:t"},
        {"Inf", [&] { requireFinite(infinite, 2, "b", "t"); }, "value:b:t"},
        {"NaN beyond the count is not read", [&] { requireFinite(notFinite, 1, "b", "t"); }, ""},
        {"whole", [&] { requireWholeNumber(-3.0, "b", "t"); }, ""},
        {"fraction", [&] { requireWholeNumber(2.5, "b", "t"); }, "value:b:t"},
        {"Inf is not whole", [&] { requireWholeNumber(inf, "b", "t"); }, "value:b:t"},
        {"finite doubles", [&] { finiteDoubles(doubles(1, 4), 4, "b", "t"); }, ""},
        {"finite doubles, too few", [&] { finiteDoubles(doubles(1, 3), 4, "b", "t"); }, "value:b:t"},
        {"finite doubles, wrong class",
         [&] { finiteDoubles(withClass(doubles(1, 4), ElementClass::int32), 4, "b", "t"); }, "type:b:t"},
    };
    // EXPECT_EQ carries on after a mismatch, so one run reports every failing row, and c.why tells
    // which one it was. Since outcome returns a std::string, the comparison with expected goes by
    // content, not by pointer.
    for (const Case& c : cases) EXPECT_EQ(c.expected, outcome(c.check)) << c.why;
}

TEST(ArgumentChecks, FirstValueConvertsEveryNumericClassAndVectorLengthFollowsTheShape)
{
    // Negative, so a read as an unsigned byte would show up as 249.
    const std::int8_t minusSeven = -7;
    // The largest 16-bit unsigned value; read as signed it would come out as -1.
    const std::uint16_t big = 65535;
    const float half = 0.5f;
    // 2^40 = 1099511627776 doesn't fit in 32 bits, yet a double holds it exactly, so the
    // comparison below needs no tolerance.
    const std::int64_t large = 1LL << 40;
    ArrayView view = doubles(1, 1);
    EXPECT_EQ(1.5, arguments::firstValue(view));
    // The class tells firstValue how to read the untyped data, so class and pointer must both be
    // switched before the next call. With only one changed, the bytes would be read as the wrong
    // type.
    view.elementClass = ElementClass::int8;
    view.data = &minusSeven;
    EXPECT_EQ(-7.0, arguments::firstValue(view));
    view.elementClass = ElementClass::uint16;
    view.data = &big;
    EXPECT_EQ(65535.0, arguments::firstValue(view));
    view.elementClass = ElementClass::single;
    view.data = &half;
    EXPECT_EQ(0.5, arguments::firstValue(view));
    view.elementClass = ElementClass::int64;
    view.data = &large;
    EXPECT_EQ(1099511627776.0, arguments::firstValue(view));

    EXPECT_EQ(4u, arguments::vectorLength(doubles(1, 4)));
    EXPECT_EQ(4u, arguments::vectorLength(doubles(4, 1)));
    // For 3 x 2 the answer is 3, not the element count 6. Together with the two calls above, this
    // fits the longer side and rules out taking always the rows or always the columns.
    EXPECT_EQ(3u, arguments::vectorLength(doubles(3, 2)));
}

TEST(ArgumentChecks, FormattedRefusalKeepsItsText)
{
    // The numbers are put in printf style, 7 for the first %d and 9 for the second, and the
    // finished text must come back through what().
    EXPECT_EQ("value:badBw:bw must be at most 7 (got 9)", outcome([] {
                  arguments::refuse(ErrorKind::value, "badBw", "bw must be at most %d (got %d)", 7, 9);
              }));
}

}  // namespace
