% BANDREFRESH  Rebuild the narrow band around the present zero level set.
%
%   NBstruct = bandRefresh(prevNBstruct)
%
%   prevNBstruct  band structure, with or without dt (a dt field is ignored).
%   NBstruct      the band structure rebuilt around the zero level set of
%                 prevNBstruct.Psi, WITHOUT a dt field (10 fields); [] (0x0 double)
%                 when prevNBstruct is refused.
%
%   The band (headLocs, indices, velExtInd, locNB) is rebuilt from the first layers
%   of the old one, and the band pixels of Psi are rewritten with signed distances
%   to the front (pixel units; negative inside the body, positive outside). The
%   sign of every pixel is kept, so the body does not change, except that a pixel of
%   exactly 0 in an outer layer becomes positive (outside). changedInd lists such
%   pixels (usually none: 0x0 int32); pertExt and curvePts pass through unchanged.
%
%   Use it after changing Psi yourself (for example after rebuilding it from a
%   resynchronised model), or every few steps to keep Psi a distance function.
%
%   The result has no dt: frontStep refuses it ("dt does not exist") until one is
%   added:  s = bandRefresh(s); s.dt = dt;
%
%   The fields, their classes and the 0-based numbering are listed in
%   "help frontStep", with the threads that copy a large grid.
%
%   When prevNBstruct lacks a field or holds a bad value, bandRefresh prints
%   "Problem with input structure.  Exception: " and the reason on standard output
%   and returns [].
%
%   Example:
%     [c, r] = meshgrid(0:99, 0:59);
%     s = bandInit(hypot(r - 30, c - 50) - 10, 3, 0.1, 0.5);   % a disk of radius 10
%     s.Psi = s.Psi - 2;                  % move the front out by 2 pixels yourself
%     s = bandRefresh(s);                 % the band around the new front, no dt
%     s.dt = 0.5;                         % needed again before frontStep
%     s.curvePts = zeroLevelSet(s.Psi);
%     s = frontStep(s, ones(size(s.curvePts, 1), 1));
%
%   See also frontStep, bandInit, zeroLevelSet.
