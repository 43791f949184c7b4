function test_stations ()
  % Station files: what the reader makes of each header and value, what it refuses
  % (naming the line and the column), and the writer's files read back the same.
  work = tempname ();
  mkdir (work);
  cleanup = onCleanup (@() removeFolder (work));
  file = fullfile (work, 'stations.csv');
  % Asked for sigma, a file without a sigma column says how to supply it.
  writeText (file, "x,z,gz\n0,0,1\n");
  lastwarn ('');
  [~, ~, e] = lsgravReadStations (file);
  [message, id] = lastwarn ();
  assert (isempty (e) && strcmp (id, 'lsgrav:lsgravReadStations:noSigma') ...
          && ~isempty (strfind (message, '''sigma''')), 'no warning about the missing sigma');
  state = warning ('off', 'lsgrav:lsgravReadStations:noSigma');
  restore = onCleanup (@() warning (state));
  sampleFiles ();
  readCases (file);
  refusalCases (file);
  roundTrips (file);
end

function sampleFiles ()
  % The sample files that the Python tests read too, each with its expected outcome.
  folder = fullfile (fileparts (mfilename ('fullpath')), '..', 'data', 'stations');
  listing = strsplit (fileread (fullfile (folder, 'expected.txt')), "\n");
  for line = listing(~cellfun ('isempty', listing) & ~strncmp (listing, '#', 1))
    parts = strsplit (line{1}, "\t");
    file = fullfile (folder, parts{1});
    if (strcmp (parts{2}, 'ok'))
      [s, o, e] = lsgravReadStations (file);
      names = strsplit (strtrim (fgetl_first (strrep (file, '.csv', '.values'))), ' ');
      values = dlmread (strrep (file, '.csv', '.values'), ' ', 1, 0);
      expected = @(pattern) values(:, ~cellfun ('isempty', regexp (names, pattern, 'once')));
      assert (s, expected ('^(x|z)$'), 1e-12);
      assert (o, expected ('^g(z|x)$'), 1e-12);
      if (any (strncmp (names, 'sigma', 5)))
        assert (e, expected ('^sigma'), 1e-12);
      else
        assert (isempty (e), '%s: sigma without a sigma column', parts{1});
      end
    else
      expectError (@() lsgravReadStations (file), ['lsgrav:lsgravReadStations:' parts{2}], parts{3}, ...
                   parts{1});
    end
  end
end

function line = fgetl_first (file)
  fid = fopen (file);
  line = fgetl (fid);
  fclose (fid);
end

function readCases (file)
  nl = "\n";
  cases = {
    % file text, options
    %     stations, observed, sigma
    ['x,z,gz' nl '0,0,1.5' nl '10,-2,2.5' nl], {}, ...
        [0 0; 10 -2], [1.5; 2.5], []
    % elevation is positive up; units from the header; ignored text column; CRLF
    ["name,x[km],elevation[ft],gz[uGal]\r\nA,1,10,500\r\nB,2,0,-250\r\n"], {}, ...
        [1000 -3.048; 2000 0], [0.5; -0.25], []
    % column order free, names case-insensitive, comments and blank lines skipped
    ['# survey 7' nl 'GZ , Sigma, X ,Z' nl nl '3,0.1,5,1' nl '# gap' nl '4,0.2,6,1' nl], {}, ...
        [5 1; 6 1], [3; 4], [0.1; 0.2]
    % two components, missing data kept as NaN, sigma_gx apart from sigma
    ['x,z,gz,gx,sigma,sigma_gx' nl '0,0,,NaN,0.1,0.3' nl '1,0,2,-1,0.1,0.3' nl], {}, ...
        [0 0; 1 0], [NaN NaN; 2 -1], [0.1 0.3; 0.1 0.3]
    % options give units to columns without one; semicolons and tabs are found
    ['x;z;gz' nl '1;0;30' nl], {'lengthUnit', 'km', 'gravityUnit', 'gu'}, ...
        [1000 0], 3, []
    ["x\tz[m]\tgz" nl "1\t5\t30" nl], {'lengthUnit', 'km'}, ...
        [1000 5], 30, []
    ['x|z|gz' nl '1|2|3' nl], {'delimiter', '|'}, ...
        [1 2], 3, []
    % same x at two depths is two stations (a borehole)
    ['x,z,gz' nl '0,0,1' nl '0,50,2' nl], {}, ...
        [0 0; 0 50], [1; 2], []
  };
  for k = 1:rows (cases)
    [text, options, stations, observed, sigma] = cases{k, :};
    writeText (file, text);
    [s, o, e] = lsgravReadStations (file, options{:});
    assert (s, stations, 1e-12);
    assert (o, observed, 1e-12);
    assert (e, sigma, 1e-12);
  end
end

function refusalCases (file)
  nl = "\n";
  id = 'lsgrav:lsgravReadStations:';
  cases = {
    % file text                                  reason              message contains
    '',                                          'empty',             'no header and no stations'
    ['# only a comment' nl nl],                  'empty',             'no header'
    ['x,z,gz' nl],                               'empty',             'header (line 1) but no stations'
    ['x,z' nl '0,0' nl],                         'missingColumn',     'line 1 has no gz column'
    ['z,gz' nl '0,0' nl],                        'missingColumn',     'no x column'
    ['x,gz' nl '0,0' nl],                        'missingColumn',     'exactly one of z'
    ['x,z,elevation,gz' nl '0,0,0,0' nl],        'missingColumn',     'exactly one of z'
    ['x,z,gz,sigma_gx' nl '0,0,0,1' nl],         'missingColumn',     'sigma_gx without gx'
    ['x,z,gz,X' nl '0,0,0,1' nl],                'badHeader',         'names column x twice (columns 1 and 4)'
    ['x[miles],z,gz' nl '0,0,0' nl],             'badUnit', ...
        'line 1, column 1 (x[miles]): unknown length unit "miles"'
    ['x,z,gz[mgals]' nl '0,0,0' nl],             'badUnit',           'column 3 (gz[mgals])'
    ['x,z,gz' nl '0,0,1' nl '1,0' nl],           'badLine', ...
        'line 3 has 2 fields where the header has 3'
    ['x,z,gz' nl '0,0,1' nl nl '1,a,1' nl],      'badValue', ...
        'line 4, column 2 (z): "a" is not a finite number'
    ['x,z,gz' nl ',0,1' nl],                     'badValue', ...
        'line 2, column 1 (x): "" is not a finite number'
    ['x,z,gz' nl 'NaN,0,1' nl],                  'badValue',          'line 2, column 1 (x)'
    ['x,elevation,gz' nl '0,Inf,1' nl],          'badValue',          'line 2, column 2 (elevation)'
    ['x,z,gz' nl '0,0,-Inf' nl],                 'badValue', ...
        'line 2, column 3 (gz): "-Inf" is not a finite number, or empty or NaN'
    ['x,z,gz' nl '0,0,1+2i' nl],                 'badValue',          'line 2, column 3 (gz)'
    ['x,z,gz' nl '0,0,1.2.3' nl],                'badValue',          'line 2, column 3 (gz)'
    % a decimal comma is refused, not read as a thousands separator
    ['x;z;gz' nl '0;0;0,5' nl],                  'badValue', ...
        ['line 2, column 3 (gz): "0,5" is not a finite number, or empty or NaN for a missing datum ' ...
         '(write decimals with a point']
    ['x,z,gz' nl '0x10,0,1' nl],                 'badValue',          'line 2, column 1 (x)'
    ['x,z,gz' nl '--1,0,1' nl],                  'badValue',          'line 2, column 1 (x)'
    ['x,z,gz,sigma' nl '0,0,1,0' nl],            'badValue', ...
        'line 2, column 4 (sigma): sigma must be a positive'
    ['x,z,gz,sigma' nl '0,0,1,' nl],             'badValue',          'line 2, column 4 (sigma)'
    ['x,z,gz,gx,sigma,sigma_gx' nl '0,0,1,1,1,-1' nl], 'badValue', 'line 2, column 6 (sigma_gx)'
    ['x,z,gz' nl '5,1,1' nl '0,0,2' nl '5,1,3' nl], 'duplicateStation', ...
        'lines 2 and 4 hold the same station (x = 5 m, z = 1 m)'
    % a station in km equals one in m after conversion
    ['x[km],z,gz' nl '0.001,0,1' nl '0.001,0,3' nl], 'duplicateStation',  'x = 1 m'
  };
  for k = 1:rows (cases)
    [text, reason, message] = cases{k, :};
    writeText (file, text);
    expectError (@() lsgravReadStations (file), [id reason], message, text);
  end
  expectError (@() lsgravReadStations (fullfile (tempdir (), 'no-such-file.csv')), [id 'noFile'], ...
               'cannot find', 'no file');
  expectError (@() lsgravReadStations (file, 'units', 'km'), [id 'badOption'], 'unknown option "units"', '');
  expectError (@() lsgravReadStations (file, 'lengthUnit', 'yd'), [id 'badUnit'], ...
               'option lengthUnit: unknown length unit "yd"', '');
end

function roundTrips (file)
  % Predicted data written by lsgravWriteStations read back as they were.
  stations = [0 0; 125.5 -12.25; 250 -13; 1e4 3];
  data = [0.125 -0.03; NaN 0.5; -2e-3 NaN; 1/3 pi];
  sigma = [0.01 0.02];
  cases = {
    % writer options                                            relative agreement
    {'sigma', sigma},                                           1e-11
    {'sigma', 0.01, 'elevation', true, 'lengthUnit', 'km', 'gravityUnit', 'uGal'}, 1e-11
    {'lengthUnit', 'ft', 'gravityUnit', 'm/s^2', 'comment', "two\nlines"}, 1e-11
    {'digits', 17},                                             0
  };
  for k = 1:rows (cases)
    [options, tolerance] = cases{k, :};
    lsgravWriteStations (file, stations, data, options{:});
    [s, o, e] = lsgravReadStations (file);
    assert (s, stations, -tolerance);
    assert (o, data, -tolerance);
    if (isempty (options) || ~strcmp (options{1}, 'sigma'))
      assert (isempty (e));
    else
      assert (e, repmat (options{2}, 4, 2 / columns (options{2})), -tolerance);
    end
  end
  lsgravWriteStations (file, stations, data(:, 1), 'elevation', true);
  assert (strncmp (fileread (file), 'x[m],elevation[m],gz[mGal]', 26));
  [s, o] = lsgravReadStations (file);
  assert (s, stations, -1e-11);
  assert (o, data(:, 1), -1e-11);

  id = 'lsgrav:lsgravWriteStations:';
  refusals = {
    % call                                                              identifier
    @() lsgravWriteStations (file, stations(:, 1), data),               [id 'badStations']
    @() lsgravWriteStations (file, [stations(1:3, :); NaN 0], data),    [id 'badStations']
    @() lsgravWriteStations (file, stations, data(1:3, :)),             [id 'badData']
    @() lsgravWriteStations (file, stations, [data data]),              [id 'badData']
    @() lsgravWriteStations (file, stations, data, 'sigma', [1 2 3]),   [id 'badSigma']
    @() lsgravWriteStations (file, stations, data, 'sigma', 0),         [id 'badSigma']
    @() lsgravWriteStations (file, stations, data, 'sigma', NaN),       [id 'badSigma']
    @() lsgravWriteStations (file, stations, data, 'digits', 20),       [id 'badOption']
    @() lsgravWriteStations (file, stations, data, 'gravityUnit', 'g'), [id 'badUnit']
    @() lsgravWriteStations (fullfile (file, 'x.csv'), stations, data), [id 'cannotWrite']
    @() lsgravWriteStations ('/dev/full', stations, data),              [id 'cannotWrite']
    @() lsgravWriteStations (file, stations, data, 'sigma', [0.1 NaN]), [id 'badSigma']
    @() lsgravWriteStations (file, stations, data, 'elevation', NaN),   [id 'badOption']
    @() lsgravWriteStations (file, stations, data, 'elevation', 2),     [id 'badOption']
    @() lsgravWriteStations (file, {1}, data),                          [id 'badStations']
  };
  for k = 1:rows (refusals)
    expectError (refusals{k, 1}, refusals{k, 2}, 'lsgravWriteStations: ', func2str (refusals{k, 1}));
  end
  % No refusal or failed write leaves a temporary file beside the target.
  assert (numel (dir (fileparts (file))) == 3, 'a temporary file is left beside the target');

  % Other real classes are written as their values, not rounded to the class of the first.
  classes = {
    % stations                 data                        sigma
    int32([0 0; 10 0]),        [0.123; 0.456],             []
    [0 0; 10 0],               uint8([3; 250]),            []
    single([0.1 0; 10.7 0]),   single([0.123; 0.456]),     single(0.01)
    [0 0; 10 0],               [0.123; 0.456],             int8(2)
    logical([0 0; 1 0]),       [0.5; NaN],                 [0.1; NaN]
  };
  for k = 1:rows (classes)
    [st, d, sg] = classes{k, :};
    options = {};
    if (~isempty (sg))
      options = {'sigma', sg};
    end
    lsgravWriteStations (file, st, d, options{:}, 'digits', 17);
    [s, o, e] = lsgravReadStations (file);
    assert (s, double (st));
    assert (o, double (d));
    if (~isempty (sg))
      assert (e, repmat (double (sg), rows (d) / rows (sg), 1));
    end
  end
end

function writeText (file, text)
  fid = fopen (file, 'w');
  fwrite (fid, text);
  fclose (fid);
end

function expectError (call, identifier, message, what)
  try
    call ();
  catch err
    assert (strcmp (err.identifier, identifier) && ! isempty (strfind (err.message, message)), ...
            'for %s\nexpected %s "...%s...", got %s "%s"', what, identifier, message, ...
            err.identifier, err.message);
    return;
  end
  error ('accepted: %s', what);
end

function removeFolder (folder)
  confirm_recursive_rmdir (false, 'local');
  rmdir (folder, 's');
end
