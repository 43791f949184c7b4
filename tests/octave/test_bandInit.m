function test_bandInit ()
  % bandInit: the band built from a bare grid, its structure, and refused arguments.
  check_known_bands ();
  check_structure_layout ();
  check_accepted_by_frontStep_and_bandRefresh ();
  check_refused_arguments ();
  check_syntax_line ();
end

function check_known_bands ()
  % One row (-1, 1, -3), bw 1: pixel 1 is offered 0.5, then the smaller 0.25.
  s = bandInit ([-1 1 -3], 1, 0, 0);
  assert (s.indices, int32 ([0; 1; 2]));
  assert (s.velExtInd, int32 ([-1; -1; -1]));
  assert (s.headLocs, int32 ([0; 3; 3]));
  assert (s.Psi, [-0.5 0.25 -0.75], 1e-15);
  assert (s.locNB, int32 ([0 1 2]));

  % A 2 x 2 hole in a 4 x 4 grid, bw 1: twelve layer-0 pixels in scan order, then the
  % four corners, each with the band position of its first parent.
  Psi = [1.5 1 1 1.5; 1 -0.5 -0.5 1; 1 -0.5 -0.5 1; 1.5 1 1 1.5];
  s = bandInit (Psi, 1, 0, 0);
  assert (s.indices', int32 ([1 5 2 6 4 7 8 9 13 10 14 11 0 3 12 15]));
  assert (s.headLocs', int32 ([0 12 16]));
  assert (s.velExtInd(13:16)', int32 ([0 2 6 10]));
  a = 1/3; b = 2/3; c = 5/3;
  assert (s.Psi, [c b b c; b -a -a b; b -a -a b; c b b c], 1e-12);

  % No sign change: every layer empty, Psi untouched; bw 0 gives layer 0 only.
  s = bandInit (magic (4), 2, 0, 0);
  assert (s.headLocs', int32 ([0 0 0 0]));
  assert (s.Psi, magic (4));
  assert (all (s.locNB(:) == -1));
  s = bandInit ([-1 1 -3], 0, 0, 0);
  assert (s.headLocs', int32 ([0 3]));
end

function check_structure_layout ()
  [c, r] = meshgrid (0:11, 0:8);
  Psi = hypot (r - 4, c - 6) - 2.7;
  pts = zeroLevelSet (Psi);
  s = bandInit (Psi, 3, 0.2, 0.75, pts);
  names = {'bw', 'alpha', 'dt', 'headLocs', 'indices', 'velExtInd', 'pertExt', ...
           'changedInd', 'curvePts', 'Psi', 'locNB'};
  assert (fieldnames (s)', names);
  assert ({s.bw, s.alpha, s.dt}, {3, 0.2, 0.75});
  assert (cellfun (@class, struct2cell (s)', 'UniformOutput', false), ...
          {'double', 'double', 'double', 'int32', 'int32', 'int32', 'double', ...
           'int32', 'double', 'double', 'int32'});
  assert (size (s.headLocs), [5 1]);
  assert (s.curvePts, pts);
  assert (isempty (s.pertExt) && isempty (s.changedInd));
  % Band map and index list agree (0-based both ways); band pixels keep their sign.
  nB = double (s.headLocs(end));
  assert (numel (s.indices), nB);
  assert (s.locNB(double (s.indices) + 1), int32 (0:nB - 1)');
  assert (sign (s.Psi(s.locNB >= 0)), sign (Psi(s.locNB >= 0)));
  assert (s.Psi(s.locNB < 0), Psi(s.locNB < 0));
  % An empty curvePts gives no points; without one, the band's zero crossings serve.
  assert (size (bandInit (Psi, 3, 0, 0, []).curvePts), [0 2]);
  % (contourc repeats the first point of a closed contour, hence unique)
  own = bandInit (Psi, 3, 0, 0).curvePts;
  onGrid = @(pts) unique (round (pts * 1e9), 'rows');
  assert (onGrid (own), onGrid (zeroLevelSet (s.Psi)));
end

function check_accepted_by_frontStep_and_bandRefresh ()
  [c, r] = meshgrid (0:29, 0:19);
  Psi = hypot (r - 10, c - 15) - 5;
  s = bandInit (Psi, 3, 0, 0.5, zeroLevelSet (Psi));
  grown = frontStep (s, ones (size (s.curvePts, 1), 1));
  assert (isstruct (grown), 'frontStep refused the structure of bandInit');
  changed = double (grown.changedInd) + 1;
  assert (! isempty (changed));
  assert (all (Psi(changed) > 0) && all (grown.Psi(changed) <= 0), ...
          'a positive speed must only add pixels to the body');
  own = bandInit (Psi, 3, 0, 0.5);
  stepped = frontStep (own, ones (size (own.curvePts, 1), 1));
  assert (isstruct (stepped), 'frontStep refused bandInit without curve points');
  refreshed = bandRefresh (s);
  assert (isstruct (refreshed) && ! isfield (refreshed, 'dt'));
  assert (refreshed.headLocs, s.headLocs);
  assert (refreshed.Psi, s.Psi, 1e-12);
end

function check_refused_arguments ()
  Psi = [1 -1; 1 -1];
  cases = {
    % arguments                                  id suffix       named in the text
    {single(Psi), 1, 0, 0},                      'badPsi',       'Psi'
    {int32(Psi), 1, 0, 0},                       'badPsi',       'Psi'
    {complex(Psi, 1), 1, 0, 0},                  'badPsi',       'Psi'
    {sparse(Psi), 1, 0, 0},                      'badPsi',       'Psi'
    {{Psi}, 1, 0, 0},                            'badPsi',       'Psi'
    {zeros(0, 3), 1, 0, 0},                      'badPsi',       'empty'
    {ones(2, 2, 2), 1, 0, 0},                    'badPsi',       'Psi'
    {[1 NaN; -1 1], 1, 0, 0},                    'badPsi',       'finite'
    {[1 Inf; -1 1], 1, 0, 0},                    'badPsi',       'finite'
    {Psi, 2.5, 0, 0},                            'badBw',        'whole'
    {Psi, -1, 0, 0},                             'badBw',        'bw'
    {Psi, NaN, 0, 0},                            'badBw',        'bw'
    {Psi, [1 2], 0, 0},                          'badBw',        'scalar'
    {Psi, 'a', 0, 0},                            'badBw',        'bw'
    {Psi, 1e9, 0, 0},                            'badBw',        'at most'
    {Psi, 1, -0.1, 0},                           'badAlpha',     'alpha'
    {Psi, 1, Inf, 0},                            'badAlpha',     'alpha'
    {Psi, 1, 0, -1},                             'badDt',        'dt'
    {Psi, 1, 0, NaN},                            'badDt',        'dt'
    {Psi, 1, 0, [0.5 0.5]},                      'badDt',        'dt'
    {Psi, 1, 0, 0, [1 2 3]},                     'badCurvePts',  '2 columns'
    {Psi, 1, 0, 0, [0 NaN]},                     'badCurvePts',  'finite'
    {Psi, 1, 0, 0, complex([0 1], 1)},           'badCurvePts',  'curvePts'
    {Psi, 1, 0, 0, 'ab'},                        'badCurvePts',  'curvePts'
  };
  for k = 1:rows (cases)
    [args, id, text] = cases{k, :};
    try
      bandInit (args{:});
      error ('test:accepted', 'row %d: bandInit accepted a bad argument', k);
    catch err
      assert (strcmp (err.identifier, ['lsgrav:bandInit:' id]), ...
              'row %d: %s (%s)', k, err.message, err.identifier);
      assert (! isempty (strfind (err.message, text)), ...
              'row %d: "%s" does not mention "%s"', k, err.message, text);
    end
  end
  % Whole numbers of other classes are fine.
  s = bandInit (Psi, int32 (1), single (0.5), 0);
  assert ({s.bw, s.alpha}, {1, 0.5});
end

function check_syntax_line ()
  for args = {{}, {1}, {1, 2, 3}}
    out = evalc ('bandInit (args{1}{:})');
    assert (out, sprintf ('Syntax: NBstruct = bandInit(Psi,bw,alpha,dt[,curvePts]);\n'));
  end
end
