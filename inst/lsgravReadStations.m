function [stations, observed, sigma] = lsgravReadStations (file, varargin)
  % LSGRAVREADSTATIONS  Read a gravity profile from a delimited text (CSV) file.
  %
  %   [stations, observed, sigma] = lsgravReadStations (file)
  %   [stations, observed, sigma] = lsgravReadStations (file, 'name', value, ...)
  %
  %   file      name of a text file. Its first line that is neither blank nor a
  %             comment (starting with #) is the header; each further such line is
  %             one station. Fields are separated by commas (or by the 'delimiter').
  %   stations  S x 2 [x z] in metres, z positive DOWN, ready for lsgravInvert.
  %   observed  S x 1 gz, or S x 2 [gz gx] when the file has a gx column, in mGal.
  %             gz is positive downward (towards a body below the station), gx
  %             positive towards +x. A missing datum (an empty field or NaN) stays NaN;
  %             lsgravInvert leaves it out.
  %   sigma     standard deviation of each datum in mGal, the size of observed, or []
  %             when the file has no sigma column.
  %
  %   Header columns (names are case-insensitive, in any order; other columns, such
  %   as a station name, are ignored):
  %     x          position along the profile                      (required)
  %     z          depth of the station, positive down        (z or elevation)
  %     elevation  height of the station, positive UP: z = -elevation
  %     gz         vertical gravity anomaly                         (required)
  %     gx         horizontal gravity anomaly                       (optional)
  %     sigma      standard deviation of every datum on the line    (optional)
  %     sigma_gx   standard deviation of gx, when it differs from sigma
  %   A unit may follow a name in brackets: x[km], elevation[ft], gz[uGal].
  %   Lengths: m, km, ft. Gravity: mGal, uGal (or µGal), Gal, gu (0.1 mGal), m/s^2.
  %   A column without a unit takes the option's unit.
  %
  %   Options:
  %     'lengthUnit'   unit of x, z, elevation without a unit in the header ['m']
  %     'gravityUnit'  unit of gz, gx, sigma without a unit in the header ['mGal']
  %     'delimiter'    field separator ['' : a comma, or else a semicolon or a tab,
  %                    whichever the header holds]
  %
  %   x, z and elevation must be finite numbers on every line. gz and gx may be
  %   missing (empty or NaN) but not infinite or non-numeric. sigma must be a
  %   positive finite number on every line, as lsgravInvert requires it for every
  %   datum (it leaves out the missing ones). Numbers are plain decimals with a
  %   point: a decimal comma (0,5) is refused. Two lines with the same x and
  %   z are refused. Each refusal names the line of the file and the column, with an
  %   identifier lsgrav:lsgravReadStations:<reason>: noFile, empty, badHeader,
  %   missingColumn, badUnit, badLine, badValue, duplicateStation, badOption.
  %
  %   Example:
  %     file = [tempname() '.csv'];
  %     fid = fopen (file, 'w');
  %     fprintf (fid, 'name,x[km],elevation[m],gz[uGal],sigma[uGal]\n');
  %     fprintf (fid, 'A,0.0,12.5,310,20\nB,0.5,14.0,,20\nC,1.0,13.2,295,20\n');
  %     fclose (fid);
  %     [stations, observed, sigma] = lsgravReadStations (file)
  %     % stations = [0 -12.5; 500 -14; 1000 -13.2] m, observed = [0.31; NaN; 0.295]
  %     delete (file);
  %
  %   See also lsgravWriteStations, lsgravSurveySection, lsgravInvert.

  opts = readOptions (varargin{:});
  [lines, lineNumbers] = dataLines (file);
  if (isempty (lines))
    fail ('empty', 'lsgravReadStations: %s holds no header and no stations', file);
  end
  delimiter = opts.delimiter;
  if (isempty (delimiter))
    delimiter = guessDelimiter (lines{1});
  end
  columns = headerColumns (lines{1}, lineNumbers(1), delimiter, opts);
  if (numel (lines) < 2)
    fail ('empty', 'lsgravReadStations: %s has a header (line %d) but no stations', ...
          file, lineNumbers(1));
  end

  fields = splitFields (lines(2:end), lineNumbers(2:end), delimiter, numel (columns));
  lineNumbers = lineNumbers(2:end);
  value = @(name) columnValues (fields, columns, name, lineNumbers);

  x = value ('x');
  if (any (strcmp ({columns.name}, 'z')))
    z = value ('z');
  else
    z = -value ('elevation');
  end
  stations = [x, z];
  refuseDuplicates (stations, lineNumbers);

  observed = value ('gz');
  if (any (strcmp ({columns.name}, 'gx')))
    observed = [observed, value('gx')];
  end
  sigma = [];
  if (any (strcmp ({columns.name}, 'sigma')))
    sigma = repmat (value ('sigma'), 1, columns(1).count);
    if (any (strcmp ({columns.name}, 'sigma_gx')))
      sigma(:, 2) = value ('sigma_gx');
    end
    checkSigma (sigma, observed, lineNumbers, columns);
  end
end

function opts = readOptions (varargin)
  opts = nameValueOptions ('lsgravReadStations', ...
                           struct ('lengthUnit', 'm', 'gravityUnit', 'mGal', 'delimiter', ''), varargin);
  for name = fieldnames (opts)'
    if (~ischar (opts.(name{1})))
      fail ('badOption', 'lsgravReadStations: option "%s" must be text', name{1});
    end
  end
  unitScale (opts.lengthUnit, 'length', 'option lengthUnit');
  unitScale (opts.gravityUnit, 'gravity', 'option gravityUnit');
  opts.delimiter = strrep (opts.delimiter, '\t', char (9));
end

function [lines, numbers] = dataLines (file)
  if (~ischar (file) || exist (file, 'file') ~= 2)
    fail ('noFile', 'lsgravReadStations: cannot find the file "%s"', num2str (file));
  end
  text = fileread (file);
  if (numel (text) >= 3 && all (double (text(1:3)) == [239 187 191]))
    text = text(4:end);                        % a UTF-8 byte-order mark
  end
  lines = regexp (text, '\r?\n|\r', 'split');
  numbers = 1:numel (lines);
  padded = [char(strtrim (lines)), blanks(numel (lines))'];  % a blank where a line is empty
  keep = padded(:, 1)' ~= ' ' & padded(:, 1)' ~= '#';
  lines = lines(keep);
  numbers = numbers(keep);
end

function delimiter = guessDelimiter (header)
  delimiter = ',';
  for candidate = {',', ';', char(9)}
    if (any (header == candidate{1}))
      delimiter = candidate{1};
      return;
    end
  end
end

function columns = headerColumns (header, lineNumber, delimiter, opts)
  % One entry per field of the header: its known name ('' for an ignored column)
  % and the factor that takes its values to metres or mGal.
  names = strtrim (strsplit (header, delimiter, 'CollapseDelimiters', false));
  columns = struct ('name', {}, 'label', {}, 'scale', {}, 'count', {});
  known = {'x', 'length'; 'z', 'length'; 'elevation', 'length'; 'gz', 'gravity';
           'gx', 'gravity'; 'sigma', 'gravity'; 'sigma_gx', 'gravity'};
  for k = 1:numel (names)
    label = regexprep (names{k}, '^"(.*)"$', '$1');
    parts = regexp (label, '^\s*([^\[\(]*?)\s*(?:[\[\(]\s*([^\]\)]*?)\s*[\]\)])?\s*$', 'tokens', 'once');
    parts(end + 1:2) = {''};                   % no unit, or not a name[unit] label
    name = lower (parts{1});
    row = find (strcmp (known(:, 1), name));
    scale = 1;
    if (isempty (row))
      name = '';
    else
      unit = parts{2};
      if (isempty (unit))
        unit = opts.([known{row, 2} 'Unit']);
      end
      scale = unitScale (unit, known{row, 2}, sprintf ('line %d, column %d (%s)', lineNumber, k, label));
    end
    columns(k) = struct ('name', name, 'label', label, 'scale', scale, 'count', 1);
  end
  present = {columns.name};
  for name = {'x', 'z', 'elevation', 'gz', 'gx', 'sigma', 'sigma_gx'}
    where = find (strcmp (present, name{1}));
    if (numel (where) > 1)
      fail ('badHeader', 'lsgravReadStations: line %d names column %s twice (columns %d and %d)', ...
            lineNumber, name{1}, where(1), where(2));
    end
  end
  missing = setdiff ({'x', 'gz'}, present);
  if (~isempty (missing))
    fail ('missingColumn', 'lsgravReadStations: the header on line %d has no %s column; it needs %s', ...
          lineNumber, missing{1}, 'x, z or elevation, gz (gx, sigma optional)');
  end
  hasZ = any (strcmp (present, 'z'));
  hasElevation = any (strcmp (present, 'elevation'));
  if (hasZ == hasElevation)
    fail ('missingColumn', ['lsgravReadStations: the header on line %d needs exactly one of z ' ...
          '(depth, positive down) and elevation (height, positive up)'], lineNumber);
  end
  if (any (strcmp (present, 'sigma_gx')) ...
      && ~(any (strcmp (present, 'gx')) && any (strcmp (present, 'sigma'))))
    fail ('missingColumn', 'lsgravReadStations: the header on line %d has sigma_gx without gx and sigma', ...
          lineNumber);
  end
  columns(1).count = 1 + any (strcmp (present, 'gx'));
end

function fields = splitFields (lines, lineNumbers, delimiter, count)
  % A cell matrix of the fields, one row per station line.
  parts = regexp (lines, regexptranslate ('escape', delimiter), 'split');
  counts = cellfun ('prodofsize', parts);
  wrong = find (counts ~= count, 1);
  if (~isempty (wrong))
    fail ('badLine', 'lsgravReadStations: line %d has %d fields where the header has %d', ...
          lineNumbers(wrong), counts(wrong), count);
  end
  fields = vertcat (parts{:});
end

function values = columnValues (fields, columns, name, lineNumbers)
  % The numbers of one column in metres or mGal. Positions must be finite numbers;
  % a datum may be missing (empty or NaN), which gives NaN.
  k = find (strcmp ({columns.name}, name));
  text = strtrim (fields(:, k));
  if (any (~cellfun ('isempty', strfind (text, '"'))))
    text = strtrim (regexprep (text, '^"(.*)"$', '$1'));
  end
  % Only plain decimal numbers: str2double alone would take "1,5" as 15. One match
  % over the column's lines is much faster than one per field.
  joined = strjoin (text', char (10));
  matched = regexp (joined, '^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$', 'lineanchors', 'start');
  number = ismember ([1, find(joined == char (10)) + 1], matched)';
  missing = cellfun ('isempty', text) | strcmpi (text, 'nan') | strcmpi (text, '+nan') ...
            | strcmpi (text, '-nan');
  isDatum = any (strcmp (name, {'gz', 'gx', 'sigma', 'sigma_gx'}));
  values = nan (size (text));
  values(number) = str2double (text(number));
  bad = ~(number | (missing & isDatum)) | isinf (values);
  if (any (bad))
    row = find (bad, 1);
    what = 'a finite number';
    if (isDatum)
      what = 'a finite number, or empty or NaN for a missing datum';
    end
    if (any (text{row} == ','))
      what = [what ' (write decimals with a point: 0.5, not 0,5)'];
    end
    fail ('badValue', 'lsgravReadStations: line %d, column %d (%s): "%s" is not %s', ...
          lineNumbers(row), k, columns(k).label, text{row}, what);
  end
  values = values * columns(k).scale;
end

function refuseDuplicates (stations, lineNumbers)
  [sorted, order] = sortrows (stations);
  same = find (all (diff (sorted, 1, 1) == 0, 2), 1);
  if (~isempty (same))
    first = sort (lineNumbers(order([same, same + 1])));
    fail ('duplicateStation', ['lsgravReadStations: lines %d and %d hold the same station ' ...
          '(x = %g m, z = %g m); give each station once'], first, sorted(same, :));
  end
end

function checkSigma (sigma, observed, lineNumbers, columns)
  names = {'sigma', 'sigma_gx'};
  if (~any (strcmp ({columns.name}, 'sigma_gx')))
    names = {'sigma', 'sigma'};
  end
  bad = ~(sigma > 0);                          % lsgravInvert wants one for every datum
  if (any (bad(:)))
    [row, component] = find (bad, 1);
    k = find (strcmp ({columns.name}, names{component}));
    fail ('badValue', ['lsgravReadStations: line %d, column %d (%s): sigma must be a positive ' ...
          'number on every line, a missing datum''s too'], lineNumbers(row), k, columns(k).label);
  end
end

function scale = unitScale (unit, kind, where)
  try
    scale = lsgravUnitScale (unit, kind);
  catch err
    fail ('badUnit', 'lsgravReadStations: %s: %s', where, ...
          regexprep (err.message, '^lsgravUnitScale: ', ''));
  end
end

function fail (reason, varargin)
  error (['lsgrav:lsgravReadStations:' reason], varargin{:});
end
