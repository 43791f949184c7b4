% FRONTSTEP  Move the zero level set of a band structure by one time step.
%
%   NBstruct = frontStep(prevNBstruct, perturbation)
%
%   prevNBstruct  band structure with dt (11 fields, see below), as returned by
%                 bandInit or by a previous frontStep. The structure returned by
%                 bandRefresh has no dt: add one first (s.dt = dt).
%   perturbation  real double array, one speed per zero-level-set point: value j
%                 (counting from 1 in MATLAB, from 0 in the band) is the speed at row j
%                 of prevNBstruct.curvePts. Its shape is not read; it must hold at
%                 least as many values as curvePts has rows.
%   NBstruct      the new band structure with dt (11 fields), or [] (0x0 double)
%                 when prevNBstruct is refused.
%
%   Each pixel of the band's layer 0 takes the speed of its nearest curve point, the
%   speeds are copied outward over the band, and Psi is advanced over the band by
%       Psi <- Psi - s*(P*|grad Psi| - alpha*kappa*|grad Psi|)
%   where P is the extended speed (upwind gradient), kappa the curvature of the level
%   line, and s is chosen so that the largest change of any band pixel is exactly
%   2*dt (pixel units). The band is then rebuilt around the new zero level set.
%
%   The front cannot leave the band in one step: whatever dt is, it moves at most
%   about bw + 1 pixels. Measured mean move of the front in one step, in pixels
%   (unit speed, alpha 0):
%                               dt:  0.5     1     2     4    10   100
%     straight front, bw 1          0.85  1.13  1.36  1.51  1.62  1.69
%     straight front, bw 3          1.00  2.00  2.96  3.29  3.52  3.68
%     straight front, bw 8          1.00  2.00  4.00  7.73  8.29  8.66
%     disk of radius 30, bw 3       0.71  1.43  2.47  2.78  3.07  3.33
%   So a step moves the front by 2*dt only while 2*dt stays below about bw; a larger
%   dt gives a step clipped by the band.
%
%   Sign conventions: Psi is negative inside the body and positive outside. A
%   positive speed lowers Psi and so grows the body; a negative speed shrinks it.
%   The curvature term (alpha >= 0) smooths the front. Only the relative sizes of
%   the speeds matter, since the step is normalised to 2*dt.
%
%   Band structure fields (all numbering 0-based, pixel k = r + c*M for row r and
%   column c of the M x N grid, column-major):
%     bw          double 1x1      band width: layers 0..bw around the front
%     alpha       double 1x1      curvature weight, >= 0
%     dt          double 1x1      step: the largest change of Psi is 2*dt, >= 0
%     headLocs    int32 (bw+2)x1  layer starts: layer l is at band positions
%                                 headLocs(l+1) .. headLocs(l+2)-1; the last entry
%                                 is the band size nB
%     indices     int32 nBx1      pixel index of each band position, layer 0 first
%     velExtInd   int32 nBx1      layer 0: number of the nearest curve point (-1:
%                                 none); outer layers: band position of the parent
%     pertExt     double Px1      after frontStep: the amount subtracted from Psi at
%                                 each band position of the band before the step
%     changedInd  int32 Qx1       pixels that changed between inside (Psi <= 0) and
%                                 outside (Psi > 0) in this call, each once; give it
%                                 to fieldDeltaBand as changedList
%     curvePts    double Kx2      zero-level-set points [row col] in pixel units, as
%                                 zeroLevelSet returns them; passed through unchanged
%     Psi         double MxN      the level-set grid; band pixels hold signed
%                                 distances to the front
%     locNB       int32 MxN       band position of each pixel, -1 outside the band
%
%   The points in curvePts are not updated by frontStep: set NBstruct.curvePts =
%   zeroLevelSet(NBstruct.Psi) before the next step.
%
%   A grid of a million pixels or more is copied on several threads (at most 8, and
%   no more than LSGRAV_NUM_THREADS when it is set, as for fieldFromLevel); the
%   result does not depend on their number.
%
%   When prevNBstruct lacks a field or holds a bad value, frontStep prints "Problem
%   with input structure.  Exception: " and the reason on standard output and
%   returns []; test isstruct(NBstruct). Before it returns, it pauses: it prints
%   "Enter character and press enter to continue: " and reads one character from
%   the standard input of the Octave or MATLAB process, so in a terminal session
%   the call waits until you press Enter. When standard input is closed or at its
%   end (a batch run such as octave-cli ... </dev/null), it returns at once.
%
%   Example:
%     [c, r] = meshgrid(0:99, 0:59);
%     Psi = hypot(r - 30, c - 50) - 10;                 % a disk, negative inside
%     s = bandInit(Psi, 3, 0.1, 0.5, zeroLevelSet(Psi));
%     s = frontStep(s, ones(size(s.curvePts, 1), 1));   % grow by about one pixel
%     s.curvePts = zeroLevelSet(s.Psi);                 % ready for the next step
%     numel(s.changedInd)                               % pixels that joined the body
%
%   See also bandInit, bandRefresh, zeroLevelSet, fieldDeltaBand.
