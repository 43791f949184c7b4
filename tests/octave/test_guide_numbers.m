function test_guide_numbers ()
  % The numbers doc/guide.md states are the code's: every option default it names, the
  % tolerance and its window, the bounds of bw and dt, the thresholds of its table of
  % warnings (and that table lists every check), the spread of chi^2 it quotes, and the
  % outcomes it reports for the shipped survey's mistakes.
  root = fullfile (fileparts (mfilename ('fullpath')), '..', '..');
  guide = fileread (fullfile (root, 'doc', 'guide.md'));
  table = lsgravInvertSession ('options');
  named = 0;
  for t = table(:)'
    % "**bw** (band width, default 3)", "'maxIterations'` (default 500)"
    found = regexp (guide, ['(?:\*\*|`''?)' t.name '(?:''?`|\*\*)[^.\n]*?default ([-+0-9.e]+)'], 'tokens');
    for f = found
      assert (str2double (f{1}{1}) == t.default, 'the guide gives %s the default %s, the code %g', ...
              t.name, f{1}{1}, t.default);
      named += 1;
    end
  end
  assert (named >= 4, 'the guide names only %d option defaults', named);
  bw = table(strcmp ({table.name}, 'bw'));
  dt = table(strcmp ({table.name}, 'dt'));
  assert (! isempty (strfind (bw.range, 'from 2 to')) && ! isempty (strfind (guide, 'needs at least 2')));
  assert (! isempty (strfind (dt.range, '<= 1')) && ! isempty (strfind (guide, '(dt ≤ 1)')));
  window = regexp (guide, 'over (\d+) steps', 'tokens', 'once');
  tolerance = table(strcmp ({table.name}, 'tolerance'));
  assert (! isempty (regexp (tolerance.help, ['over the last ' window{1} ' accepted steps'], 'once')));
  quoted = regexp (guide, '`''tolerance''` \(default ([-+0-9.e]+), that is ([0-9.]+)%\)', 'tokens', 'once');
  assert (str2double (quoted{1}) == tolerance.default);
  assert (abs (str2double (quoted{2}) / 100 - tolerance.default) < 1e-12);

  % The chi^2 spread quoted twice: +-11 for 61 data, and sqrt(122) ~ 11.
  spread = regexp (guide, '±(\d+) for (\d+) data', 'tokens', 'once');
  assert (round (sqrt (2 * str2double (spread{2}))), str2double (spread{1}));
  assert (! isempty (strfind (guide, sprintf ('√%d ≈ %d', 2 * 61, round (sqrt (122))))));

  % The warnings table: one row per check, with the code's thresholds.
  limits = lsgravInvertSession ('adviceLimits');
  warnings = guide(strfind (guide, '## 9. The warnings'):strfind (guide, '## 10.'));
  listed = regexp (warnings, '\n\| `(\w+)` \|', 'tokens');
  listed = cellfun (@(r) r{1}, listed, 'uniformoutput', false);
  assert (isequal (sort (listed), sort ({limits.reasons.reason})), 'the guide lists %s', ...
          strjoin (listed, ', '));
  words = {'', 'once', 'twice'};
  quarter = {'', 'a half', 'a third', 'a quarter'};
  stated = {
    sprintf('below %g or above %g cells', limits.smallestSpacing, limits.largestSpacing)
    sprintf('below %g kg/m³', limits.smallestContrast)
    sprintf('fewer than %d data', limits.fewestData)
    sprintf('within %d σ of zero', limits.noiseMultiple)
    sprintf('more than %s (and %d σ beyond)', words{limits.amplitudeMargin + 1}, limits.amplitudeSigmas)
    sprintf('%d stations or more) by less than %s', limits.scatterStations, quarter{1 / limits.scatterFraction})
    sprintf('more than %d%% of the final mass', 100 * limits.massBeyondFraction)
  };
  for k = 1:rows (stated)
    assert (! isempty (strfind (warnings, stated{k})), 'the guide does not say "%s"', stated{k});
  end

  % What the guide reports for the shipped survey: uGal read as mGal stops far above
  % the target (chi^2 near 1e10 against 69) and warns; the wrong sign of the contrast
  % ends with bodyVanished without a regional, and with a constant one fits by one piece
  % that fills the section, and warns.
  [stations, observed, sigma] = lsgravReadStations (fullfile (root, 'examples', 'twoBodies.csv'));
  [section, air] = lsgravSurveySection (stations, 150, 10, 'padding', 100);
  start = lsgravStartModel (section, 'slab', [-160 100]);
  state = warning ('off', 'all');
  restore = onCleanup (@() warning (state));
  heavy = lsgravInvert (1000 * observed, stations, section, 350, start, 'sigma', sigma, 'outside', air);
  assert (strcmp (heavy.stopReason, 'noProgress') && heavy.targetChi2 == 69);
  assert (abs (log10 (heavy.chi2(end) / 1e10)) < 0.5, 'chi^2 %g, the guide says near 1e10', heavy.chi2(end));
  assert (any (strcmp ({heavy.warnings.reason}, 'amplitudeTooLarge')));
  bare = lsgravInvert (observed, stations, section, -350, start, 'sigma', sigma, 'outside', air, ...
                       'regional', 'none');
  assert (any (strcmp (bare.stopReason, {'bodyVanished', 'noProgress'})), 'without a regional: %s', ...
          bare.stopReason);
  wrongSign = lsgravInvert (observed, stations, section, -350, start, 'sigma', sigma, 'outside', air, ...
                            'regional', 'constant');
  assert (strcmp (wrongSign.stopReason, 'target') && numel (wrongSign.pieces) == 1);
  assert (any (strcmp ({wrongSign.warnings.reason}, 'massBeyondStations')));
end
