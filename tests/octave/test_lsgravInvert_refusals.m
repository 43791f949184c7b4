function test_lsgravInvert_refusals ()
  % Every refused call raises lsgrav:lsgravInvert:<reason> with a text that names what
  % was expected; a valid call after the refusals still works (no session is left over).
  z = ((0:11)' + 0.5) * 10;
  x = ((0:23) + 0.5) * 10;
  [X, Z] = meshgrid (x, z);
  gi = [z(1) z(end) x(1) x(end) 0 0 x(1) x(end)];
  start = (hypot (X - 120, Z - 60) - 30) / 10;
  g = fieldFromLevel (start, [0 400], gi);
  s = 0.01 * max (abs (g(:)));
  seed = {'model', 'seed'};
  mask = false (size (start));
  nanData = g;
  nanData(:) = NaN;
  everywhere = true (size (start));
  numericMask = double (mask);
  corner = mask;
  corner(end, end) = true;
  negativeSigma = -s * ones (size (g));
  sec = lsgravSection (z, x);
  st = [x', zeros(24, 1)];
  gp = sectionGravity (start, sec, st, 400);
  badRows = setfield (sec, 'rows', 2.5);
  physical = {gp, st, sec, 400, start, 'sigma', 0.01};
  cases = {
    % arguments                                                   reason          text mentions
    {g(1:end-1, :), [], gi, 400, start, 'sigma', s, seed{:}},     'sizesDisagree', 'one row per station'
    {g, [], gi, 400, start(:, 1:end-1), 'sigma', s, seed{:}},      'sizesDisagree', 'one row per station'
    {g, [], gi, 400, start, 'sigma', [s s], seed{:}},              'sizesDisagree', 'one per datum'
    {g, [], gi, 400, start, seed{:}},                              'noSigma',       'required'
    {g, [], gi, 400, start, 'sigma', 0, seed{:}},                  'badSigma',      '> 0'
    {g, [], gi, 400, start, 'sigma', negativeSigma, seed{:}}, 'badSigma',    '> 0'
    {g, [], gi, 400, start, 'sigma', NaN, seed{:}},                'badSigma',      'finite'
    {nanData, [], gi, 400, start, 'sigma', s, seed{:}},            'noData',        'not NaN'
    {g, [], gi, 400, start + 100, 'sigma', s, seed{:}},            'noBody',        'some cells <= 0'
    {g, [], gi, 400, start - 100, 'sigma', s, seed{:}},            'noBody',        'some > 0'
    {g, [], gi, 400, start, 'sigma', s, 'outside', everywhere, seed{:}}, 'noBody', 'after the masks'
    {g, [], gi, 400, start, 'sigma', s, 'outside', mask(1:end-1, :), seed{:}}, 'badMask', 'logical 12 x 24'
    {g, [], gi, 400, start, 'sigma', s, 'inside', numericMask, seed{:}}, 'badMask', 'logical'
    {g, [], gi, 400, start, 'sigma', s, 'inside', ~mask, 'outside', ~mask, seed{:}}, 'masksOverlap', 'both'
    % arrays that arrive sparse hold only their non-zeros: each is refused, none read as full
    {g, [], gi, 400, start, 'sigma', s, 'inside', sparse(corner), seed{:}}, 'badMask', 'full (inside)'
    {g, [], gi, 400, start, 'sigma', s, 'outside', sparse(corner), seed{:}}, 'badMask', 'full (outside)'
    {sparse(g), [], gi, 400, start, 'sigma', s, seed{:}},          'badObserved',   'real double'
    {g, [], gi, 400, sparse(start), 'sigma', s, seed{:}},          'badStartPsi',   'real double'
    {g, [], gi, 400, start, 'sigma', sparse(s), seed{:}},          'badSigma',      'real double'
    {g, [], sparse(gi), 400, start, 'sigma', s, seed{:}},          'badSection',    'real double'
    % a chi^2 that is not finite is refused, not run as noProgress
    {g, [], gi, 400, start, 'sigma', 1e-300, seed{:}},              'badSigma',      '1/sigma^2'
    {g * 1e300, [], gi, 400, start, 'sigma', 1e-10, seed{:}},       'badChi2',       'not finite'
    {g, [], gi, 400, start * NaN, 'sigma', s, seed{:}},            'badStartPsi',   'finite'
    {g, [], gi, 0, start, 'sigma', s, seed{:}},                    'badContrast',   'non-zero'
    {g, [], gi, [400 1], start, 'sigma', s, seed{:}},              'badContrast',   'one density'
    {g, [1 2], gi, 400, start, 'sigma', s, seed{:}},               'badStations',   'pass []'
    {g, [], gi(1:7), 400, start, 'sigma', s, seed{:}},             'badSection',    '8 geometry'
    {g, [], gi, 400, start, 'sigma', s, 'bw', 1, seed{:}},         'badOption',     'bw'
    {g, [], gi, 400, start, 'sigma', s, 'bw', 2.5, seed{:}},       'badOption',     'whole number'
    {g, [], gi, 400, start, 'sigma', s, 'dt', 2, seed{:}},         'badOption',     'dt'
    {g, [], gi, 400, start, 'sigma', s, 'alpha', -1, seed{:}},     'badOption',     'alpha'
    {g, [], gi, 400, start, 'sigma', s, 'resync', 0, seed{:}},     'badOption',     'resync'
    {g, [], gi, 400, start, 'sigma', s, 'targetChi2', 0, seed{:}}, 'badOption',     'targetChi2'
    {g, [], gi, 400, start, 'sigma', s, 'coverage', 'fractional', seed{:}}, 'badOption', 'binary'
    {g, [], gi, 400, start, 'sigma', s, 'coverage', 'half', seed{:}}, 'badOption', ...
      '''fractional'' or ''binary'''
    % the options table: the range in the text, switches only true/false/0/1, numbers only numbers
    {g, [], gi, 400, start, 'sigma', s, 'maxIterations', 1e10, seed{:}}, 'badOption', 'from 0 to 2147483647'
    {g, [], gi, 400, start, 'sigma', s, 'maxIterations', Inf, seed{:}}, 'badOption', 'whole number'
    {g, [], gi, 400, start, 'sigma', s, 'verbose', NaN, seed{:}},   'badOption',     'true or false'
    {g, [], gi, 400, start, 'sigma', s, 'verbose', 2, seed{:}},     'badOption',     'true or false'
    {g, [], gi, 400, start, 'sigma', s, 'verbose', 'no', seed{:}},  'badOption',     'true or false'
    {g, [], gi, 400, start, 'sigma', s, 'alpha', true, seed{:}},    'badOption',     'alpha must be a real'
    {g, [], gi, 400, start, 'sigma', s, 'targetChi2', '9', seed{:}}, 'badOption',    'targetChi2 must be'
    {g, [], gi, 400, start, 'sigma', s, 'tolerance', 1, seed{:}},   'badOption',     '< 1'
    {g, [], gi, 400, start, 'sigma', s, 'dt', [0.5 1], seed{:}},    'badOption',     'dt must be'
    {g, [], gi, 400, start, 'sigma', s, 'model', repmat('a', 1, 70)}, 'badOption', repmat('a', 1, 70)
    {physical{:}, 'strike', 1e-9},                                 'badOption',     '>= 1e-6'
    {gp, st, badRows, 400, start, 'sigma', 0.01},                  'badSection',    'rows must be a whole'
    % the regional and the contrast's bounds
    {physical{:}, 'regional', 'quartic'},                          'badOption',     '''none'', ''constant'''
    {physical{:}, 'regional', 1},                                  'badOption',     'regional must be'
    {gp(1:3, :), st(1:3, :), sec, 400, start, 'sigma', 0.01, 'regional', 'cubic'}, 'badOption', ...
      'needs gz data at 4 station positions'
    {gp, st, sec, [600 300], start, 'sigma', 0.01},                'badContrast',   'lo < hi'
    {gp, st, sec, [-300 300], start, 'sigma', 0.01},               'badContrast',   'of one sign'
    {gp, st, sec, [300 400 500], start, 'sigma', 0.01},            'badContrast',   'bounds [lo hi]'
    {gp, st, sec, [300 Inf], start, 'sigma', 0.01},                'badContrast',   'finite'
    {physical{:}, 'edges', 'around'},                              'badOption',     '''extend'' or'
    {physical{:}, 'extendTo', 0},                                  'badOption',     'extendTo must be a real'
    {physical{:}, 'extendTo', 1e13},                               'badOption',     '<= 1e12'
    {g, [], gi, 400, start, 'sigma', s, 'edges', 'extend', seed{:}}, 'badOption',   'truncate'
    {g, [], gi, 400, start, 'sigma', s, 'strike', 1000, seed{:}},  'badOption',     'strike'
    {g, [], gi, 400, start, 'sigma', s, 'model', 'other'},         'badOption',     'physical'
    {g, [], gi, 400, start, 'sigma', s, 'colour', 1},              'badOption',     'unknown option'
    {g, [], gi, 400, start, 'sigma'},                              'badOption',     'pairs'
  };
  for k = 1:rows (cases)
    [args, reason, words] = cases{k, :};
    try
      lsgravInvert (args{:});
      error ('case %d (%s) was accepted', k, reason);
    catch err
      assert (strcmp (err.identifier, ['lsgrav:lsgravInvert:' reason]), ...
              'case %d: expected %s, got %s: %s', k, reason, err.identifier, err.message);
      assert (strncmp (err.message, 'lsgravInvert: ', 14), 'case %d: message "%s"', k, err.message);
      assert (! isempty (strfind (err.message, words)), 'case %d: "%s" does not mention "%s"', ...
              k, err.message, words);
    end
  end
  r = lsgravInvert (g, [], gi, 400, start, 'sigma', s, seed{:});
  assert (strcmp (r.stopReason, 'target'), r.stopReason);
  assert (r.regional.degree == -1, 'the seed model fits no regional by default');
  % Accepted as every section function accepts them: an integer contrast, 0/1 switches,
  % a whole number of another class.
  r = lsgravInvert (gp, st, sec, int32 (400), start, 'sigma', 0.01, 'verbose', 0, ...
                    'maxIterations', int8 (0), 'strike', 1e-6);
  assert (r.contrast == 400 && r.iterations == 0);
end
