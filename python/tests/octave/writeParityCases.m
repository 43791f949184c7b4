function writeParityCases (folder)
  % WRITEPARITYCASES  Runs the modules on a table of grids and writes every call's
  % arguments and result (writeArrays) with a line "<id> <module> <arguments>" in
  % calls.txt, for the Python tests to replay. Per grid: bandInit with and without curve
  % points, a chain of frontStep calls with the seed gravity kept by fieldDeltaBand,
  % bandRefresh, fieldFromLevel with a kernel cache, and zeroLevelSet.
  [c, r] = meshgrid (0:59, 0:39);
  cases = {
    'disk',      hypot(r - 20, c - 30) - 10
    'twoBodies', min(hypot(r - 12, c - 15) - 6, hypot(r - 25, c - 42) - 9)
    'edge',      hypot(r, c - 30) - 12          % the body touches the first row
    'thin',      abs((0:49) - 25) - 8 + zeros(3, 1)
    'tiny',      [-1 1 2; 1 2 3]
  };
  calls = fopen (fullfile (folder, 'calls.txt'), 'w');
  record = @(id, module, varargin) recordCall (folder, calls, id, module, varargin);
  for n = 1:rows (cases)
    [name, Psi] = cases{n, :};
    [M, N] = size (Psi);
    gridinfo = [0, 10*(M - 1), 0, 10*(N - 1), 5, 0, 0, 10*(N - 1)];
    rhos = [0 400];

    record ([name '_init'], 'bandInit', Psi, 3, 0.5, 1, bandInit (Psi, 3, 0.5, 1));
    pts = zeroLevelSet (Psi);
    record ([name '_zls'], 'zeroLevelSet', Psi, pts);
    record ([name '_initPoints'], 'bandInit', Psi, 2, 0.25, 0.5, pts, bandInit (Psi, 2, 0.25, 0.5, pts));

    s = bandInit (Psi, 3, 0.5, 1);
    g = fieldFromLevel (s.Psi, rhos, gridinfo);
    record ([name '_field0'], 'fieldFromLevel', s.Psi, rhos, gridinfo, g);
    for k = 1:6
      speed = 0.3 - 0.01 * s.curvePts(:, 1) + 0.02 * mod (s.curvePts(:, 2), 7);
      next = frontStep (s, speed);
      record (sprintf ('%s_step%d', name, k), 'frontStep', s, speed, next);
      gNext = fieldDeltaBand (g, next.changedInd, next.Psi, rhos, gridinfo);
      record (sprintf ('%s_delta%d', name, k), 'fieldDeltaBand', g, next.changedInd, next.Psi, rhos, ...
              gridinfo, gNext);
      s = next;
      s.curvePts = zeroLevelSet (s.Psi);
      g = gNext;
    end
    record ([name '_refresh'], 'bandRefresh', s, bandRefresh (s));
    cache = reshape (mod ((1:2*M*N) * 7919, 1000), M, 2*N) / 1000;
    record ([name '_cached'], 'fieldFromLevel', s.Psi, rhos, gridinfo, cache, ...
            fieldFromLevel (s.Psi, rhos, gridinfo, cache));
  end
  % The physical model: irregular stations and stations on the column lattice, binary and
  % fractional coverage, 2-D and 2.5-D, and the incremental form over one front step.
  section = lsgravSection ((0:39)' * 10 + 5, (0:59) * 10 + 5);
  irregular = [-150 0; 12.5 -3; 275 0; 311 -20; 900 40; 200 80];
  lattice = [section.x0 + 10 * (-5:64)', zeros(70, 1)];
  s = bandInit (hypot (r - 20, c - 30) - 10.3, 3, 0.2, 0.5);
  next = frontStep (s, 0.2 + 0.01 * s.curvePts(:, 2));
  for coverage = {'binary', 'fractional'}
    for strike = [Inf 250]
      for at = {irregular, lattice}
        id = sprintf ('section_%s_%g_%d', coverage{1}, strike, rows (at{1}));
        g = sectionGravity (s.Psi, section, at{1}, 350, 'coverage', coverage{1}, 'strike', strike);
        record ([id '_full'], 'sectionGravity', s.Psi, section, at{1}, 350, 'coverage', coverage{1}, ...
                'strike', strike, g);
        cells = next.changedInd;
        if (strcmp (coverage{1}, 'fractional'))
          cells = union (s.indices, next.indices);
        end
        record ([id '_delta'], 'sectionGravityDelta', g, cells, s.Psi, next.Psi, section, at{1}, 350, ...
                'coverage', coverage{1}, 'strike', strike, ...
                sectionGravityDelta (g, cells, s.Psi, next.Psi, section, at{1}, 350, ...
                                     'coverage', coverage{1}, 'strike', strike));
      end
    end
  end
  fclose (calls);
end

% One call: its line in calls.txt, its arguments and (last) its result.
function recordCall (folder, calls, id, module, values)
  fprintf (calls, '%s %s %d\n', id, module, numel (values) - 1);
  for k = 1:numel (values) - 1
    writeArrays (folder, sprintf ('%s.in%d', id, k), values{k});
  end
  writeArrays (folder, [id '.out'], values{end});
end
