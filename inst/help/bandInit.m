% BANDINIT  Build the first band structure from a bare level-set grid.
%
%   NBstruct = bandInit(Psi, bw, alpha, dt)
%   NBstruct = bandInit(Psi, bw, alpha, dt, curvePts)
%
%   Psi       real double M x N level-set grid, finite, negative inside the body and
%             positive outside (any values: only the zero crossings matter). Row r,
%             column c is pixel k = r + c*M (0-based, column-major).
%   bw        band width in layers, a whole number >= 0 (2.5 is refused, not
%             rounded): the band has layers 0..bw around the front.
%   alpha     curvature weight of frontStep, >= 0 (0: no smoothing).
%   dt        step of frontStep, >= 0: the largest change of Psi per step is 2*dt
%             pixels. The front stays inside the band, so it moves at most about
%             bw + 1 pixels per step whatever dt is (measured with bw 3: 2.0 pixels
%             at dt 1, 2.96 at dt 2, 3.68 at dt 100; see help frontStep).
%   curvePts  optional K x 2 real double, the zero-level-set points [row col] in
%             0-based pixel coordinates, as zeroLevelSet(Psi) returns them. Without
%             it, the zero crossings of the band's Psi along the grid edges between
%             layer-0 pixels are used; an empty curvePts gives no points (0x2).
%   NBstruct  band structure with dt (11 fields: bw, alpha, dt, headLocs, indices,
%             velExtInd, pertExt, changedInd, curvePts, Psi, locNB), accepted by
%             frontStep and bandRefresh as it stands. Layer 0 holds the pixels next
%             to a sign change with the interpolated distance to the crossing, each
%             further layer one 4-neighbour ring more; band pixels of Psi get signed
%             distances, the other pixels keep their values. pertExt and changedInd
%             are empty. The fields are described in "help frontStep".
%
%   A bad argument raises an error with an identifier such as
%   "lsgrav:bandInit:badPsi" that names the argument and what is expected.
%
%   Example:
%     [c, r] = meshgrid(0:199, 0:99);
%     Psi = max(r - 30, 10 - r);                 % a slab between rows 10 and 30
%     s = bandInit(Psi, 3, 0.05, 0.5, zeroLevelSet(Psi));
%     s = frontStep(s, ones(size(s.curvePts, 1), 1));
%
%   See also zeroLevelSet, frontStep, bandRefresh.
