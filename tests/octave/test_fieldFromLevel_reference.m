function test_fieldFromLevel_reference ()
  % fieldFromLevel against a plain Octave sum of the point-cell attraction of every
  % inside pixel, in the direct form and with a kernel cache built here.
  geometries = {
    % M   N   gridinfo                                 why
    {2,  2,  [0 1 0 1 1 0 0 1],                        'smallest grid'}
    {7,  9,  [10 70 -200 200 5 123 -200 200],          'stations span the columns'}
    {12, 5,  [-30 25 0 8 40 0 3.5 11.5],               'stations offset from the columns'}
    {6,  11, [0 0.5 1000 1010 0.25 0 1000 1010],       'small cells far from the origin'}
    {9,  8,  [80 0 50 -20 -100 0 50 -20],              'descending coordinates'}
  };
  for g = 1:numel (geometries)
    [M, N, gridinfo, why] = geometries{g}{:};
    rand ('seed', g);
    Psi = rand (M, N) - 0.6;
    Psi(rand (M, N) < 0.1) = 0;          % exactly 0 counts as inside
    rhos = [1e9, -270];                  % the outside density is not used
    expected = directSum (Psi, rhos(2), gridinfo);
    assertRelative (fieldFromLevel (Psi, rhos, gridinfo), expected, 1e-12, why);
    if (gridinfo(7) == gridinfo(3) && gridinfo(4) > gridinfo(3))
      % The cache's column i is the kernel at i column spacings when station 0 is
      % above column 0; with ascending column coordinates the cached sum then
      % reproduces the direct one (descending ones shift its rounding by a column).
      assertRelative (fieldFromLevel (Psi, rhos, gridinfo, kernelCache (M, N, gridinfo)), ...
                      expected, 1e-12, [why ', cached']);
    end
  end
end

function gcalc = directSum (Psi, rho, gridinfo)
  [M, N] = size (Psi);
  dr = (gridinfo(2) - gridinfo(1)) / (M - 1);
  dc = (gridinfo(4) - gridinfo(3)) / (N - 1);
  X = gridinfo(1) + gridinfo(5) + (0:M-1)' * dr;     % row distance from the station line
  x = gridinfo(3) + (0:N-1) * dc;                    % pixel column coordinates
  s = gridinfo(7) + (0:N-1) * dc;                    % one station per column
  gcalc = zeros (N, 2);
  inside = Psi <= 0 | isnan (Psi);
  for k = 1:N
    H = repmat (x - s(k), M, 1);
    XX = repmat (X, 1, N);
    K = (XX.^2 + H.^2) .^ -1.5;
    gcalc(k, 1) = sum (rho * XX(inside) .* K(inside));
    gcalc(k, 2) = sum (rho * H(inside) .* K(inside));
  end
  gcalc *= 6.67e-11 / (dr * dc);
end

function cache = kernelCache (M, N, gridinfo)
  % Element (j, i) holds the kernel between row j, column 0 and station i.
  dr = (gridinfo(2) - gridinfo(1)) / (M - 1);
  dc = (gridinfo(4) - gridinfo(3)) / (N - 1);
  X = gridinfo(1) + gridinfo(5) + (0:M-1)' * dr;
  E = (gridinfo(3) - gridinfo(7)) - (0:N-1) * dc;
  cache = (repmat (X, 1, N).^2 + repmat (E, M, 1).^2) .^ -1.5;
end

function assertRelative (actual, expected, tolerance, why)
  assert (isequal (size (actual), size (expected)), why);
  err = max (abs (actual(:) - expected(:))) / max (abs (expected(:)));
  assert (err <= tolerance, sprintf ('%s: relative difference %g', why, err));
end
