function test_surveySection ()
  % Sections built around stations, the air above the ground line, and the starting
  % models: where their zero level lies, and what they refuse.
  sectionCases ();
  airCells ();
  startModels ();
  refusals ();
end

function sectionCases ()
  level = [(0:20:1000)', zeros(51, 1)];
  uneven = [13 -5; 250 -20; 97 0];
  cases = {
    % stations  depth  cell      options              z0     dz  x0    dx  rows columns
    level,      400,   10,       {'padding', 100},    5,     10, -100, 10, 40,  121
    level,      395,   10,       {},                  5,     10, 0,    10, 40,  101
    level,      400,   [10 20],  {'padding', 15},     5,     10, -20,  20, 40,  53
    uneven,     100,   [5 10],   {},                  -17.5, 5,  13,   10, 24,  25
    uneven,     100,   10,       {'top', 0},          5,     10, 13,   10, 10,  25
    [7 3],      4,     2,        {},                  4,     2,  7,    2,  2,   2
  };
  for k = 1:rows (cases)
    [stations, depth, cellSize, options, z0, dz, x0, dx, M, N] = cases{k, :};
    section = lsgravSurveySection (stations, depth, cellSize, options{:});
    got = [section.z0, section.dz, section.x0, section.dx, section.rows, section.columns];
    assert (got, [z0, dz, x0, dx, M, N], 1e-9);
    % Every station lies within the section's width; its bottom reaches depth; no
    % station sits at a cell centre.
    left = section.x0 - section.dx / 2;
    right = left + section.columns * section.dx;
    assert (all (stations(:, 1) > left & stations(:, 1) < right));
    assert (section.z0 + (section.rows - 0.5) * section.dz >= depth - 1e-9);
    rowOf = (stations(:, 2) - section.z0) / section.dz;
    columnOf = (stations(:, 1) - section.x0) / section.dx;
    atCentre = abs (rowOf - round (rowOf)) < 1e-9 & abs (columnOf - round (columnOf)) < 1e-9;
    assert (! any (atCentre & rowOf > -0.5));
  end
end

function airCells ()
  % Ground from z = 0 at x = 0 up to z = -50 at x = 100; cells of 10 m from z = -50.
  [section, air] = lsgravSurveySection ([0 0; 100 -50], 100, 10, 'padding', 20);
  x = section.x0 + (0:section.columns - 1) * section.dx;
  assert (x, -20:10:120);
  % Cells whose centre (-45, -35, ...) is above the ground line -x/2, level beyond.
  ground = -min (max (x, 0), 100) / 2;
  expected = sum ((-45:10:-5)' < ground, 1);
  assert (sum (air, 1), expected);
  assert (expected([1 3 8 13 end]), [5 5 2 0 0]);
  [~, air] = lsgravSurveySection ([0 3; 40 3; 40 30], 50, 10);
  assert (! any (air(:)), 'a borehole station below the ground made air');
end

function startModels ()
  section = lsgravSection ((5:10:395)', 5:10:995);     % 40 x 100 cells of 10 m
  thickness = @(psi) sum (min (1, max (0, 0.5 - psi)), 1) * section.dz;
  cases = {
    % kind         value        options          thickness per column  columns inside
    'slab',        [50 250],    {},              200,                  1:100
    'slab',        [47 233],    {},              186,                  1:100
    'halfspace',   300,         {},              100,                  1:100
    'halfspace',   -20,         {'x', [100 900]}, 400,                 11:90
    'slab',        [47 233],    {'x', [100 900]}, 186,                 11:90
  };
  for k = 1:rows (cases)
    [kind, value, options, expected, inside] = cases{k, :};
    psi = lsgravStartModel (section, kind, value, options{:});
    outside = setdiff (1:100, inside);
    assert (thickness (psi)(inside), repmat (expected, 1, numel (inside)), 1e-9);
    assert (all (thickness (psi)(outside) == 0));
  end
  % A mask comes back exactly from the binary and the fractional coverage.
  rand ('seed', 3);
  mask = conv2 (rand (40, 100) > 0.8, ones (3), 'same') > 1;
  psi = lsgravStartModel (section, 'mask', mask);
  assert (isequal (psi <= 0, mask));
  assert (isequal (min (1, max (0, 0.5 - psi)), double (mask)));
  assert (all (abs (psi(:)) >= 0.5) && all (abs (psi(:)) <= 10));
  assert (isequal (lsgravStartModel (section, 'mask', sparse (mask)), psi), 'a sparse mask reads as full');
  % Distances between centres near a lone cell: the cell next to it is 1/2 away.
  lone = false (40, 100);
  lone(20, 50) = true;
  psi = lsgravStartModel (section, 'mask', lone);
  assert ([psi(20, 50), psi(20, 51), psi(21, 51), psi(20, 53)], [-0.5, 0.5, sqrt(2) - 0.5, 2.5], 1e-12);
end

function refusals ()
  section = lsgravSection ((5:10:95)', 5:10:195);      % 10 x 20 cells
  stations = [0 0; 100 0];
  s = 'lsgrav:lsgravSurveySection:';
  m = 'lsgrav:lsgravStartModel:';
  cases = {
    % call                                                               identifier
    @() lsgravSurveySection (stations(:, 1), 100, 10),                   [s 'badStations']
    @() lsgravSurveySection ([0 0; NaN 0], 100, 10),                     [s 'badStations']
    @() lsgravSurveySection (stations, 0, 10),                           [s 'badDepth']
    @() lsgravSurveySection (stations, -5, 10, 'top', -5),               [s 'badDepth']
    @() lsgravSurveySection (stations, 100, 0),                          [s 'badCellSize']
    @() lsgravSurveySection (stations, 100, [1 2 3]),                    [s 'badCellSize']
    @() lsgravSurveySection (stations, 100, 10, 'padding', -1),          [s 'badOption']
    @() lsgravSurveySection (stations, 100, 10, 'pad', 1),               [s 'badOption']
    @() lsgravSurveySection ([0 0; 1e9 0], 1e5, 1e-3),                   [s 'tooLarge']
    @() lsgravStartModel (section, 'slab', [60 20]),                     [m 'badValue']
    @() lsgravStartModel (section, 'halfspace', [10 20]),                [m 'badValue']
    @() lsgravStartModel (section, 'dyke', 1),                           [m 'badKind']
    @() lsgravStartModel (section, 'mask', true (20, 10)),               [m 'badMask']
    @() lsgravStartModel (section, 'slab', [200 300]),                   [m 'noBoundary']
    @() lsgravStartModel (section, 'halfspace', -10),                    [m 'noBoundary']
    @() lsgravStartModel (section, 'mask', false (10, 20)),              [m 'noBoundary']
    @() lsgravStartModel (section, 'slab', [10 20], 'x', [50 10]),       [m 'badOption']
    @() lsgravStartModel (section, 'mask', true (10, 20), 'x', [0 50]),  [m 'badOption']
    @() lsgravStartModel (rmfield (section, 'dz'), 'halfspace', 10),     [m 'badSection']
  };
  for k = 1:rows (cases)
    try
      cases{k, 1} ();
      error ('accepted: %s', func2str (cases{k, 1}));
    catch err
      assert (strcmp (err.identifier, cases{k, 2}), '%s: %s "%s"', func2str (cases{k, 1}), ...
              err.identifier, err.message);
    end
  end
end
