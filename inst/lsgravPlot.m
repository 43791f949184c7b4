function figureHandle = lsgravPlot (result, varargin)
  % LSGRAVPLOT  Draw an inversion: the section with its body, the data, the misfit.
  %
  %   lsgravPlot (result, 'name', value, ...)
  %   lsgravPlot (result, file, 'name', value, ...)
  %   figureHandle = lsgravPlot (...)
  %
  %   result  the result of lsgravInvert (or a struct with its fields: Psi, and
  %           where there, predicted, chi2, targetChi2, mass, iterations,
  %           stopReason, coverage)
  %   file    a file name ending in .png, .pdf or .svg: the figure is written there
  %           and closed. Without a file it is drawn on screen (without a display it
  %           is drawn off screen and only its handle is returned).
  %
  %   Three panels share the units of the inversion:
  %     top left      observed data (points with +/- sigma error bars) and the
  %                   predicted data (lines) in mGal along x in metres: gz, and gx when
  %                   the data hold it
  %     bottom left   the section, depth in metres pointing down: the recovered body
  %                   as grey cells (their coverage), its boundary as a solid line,
  %                   the true body as a dashed line when given, the stations as
  %                   triangles
  %     top right     chi^2 per iteration against its target
  %   and a few lines on the result: stop reason, iterations, final chi^2, mass.
  %   Lines differ by style and markers, not by colour alone, so a grey print reads.
  %
  %   Options (each defaults to the field of result with the same name, when it has
  %   one):
  %     'section'    the section struct (lsgravSection)
  %     'stations'   S x 2 [x z] in metres
  %     'observed'   S x 1 or S x 2 observed data in mGal
  %     'sigma'      scalar, S x 1 or the size of observed, in mGal
  %     'truth'      the true body, as a level set (negative inside) or a logical
  %                  mask of the section's size
  %     'outline'    the true body as polygon corners, K x 2 [x z] in metres, or a
  %                  cell array of them, one per body (drawn dashed)
  %     'title'      a title over the figure ['']
  %     'resolution' dots per inch of a PNG [100]
  %     'dataUnit'   the unit named on the data axis ['mGal']
  %   The section is needed; stations, observed and sigma only for their parts.
  %
  %   Headless Octave (octave-cli, or no display) draws with the gnuplot toolkit,
  %   which needs the program gnuplot (Debian: gnuplot-nox). Errors raise
  %   lsgrav:lsgravPlot:<reason>: badResult, badOption, badFile, noGnuplot.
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
  %                 'observed', gz + 0.01 * randn (21, 1), 'sigma', 0.01);
  %     delete (file);
  %
  %   See also lsgravInvert, lsgravReadStations, lsgravSurveySection.

  [result, file, opts] = plotOptions (result, varargin{:});
  device = '';
  visible = 'on';
  if (~isempty (file))
    device = printDevice (file);
    visible = 'off';
  elseif (needsGnuplot ())
    selectGnuplot ();
    visible = 'off';
  end
  figureHandle = figure ('visible', visible, 'position', [0 0 1100 760]);

  % The log-scaled misfit panel comes first: gnuplot carries a reversed axis
  % range into the next panel and then warns about the log scale.
  axes ('position', [0.75 0.58 0.22 0.33]);
  drawMisfit (result);
  [x, z] = cellCentres (opts.section);
  axes ('position', [0.08 0.60 0.58 0.31]);
  drawData (result, opts, [x(1) x(end)] + [-1 1] * opts.section.dx / 2);
  axes ('position', [0.08 0.07 0.58 0.38]);
  drawSection (coverageOf (result), result.Psi, x, z, opts);
  axes ('position', [0.72 0.08 0.26 0.38], 'visible', 'off');
  drawSummary (result, opts);
  if (~isempty (opts.title))
    axes ('position', [0 0.955 1 0.04], 'visible', 'off');
    text (0.5, 0.5, opts.title, 'horizontalalignment', 'center', 'fontsize', 13);
  end

  if (~isempty (file))
    print (figureHandle, device, sprintf ('-r%d', opts.resolution), file);
    close (figureHandle);
  end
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
  opts = struct ('section', [], 'stations', [], 'observed', [], 'sigma', [], 'truth', [], 'outline', [], ...
                 'title', '', 'resolution', 100, 'dataUnit', 'mGal');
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
  truth = opts.truth;
  if (~isempty (truth) && ~isequal (size (truth), size (result.Psi)))
    fail ('badOption', 'lsgravPlot: truth must be a level set or a mask of %d x %d cells', ...
          size (result.Psi));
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
end

function [x, z] = cellCentres (section)
  x = section.x0 + (0:section.columns - 1) * section.dx;
  z = section.z0 + (0:section.rows - 1)' * section.dz;
end

function drawData (result, opts, xLimits)
  hold on;
  labels = {};
  names = {'g_z', 'g_x'};
  markers = {'o', 's'};
  lines = {'-', '--'};
  shades = [0 0 0; 0.45 0.45 0.45];
  if (~isempty (opts.observed))
    [x, order] = sort (opts.stations(:, 1));
    sigma = expandSigma (opts.sigma, size (opts.observed));
    for c = 1:size (opts.observed, 2)
      data = opts.observed(order, c);
      there = ~isnan (data);
      if (isempty (sigma))
        plot (x(there), data(there), markers{c}, 'color', shades(c, :), 'markersize', 4);
      else
        bars = errorbar (x(there), data(there), sigma(order(there), c), markers{c});
        set (bars, 'color', shades(c, :), 'markersize', 4);
      end
      labels{end + 1} = ['observed ' names{c}];
    end
  end
  if (isfield (result, 'predicted') && ~isempty (result.predicted) && ~isempty (opts.stations))
    [x, order] = sort (opts.stations(:, 1));
    for c = 1:size (result.predicted, 2)
      plot (x, result.predicted(order, c), lines{c}, 'color', shades(c, :), 'linewidth', 2);
      labels{end + 1} = ['predicted ' names{c}];
    end
  end
  hold off;
  xlim (xLimits);
  grid on;
  if (~isempty (labels))
    legend (labels, 'location', legendCorner ());
  end
  xlabel ('x (m)');
  ylabel (sprintf ('gravity anomaly (%s)', opts.dataUnit));
  title ('data');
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
  imagesc (x, z, coverage, [0 1]);
  colormap (flipud (gray (64)) * 0.6 + 0.4);   % white outside, mid grey inside
  hold on;
  if (any (Psi(:) <= 0) && any (Psi(:) > 0))
    contour (x, z, Psi, [0 0], 'linecolor', [0 0 0], 'linewidth', 1.5);
  end
  truth = opts.truth;
  if (~isempty (truth))
    if (islogical (truth))
      truth = 0.5 - double (truth);
    end
    contour (x, z, truth, [0 0], 'linecolor', [0 0 0], 'linestyle', '--', 'linewidth', 2);
  end
  for k = 1:numel (opts.outline)
    corners = opts.outline{k};
    if (~isempty (corners))
      plot (corners([1:end 1], 1), corners([1:end 1], 2), 'k--', 'linewidth', 2);
    end
  end
  if (~isempty (opts.stations))
    plot (opts.stations(:, 1), opts.stations(:, 2), 'kv', 'markerfacecolor', 'w', 'markersize', 5);
  end
  hold off;
  set (gca (), 'ydir', 'reverse', 'layer', 'top');
  zTop = z(1) - opts.section.dz / 2;
  if (~isempty (opts.stations))
    zTop = min ([zTop; opts.stations(:, 2)]);
  end
  axis ([x(1) - opts.section.dx / 2, x(end) + opts.section.dx / 2, zTop, z(end) + opts.section.dz / 2]);
  xlabel ('x (m)');
  ylabel ('depth z (m)');
  if (isempty (opts.truth) && all (cellfun (@isempty, opts.outline)))
    title ('recovered body (grey, solid line)');
  else
    title ('recovered body (grey, solid line), true body (dashed)');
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
  cellArea = opts.section.dz * opts.section.dx;
  lines{end + 1} = sprintf ('body: %.4g m^2 of section', sum (coverageOf (result)(:)) * cellArea);
  for k = 1:numel (lines)                      % gnuplot takes no multi-line text
    text (0, 1 - 0.1 * (k - 1), lines{k}, 'verticalalignment', 'top', 'fontsize', 11);
  end
end

function device = printDevice (file)
  [~, ~, extension] = fileparts (file);
  devices = {'.png', '-dpng', '-dpngcairo'; '.pdf', '-dpdf', '-dpdfcairo'; '.svg', '-dsvg', '-dsvg'};
  row = find (strcmpi (devices(:, 1), extension));
  if (isempty (row))
    fail ('badFile', 'lsgravPlot: the file "%s" must end in .png, .pdf or .svg', file);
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

function fail (reason, varargin)
  error (['lsgrav:lsgravPlot:' reason], varargin{:});
end
