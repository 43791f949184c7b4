// hostArrayView.cpp - the host's class, complexity, shape and data of an array as a view.
#include "hostArrayView.h"

namespace {

// Turns the host's class id into the host-neutral element class; hostArrayView relies on the
// result to decide whether the array's data may be exposed.
arguments::ElementClass elementClassOf(const mxArray* array)
{
    using arguments::ElementClass;
    switch (mxGetClassID(array)) {
    case mxDOUBLE_CLASS: return ElementClass::double_;
    case mxSINGLE_CLASS: return ElementClass::single;
    case mxINT8_CLASS: return ElementClass::int8;
    case mxUINT8_CLASS: return ElementClass::uint8;
    case mxINT16_CLASS: return ElementClass::int16;
    case mxUINT16_CLASS: return ElementClass::uint16;
    case mxINT32_CLASS: return ElementClass::int32;
    case mxUINT32_CLASS: return ElementClass::uint32;
    case mxINT64_CLASS: return ElementClass::int64;
    case mxUINT64_CLASS: return ElementClass::uint64;
    case mxLOGICAL_CLASS: return ElementClass::logical;
    case mxCHAR_CLASS: return ElementClass::character;
    // Cells, structures and other classes without a case land here, which later keeps their data
    // pointer out of the view.
    default: return ElementClass::other;
    }
}

}  // namespace

arguments::ArrayView hostArrayView(const mxArray* array)
{
    arguments::ArrayView view;
    // A null array leaves with the view as constructed, before any mx call could read through the
    // pointer.
    if (array == nullptr) return view;
    view.elementClass = elementClassOf(array);
    view.complex = mxIsComplex(array);
    view.sparse = mxIsSparse(array);
    view.dimensions = static_cast<std::size_t>(mxGetNumberOfDimensions(array));
    view.rows = mxGetM(array);
    // mxGetN multiplies all dimensions after the first: a 2x3x4 array gives rows 2, columns 12 and
    // dimensions 3.
    view.columns = mxGetN(array);
    // The pointer refers to the host's own storage, so it is valid only while the array lives; for
    // a sparse array it covers just the stored elements, not rows times columns.
    if (view.elementClass != arguments::ElementClass::other) view.data = mxGetData(array);
    return view;
}
