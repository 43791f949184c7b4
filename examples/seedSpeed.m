function speed = seedSpeed (curvePts, residual, gridinfo, gridSize)
  % SEEDSPEED  Speed of each curve point that lowers the seed model's misfit.
  %
  %   speed = seedSpeed (curvePts, residual, gridinfo, gridSize)
  %
  %   curvePts  K x 2 [row col] curve points, 0-based (the band's curvePts)
  %   residual  N x 2 observed minus predicted, in fieldFromLevel's layout (one row
  %             per station, one station over each column)
  %   gridinfo  the 8 geometry values of fieldFromLevel
  %   gridSize  [M N], the size of Psi
  %   speed     K x 1, largest magnitude 1; positive grows the body
  %
  %   The shape derivative of 1/2*sum(residual(:).^2): pushing the boundary out at
  %   a point adds a little mass there, whose attraction at station s is the seed
  %   kernel (X, H)/r^3 (X the row-axis offset, H the column-axis offset). So the
  %   misfit falls fastest when each point moves at sum over s of residual(s, :)
  %   times that kernel. frontStep normalises the step, so the scale is dropped
  %   (divide by sigma^2 first when the data have different sigmas).

  M = gridSize(1);
  N = gridSize(2);
  rowStep = (gridinfo(2) - gridinfo(1)) / (M - 1);
  columnStep = (gridinfo(4) - gridinfo(3)) / (N - 1);
  stationAt = gridinfo(7) + (0:rows (residual) - 1) * columnStep;
  X = gridinfo(1) + gridinfo(5) + curvePts(:, 1) * rowStep;          % K x 1
  H = gridinfo(3) + curvePts(:, 2) * columnStep - stationAt;         % K x S
  inverseCube = (X .^ 2 + H .^ 2) .^ -1.5;
  speed = (X .* inverseCube) * residual(:, 1) + (H .* inverseCube) * residual(:, 2);
  largest = max (abs (speed));
  if (largest > 0)
    speed = speed / largest;
  end
end
