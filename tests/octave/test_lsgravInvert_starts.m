function test_lsgravInvert_starts (printTable)
  % Bodies whose gravity comes from textbook closed forms written here (buried cylinders as
  % line masses, a basin as a 2-D polygon by its edge integral), inverted from the start
  % built from the data and from every start of a table: the overlap with the truth (IoU of
  % the fractional coverage) is >= 0.5 for every start of a single body, and the pair of
  % cylinders 100 m apart comes out as two bodies with IoU >= 0.5 from the default start.
  if (nargin < 1)
    printTable = false;
  end
  G = 6.6743e-11;
  section = lsgravSection ((10:20:990)', 10:20:1990);    % 50 x 100 cells of 20 m
  stations = [section.x0 + (0:section.columns - 1)' * section.dx, zeros(section.columns, 1)];
  [X, Z] = meshgrid (section.x0 + (0:section.columns - 1) * section.dx, ...
                     section.z0 + (0:section.rows - 1)' * section.dz);
  cases = {
    % name           contrast  noise  cylinders [x z R] (m) or polygon [x z]
    'cylinder',        400,    0.01,  {[1000 400 150]}
    'deep small',      400,    0.05,  {[1000 500 80]}
    'pair 100 m apart', 400,   0.01,  {[850 300 100], [1150 300 100]}
    'basin',          -400,    0.01,  [600 0; 1400 0; 1250 120; 800 160]
  };
  % name, start box [x1 x2 z1 z2] (m); [] is the start from the data
  starts = {'data', []; 'deep slab', [200 1800 300 700]; 'wide box', [100 1900 20 900]};
  for k = 1:rows (cases)
    [name, contrast, noise, body] = cases{k, :};
    [g, truth] = bodyGravity (body, contrast, stations, X, Z, G);
    randn ('seed', k);
    sigma = noise * max (abs (g(:)));
    observed = g + sigma * randn (size (g));
    for s = 1:rows (starts)
      box = starts{s, 2};
      start = [];
      if (! isempty (box))
        start = max (max (box(3) - Z, Z - box(4)), max (box(1) - X, X - box(2))) / section.dx;
      end
      r = lsgravInvert (observed, stations, section, contrast, start, 'sigma', sigma);
      f = min (1, max (0, 0.5 - r.Psi));
      iou = sum (min (f(:), truth(:))) / sum (max (f(:), truth(:)));
      if (printTable)
        printf ('%-17s %-13s IoU %.2f  %d piece(s)  %s  topology: %s\n', name, starts{s, 1}, iou, ...
                numel (r.pieces), r.stopReason, strjoin (r.topology, ' '));
        continue;
      end
      pair = iscell (body) && numel (body) == 2;
      if (pair && ! isempty (box))
        continue;
      end
      assert (iou >= 0.5, '%s from %s: IoU %.2f', name, starts{s, 1}, iou);
      if (pair)
        assert (numel (r.pieces) == 2, '%s from the data: %d pieces', name, numel (r.pieces));
      end
    end
  end
end

function [g, truth] = bodyGravity (body, contrast, stations, X, Z, G)
  % gz, gx in mGal and the true coverage of each cell (16 x 16 samples a cell).
  g = zeros (rows (stations), 2);
  inside = @(x, z) false (size (x));
  if (iscell (body))
    for b = 1:numel (body)
      c = body{b};                      % a line mass 2 G rho pi R^2 at the axis
      dx = c(1) - stations(:, 1);
      dz = c(2) - stations(:, 2);
      factor = 2 * G * contrast * pi * c(3) ^ 2 ./ (dx .^ 2 + dz .^ 2) * 1e5;
      g += [factor .* dz, factor .* dx];
    end
    inside = @(x, z) any (cell2mat (cellfun (@(c) hypot (x(:) - c(1), z(:) - c(2)) < c(3), body, ...
                                             'UniformOutput', false)), 2);
  else
    v = body;                           % g_x + i g_z by the edge integral, counter-clockwise
    if (sum (v(:, 1) .* circshift (v(:, 2), -1) - circshift (v(:, 1), -1) .* v(:, 2)) < 0)
      v = flipud (v);
    end
    for s = 1:rows (stations)
      w = conj ((v(:, 1) - stations(s, 1)) + 1i * (v(:, 2) - stations(s, 2)));
      next = [w(2:end); w(1)];
      logs = log (w(1)) + [0; cumsum(log (next ./ w))];
      total = 0;
      for e = 1:numel (w)
        total += conj (next(e) - w(e)) / (next(e) - w(e)) * (next(e) * logs(e + 1) - w(e) * logs(e));
      end
      value = 2 * G * contrast * total / 2i * 1e5;
      g(s, :) = [imag(value), real(value)];
    end
    inside = @(x, z) inpolygon (x(:), z(:), body(:, 1), body(:, 2));
  end
  h = X(1, 2) - X(1, 1);
  [u, t] = meshgrid (((0:15) + 0.5) / 16 - 0.5);
  truth = zeros (size (X));
  for q = 1:numel (u)
    truth(:) += inside (X(:) + u(q) * h, Z(:) + t(q) * h) / numel (u);
  end
end
