function test_lsgravInvert_edges ()
  % A basement whose top steps down from 40 m to 80 m at x = 300 and that continues past
  % both ends of the section (data from sectionGravity with the same continuation): with
  % the layers continued (the default), the inversion from a flat top fits the data and
  % puts the step within a cell of x = 300; cut at the ends, the same data are not
  % fitted. With the layer fixed by masks away from the fault, the contrast given as
  % bounds of +-50% comes out within 10% of the truth.
  z = (5:10:195)';  x = 5:10:595;
  section = lsgravSection (z, x);
  [X, Z] = meshgrid (x, z);
  stations = [x', zeros(60, 1)];
  rho = 300;
  top = 40 + 40 * (X > 300);
  basement = 0.5 - (Z > top);                      % down to the section's base, 200 m
  g = sectionGravity (basement, section, stations, rho, 'edges', 'extend');
  observed = g(:, 1) + 0.009 * sqrt (2) * sin (1.7 * (1:60)');
  outside = Z < 30;
  inside = Z > 150;
  start = 0.5 - (Z > 60);
  start(inside) = -1;
  start(outside) = 1;
  common = {'sigma', 0.01, 'outside', outside, 'inside', inside};

  r = lsgravInvert (observed, stations, section, rho, start, common{:});
  assert (strcmp (r.stopReason, 'target'), r.stopReason);
  assert (abs (stepAt (r.Psi, x) - 300) <= 10, 'the step is at x = %g', stepAt (r.Psi, x));
  assert (r.massBeyondStations == 0, 'the stations span the section');
  cut = lsgravInvert (observed, stations, section, rho, start, common{:}, 'edges', 'truncate');
  assert (! strcmp (cut.stopReason, 'target') || abs (stepAt (cut.Psi, x) - 300) > 30);

  % The layer known away from the fault: the step's size fixes the contrast.
  fault = abs (X - 300) < 60;
  known = {'outside', (Z < top & ! fault) | outside, 'inside', (Z > top & ! fault) | inside};
  start(! fault) = basement(! fault);
  bounded = lsgravInvert (observed, stations, section, [0.5 1.5] * rho, start, 'sigma', 0.01, known{:});
  assert (strcmp (bounded.stopReason, 'target'), bounded.stopReason);
  assert (abs (bounded.contrast / rho - 1) < 0.1 && ! bounded.contrastOnBound, 'contrast %g', ...
          bounded.contrast);
  assert (isequal (bounded.contrastBounds, [150 450]) && bounded.contrastError > 0);
  assert (bounded.mass(end), bounded.contrast * 100 * sum (min (1, max (0, 0.5 - bounded.Psi(:)))), -1e-9);
end

function at = stepAt (Psi, x)
  % Where the recovered top (200 m less the basement's thickness in each column) crosses
  % the middle of its levels on the two sides.
  top = 200 - 10 * sum (min (1, max (0, 0.5 - Psi)), 1);
  middle = (median (top(1:20)) + median (top(41:60))) / 2;
  k = find (top(1:end-1) < middle & top(2:end) >= middle);
  at = x(k) + (x(2) - x(1)) * (middle - top(k)) ./ (top(k + 1) - top(k));
  at = at(end);
end
