function speed = lsgravMisfitSpeed (curvePts, residual, gridinfo, gridSize, contrast)
  % LSGRAVMISFITSPEED  Speed of each zero-level-set point that lowers the gravity misfit.
  %
  %   speed = lsgravMisfitSpeed (curvePts, residual, gridinfo, gridSize, contrast)
  %
  %   curvePts  K x 2 [row col] points, 0-based, as zeroLevelSet returns them
  %   residual  N x 2, observed minus computed gravity (the layout of fieldFromLevel)
  %   gridinfo  the 8 geometry values of fieldFromLevel
  %   gridSize  [M N] of the level-set grid
  %   contrast  density contrast of the body
  %   speed     K x 1, largest magnitude 1 (all zeros when the residual is zero)
  %
  %   This is the shape derivative of the misfit 0.5*sum(residual(:).^2): moving the
  %   boundary outward at point j by a small amount adds the attraction of a unit of
  %   mass there, so speed_j = contrast * sum over stations and both components of
  %   residual .* kernel(point j, station). A positive speed grows the body where the
  %   data ask for more mass. The scale is dropped: frontStep normalises its step.

  M = gridSize(1);
  N = gridSize(2);
  rowStep = (gridinfo(2) - gridinfo(1)) / (M - 1);
  columnStep = (gridinfo(4) - gridinfo(3)) / (N - 1);
  % Offsets of each point (rows) from each station (columns), as in fieldFromLevel.
  X = gridinfo(1) + gridinfo(5) + curvePts(:, 1) * rowStep;
  stations = gridinfo(7) + (0:N - 1) * columnStep;
  H = (gridinfo(3) + curvePts(:, 2) * columnStep) - stations;
  X = repmat (X, 1, N);
  inverseCube = (X.^2 + H.^2) .^ -1.5;
  speed = contrast * ((X .* inverseCube) * residual(:, 1) + (H .* inverseCube) * residual(:, 2));
  largest = max (abs (speed));
  if (largest > 0)
    speed = speed / largest;
  end
end
