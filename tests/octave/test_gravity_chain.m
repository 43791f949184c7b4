function test_gravity_chain ()
  % With the outside density 0, fieldDeltaBand over the pixels that changed state keeps
  % the full-grid gravity of fieldFromLevel, step after step, in both call forms.
  M = 14; N = 11;
  gridinfo = [10 140 -50 50 2 0 -50 50];
  rhos = [0 -410];
  rand ('seed', 7);
  Psi = rand (M, N) - 0.5;
  cache = ones (M, N);                   % never read by fieldDeltaBand
  gcalc = fieldFromLevel (Psi, rhos, gridinfo);
  for step = 1:40
    old = Psi;
    flip = randperm (M * N, 1 + mod (step, 7));
    Psi(flip) = -sign (Psi(flip)) .* rand (size (flip));
    Psi(flip(1)) *= (mod (step, 3) == 0);   % sometimes exactly 0, which is inside
    changed = int32(find ((old > 0) != (Psi > 0)) - 1);
    changed = changed(randperm (numel (changed)));
    if (mod (step, 2))
      gcalc = fieldDeltaBand (gcalc, changed', Psi, rhos, gridinfo);
    else
      gcalc = fieldDeltaBand (gcalc, changed, Psi, rhos, gridinfo, cache);
    end
    expected = fieldFromLevel (Psi, rhos, gridinfo);
    err = max (abs (gcalc(:) - expected(:))) / max (abs (expected(:)));
    assert (err <= 1e-9, sprintf ('step %d: relative difference %g', step, err));
  end
end
