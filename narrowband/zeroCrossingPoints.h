// zeroCrossingPoints.h - curve points of a built band from its own grid: the zero
// crossings on the grid edges that join layer-0 pixels, by linear interpolation.
#ifndef LSGRAV_ZEROCROSSINGPOINTS_H
#define LSGRAV_ZEROCROSSINGPOINTS_H

#include "NBcont2D.h"

/// Replaces curveRow/curveCol with the crossings on the next-row and next-column edge of
/// every layer-0 pixel (a crossing edge always joins two layer-0 pixels), in band order.
void setCurveFromZeroCrossings(NBcont& band);

/// The same over every layer of the band: the crossings of a front that has moved within
/// the band since it was last built (each edge once, in band order). For a band just built
/// or refreshed the result equals that of setCurveFromZeroCrossings.
void setCurveFromBandCrossings(NBcont& band);

#endif
