// zeroCrossingPoints.h - curve points of a built band from its own grid: the zero
// crossings on the grid edges that join layer-0 pixels, by linear interpolation.
#ifndef LSGRAV_ZEROCROSSINGPOINTS_H
#define LSGRAV_ZEROCROSSINGPOINTS_H

#include "NBcont2D.h"

/// Replaces curveRow/curveCol with the crossings on the next-row and next-column edge of
/// every layer-0 pixel (a crossing edge always joins two layer-0 pixels), in band order.
void setCurveFromZeroCrossings(NBcont& band);

#endif
