function curvePts = zeroLevelSet (Psi)
  % ZEROLEVELSET  Points of the zero contour of a level-set grid, as band curve points.
  %
  %   curvePts = zeroLevelSet (Psi)
  %
  %   Psi       real M x N level-set grid (negative inside the body, positive outside).
  %   curvePts  K x 2 double, one point per row: [row col], 0-based pixel coordinates
  %             (row 0 is the first row of Psi, column 0 its first column). This is the
  %             convention of the band structure's curvePts field, so the result can be
  %             given to bandInit or stored in NBstruct.curvePts before frontStep.
  %             A 0 x 2 matrix when Psi has no zero contour.
  %
  %   The points are those of contourc at level 0: where the contour crosses a grid
  %   edge, the point lies where the straight line through the two pixel values
  %   reaches 0, so a crossing between pixels valued -1 and 3 sits 1/4 of the way
  %   from the first. A closed contour lists its first point again at its end.
  %   A grid of one row or one column gives its crossings along the line.
  %
  %   Example:
  %     [c, r] = meshgrid (0:199, 0:99);
  %     Psi = hypot (r - 50, c - 100) - 20;      % a disk of radius 20 pixels
  %     pts = zeroLevelSet (Psi);
  %     max (abs (hypot (pts(:,1) - 50, pts(:,2) - 100) - 20))   % small
  %
  %   See also bandInit, frontStep, contourc.

  if (~isnumeric (Psi) || ~isreal (Psi) || ~ismatrix (Psi) || isempty (Psi))
    error ('lsgrav:zeroLevelSet:badPsi', ...
           'zeroLevelSet: Psi must be a non-empty real numeric M x N matrix');
  end

  [M, N] = size (Psi);
  % contourc needs two rows and two columns: a line is repeated once and the copy's
  % points are dropped below.
  padded = repmat (double (Psi), 1 + (M == 1), 1 + (N == 1));
  contour = contourc (padded, [0 0]);

  % Each piece of contour starts with a header column [level; count].
  isHeader = false (1, size (contour, 2));
  k = 1;
  while (k <= size (contour, 2))
    isHeader(k) = true;
    k = k + contour(2, k) + 1;
  end
  points = contour(:, ~isHeader);

  % contourc gives 1-based (x, y) = (column, row).
  curvePts = [points(2, :)' - 1, points(1, :)' - 1];
  curvePts = curvePts(curvePts(:, 1) <= M - 1 & curvePts(:, 2) <= N - 1, :);
  curvePts = reshape (curvePts, [], 2);
end
