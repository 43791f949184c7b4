// bandFields.h - the band structure's fields listed once: each field's name in the host
// structure and in Python, its element class, its size rule and the container member that
// holds it, and the container's further band state. The structure reader and writers, the
// Python Band and the copies of a band all run over this table.
#ifndef LSGRAV_BANDFIELDS_H
#define LSGRAV_BANDFIELDS_H

#include "NBcont2D.h"

#include <vector>

namespace bandFields {

/// The element class of a field in a host array.
enum class Element { real, int32 };

/// How many values a field holds.
enum class Extent {
    scalar,         ///< one value
    layerStarts,    ///< bw + 2
    bandPositions,  ///< one per band position, headLocs.back()
    whole,          ///< every entry of the list; a host writes an empty list as 0 x 0
    points,         ///< K x 2 [row col]
    grid,           ///< M x N
};

/// One member of the band: exactly one of the member pointers is set (points: the two lists).
struct Field {
    const char* name;         ///< field of the host structure and member of NBcont
    const char* pythonName;   ///< attribute of the Python Band
    const char* missingText;  ///< thrown, as the container's texts are, for an absent field
    Element element;
    Extent extent;
    int NBcont::*integer;
    double NBcont::*real;
    std::vector<int> NBcont::*ints;
    std::vector<double> NBcont::*reals;
    std::vector<double> NBcont::*columns;  ///< points: the second coordinate
    double* NBcont::*realGrid;
    int* NBcont::*intGrid;
};

/// Slots of the table: the structure's fields in the order in which they are looked up,
/// created and stored, then the container's own band state, which no structure holds.
enum Slot {
    bwField,
    alphaField,
    dtField,
    headLocsField,
    indicesField,
    velExtIndField,
    pertExtField,
    changedIndField,
    curvePtsField,
    PsiField,
    locNBField,
    fieldCount,  ///< fields of a structure in its full form
    bandDistMember = fieldCount,
    prevIndicesMember,
    prevHeadLocsMember,
    memberCount
};

/// The table, indexed by Slot.
extern const Field members[memberCount];

/// Copies every member of from that is not a grid into to: the scalars and the lists.
void copyBandState(const NBcont& from, NBcont& to);

}  // namespace bandFields

#endif
