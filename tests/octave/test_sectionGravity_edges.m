function test_sectionGravity_edges ()
  % 'edges', 'extend': a layer that reaches the section's first column continues outward,
  % and its gz is the half-infinite slab's closed form (written here from the integral
  % of z / (x^2 + z^2) over x < b, t1 < z < t2) within the truncation the help gives,
  % about 2/pi * depth / extendTo of it; the incremental form stays equal to the full
  % model over 100 chained changes of the edge columns, on and off the column lattice.
  G = 6.6743e-11;  rho = 250;
  section = lsgravSection ((5:10:195)', 5:10:995);      % 20 x 100 cells of 10 m
  [X, Z] = meshgrid (5:10:995, (5:10:195)');
  b = 500;  t1 = 40;  t2 = 80;                           % the layer's end and depths
  layer = 0.5 - (X < b & Z > t1 & Z < t2);
  onLattice = [(5:10:995)', zeros(100, 1)];
  offLattice = [(-2003:37:2990)', -3 * ones(135, 1)];
  F = @(u, t) t .* atan (u ./ t) + u / 2 .* log (u .^ 2 + t .^ 2);   % primitive in z of atan(u/z)
  for stations = {onLattice, offLattice}
    st = stations{1};
    x = st(:, 1);  z = st(:, 2);
    u = b - x;
    slab = 2 * G * rho * 1e5 * (F (u, t2 - z) - F (u, t1 - z) + (t2 - t1) * pi / 2);
    for extendTo = [1e6, 1e4]
      g = sectionGravity (layer, section, st, rho, 'edges', 'extend', 'extendTo', extendTo);
      reach = extendTo + (x - section.x0 + section.dx / 2);       % from each station to the far end
      bound = 2 * G * rho * 1e5 * (t2 - t1) * (0.5 * (t1 + t2) - z) ./ reach;   % the part beyond
      assert (all (abs (g(:, 1) - slab) <= 1.2 * bound + 1e-12), 'extendTo %g: off by %g (bound %g)', ...
              extendTo, max (abs (g(:, 1) - slab)), max (bound));
      assert (all (isfinite (g(:))));
    end
    truncated = sectionGravity (layer, section, st, rho);
    assert (max (abs (truncated(:, 1) - slab)) > 0.1, 'the truncated layer shows no end effect');
  end

  % The incremental form with extended edges after 100 chained changes of the edge columns.
  % 2.5-D as well: the continued runs are prisms of the same strike.
  rand ('seed', 7);
  for strike = [Inf, 300]
    for stations = {onLattice, offLattice}
      options = {'coverage', 'fractional', 'strike', strike, 'edges', 'extend', 'extendTo', 5e4};
      psi = layer;
      g = sectionGravity (psi, section, stations{1}, rho, options{:});
      edgeCells = find (X == 5 | X == 995 | abs (X - 500) < 20);
      for step = 1:100
        changed = edgeCells(randperm (numel (edgeCells), 6));
        next = psi;
        next(changed) = 2 * rand (6, 1) - 1;
        g = sectionGravityDelta (g, int32 (changed - 1), psi, next, section, stations{1}, rho, options{:});
        psi = next;
      end
      full = sectionGravity (psi, section, stations{1}, rho, options{:});
      assert (g, full, 1e-10 * max (abs (full(:))));
    end
  end
end
