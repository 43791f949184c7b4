function test_lsgravInvert_strike (printTable)
  % 2.5-D bodies of finite strike, from half to twenty times their width: gz from the
  % rectangular-prism closed form written here, summed over cells four times finer than the
  % section's, with 1% noise. Each inversion from a slab, with the default options,
  % reaches its target and recovers the anomalous mass per metre of strike within 10%. The
  % target is the number of data, or the misfit of the true body itself when its noise
  % draw is larger.
  if (nargin < 1)
    printTable = false;
  end
  G = 6.6743e-11;
  section = lsgravSection ((10:20:390)', 10:20:990);      % 20 x 50 cells of 20 m
  stations = [(10:20:990)', zeros(50, 1)];
  fine = 2.5:5:997.5;                                     % cell centres 4 times finer
  [Xf, Zf] = meshgrid (fine, fine(fine < 400));
  cases = {
    % name            contrast  width (m)  slab [top bottom] (m)  inside (x, z)
    'dipping block',   450,     220,       [40 300], ...
                       @(x, z) z >= 60 & z <= 260 & abs (x - 440 - 0.5 * (z - 60)) <= 60
    'short cylinder',  400,     120,       [40 300],  @(x, z) hypot (x - 500, z - 160) <= 60
    'basin',          -350,     400,       [0 160],   @(x, z) z <= 100 & abs (x - 500) <= 200 - 0.8 * z
  };
  factors = [0.5 2 20];
  for k = 1:rows (cases)
    [name, contrast, width, slab, inside] = cases{k, :};
    cells = inside (Xf, Zf);
    mass = contrast * 25 * nnz (cells);                   % kg per metre of strike
    for f = factors
      strike = f * width;
      g = prismSum (stations, Xf(cells), Zf(cells), 5, strike, contrast, G);
      randn ('seed', 10 * k + f);
      sigma = 0.01 * max (abs (g));
      observed = g + sigma * randn (size (g));
      target = max (numel (observed), sum (((observed - g) / sigma) .^ 2));
      start = lsgravStartModel (section, 'slab', slab, 'x', [150 850]);
      r = lsgravInvert (observed, stations, section, contrast, start, 'sigma', sigma, ...
                        'strike', strike, 'targetChi2', target);
      if (printTable)
        printf ('%-15s strike %5.0f m: %-12s %3d iterations  chi2/target %.3f  mass %+5.1f%%\n', name, ...
                strike, r.stopReason, r.iterations, r.chi2(end) / target, 100 * (r.mass(end) / mass - 1));
        continue;
      end
      assert (strcmp (r.stopReason, 'target'), '%s, strike %g m: stopped (%s) at chi2 %.1f, target %.1f', ...
              name, strike, r.stopReason, r.chi2(end), target);
      assert (abs (r.mass(end) - mass) <= 0.1 * abs (mass), '%s, strike %g m: mass %.4g kg/m, true %.4g', ...
              name, strike, r.mass(end), mass);
    end
  end
end

function gz = prismSum (stations, xc, zc, side, strike, contrast, G)
  % gz in mGal (positive down) of square prisms of the given side centred at (xc, zc),
  % y from -strike/2 to strike/2: G rho times the corner sum over x, y, z of
  % (-1)^(i+j+k) (z atan(x y / (z r)) - x ln(y + r) - y ln(x + r)), relative to the station.
  gz = zeros (rows (stations), 1);
  y = [-strike strike] / 2;
  for s = 1:rows (stations)
    x = [xc - side / 2, xc + side / 2] - stations(s, 1);
    z = [zc - side / 2, zc + side / 2] - stations(s, 2);
    total = 0;
    for i = 1:2
      for j = 1:2
        for k = 1:2
          r = sqrt (x(:, i) .^ 2 + y(j) ^ 2 + z(:, k) .^ 2);
          total += (-1) ^ (i + j + k) * sum (z(:, k) .* atan (x(:, i) * y(j) ./ (z(:, k) .* r)) ...
                                             - x(:, i) .* log (y(j) + r) - y(j) * log (x(:, i) + r));
        end
      end
    end
    gz(s) = G * contrast * total * 1e5;
  end
end
