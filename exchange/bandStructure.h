// bandStructure.h - reading a band structure into a band container, on host-neutral views
// of its fields: a host looks the fields up and hands their views over, so that every host
// accepts and refuses the same structures with the same texts.
//
// Reading checks every field as it copies it, so that a structure that is accepted is one
// the engine can work on without reading or writing outside its arrays. A refusal is an
// lsgrav::ArgumentError (badStructure) whose text names the field and what was expected; a
// missing field and the container's setters throw their constant texts, like the engine's.
#ifndef LSGRAV_BANDSTRUCTURE_H
#define LSGRAV_BANDSTRUCTURE_H

#include "NBcont2D.h"
#include "argumentChecks.h"

/// The two forms of the band structure: with dt (11 fields) and without dt (10 fields).
enum class NBstructForm { full, withoutDt };

namespace bandStructure {

// The fields, their slots (bwField, ...) and their names: the table in NBcont2D.h.
using namespace bandFields;

/// Whether the form has the field: the form without dt lacks only dt.
bool hasField(NBstructForm form, int field);

/// The views of one structure's fields, indexed by Field; dt is not read in the form without dt.
struct FieldViews {
    arguments::ArrayView field[fieldCount];
};

/// Reads the fields into band, just made by the default constructor: the scalars, the band
/// lists, the curve points and the grids (taken from band.gridAllocator), then checks the
/// band map against the band. Throws the first fault (see above).
void read(const FieldViews& fields, NBstructForm form, NBcont& band);

/// The speeds of a front step are read by curve-point number, one per row of curvePts, so
/// the perturbation must hold that many finite values; a band with layer-0 pixels needs curve
/// points to reach. Throws lsgrav::ArgumentError (badStructure).
void checkPerturbation(const arguments::ArrayView& perturbation, const NBcont& band);

}  // namespace bandStructure

#endif
