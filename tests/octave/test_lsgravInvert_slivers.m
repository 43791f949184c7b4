function test_lsgravInvert_slivers ()
  % No stray slivers: a faint one-cell sheet along the whole line, which the loop alone
  % keeps (over a tenth of the mass), is gone once the loop prunes, the fit settles to
  % one piece within 5% of the true mass, and result.pieces adds up to result.mass; the
  % shipped survey ends as its two bodies; a cell the 'inside' mask holds stays.
  section = lsgravSection ((5:10:295)', 5:10:1195);
  [X, Z] = meshgrid (5:10:1195, (5:10:295)');
  truth = (hypot (X - 600, Z - 120) - 60) / 10;
  stations = [(10:20:1190)', zeros(60, 1)];
  g = sectionGravity (truth, section, stations, 400, 'coverage', 'fractional');
  sigma = 0.01 * max (abs (g(:, 1)));
  randn ('state', 5);
  observed = g(:, 1) + sigma * randn (60, 1);
  sheet = 0.35 + 10 * (abs (Z - 205) > 1);       % row z = 205 m, each cell 15% covered
  start = min (truth, sheet);
  trueMass = 400 * pi * 60^2;
  far = abs (X - 600) > 150;                     % the sheet, away from the disk

  % The sheet stops at the section's ends: continued, it would be a uniform layer, whose
  % gravity the base level takes.
  ends = {'edges', 'truncate'};
  kept = lsgravInvert (observed, stations, section, 400, start, 'sigma', sigma, 'prune', false, ends{:});
  assert (400 * 100 * sum (coverage (kept.Psi(far))) > 0.1 * kept.mass(end), ...
          'the fixture must leave a sheet without pruning');
  r = lsgravInvert (observed, stations, section, 400, start, 'sigma', sigma, ends{:});
  assert (! any (coverage (r.Psi(far))), 'the sheet is still there');
  assert (numel (r.pieces) == 1 && r.pruned.sliverCells > 0, '%d pieces', numel (r.pieces));
  assert (abs (r.mass(end) / trueMass - 1) < 0.05, 'mass %g against %g', r.mass(end), trueMass);
  assert (sum ([r.pieces.mass]), r.mass(end), -1e-9);
  assert (r.pieces(1).centroid(1), 600, 10);           % where along the line; depth is loose
  assert (any (r.dt == 0) && nnz (r.dt == 0) <= 3 && ! any (kept.dt == 0), ...
          'the removals are not steps of dt 0');
  % With the default base level the start fits at once: it is pruned all the same.
  fitting = lsgravInvert (observed, stations, section, 400, start, 'sigma', sigma);
  assert (! any (coverage (fitting.Psi(far))) && numel (fitting.pieces) == 1);
  assert (abs (fitting.mass(end) / trueMass - 1) < 0.05);
  summary = evalc ('disp (r)');
  assert (! isempty (strfind (summary, '1 piece(s)')), summary);

  % The shipped survey: the two bodies of its truth, within 5% of their mass.
  examples = fullfile (fileparts (mfilename ('fullpath')), '..', '..', 'examples');
  addpath (examples);
  [at, gz, s] = lsgravReadStations (fullfile (examples, 'twoBodies.csv'));
  [shipped, air] = lsgravSurveySection (at, 150, 10, 'padding', 100);
  % Its gravity is tied to the datum (no base level to fit), and its bodies end within
  % the section: the slab start is not a layer that goes on.
  two = lsgravInvert (gz, at, shipped, 350, lsgravStartModel (shipped, 'slab', [-160 100]), ...
                      'sigma', s, 'outside', air, 'regional', 'none', ends{:});
  bodies = twoBodiesTruth ();
  assert (numel (two.pieces) == 2, '%d pieces', numel (two.pieces));
  centroids = sortrows (vertcat (two.pieces.centroid));
  assert (centroids(:, 1), [450; 1100], 20);
  shippedMass = 350 * sum (cellfun (@(b) polyarea (b(:, 1), b(:, 2)), bodies));
  assert (abs (two.mass(end) / shippedMass - 1) < 0.05);

  % A cell held inside stays, and so does its piece, however little the data need it.
  inside = false (size (start));
  inside(3, 10) = true;
  held = lsgravInvert (observed, stations, section, 400, start, 'sigma', sigma, 'inside', inside, ends{:});
  assert (held.Psi(3, 10) <= 0 && numel (held.pieces) == 2);
end

function f = coverage (Psi)
  f = min (1, max (0, 0.5 - Psi));
end
