function [section, air] = lsgravSurveySection (stations, depth, cellSize, varargin)
  % LSGRAVSURVEYSECTION  A section of cells under a survey's stations, down to a depth.
  %
  %   section = lsgravSurveySection (stations, depth, cellSize)
  %   [section, air] = lsgravSurveySection (stations, depth, cellSize, 'name', value, ...)
  %
  %   stations  S x 2 [x z] in metres, z positive down (as lsgravReadStations gives)
  %   depth     depth in metres (z, positive down) that the section must reach
  %   cellSize  cell size in metres: a scalar for square cells, or [dz dx]
  %   section   the section struct of lsgravSection (fields z0, dz, x0, dx, rows,
  %             columns: cell centres at z0 + r*dz and x0 + c*dx, r, c from 0)
  %   air       rows x columns logical, true for the cells whose centre lies above the
  %             ground line through the stations (straight between stations, level
  %             beyond the ends). Give it to lsgravInvert as 'outside' so that no mass
  %             grows in the air; all false for a level profile.
  %
  %   Options:
  %     'padding'  extra width in metres beyond the first and the last station on
  %                each side, rounded up to whole cells [0]
  %     'top'      depth of the top edge of the section [the highest station's z]
  %
  %   The rows are placed from the top edge down, centres at top + (r + 1/2)*dz, so
  %   no station at or above the top sits at a cell centre, and the bottom edge lies
  %   at or just below depth (at least 2 rows). The columns are placed so that the first station, less
  %   the padding, is a column centre: stations spaced by a whole number of cells
  %   lie over column centres (the model's fast case for a level profile). The
  %   section spans every station with at least half a cell to spare on each side.
  %
  %   Refusals raise lsgrav:lsgravSurveySection:<reason>: badStations, badDepth,
  %   badCellSize, badOption, tooLarge (more cells than a band can index).
  %
  %   Example:
  %     stations = [(0:20:1000)', zeros(51, 1)];         % 51 stations, 20 m apart
  %     section = lsgravSurveySection (stations, 400, 10, 'padding', 100)
  %     % 40 rows of 10 m from 0 to 400 m; columns from -100 m to 1100 m
  %     startPsi = lsgravStartModel (section, 'slab', [50 250]);
  %
  %   See also lsgravStartModel, lsgravSection, lsgravReadStations, lsgravInvert.

  if (~isnumeric (stations) || ~isreal (stations) || ndims (stations) ~= 2 ...
      || size (stations, 2) ~= 2 || isempty (stations) || ~all (isfinite (stations(:))))
    fail ('badStations', 'lsgravSurveySection: stations must be a real S x 2 [x z] matrix of finite metres');
  end
  stations = double (stations);
  if (~isnumeric (cellSize) || ~isreal (cellSize) || ~any (numel (cellSize) == [1 2]) ...
      || ~all (isfinite (cellSize)) || any (cellSize <= 0))
    fail ('badCellSize', 'lsgravSurveySection: cellSize must be a positive size in metres, or [dz dx]');
  end
  cellSize = double (cellSize([1 end]));
  [dz, dx] = deal (cellSize(1), cellSize(2));
  opts = sectionOptions (min (stations(:, 2)), varargin{:});
  if (~isnumeric (depth) || ~isreal (depth) || ~isscalar (depth) || ~isfinite (depth) ...
      || depth <= opts.top)
    fail ('badDepth', ['lsgravSurveySection: depth must be a finite depth in metres below ' ...
          'the top of the section (%g m)'], opts.top);
  end

  % Counts are rounded up, with room for rounding so that an exact multiple of the
  % cell size gives no extra row or column.
  slack = 1e-9;
  % A section has at least 2 rows and 2 columns (lsgravSection needs a spacing).
  rowCount = max (2, ceil ((depth - opts.top) / dz - slack));
  padCells = ceil (opts.padding / dx - slack);
  span = max (stations(:, 1)) - min (stations(:, 1));
  columnCount = max (2, ceil (span / dx - slack) + 1 + 2 * padCells);
  if (rowCount * columnCount > double (intmax ('int32')))
    fail ('tooLarge', ['lsgravSurveySection: %d x %d cells is more than a band can index ' ...
          '(2^31 - 1); take larger cells'], rowCount, columnCount);
  end
  z = opts.top + ((0:rowCount - 1)' + 0.5) * dz;
  x = min (stations(:, 1)) + ((0:columnCount - 1) - padCells) * dx;
  section = lsgravSection (z, x);
  if (nargout > 1)
    air = z < groundLine (stations, x);
  end
end

function opts = sectionOptions (highest, varargin)
  opts = nameValueOptions ('lsgravSurveySection', struct ('padding', 0, 'top', highest), varargin);
  for name = {'padding', 'top'}
    value = opts.(name{1});
    if (~isnumeric (value) || ~isreal (value) || ~isscalar (value) || ~isfinite (value))
      fail ('badOption', 'lsgravSurveySection: option "%s" must be a finite number of metres', name{1});
    end
    opts.(name{1}) = double (value);
  end
  if (opts.padding < 0)
    fail ('badOption', 'lsgravSurveySection: padding must be >= 0 metres');
  end
end

function ground = groundLine (stations, x)
  % Depth of the ground under each x: the shallowest station at each position,
  % joined by straight lines and held level beyond the ends.
  [positions, ~, group] = unique (stations(:, 1));
  shallowest = accumarray (group, stations(:, 2), [], @min);
  if (numel (positions) == 1)
    ground = repmat (shallowest, size (x));
  else
    ground = interp1 (positions, shallowest, min (max (x, positions(1)), positions(end)));
  end
end

function fail (reason, varargin)
  error (['lsgrav:lsgravSurveySection:' reason], varargin{:});
end
