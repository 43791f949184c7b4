function test_lsgravInvert_warnings ()
  % The usual mistakes each give their warning lsgrav:lsgravInvert:<reason>, in
  % result.warnings and on the screen; a clean survey, and the shipped one, give none;
  % warning ('off', id) silences one; data of other real classes are converted.
  [section, stations, observed, sigma, start, air] = survey ();
  clean = {observed, stations, 400, sigma, {}};
  x = stations(:, 1);
  near = x < 400;                              % the body at x = 500 lies beyond these
  cases = {
    % mistake                         observed, stations, contrast, sigma, options       reason
    'stations as [z x]',               {observed, stations(:, [2 1]), 400, sigma, {}},    'stationSpacing'
    'elevation given as depth',        {observed, stations .* [1 -1], 400, sigma, {}},    'stationsInBody'
    'stations beyond the section',     {observed, stations + [1500 0], 400, sigma, {}},   'stationsOutside'
    'x in km read as m',               {observed, stations .* [1e-3 1], 400, sigma, {}},  'stationSpacing'
    'gz in uGal read as mGal',         {1000 * observed, stations, 400, sigma, {}},       'amplitudeTooLarge'
    'contrast in g/cm^3',              {observed, stations, 0.4, sigma, {}},              'smallContrast'
    'sigma 10x too large',             {observed, stations, 400, 10 * sigma, {}},         'sigmaAboveScatter'
    'sigma 1000x too large',           {observed, stations, 400, 1000 * sigma, {}},       'zeroBodyFits'
    'sigma 1000x too large',           {observed, stations, 400, 1000 * sigma, {}},       'dataWithinNoise'
    'a start that fits',               {observed, stations, 400, sigma, {'targetChi2', 1e12}}, 'startFits'
    'strike in km',                    {observed, stations, 400, sigma, {'strike', 0.5}}, 'shortStrike'
    'a single station',                {observed(1), stations(1, :), 400, sigma, {}},     'fewData'
    'the body beyond the line',        {observed(near), stations(near, :), 400, sigma, {}}, ...
                                       'massBeyondStations'
    'contrast bounds too low',         {observed, stations, [100 120], sigma, {}},       'contrastOnBound'
  };
  r = invert (section, start, air, clean);
  assert (isempty (r.warnings), 'a clean survey warns: %s', strjoin ({r.warnings.reason}, ', '));
  for k = 1:rows (cases)
    [mistake, args, reason] = cases{k, :};
    [r, printed] = invert (section, start, air, args);
    reasons = {r.warnings.reason};
    assert (any (strcmp (reasons, reason)), '%s: no %s warning (got: %s)', mistake, reason, ...
            strjoin (reasons, ', '));
    text = r.warnings(strcmp (reasons, reason)).text;
    assert (! isempty (strfind (printed, text)), '%s: the %s warning was not shown', mistake, reason);
    assert (! isempty (regexp (text, 'Likely cause: .*Check', 'once')), '%s: %s', mistake, text);
  end

  % Silenced by its identifier, the warning is still in the result but not shown.
  id = 'lsgrav:lsgravInvert:shortStrike';
  state = warning ('off', id);
  restore = onCleanup (@() warning (state));
  [r, printed] = invert (section, start, air, {observed, stations, 400, sigma, {'strike', 0.5}});
  assert (any (strcmp ({r.warnings.reason}, 'shortStrike')) && isempty (strfind (printed, 'strike')));

  % single, int32 and logical data run as their double values would.
  reference = invert (section, start, air, {clean{1:4}, {'regional', 'none'}});
  converted = invert (section, single (start), air, {single(observed), int32(stations), int32(400), ...
                                                     single(sigma), {'regional', 'none'}});
  assert (converted.mass(end), reference.mass(end), -1e-5);
  flags = invert (section, start, air, {(observed > 0.2), stations, 400, true, ...
                                        {'maxIterations', 3, 'prune', false}});
  assert (flags.iterations <= 3);

  % The shipped survey raises nothing either.
  examples = fullfile (fileparts (mfilename ('fullpath')), '..', '..', 'examples');
  [at, gz, s] = lsgravReadStations (fullfile (examples, 'twoBodies.csv'));
  [shipped, ground] = lsgravSurveySection (at, 150, 10, 'padding', 100);
  r = lsgravInvert (gz, at, shipped, 350, lsgravStartModel (shipped, 'slab', [-160 100]), 'sigma', s, ...
                    'outside', ground, 'regional', 'none');
  assert (isempty (r.warnings), 'twoBodies warns: %s', strjoin ({r.warnings.reason}, ', '));
end

function [section, stations, observed, sigma, start, air] = survey ()
  % Flat ground at 50 m above the datum over a section from 60 m above it to 240 m below;
  % the cells above the ground are air. A disk of 400 kg/m^3 at 120 m depth, 1% noise.
  section = lsgravSection ((-55:10:245)', 5:10:995);
  [X, Z] = meshgrid (5:10:995, (-55:10:245)');
  air = Z < -50;
  stations = [(10:20:990)', -50 * ones(50, 1)];
  truth = (hypot (X - 500, Z - 120) - 60) / 10;
  g = sectionGravity (truth, section, stations, 400, 'coverage', 'fractional');
  sigma = 0.005;
  randn ('state', 3);
  observed = g(:, 1) + sigma * randn (50, 1);
  start = max (abs (Z - 150) - 100, abs (X - 500) - 300) / 10;
end

function [r, printed] = invert (section, start, air, args)
  [observed, stations, contrast, sigma, options] = args{:};
  printed = evalc (['r = lsgravInvert (observed, stations, section, contrast, start, ''sigma'', sigma, ' ...
                    '''outside'', air, options{:});']);
end
