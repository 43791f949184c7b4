% FIELDDELTABAND  Update a gravity array for the pixels that changed side.
%
%   gcalc = fieldDeltaBand(prevValues, changedList, Psi, rhos, gridinfo)
%   gcalc = fieldDeltaBand(prevValues, changedList, Psi, rhos, gridinfo, cacheRinv3)
%
%   prevValues   N x 2 double, the gcalc of the grid before the change (from
%                fieldFromLevel or a previous fieldDeltaBand).
%   changedList  int32 vector (row or column) of 0-based linear pixel indices
%                k = r + c*M: the pixels whose side (inside/outside) changed, as the
%                changedInd field of the structure returned by frontStep. Every
%                entry must lie in 0 .. M*N-1. Other classes are not converted.
%   Psi          real double M x N, the level-set grid after the change.
%   rhos         real double [rhoOutside rhoInside].
%   gridinfo     the 8 grid and station values of fieldFromLevel.
%   cacheRinv3   optional; accepted for symmetry with fieldFromLevel and not read.
%   gcalc        N x 2 double: prevValues plus, for each listed pixel, the attraction
%                of its density change (rhoInside - rhoOutside, with the sign of
%                the side it moved to: inside when Psi <= 0).
%
%   Densities as contrasts: fieldFromLevel counts only rhoInside, this update counts
%   rhoInside - rhoOutside. With rhoOutside = 0 (rhos = [0 contrast]) the chain
%   fieldFromLevel, fieldDeltaBand, fieldDeltaBand, ... equals fieldFromLevel of
%   the latest grid up to rounding; resynchronise with fieldFromLevel now and then.
%   Units, layout and signs of gcalc are those of fieldFromLevel. A listed pixel
%   whose centre coincides with a station (X = 0 and H = 0) makes that station NaN,
%   since the kernel is singular there: keep the stations off the pixel centres, for
%   example with the cell centres at (r + 1/2)*dr below a station line at 0 (see
%   help fieldFromLevel). The number of threads can be lowered with the environment
%   variable LSGRAV_NUM_THREADS, as for fieldFromLevel.
%
%   Example:
%     M = 60; N = 100; h = 10;                         % 10 m cells
%     gridinfo = [h/2, h/2 + (M-1)*h, h/2, h/2 + (N-1)*h, 0, 0, h/2, h/2 + (N-1)*h];
%     [c, r] = meshgrid(0:N-1, 0:M-1);
%     s = bandInit(hypot(r - 30, c - 50) - 10, 3, 0.1, 0.5);   % a disk 300 m deep
%     g = fieldFromLevel(s.Psi, [0 300], gridinfo);
%     s = frontStep(s, ones(size(s.curvePts, 1), 1));         % the body grows
%     g = fieldDeltaBand(g, s.changedInd, s.Psi, [0 300], gridinfo);
%     max(abs(g - fieldFromLevel(s.Psi, [0 300], gridinfo)))   % rounding only
%
%   See also fieldFromLevel, frontStep.
