function test_lsgravInvert_regional ()
  % A buried cylinder under an unknown base level and trend: with the regional fitted at
  % every step the inversion reaches the target with the right mass and recovers the base
  % level and trend within their standard errors; with 'regional', 'none' the same data
  % give a wrong body, which is why the physical model fits a base level by default.
  section = lsgravSection ((5:10:295)', 5:10:595);
  stations = [(-595:20:1195)', zeros(90, 1)];         % reaching past the anomaly
  [X, Z] = meshgrid (5:10:595, (5:10:295)');
  R = 50;  rho = 500;  h = 120;  G = 6.6743e-11;
  lambda = rho * pi * R^2;                             % the line mass, kg/m
  x = stations(:, 1);
  cylinder = 2 * G * lambda * h ./ ((x - 300) .^ 2 + h ^ 2) * 1e5;   % mGal, the line-mass formula
  noise = 0.009 * sqrt (2) * sin (1.7 * (1:90)');      % rms 0.009 mGal
  start = max (abs (Z - 140) - 110, abs (X - 300) - 150) / 10;
  cases = {
    % base (mGal)  trend (mGal/m)  regional
    0.2,           0,              'constant'
    -0.2,          0,              'constant'
    0.2,           1e-4,           'linear'
  };
  for k = 1:rows (cases)
    [base, trend, regional] = cases{k, :};
    observed = cylinder + base + trend * (x - 300) + noise;
    r = lsgravInvert (observed, stations, section, rho, start, 'sigma', 0.01, 'regional', regional);
    what = sprintf ('base %g, trend %g, %s', base, trend, regional);
    assert (strcmp (r.stopReason, 'target'), '%s: %s', what, r.stopReason);
    assert (abs (r.mass(end) / lambda - 1) < 0.05, '%s: mass %.4g, true %.4g', what, r.mass(end), lambda);
    c = r.regional.coefficients;
    e = r.regional.standardErrors;
    ref = r.regional.reference;
    truth = [base + trend * (ref - 300); trend];          % about x = reference
    truth = truth(1:rows (c));
    assert (all (abs (c - truth) < 3 * e), '%s: regional %s +- %s, true %s', what, mat2str (c, 4), ...
            mat2str (e, 3), mat2str (truth, 4));
    assert (r.regional.atStations, polyval (flipud (c), x - ref), -1e-12);
    assert (strcmp (r.regional.units{end}, {'mGal', 'mGal/m'}{rows(c)}));

    plain = lsgravInvert (observed, stations, section, rho, start, 'sigma', 0.01, 'regional', 'none');
    assert (! strcmp (plain.stopReason, 'target') || abs (plain.mass(end) / lambda - 1) > 0.5, ...
            '%s without a regional reached %s with mass %.3g of the truth', what, plain.stopReason, ...
            plain.mass(end) / lambda);
  end
  byDefault = lsgravInvert (cylinder + 0.2 + noise, stations, section, rho, start, 'sigma', 0.01);
  assert (strcmp (byDefault.regional.name, 'constant') && byDefault.regional.degree == 0);
end
