function test_plot ()
  % lsgravPlot draws headless to each file type and only there, shows the residuals,
  % the ground and the section to scale, and refuses a result it cannot draw.
  section = lsgravSection ((5:10:295)', 5:10:995);
  [x, z] = meshgrid (5:10:995, (5:10:295)');
  truth = (hypot (x - 500, z - 120) - 60) / 10;
  stations = [(0:50:1000)', -5 * ones(21, 1)];
  observed = [1 ./ (1 + ((stations(:, 1) - 500) / 120) .^ 2), zeros(21, 1)];
  observed(3, 1) = NaN;
  result = struct ('Psi', truth + 0.7, 'predicted', observed * 0.9, 'chi2', [400 90 30 18], ...
                   'targetChi2', 42, 'iterations', 3, 'stopReason', 'target', ...
                   'mass', [3 2 1.5 1.4] * 1e6);
  common = {'section', section, 'stations', stations, 'observed', observed, 'sigma', 0.02};

  work = tempname ();
  mkdir (work);
  cleanup = onCleanup (@() removeFolder (work));
  cases = {
    % file          options                           file starts with
    'a.png',        {'truth', truth, 'title', 'disk'}, char([137 80 78 71])
    'b.PDF',        {'truth', truth <= 0},             '%PDF'
    'c.svg',        {'sigma', [], 'outline', {[400 60; 600 60; 500 180], []}}, '<?xml'
  };
  for k = 1:rows (cases)
    [name, options, magic] = cases{k, :};
    file = fullfile (work, name);
    lsgravPlot (result, file, common{:}, options{:});
    fid = fopen (file, 'r');
    head = fread (fid, numel (magic), 'char=>char')';
    fclose (fid);
    assert (strcmp (head, magic), '%s does not start as its type should', name);
  end
  picture = imread (fullfile (work, 'a.png'));
  assert (size (picture, 1) > 500 && size (picture, 2) > 800);
  assert (numel (unique (picture(:))) > 10, 'the PNG is nearly blank');

  % Fields of the result stand in for options. The figure's parts, found by their tags:
  % the residuals in sigma under the data, the section to scale (or at the exaggeration
  % asked) with the ground and the stations, the data in dataUnit, predicted alike.
  result.section = section;
  result.stations = stations;
  air = false (size (truth));
  air(1:2, :) = true;
  handle = lsgravPlot (result, common{:}, 'outside', air, 'truth', truth <= 0, 'dataUnit', 'uGal');
  depthAxes = findobj (handle, 'tag', 'section');
  assert (numel (depthAxes) == 1 && strcmp (get (depthAxes, 'ydir'), 'reverse'));
  assert (get (depthAxes, 'dataaspectratio')(1:2), [1 1]);
  assert (! isempty (strfind (get (get (depthAxes, 'title'), 'string'), 'vertical exaggeration 1')));
  ground = findobj (handle, 'tag', 'ground');
  assert (numel (ground) == 1 && all (get (ground, 'ydata') == 20), 'the ground is not under the air');
  assert (numel (findobj (handle, 'tag', 'stations')) == 1 && ! isempty (findobj (handle, 'tag', 'truth')));
  residuals = findobj (handle, 'tag', 'residual');
  there = ! isnan (observed(:, 1));
  [~, order] = sort (stations(:, 1));
  expected = (observed(order, 1) - result.predicted(order, 1)) / 0.02;
  gz = residuals(cellfun (@numel, get (residuals, 'ydata')) == nnz (there));
  assert (get (gz(end), 'ydata')(:), expected(there(order)), 1e-12);
  predicted = findobj (findobj (handle, 'tag', 'data'), 'tag', 'predicted');
  assert (sort (cellfun (@max, get (predicted, 'ydata'))), sort (1000 * max (result.predicted))', 1e-9);
  assert (strcmp (get (get (findobj (handle, 'tag', 'data'), 'ylabel'), 'string'), 'gravity anomaly (uGal)'));
  close (handle);
  handle = lsgravPlot (result, 'exaggeration', 2.5);
  depthAxes = findobj (handle, 'tag', 'section');
  assert (get (depthAxes, 'dataaspectratio')(1:2), [1 0.4], 1e-12);
  assert (! isempty (strfind (get (get (depthAxes, 'title'), 'string'), 'vertical exaggeration 2.5')));
  close (handle);

  % A fitted regional is drawn beside the data, at the stations.
  result.regional = struct ('degree', 1, 'name', 'linear', 'atStations', [0.1 + stations(:, 1) * 1e-4, ...
                                                                          zeros(21, 1)]);
  regionalFigure = lsgravPlot (result);
  regionalCloser = onCleanup (@() close (regionalFigure));
  drawn = findobj (regionalFigure, 'tag', 'regional');
  assert (any (arrayfun (@(l) isequal (get (l, 'ydata')(:), result.regional.atStations(:, 1)), drawn)), ...
          'the regional of gz is not drawn');

  id = 'lsgrav:lsgravPlot:';
  bad = {
    % call                                                          identifier
    @() lsgravPlot (struct ('chi2', 1), fullfile (work, 'd.png')),   [id 'badResult']
    @() lsgravPlot (result, fullfile (work, 'd.jpg')),               [id 'badFile']
    @() lsgravPlot (result, fullfile (work, 'no-folder', 'd.png')),  [id 'cannotWrite']
    @() lsgravPlot (rmfield (result, 'section'), fullfile (work, 'd.png')), [id 'badOption']
    @() lsgravPlot (result, fullfile (work, 'd.png'), 'truth', true (3)),   [id 'badOption']
    @() lsgravPlot (result, fullfile (work, 'd.png'), 'observed', observed(1:5, :)), [id 'badOption']
    @() lsgravPlot (result, fullfile (work, 'd.png'), 'colour', 'red'),      [id 'badOption']
    @() lsgravPlot (result, fullfile (work, 'd.png'), 'outline', ones (3)),  [id 'badOption']
    @() lsgravPlot (result, fullfile (work, 'd.png'), 'exaggeration', 0),   [id 'badOption']
    @() lsgravPlot (result, fullfile (work, 'd.png'), 'dataUnit', 'furlong'), [id 'badOption']
    @() lsgravPlot (result, fullfile (work, 'd.png'), 'outside', true (3)),  [id 'badOption']
  };
  for k = 1:rows (bad)
    try
      bad{k, 1} ();
      error ('accepted: %s', func2str (bad{k, 1}));
    catch err
      assert (strcmp (err.identifier, bad{k, 2}), '%s: %s', func2str (bad{k, 1}), err.message);
    end
  end
  assert (! exist (fullfile (work, 'd.png'), 'file'));
end

function removeFolder (folder)
  confirm_recursive_rmdir (false, 'local');
  rmdir (folder, 's');
end
