function test_lsgravInvert_bodies ()
  % Synthetic bodies whose gravity comes from textbook closed forms written here (a 2-D
  % polygon by its edge integral, a buried horizontal cylinder), with 1% noise: each
  % inversion from a box, and for the compact bodies from the start built from the data
  % (startPsi []) too, reaches the target chi^2 and recovers the anomalous mass per metre
  % within 10%. The target is the
  % number of data, or the misfit of the true body itself when its noise draw is larger: no
  % inversion is asked to fit better than the truth.
  G = 6.6743e-11;
  cases = {
    % name          contrast  polygon [x z] (m) or {centre x, centre z, radius}   start box [x1 x2 z1 z2]
    %                                                                               also from the data
    'dipping dyke',  300,     [250 40; 290 40; 390 230; 350 230],                  [150 500 20 260], false
    'cylinder',      500,     {300, 120, 50},                                       [150 450 30 250], true
    'fault step',    250,     [0 100; 330 100; 330 140; 600 140; 600 200; 330 200; 330 160; 0 160], ...
                              [0 600 60 240], false
    'basin',        -400,     [120 0; 480 0; 400 70; 220 90],                       [60 540 0 150], true
  };
  section = struct ('rows', 30, 'columns', 60, 'z0', 5, 'dz', 10, 'x0', 5, 'dx', 10);
  x = section.x0 + (0:section.columns - 1) * section.dx;
  z = section.z0 + (0:section.rows - 1)' * section.dz;
  [X, Z] = meshgrid (x, z);
  stations = [((0:59)' + 0.5) * 10, -2 * ones(60, 1)];
  for k = 1:rows (cases)
    [name, contrast, body, box, fromData] = cases{k, :};
    if (iscell (body))
      [g, mass] = cylinderGravity (stations, body{:}, contrast, G);
    else
      [g, mass] = polygonGravity (stations, body, contrast, G);
    end
    rand ('seed', k);
    randn ('seed', k);
    sigma = 0.01 * max (abs (g(:)));
    observed = g + sigma * randn (size (g));
    box = max (max (box(3) - Z, Z - box(4)), max (box(1) - X, X - box(2))) / section.dx;
    target = max (numel (observed), sum (((observed(:) - g(:)) / sigma) .^ 2));
    starts = {box};
    if (fromData)
      starts{end + 1} = [];
    end
    for start = starts
      r = lsgravInvert (observed, stations, section, contrast, start{1}, 'sigma', sigma, ...
                        'targetChi2', target);
      from = 'box';
      if (isempty (start{1}))
        from = 'data';
      end
      assert (strcmp (r.stopReason, 'target'), '%s from %s: stopped (%s) at chi2 %.1f, target %.1f', ...
              name, from, r.stopReason, r.chi2(end), r.targetChi2);
      assert (abs (r.mass(end) - mass) <= 0.1 * abs (mass), '%s from %s: mass %.4g kg/m, true %.4g', ...
              name, from, r.mass(end), mass);
      printf ('%-13s from %-4s %3d iterations  chi2 %6.1f (target %.1f)  mass error %5.1f%%\n', name, ...
              from, r.iterations, r.chi2(end), r.targetChi2, 100 * (r.mass(end) / mass - 1));
    end
  end
end

function [g, mass] = polygonGravity (stations, vertices, contrast, G)
  % g_x + i g_z = 2 G rho * integral over the body of 1 / conj(w) dA, w = (x - xs) + i (z - zs),
  % by Green's theorem (1 / 2i) * the sum over the edges of (dw / dconj(w)) [conj(w) log conj(w)],
  % with the logarithm continued along the boundary. In mGal; gz positive down.
  area = polyarea (vertices(:, 1), vertices(:, 2));
  if (sum (vertices(:, 1) .* circshift (vertices(:, 2), -1) ...
           - circshift (vertices(:, 1), -1) .* vertices(:, 2)) < 0)
    vertices = flipud (vertices);               % counter-clockwise in the (x, z) plane
  end
  S = rows (stations);
  g = zeros (S, 2);
  for s = 1:S
    w = (vertices(:, 1) - stations(s, 1)) + 1i * (vertices(:, 2) - stations(s, 2));
    c = conj (w);
    next = [c(2:end); c(1)];
    logs = log (c(1)) + [0; cumsum(log (next ./ c))];   % continued along the boundary
    total = 0;
    for e = 1:numel (c)
      a = c(e);
      b = next(e);
      ratio = conj (b - a) / (b - a);
      total += ratio * (b * logs(e + 1) - a * logs(e));
    end
    value = 2 * G * contrast * total / 2i * 1e5;
    g(s, :) = [imag(value), real(value)];
  end
  mass = contrast * area;
end

function [g, mass] = cylinderGravity (stations, xc, zc, R, contrast, G)
  % A horizontal cylinder acts as a line mass 2 G rho pi R^2 at its axis, in mGal.
  dx = xc - stations(:, 1);
  dz = zc - stations(:, 2);
  factor = 2 * G * contrast * pi * R ^ 2 ./ (dx .^ 2 + dz .^ 2) * 1e5;
  g = [factor .* dz, factor .* dx];
  mass = contrast * pi * R ^ 2;
end
