function test_sectionGravity_chain ()
  % An inversion loop on the section model: 100 chained frontStep steps, the gravity
  % kept by sectionGravityDelta from the cells that changed (changedInd for binary
  % coverage, the pixels whose Psi changed for fractional), against the full model.
  M = 60; N = 80;
  section = lsgravSection (25 + 10 * (0:M-1), -400 + 10 * (0:N-1));
  stations = [(-700:25:700)', -3 * ones(57, 1)];     % beyond both ends, between columns
  [c, r] = meshgrid (0:N-1, 0:M-1);
  Psi = hypot (r - 28, c - 37) - 12;
  for coverage = {'binary', 'fractional'}
    for strike = [Inf 300]
      options = {'coverage', coverage{1}, 'strike', strike};
      nb = bandInit (Psi, 3, 0.1, 0.5, zeroLevelSet (Psi));
      g = sectionGravity (nb.Psi, section, stations, 400, options{:});
      moved = 0;
      for step = 1:100
        previous = nb.Psi;
        nb.curvePts = zeroLevelSet (nb.Psi);
        angle = atan2 (nb.curvePts(:, 1) - 28, nb.curvePts(:, 2) - 37);
        nb = frontStep (nb, 0.3 + cos (angle + step / 8));
        assert (isstruct (nb), sprintf ('step %d: frontStep refused the band', step));
        if (strcmp (coverage{1}, 'binary'))
          cells = nb.changedInd;
        else
          cells = int32 (find (nb.Psi != previous) - 1);
        end
        moved += numel (cells);
        g = sectionGravityDelta (g, cells, previous, nb.Psi, section, stations, 400, options{:});
      end
      expected = sectionGravity (nb.Psi, section, stations, 400, options{:});
      err = max (abs (g(:) - expected(:))) / max (abs (expected(:)));
      assert (err <= 1e-10, '%s, strike %g: relative difference %g after 100 steps', ...
              coverage{1}, strike, err);
      assert (moved > 100, 'the body hardly moved: the chain tested nothing');
    end
  end
end
