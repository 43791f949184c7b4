function figureHandle = lsgravPlot (result, varargin)
  % LSGRAVPLOT  Draw an inversion as a geophysicist checks it: data, residuals, the section.
  %
  %   lsgravPlot (result, 'name', value, ...)
  %   lsgravPlot (result, file, 'name', value, ...)
  %   figureHandle = lsgravPlot (...)
  %
  %   result  the result of lsgravInvert (or a struct with its fields: Psi, and
  %           where there, predicted, chi2, targetChi2, mass, iterations,
  %           stopReason, coverage, pieces)
  %   file    a file name ending in .png, .pdf or .svg: the figure is written there
  %           and closed. Without a file nothing is written: the figure is drawn on
  %           screen (without a display it is drawn off screen and only its handle is
  %           returned).
  %
  %   The panels share the units of the inversion and the x axis:
  %     data        observed data (points with +/- sigma error bars) and the predicted
  %                 data (lines) along x in metres, both in 'dataUnit': gz, and gx when
  %                 the data hold it; the regional fitted with the body (dotted, tag
  %                 'regional') when result has one
  %     residuals   (observed - predicted) / sigma of each datum under the data, with
  %                 lines at 0 and +/-2 (in 'dataUnit' when no sigma is given)
  %     section     the section to scale, depth in metres pointing down, with its
  %                 vertical exaggeration in the title: the recovered body as grey
  %                 cells (their coverage) and its boundary as a solid line, the true
  %                 body as a smooth dashed outline when given, the cells kept outside
  %                 (the air above the ground) in light blue and the ground line under
  %                 them, and the stations as triangles
  %     misfit      chi^2 per iteration against its target (top right)
  %   and a few lines on the result: stop reason, iterations, final chi^2, mass, pieces.
  %   Lines differ by style and markers, not by colour alone, so a grey print reads.
  %   Each part carries a tag for findobj: the axes 'data', 'residuals', 'section',
  %   'misfit'; the objects 'observed', 'predicted', 'residual', 'body' (the cells' image,
  %   the air in it), 'truth', 'ground', 'stations', 'regional'.
  %
  %   Options (each defaults to the field of result with the same name, when it has
  %   one):
  %     'section'       the section struct (lsgravSection)
  %     'stations'      S x 2 [x z] in metres
  %     'observed'      S x 1 or S x 2 observed data in mGal
  %     'sigma'         scalar, S x 1 or the size of observed, in mGal
  %     'outside'       the logical mask of cells kept outside, as lsgravInvert took it
  %                     (the air of lsgravSurveySection): drawn as air with the ground
  %     'truth'         the true body, as a level set (negative inside) or a logical
  %                     mask of the section's size; a mask is drawn rounded
  %     'outline'       the true body as polygon corners, K x 2 [x z] in metres, or a
  %                     cell array of them, one per body (drawn dashed)
  %     'exaggeration'  vertical exaggeration of the section, > 0 [1: to scale]
  %     'title'         a title over the figure ['']
  %     'resolution'    dots per inch of a PNG [100]
  %     'dataUnit'      the unit the data, sigma and predicted data are drawn in, as
  %                     lsgravUnitScale names it ['mGal'; the seed model's data are
  %                     drawn in its own units]
  %   The section is needed; stations, observed and sigma only for their parts.
  %
  %   Headless Octave (octave-cli, or no display) draws with the gnuplot toolkit,
  %   which needs the program gnuplot (Debian: gnuplot-nox). Errors raise
  %   lsgrav:lsgravPlot:<reason>: badResult, badOption, badFile, cannotWrite, noGnuplot.
  %
  %   Example:
  %     section = lsgravSection ((5:10:295)', 5:10:995);
  %     [x, z] = meshgrid (5:10:995, (5:10:295)');
  %     Psi = (hypot (x - 500, z - 120) - 60) / 10;          % a disk, cell units
  %     stations = [(0:50:1000)', zeros(21, 1)];
  %     gz = 2 * pi * 6.6743e-11 * 400 * 60^2 * 120 ./ ((stations(:,1) - 500).^2 + 120^2) * 1e5;
  %     result = struct ('Psi', Psi, 'predicted', gz, 'chi2', [900 120 30 19], ...
  %                      'targetChi2', 21, 'iterations', 3, 'stopReason', 'target');
  %     file = [tempname() '.png'];
  %     lsgravPlot (result, file, 'section', section, 'stations', stations, ...
  %                 'observed', gz + 0.01 * randn (21, 1), 'sigma', 0.01, 'dataUnit', 'uGal');
  %     delete (file);
  %
  %   lsgravPlot (ensemble, ...) with the result of lsgravEnsemble draws its probability
  %   map: each cell's fraction of the fitting members whose body holds it (0 white to 1
  %   black, tag 'probability') with its 0.5 and 0.9 contours (tag 'probable'), to scale,
  %   the true body dashed ('truth', 'outline'), the stations ('stations'), and the
  %   members that fit and the mass range in the title. The options are those above
  %   that the section takes: section (default: ensemble.section), stations, truth,
  %   outline, exaggeration, title, resolution.
  %
  %   See also lsgravInvert, lsgravEnsemble, lsgravReadStations, lsgravSurveySection,
  %   lsgravBoundary.

  if (isstruct (result) && isscalar (result) && isfield (result, 'probability') && isfield (result, 'fits'))
    figureHandle = drawEnsemble (result, varargin{:});
    if (nargout == 0)
      clear figureHandle;
    end
    return;
  end
  [result, file, opts] = plotOptions (result, varargin{:});
  [device, visible] = figureTarget (file);
  % The section's panel is as tall as its scale asks (within limits); the figure grows
  % with it, so the panels above keep their size.
  width = 1100;
  span = [opts.section.columns * opts.section.dx, opts.section.rows * opts.section.dz];
  sectionHeight = min (max (0.62 * width * opts.exaggeration * span(2) / span(1), 120), 560);
  height = 580 + sectionHeight;
  at = @(left, bottom, w, h) [left, bottom / height, w, h / height];   % bottom and h in pixels
  figureHandle = figure ('visible', visible, 'position', [0 0 width height]);

  % The log-scaled misfit panel comes first: gnuplot carries a reversed axis
  % range into the next panel and then warns about the log scale.
  axes ('position', at (0.76, height - 270, 0.21, 210), 'tag', 'misfit');
  drawMisfit (result);
  [x, z] = cellCentres (opts.section);
  xLimits = [x(1) x(end)] + [-1 1] * opts.section.dx / 2;
  axes ('position', at (0.08, height - 270, 0.62, 210), 'tag', 'data');
  drawData (result, opts, xLimits);
  axes ('position', at (0.08, height - 450, 0.62, 120), 'tag', 'residuals');
  drawResiduals (result, opts, xLimits);
  axes ('position', at (0.08, 50, 0.62, sectionHeight), 'tag', 'section');
  drawSection (coverageOf (result), result.Psi, x, z, opts);
  axes ('position', at (0.74, 50, 0.25, height - 380), 'visible', 'off');
  drawSummary (result, opts);
  if (~isempty (opts.title))
    axes ('position', at (0, height - 30, 1, 26), 'visible', 'off');
    text (0.5, 0.5, opts.title, 'horizontalalignment', 'center', 'fontsize', 13);
  end

  writeFigure (figureHandle, device, file, opts.resolution);
  if (nargout == 0)
    clear figureHandle;
  end
end

function [result, file, opts] = plotOptions (result, varargin)
  if (isobject (result))
    result = struct (result);                  % lsgravInvertResult
  end
  if (~isstruct (result) || ~isscalar (result) || ~isfield (result, 'Psi') ...
      || ~isnumeric (result.Psi) || ~ismatrix (result.Psi))
    fail ('badResult', 'lsgravPlot: result must be the struct of lsgravInvert, with its Psi');
  end
  file = '';
  if (mod (numel (varargin), 2) == 1)
    file = varargin{1};
    varargin(1) = [];
    if (~ischar (file))
      fail ('badFile', 'lsgravPlot: the file name must be text ending in .png, .pdf or .svg');
    end
  end
  opts = struct ('section', [], 'stations', [], 'observed', [], 'sigma', [], 'outside', [], 'truth', [], ...
                 'outline', [], 'exaggeration', 1, 'title', '', 'resolution', 100, 'dataUnit', 'mGal');
  for name = fieldnames (opts)'
    if (isfield (result, name{1}))
      opts.(name{1}) = result.(name{1});
    end
  end
  opts = nameValueOptions ('lsgravPlot', opts, varargin);
  section = opts.section;
  if (~isstruct (section) || ~all (isfield (section, {'z0', 'dz', 'x0', 'dx', 'rows', 'columns'})) ...
      || ~isequal (size (result.Psi), [section.rows section.columns]))
    fail ('badOption', ['lsgravPlot: give the section (lsgravSection) of result.Psi, %d x %d ' ...
          'cells, as the ''section'' option'], size (result.Psi, 1), size (result.Psi, 2));
  end
  for name = {'truth', 'outside'}
    if (~isempty (opts.(name{1})) && ~isequal (size (opts.(name{1})), size (result.Psi)))
      fail ('badOption', 'lsgravPlot: %s must be a level set or a mask of %d x %d cells', name{1}, ...
            size (result.Psi));
    end
  end
  if (~iscell (opts.outline))
    opts.outline = {opts.outline};
  end
  if (~all (cellfun (@(p) isempty (p) || (isnumeric (p) && size (p, 2) == 2), opts.outline)))
    fail ('badOption', 'lsgravPlot: outline must be K x 2 [x z] corners, or a cell array of them');
  end
  if (~isempty (opts.observed) && size (opts.stations, 1) ~= size (opts.observed, 1))
    fail ('badOption', 'lsgravPlot: observed needs one row per station (%d stations, %d rows)', ...
          size (opts.stations, 1), size (opts.observed, 1));
  end
  if (~(isnumeric (opts.exaggeration) && isscalar (opts.exaggeration) && isfinite (opts.exaggeration) ...
        && opts.exaggeration > 0))
    fail ('badOption', 'lsgravPlot: exaggeration must be a number > 0 (1 draws the section to scale)');
  end
  if (isfield (result, 'model') && strcmp (result.model, 'seed'))
    opts.dataUnit = 'seed model units';          % the seed kernel's data have no physical unit
    opts.unitScale = 1;
    return;
  end
  try
    opts.unitScale = lsgravUnitScale (opts.dataUnit, 'gravity');   % mGal per dataUnit
  catch err
    fail ('badOption', 'lsgravPlot: dataUnit: %s', regexprep (err.message, '^lsgravUnitScale: ', ''));
  end
end

function [x, z] = cellCentres (section)
  x = section.x0 + (0:section.columns - 1) * section.dx;
  z = section.z0 + (0:section.rows - 1)' * section.dz;
end

function drawData (result, opts, xLimits)
  % Observed, sigma and predicted in dataUnit alike.
  hold on;
  labels = {};
  names = {'g_z', 'g_x'};
  markers = {'o', 's'};
  lines = {'-', '--'};
  shades = [0 0 0; 0.45 0.45 0.45];
  if (~isempty (opts.observed))
    [x, order] = sort (opts.stations(:, 1));
    sigma = expandSigma (opts.sigma, size (opts.observed)) / opts.unitScale;
    for c = 1:size (opts.observed, 2)
      data = opts.observed(order, c) / opts.unitScale;
      there = ~isnan (data);
      if (isempty (sigma))
        points = plot (x(there), data(there), markers{c}, 'color', shades(c, :), 'markersize', 4);
      else
        points = errorbar (x(there), data(there), sigma(order(there), c), markers{c});
        set (points, 'color', shades(c, :), 'markersize', 4);
      end
      set (points, 'tag', 'observed');
      labels{end + 1} = ['observed ' names{c}];
    end
  end
  if (hasPredicted (result, opts))
    [x, order] = sort (opts.stations(:, 1));
    for c = 1:size (result.predicted, 2)
      plot (x, result.predicted(order, c) / opts.unitScale, lines{c}, 'color', shades(c, :), ...
            'linewidth', 2, 'tag', 'predicted');
      labels{end + 1} = ['predicted ' names{c}];
    end
  end
  if (isfield (result, 'regional') && isstruct (result.regional) && result.regional.degree >= 0 ...
      && ~isempty (opts.stations))
    [x, order] = sort (opts.stations(:, 1));
    for c = 1:size (result.regional.atStations, 2)
      plot (x, result.regional.atStations(order, c) / opts.unitScale, ':', 'color', shades(c, :), ...
            'linewidth', 1.5, 'tag', 'regional');
      labels{end + 1} = ['regional ' names{c}];
    end
  end
  hold off;
  xlim (xLimits);
  grid on;
  if (~isempty (labels))
    legend (labels, 'location', legendCorner ());
  end
  ylabel (sprintf ('gravity anomaly (%s)', opts.dataUnit));
  title ('data');
end

function yes = hasPredicted (result, opts)
  yes = isfield (result, 'predicted') && ~isempty (result.predicted) && ~isempty (opts.stations);
end

function drawResiduals (result, opts, xLimits)
  % (observed - predicted) / sigma: noise-like residuals scatter within about +/-2 without
  % a trend along the line.
  hold on;
  plot (xLimits, [0 0], 'k-');
  if (~isempty (opts.observed) && hasPredicted (result, opts) ...
      && isequal (size (result.predicted), size (opts.observed)))
    [x, order] = sort (opts.stations(:, 1));
    residual = opts.observed(order, :) - result.predicted(order, :);
    if (isempty (opts.sigma))
      residual /= opts.unitScale;
      unit = opts.dataUnit;
    else
      sigma = expandSigma (opts.sigma, size (opts.observed));
      residual ./= sigma(order, :);
      unit = '\sigma';
      plot (xLimits, [2 2], 'k:', xLimits, [-2 -2], 'k:');
    end
    markers = {'o', 's'};
    for c = 1:columns (residual)
      there = ~isnan (residual(:, c));
      plot (x(there), residual(there, c), ['k' markers{c}], 'markersize', 3, 'tag', 'residual');
    end
  else
    unit = '\sigma';
  end
  hold off;
  xlim (xLimits);
  grid on;
  xlabel ('x (m)');
  ylabel (sprintf ('residual (%s)', unit));
  title ('residuals: observed - predicted');
end

function corner = legendCorner ()
  % The right-hand corner away from the lines drawn there (a basin's data rise to
  % the top right, a body's fall to the bottom right).
  limits = ylim ();
  xLimits = xlim ();
  right = xLimits(2) - 0.2 * diff (xLimits);
  heights = [];
  for line = get (gca (), 'children')'
    x = get (line, 'xdata');
    y = get (line, 'ydata');
    [x, y] = deal (x(:), y(:));
    heights = [heights; y(x >= right & isfinite (y))];
  end
  corner = 'northeast';
  if (~isempty (heights) && mean (heights) > mean (limits))
    corner = 'southeast';
  end
end

function sigma = expandSigma (sigma, dataSize)
  if (~isempty (sigma))
    sigma = repmat (sigma, dataSize ./ [size(sigma, 1), size(sigma, 2)]);
  end
end

function coverage = coverageOf (result)
  % The cells' share of the body, as the inversion counted it.
  if (isfield (result, 'coverage') && strcmp (result.coverage, 'binary'))
    coverage = double (result.Psi <= 0);
  else
    coverage = min (1, max (0, 0.5 - result.Psi));
  end
end

function drawSection (coverage, Psi, x, z, opts)
  % White outside, mid grey inside, light blue air: one indexed image (gnuplot greys a
  % true-colour image once a contour joins it). The section to scale, or at the stated
  % vertical exaggeration.
  levels = 64;
  index = 1 + round (coverage * (levels - 1));
  air = logical (opts.outside);
  index(air) = levels + 1;
  colormap ([1 - 0.6 * (0:levels - 1)' / (levels - 1) * [1 1 1]; 0.80 0.90 1.00]);
  image (x, z, index, 'cdatamapping', 'direct', 'tag', 'body');
  hold on;
  if (any (air(:)))
    plot (x, groundLine (air, z, opts.section.dz), 'k-', 'linewidth', 2, 'tag', 'ground');
  end
  if (any (Psi(:) <= 0) && any (Psi(:) > 0))
    contour (x, z, Psi, [0 0], 'linecolor', [0 0 0], 'linewidth', 1.5);
  end
  truth = opts.truth;
  if (~isempty (truth))
    if (islogical (truth))
      % A mask rounded over its 3 x 3 neighbourhoods: the outline runs smoothly through the
      % middle of the cell edges, not along them.
      truth = 0.5 - conv2 (double (truth), ones (3) / 9, 'same');
    end
    [~, line] = contour (x, z, truth, [0 0], 'linecolor', [0 0 0], 'linestyle', '--', 'linewidth', 2);
    set (line, 'tag', 'truth');
  end
  for k = 1:numel (opts.outline)
    corners = opts.outline{k};
    if (~isempty (corners))
      plot (corners([1:end 1], 1), corners([1:end 1], 2), 'k--', 'linewidth', 2, 'tag', 'truth');
    end
  end
  if (~isempty (opts.stations))
    plot (opts.stations(:, 1), opts.stations(:, 2), 'kv', 'markerfacecolor', 'w', 'markersize', 5, ...
          'tag', 'stations');
  end
  hold off;
  set (gca (), 'ydir', 'reverse', 'layer', 'top');
  zTop = z(1) - opts.section.dz / 2;
  if (~isempty (opts.stations))
    zTop = min ([zTop; opts.stations(:, 2)]);
  end
  axis ([x(1) - opts.section.dx / 2, x(end) + opts.section.dx / 2, zTop, z(end) + opts.section.dz / 2]);
  set (gca (), 'dataaspectratio', [1 1 / opts.exaggeration 1]);
  xlabel ('x (m)');
  ylabel ('depth z (m)');
  if (opts.exaggeration == 1)
    scale = 'to scale (vertical exaggeration 1)';
  else
    scale = sprintf ('vertical exaggeration %g', opts.exaggeration);
  end
  if (isempty (opts.truth) && all (cellfun (@isempty, opts.outline)))
    title (sprintf ('recovered body (grey, solid line); %s', scale));
  else
    title (sprintf ('recovered body (grey, solid line), true body (dashed); %s', scale));
  end
end

function ground = groundLine (air, z, dz)
  % The top of the first cell below the air in each column.
  [M, N] = size (air);
  ground = zeros (1, N);
  for c = 1:N
    r = find (~air(:, c), 1);
    if (isempty (r))
      r = M + 1;
    end
    ground(c) = z(1) + (r - 1.5) * dz;
  end
end

function drawMisfit (result)
  if (isfield (result, 'chi2') && ~isempty (result.chi2))
    chi2 = result.chi2(:);
    semilogy (0:numel (chi2) - 1, chi2, 'k-o', 'markersize', 3);
    if (isfield (result, 'targetChi2'))
      hold on;
      semilogy ([0, max(numel (chi2) - 1, 1)], [1 1] * result.targetChi2, 'k--');
      hold off;
      legend ({'chi^2', 'target'}, 'location', 'northeast');
    end
    grid on;
  end
  xlabel ('iteration');
  ylabel ('chi^2');
  title ('misfit');
end

function drawSummary (result, opts)
  lines = {};
  if (isfield (result, 'stopReason'))
    lines{end + 1} = sprintf ('stopped: %s', result.stopReason);
  end
  if (isfield (result, 'iterations'))
    lines{end + 1} = sprintf ('iterations: %d', result.iterations);
  end
  if (isfield (result, 'chi2') && ~isempty (result.chi2))
    line = sprintf ('chi^2: %.4g', result.chi2(end));
    if (isfield (result, 'targetChi2'))
      line = sprintf ('%s (target %.4g)', line, result.targetChi2);
    end
    lines{end + 1} = line;
  end
  if (isfield (result, 'mass') && ~isempty (result.mass))
    lines{end + 1} = sprintf ('mass: %.4g kg/m', result.mass(end));
  end
  if (isfield (result, 'pieces'))
    lines{end + 1} = sprintf ('pieces: %d', numel (result.pieces));
  end
  cellArea = opts.section.dz * opts.section.dx;
  lines{end + 1} = sprintf ('body: %.4g m^2 of section', sum (coverageOf (result)(:)) * cellArea);
  for k = 1:numel (lines)                      % gnuplot takes no multi-line text
    text (0, 1 - 0.09 * (k - 1), lines{k}, 'verticalalignment', 'top', 'fontsize', 11);
  end
end

function device = printDevice (file)
  [~, ~, extension] = fileparts (file);
  devices = {'.png', '-dpng', '-dpngcairo'; '.pdf', '-dpdf', '-dpdfcairo'; '.svg', '-dsvg', '-dsvg'};
  row = find (strcmpi (devices(:, 1), extension));
  if (isempty (row))
    fail ('badFile', 'lsgravPlot: the file "%s" must end in .png, .pdf or .svg', file);
  end
  folder = fileparts (file);
  if (~isempty (folder) && ~isfolder (folder))
    fail ('cannotWrite', 'lsgravPlot: cannot write "%s": there is no folder "%s"', file, folder);
  end
  device = devices{row, 2};
  if (needsGnuplot ())
    selectGnuplot ();
    device = devices{row, 3};                  % gnuplot's cairo terminals
  end
end

function yes = needsGnuplot ()
  % Octave without a display, or without Qt (octave-cli), draws through gnuplot.
  yes = exist ('OCTAVE_VERSION', 'builtin') ...
        && (isempty (getenv ('DISPLAY')) || ~any (strcmp (available_graphics_toolkits (), 'qt')));
end

function selectGnuplot ()
  if (~any (strcmp (available_graphics_toolkits (), 'gnuplot')) ...
      || isempty (file_in_path (getenv ('PATH'), 'gnuplot')))
    fail ('noGnuplot', 'lsgravPlot: drawing without a display needs gnuplot (Debian: gnuplot-nox)');
  end
  warning ('off', 'Octave:gnuplot-graphics');
  warning ('off', 'print:nogs');
  graphics_toolkit ('gnuplot');
end

function figureHandle = drawEnsemble (ensemble, varargin)
  % The probability map as the section panel draws a body: the map in place of the
  % coverage, its 0.5 and 0.9 contours in place of the boundary.
  map = struct ('Psi', 0.5 - ensemble.probability, 'section', ensemble.section);
  [map, file, opts] = plotOptions (map, varargin{:});
  [device, visible] = figureTarget (file);
  width = 900;
  span = [opts.section.columns * opts.section.dx, opts.section.rows * opts.section.dz];
  height = min (max (0.8 * width * opts.exaggeration * span(2) / span(1), 160), 700) + 90;
  figureHandle = figure ('visible', visible, 'position', [0 0 width height]);
  axes ('position', [0.08, 50 / height, 0.84, (height - 90) / height], 'tag', 'section');
  [x, z] = cellCentres (opts.section);
  drawSection (ensemble.probability, map.Psi, x, z, opts);
  set (findobj (gca (), 'tag', 'body'), 'tag', 'probability');
  hold on;
  if (any (ensemble.probability(:) >= 0.9))
    [~, sure] = contour (x, z, ensemble.probability, [0.9 0.9], 'linecolor', [0 0 0], 'linewidth', 1);
    set (sure, 'tag', 'probable');
  end
  hold off;
  title (sprintf (['probability (p = 0.5 solid, 0.9 thin): %d of %d members fit, ' ...
                   'mass %.4g to %.4g kg/m'], ensemble.fitting, numel (ensemble.fits), ensemble.massRange));
  if (~isempty (opts.title))
    axes ('position', [0, 1 - 30 / height, 1, 26 / height], 'visible', 'off');
    text (0.5, 0.5, opts.title, 'horizontalalignment', 'center', 'fontsize', 13);
  end
  writeFigure (figureHandle, device, file, opts.resolution);
end

function [device, visible] = figureTarget (file)
  % A figure for a file is drawn off screen; without a display it is drawn off screen too.
  device = '';
  visible = 'on';
  if (~isempty (file))
    device = printDevice (file);
    visible = 'off';
  elseif (needsGnuplot ())
    selectGnuplot ();
    visible = 'off';
  end
end

function writeFigure (figureHandle, device, file, resolution)
  % The figure to its file, then closed; nothing without a file.
  if (~isempty (file))
    try
      print (figureHandle, device, sprintf ('-r%d', resolution), file);
    catch err
      close (figureHandle);
      fail ('cannotWrite', 'lsgravPlot: cannot write "%s": %s', file, err.message);
    end
    close (figureHandle);
  end
end

function fail (reason, varargin)
  error (['lsgrav:lsgravPlot:' reason], varargin{:});
end
