function test_gravity_frontStep_chain ()
  % An inversion loop: with the outside density 0, updating the gravity by the
  % changedInd of every frontStep keeps it equal to fieldFromLevel of the new Psi.
  M = 60; N = 80;
  [c, r] = meshgrid (0:N-1, 0:M-1);
  Psi = hypot (r - 28, c - 37) - 12;                 % a disk of radius 12 pixels
  nb = bandInit (Psi, 3, 0.1, 0.5, zeroLevelSet (Psi));
  gridinfo = [50 50 + 10 * (M - 1) -400 -400 + 10 * (N - 1) 20 0 -400 -400 + 10 * (N - 1)];
  rhos = [0 -300];
  gcalc = fieldFromLevel (nb.Psi, rhos, gridinfo);
  changedPixels = 0;
  for step = 1:50
    nb.curvePts = zeroLevelSet (nb.Psi);
    angle = atan2 (nb.curvePts(:, 1) - 28, nb.curvePts(:, 2) - 37);
    speed = 0.4 + cos (angle + step / 5);            % grows on one side, shrinks on the other
    nb = frontStep (nb, speed);
    assert (isstruct (nb), sprintf ('step %d: frontStep refused the band', step));
    gcalc = fieldDeltaBand (gcalc, nb.changedInd, nb.Psi, rhos, gridinfo);
    changedPixels += numel (nb.changedInd);
    expected = fieldFromLevel (nb.Psi, rhos, gridinfo);
    err = max (abs (gcalc(:) - expected(:))) / max (abs (expected(:)));
    assert (err <= 1e-9, sprintf ('step %d: relative difference %g', step, err));
  end
  assert (changedPixels > 50, 'the body hardly moved: the chain tested nothing');
end
