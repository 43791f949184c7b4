function test_lsgravInvert ()
  % The help example runs as written, the result prints briefly, and masks are obeyed
  % with the predicted data still those of the final body.
  example = helpExample ('lsgravInvert');
  printed = evalc (example);
  assert (! isempty (strfind (printed, 'lsgravInvert result')), 'the example printed: %s', printed);
  assert (strcmp (r.stopReason, 'target'), 'the example stopped: %s', r.stopReason);
  shown = evalc ('r');
  assert (numel (strsplit (strtrim (shown), "\n")) < 8, 'the result prints at length: %s', shown);
  masksAreObeyed ();
  masksKeepGravityExact ();
  dataRules ();
end

function code = helpExample (name)
  % The lines after "Example:" in the help text, up to a blank line or "See also".
  text = help (name);
  lines = strsplit (text(strfind (text, 'Example:') + 8:end), "\n");
  code = '';
  for k = 2:numel (lines)
    if (isempty (strtrim (lines{k})) || strncmp (strtrim (lines{k}), 'See also', 8))
      break;
    end
    code = [code strtrim(lines{k}) "\n"];
  end
end

function masksAreObeyed ()
  % Two bodies; the outside mask forbids the region of the right-hand one, the inside
  % mask holds a cell of the start that the truth does not contain.
  z = ((0:19)' + 0.5) * 10;
  x = ((0:49) + 0.5) * 10;
  [X, Z] = meshgrid (x, z);
  gi = [z(1) z(end) x(1) x(end) 0 0 x(1) x(end)];
  truth = min (hypot (X - 130, Z - 90) - 35, hypot (X - 370, Z - 90) - 35) / 10;
  g = fieldFromLevel (truth, [0 400], gi);
  start = max (abs (Z - 90) - 60, abs (X - 250) - 200) / 10;
  outside = X > 300;
  inside = false (size (start));
  inside(3, 25) = true;
  r = lsgravInvert (g, [], gi, 400, start, 'sigma', 0.01 * max (abs (g(:))), 'model', 'seed', ...
                    'outside', outside, 'inside', inside, 'maxIterations', 60);
  assert (r.iterations > 5, 'only %d iterations (%s)', r.iterations, r.stopReason);
  assert (all (r.Psi(outside) > 0), 'the body entered the forbidden cells');
  assert (all (r.Psi(inside) <= 0), 'the body left the cell it must hold');
  assert (r.predicted, fieldFromLevel (r.Psi, [0 400], gi), -1e-10);
  assert (r.mass(end), 400 * 100 * sum (r.Psi(:) <= 0), -1e-12);
end

function masksKeepGravityExact ()
  % Physical model, fractional coverage: the masked cells keep their coverage (0 outside,
  % 1 inside) and the incremental data follow the enforced body: a full recompute after
  % every step gives the same chi^2 step for step as the updates alone, to the 1e-5 of
  % the far cells' expansion (a clamp the updates missed would cost a whole cell).
  section = lsgravSection ((5:10:195)', 5:10:495);
  stations = [(5:10:495)', zeros(50, 1)];
  [X, Z] = meshgrid (5:10:495, (5:10:195)');
  truth = min (hypot (X - 130, Z - 90) - 35, hypot (X - 370, Z - 90) - 35) / 10;
  g = sectionGravity (truth, section, stations, 400, 'coverage', 'fractional');
  start = max (abs (Z - 90) - 60, abs (X - 250) - 200) / 10;
  outside = X > 300;
  inside = false (size (start));
  inside(3, 25) = true;
  runs = cell (1, 2);
  resyncs = [1, 1000];
  for k = 1:2
    runs{k} = lsgravInvert (g, stations, section, 400, start, 'sigma', 0.01 * max (abs (g(:))), ...
                            'outside', outside, 'inside', inside, 'maxIterations', 30, ...
                            'resync', resyncs(k));
  end
  [full, updated] = runs{:};
  assert (updated.iterations >= 10, 'only %d iterations (%s)', updated.iterations, updated.stopReason);
  assert (all (updated.Psi(outside) >= 0.5), 'a forbidden cell is partly covered');
  assert (all (updated.Psi(inside) <= -0.5), 'a held cell is not fully covered');
  assert (updated.chi2, full.chi2, -1e-5);
  assert (updated.predicted - updated.regional.atStations, ...
          sectionGravity (updated.Psi, section, stations, 400, 'coverage', 'fractional'), -1e-10);
end

function dataRules ()
  % A NaN datum is left out (as if its station had no such reading), sigma per datum
  % weighs each one, and data that ask for no body make it vanish.
  section = lsgravSection ((5:10:195)', 5:10:395);
  stations = [(5:10:395)', zeros(40, 1)];
  [X, Z] = meshgrid (5:10:395, (5:10:195)');
  truth = (hypot (X - 200, Z - 80) - 40) / 10;
  g = sectionGravity (truth, section, stations, 300, 'coverage', 'fractional');
  start = max (abs (Z - 90) - 50, abs (X - 200) - 120) / 10;
  sigma = 0.01 * max (abs (g(:)));
  run = @(observed, s, varargin) lsgravInvert (observed, stations, section, 300, start, ...
                                              'sigma', s, varargin{:});

  withGaps = g;
  withGaps([3 17], 2) = NaN;
  gapped = run (withGaps, sigma, 'maxIterations', 15);
  heavy = sigma * ones (size (g));
  heavy([3 17], 2) = 1e30;                      % the same data, those two weightless
  weighted = run (g, heavy, 'maxIterations', 15, 'targetChi2', numel (g) - 2);
  assert (gapped.dataUsed, numel (g) - 2);
  assert (gapped.targetChi2, numel (g) - 2);
  assert (gapped.chi2, weighted.chi2, -1e-9);
  assert (gapped.Psi, weighted.Psi, 1e-9);

  vanished = run (zeros (size (g)), sigma, 'regional', 'none');
  assert (strcmp (vanished.stopReason, 'bodyVanished'), vanished.stopReason);
  % No cell is inside any more; the coverage ramp may leave a trace outside the front.
  assert (all (vanished.Psi(:) > 0) && vanished.mass(end) < 0.01 * vanished.mass(1));
end
