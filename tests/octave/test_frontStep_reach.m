function test_frontStep_reach ()
  % One frontStep moves a straight front by 2*dt while that stays within the band, and
  % never beyond the band (about bw + 1 pixels) however large dt is.
  M = 20; N = 120; front = 40.3;
  [c, ~] = meshgrid (0:N-1, 0:M-1);
  for bw = [1 3 8]
    for dt = [0.25 0.5 1 2 4 100]
      s = bandInit (c - front, bw, 0, dt, zeroLevelSet (c - front));
      t = frontStep (s, ones (size (s.curvePts, 1), 1));
      p = zeroLevelSet (t.Psi);
      moved = mean (p(:, 2)) - front;
      where = sprintf ('bw %d, dt %g: the front moved %.3f pixels', bw, dt, moved);
      assert (all (isfinite (t.Psi(:))) && moved > 0 && moved <= bw + 1, where);
      if (2 * dt <= bw - 1)
        assert (abs (moved - 2 * dt) < 1e-9, where);
      end
    end
  end
end
